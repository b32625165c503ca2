// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QAction;
class QWidget;
class TfrmMain;
class TPlacesSearch;

// The main window's commands, each declared once: its menu item, its key, the control whose
// tooltip names the key, and what it does. The key works in the whole window, even where a text
// field would take it for its own; the window's menu (TMenuButton) lists the commands in the
// order declared, with their keys, and runs the same command as the key.
class TShortcutMap : public QObject
{
public:
    TShortcutMap(TfrmMain *window, TPlacesSearch *search);

    // The tooltip text followed by the key, as the controls show it: "Save (Ctrl+S)".
    static QString WithKey(const QString &text, const QKeySequence &keys);

    // The menu's items: the commands in the order declared, separators between their groups.
    const QList<QAction *> &Commands() const { return FCommands; }
    // Brings the items' texts, checks and enabled states up to the window's state, before the
    // menu shows them.
    void Refresh();
    // Every command enabled again, once the menu is closed: a disabled item's key would do nothing.
    void EnableAll();

private:
    // A command in the menu under item, run by keys anywhere in the window (none: the menu only);
    // the control (a widget or an action), when there is one, gets the tooltip with the key.
    QAction *Add(const QString &item, const QKeySequence &keys, QObject *control, const QString &tooltip,
                 std::function<void()> command);
    // A command in the menu whose key the window handles in a way of its own (where the focus is,
    // what it holds): the menu shows the key, which stays with that handling.
    QAction *AddShown(const QString &item, const QKeySequence &keys, QObject *control, const QString &tooltip,
                      std::function<void()> command);
    void Separator();
    // Before the menu shows, update brings the item up to the window's state.
    void Follow(QAction *action, std::function<void(QAction &)> update);
    // The key works with Shift and Alt held too.
    static void AnyShiftOrAlt(QAction *action);
    // The keys as they reach the window's controls: Ctrl+C, and the commands' keys that a control
    // took for its own.
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *FWindow;
    std::function<void()> FCopy;
    QList<QAction *> FCommands;
    std::vector<std::function<void()>> FFollowers;
};
