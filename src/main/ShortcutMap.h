// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QObject>

#include <functional>

class QAction;
class QWidget;
class TfrmMain;
class TPlacesSearch;

// The main window's keyboard commands: each key bound to its command for the whole window, and
// named in the tooltip of the control that does the same. (Ctrl+G, Ctrl+I and Ctrl+E belong to
// the title field, which handles them itself.)
class TShortcutMap : public QObject
{
public:
    TShortcutMap(TfrmMain *window, TPlacesSearch *search);

    // The tooltip text followed by the key, as the controls show it: "Save (Ctrl+S)".
    static QString WithKey(const QString &text, const QKeySequence &keys);

private:
    // Binds the key to the command; the control (or action), when there is one, gets the
    // tooltip with the key.
    void Bind(const QKeySequence &keys, QWidget *control, const QString &tooltip, std::function<void()> command);
    void BindAction(const QKeySequence &keys, QAction *action, const QString &tooltip, std::function<void()> command);
    // Ctrl+C runs the command unless the focus is in a text field with a selection, which
    // copies its selection as always.
    void BindCopy(QWidget *control, const QString &tooltip, std::function<void()> command);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *FWindow;
    std::function<void()> FCopy;
};
