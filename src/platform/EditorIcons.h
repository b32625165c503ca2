// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

#include <initializer_list>

class QAction;
class QLineEdit;
class QWidget;

// The editor's field buttons: their small pictures, and their place in the Tab order.

// A die: the action that puts a new password into the password field.
QIcon DieIcon();
// The desktop theme's copy icon, or a drawn one where the theme has none.
QIcon CopyIcon();
// An eye, to show a password; struck through while it is shown, to say that a click hides it again.
QIcon EyeIcon(bool struck);

// The button a line edit shows for one of its actions.
QWidget *FieldButton(QLineEdit *field, QAction *action);
// The buttons of a field's actions take the focus by Tab after the field (or after another widget,
// where the field's Tab has to reach that one first), in turn, and before next, and show it with a
// clear frame; the actions' texts name them for screen readers.
void TakeFocusInTurn(QLineEdit *field, std::initializer_list<QAction *> actions, QWidget *next,
                     QWidget *after = nullptr);
