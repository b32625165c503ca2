// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QToolButton>

class QMenu;
class TShortcutMap;

// The button at the main window's top right that opens its menu: every command of the shortcut
// map with its key, in the map's order, the items' texts and checks following the window. F10,
// and Alt pressed and let go alone, open it too.
class TMenuButton : public QToolButton
{
public:
    TMenuButton(QWidget *window, TShortcutMap *commands);

    // The menu under the button, as a click opens it (the call returns at once).
    void Open();
    QMenu *Menu() const { return FMenu; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *FWindow;
    QMenu *FMenu;
    bool FAltAlone = false; // Alt is down, and nothing else was pressed since
    bool FAltCombined = false; // a key was pressed with Alt, which is not yet let go
};
