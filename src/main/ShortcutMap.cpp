// SPDX-License-Identifier: GPL-3.0-or-later
#include "ShortcutMap.h"

#include "AboutBox.h"
#include "AutoType.h"
#include "DeleteUndo.h"
#include "HandlerEdge.h"
#include "Main.h"
#include "OneTimeCodeView.h"
#include "PasswordReportDialog.h"
#include "PlacesSearch.h"
#include "ProtectionIndicator.h"
#include "VaultFollower.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds the window's commands and keeps their keys working whichever control has the focus. The
// constructor makes an action for each command and gathers them, with separators, in menu order in
// FCommands; Add also puts the action on the window, while AddShown only lists it. Follow
// registers an update that Refresh runs later to match an action's state to the window. The event
// filter, set on the whole application, sees a key press before the control does and runs the
// window's action for it.
bool HasSelectedText(const QWidget *widget)
{
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return line->hasSelectedText();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return text->textCursor().hasSelection();
    return false;
}

} // namespace

TShortcutMap::TShortcutMap(TfrmMain *window, TPlacesSearch *search)
    : QObject(window)
    , FWindow(window)
{
    TfrmMain &w = *window;
    qApp->installEventFilter(this);
    // The inner lambda keeps the control's pointer, so the control must live as long as the
    // follower is run.
    const auto enabledLike
        = [](QWidget *control) { return [control](QAction &a) { a.setEnabled(control->isEnabled()); }; };

    Add(QStringLiteral("&New entry"), Qt::CTRL | Qt::Key_N, w.btnClear, QStringLiteral("Clear for a new entry"),
        [&w] { w.NewEntry(); });
    Follow(Add(QStringLiteral("&Save"), Qt::CTRL | Qt::Key_S, w.btnSave, QStringLiteral("Save the entry"),
               [&w] { w.btnSave->click(); }),
           enabledLike(w.btnSave));
    // The Delete key alone, in the list: the platform's Delete sequence holds Ctrl+D on X11, which is the die's.
    QAction *remove
        = Add(QStringLiteral("&Delete"), Qt::Key_Delete, nullptr, QString(), [&w] { w.btnDelete->click(); });
    // Add has put the action on the window; it moves to the list, so that Delete in a text field
    // still deletes characters. Off the window it is also out of reach of eventFilter, which looks
    // only through the window's actions.
    FWindow->removeAction(remove);
    w.Places->addAction(remove);
    // Replaces the window-wide context set by AddShown, so the key acts only while the list itself
    // has the focus.
    remove->setShortcutContext(Qt::WidgetShortcut);
    w.btnDelete->setToolTip(
        QStringLiteral("Delete the entry (%1 in the list)").arg(remove->shortcut().toString(QKeySequence::NativeText)));
    Follow(remove, enabledLike(w.btnDelete));
    // Listed but not put on the window, so eventFilter does not take Ctrl+Z from a text field that
    // undoes its own typing.
    Follow(AddShown(QStringLiteral("&Undo delete"), Qt::CTRL | Qt::Key_Z, nullptr, QString(), [&w] { w.CtrlZ(); }),
           [&w](QAction &a) { a.setEnabled(w.FDeleteUndo->IsKept()); });
    Separator();

    Add(QStringLiteral("S&earch"), Qt::CTRL | Qt::Key_F, w.eSearch,
        QStringLiteral("Every word typed must be in the title, link, user name or notes"),
        [search] { search->Focus(); });
    Add(QStringLiteral("Copy user na&me"), Qt::CTRL | Qt::Key_B, w.sbCopyName, QStringLiteral("Copy the user name"),
        [&w] { w.sbCopyName->click(); });
    // Ctrl+C copies the password unless the focus is in a text field with a selection, which copies
    // its selection as always.
    FCopy = [&w] { w.sbCopyPass->click(); };
    // Not put on the window either: eventFilter handles the copy key itself, because it must first
    // look for a selection in the focused control.
    AddShown(QStringLiteral("&Copy password"), QKeySequence::Copy, w.sbCopyPass, QStringLiteral("Copy the password"),
             FCopy);
    Add(QStringLiteral("&Go To Site"), Qt::CTRL | Qt::SHIFT | Qt::Key_U, w.btnGo, QStringLiteral("Open the link"),
        [&w] { w.btnGo->click(); });
    Separator();

    QAction *reveal = Add(QStringLiteral("Show &password"), Qt::CTRL | Qt::Key_H, w.actRevealPass,
                          QStringLiteral("Show or hide the password"), [&w] { w.actRevealPass->trigger(); });
    reveal->setCheckable(true);
    // A trigger flips this action's own check mark, but the state belongs to actRevealPass, so the
    // follower copies it from there. setChecked does not emit triggered, so the command is not run
    // again.
    Follow(reveal, [&w](QAction &a) { a.setChecked(w.actRevealPass->isChecked()); });
    const QKeySequence options(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
    Add(QStringLiteral("New pass&word"), Qt::CTRL | Qt::Key_D, w.actGeneratePass, QStringLiteral("Generate a password"),
        [&w] { w.actGeneratePass->trigger(); });
    // Must follow the Add above, which sets the tooltip that this one extends by a second line.
    w.actGeneratePass->setToolTip(w.actGeneratePass->toolTip() + u'\n'
                                  + WithKey(QStringLiteral("Right-click: its options"), options));
    Add(QStringLiteral("New password &options…"), options, nullptr, QString(), [&w] { w.EditGeneratorOptions(); });
    Separator();

    const auto withKey = [&w](QAction &a) { a.setEnabled(w.OneTimeCode->HasKey()); };
    Follow(Add(QStringLiteral("Cop&y one-time code"), Qt::CTRL | Qt::SHIFT | Qt::Key_T, w.OneTimeCode->Field(),
               QStringLiteral("Copy the one-time code"), [&w] { w.OneTimeCode->CopyCode(); }),
           withKey);
    const QKeySequence sayCode(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    Follow(Add(QStringLiteral("Say one-time code a&loud"), sayCode, nullptr, QString(),
               [&w] { w.OneTimeCode->SayCode(); }),
           withKey);
    w.OneTimeCode->Field()->setAccessibleDescription(WithKey(QStringLiteral("Said digit by digit"), sayCode));
    Add(QStringLiteral("Read a QR code &from the screen"), Qt::CTRL | Qt::SHIFT | Qt::Key_Q, nullptr, QString(),
        [&w] { w.OneTimeCode->ReadQrFromScreen(); });
    Add(QStringLiteral("Paste a &key"), {}, nullptr, QString(), [&w] { w.OneTimeCode->PasteKey(); });
    Follow(Add(QStringLiteral("Show as QR code"), {}, nullptr, QString(), [&w] { w.OneTimeCode->ShowQrCode(); }),
           withKey);
    Add(QStringLiteral("Auto-type into the window &below"), Qt::CTRL | Qt::SHIFT | Qt::Key_V, nullptr, QString(),
        [&w] { w.AutoType().TypeIntoPreviousWindow(); });
    Separator();

    // These three write the vault: none once it was changed elsewhere so that it no longer opens.
    const auto writing = [&w](void (TfrmMain::*command)()) {
        return [&w, command] {
            if (!w.FFollower || w.FFollower->MayWrite())
                (w.*command)();
        };
    };
    AnyShiftOrAlt(Add(QStringLiteral("C&hange master password…"), Qt::CTRL | Qt::Key_G, nullptr, QString(),
                      writing(&TfrmMain::CtrlG)));
    AnyShiftOrAlt(
        Add(QStringLiteral("&Idle time…"), Qt::CTRL | Qt::Key_I, nullptr, QString(), writing(&TfrmMain::CtrlI)));
    const QString seal = QStringLiteral("Seal &vault…");
    QAction *sealing = Add(seal, Qt::CTRL | Qt::Key_E, nullptr, QString(), writing(&TfrmMain::CtrlE));
    AnyShiftOrAlt(sealing);
    // Goes by the state the indicator last showed, so the item's text changes at the first Refresh
    // after CtrlE has called Show.
    Follow(sealing, [&w, seal](QAction &a) {
        a.setText(w.Protection->Shown() == TProtection::Sealed ? QStringLiteral("Unseal &vault…") : seal);
    });
    Add(QStringLiteral("Password &report…"), Qt::CTRL | Qt::Key_R, nullptr, QString(), [&w] { ShowPasswordReport(w); });
    QAction *onTop
        = Add(QStringLiteral("S&tay on top"), Qt::CTRL | Qt::Key_T, nullptr, QString(), [&w] { w.ToggleStayOnTop(); });
    onTop->setCheckable(true);
    Follow(onTop, [&w](QAction &a) { a.setChecked(w.IsStayOnTop()); });
    Separator();

    Add(QStringLiteral("&About Hollyvane"), {}, nullptr, QString(), [&w] { ShowAbout(w); });
    Add(QStringLiteral("&Quit"), {}, nullptr, QString(), [&w] { w.close(); });
}

QString TShortcutMap::WithKey(const QString &text, const QKeySequence &keys)
{
    // Save the entry with Ctrl+S becomes "Save the entry (Ctrl+S)". Both parts go in with one arg
    // call, so a %1 inside the text would be left as it is.
    return QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText));
}

void TShortcutMap::Refresh()
{
    // Each follower sets its state outright, so running them again without a change alters
    // nothing.
    for (const auto &follow : FFollowers)
        follow();
}

void TShortcutMap::EnableAll()
{
    // A disabled action ignores its key, so a state left from the last Refresh could block a
    // command that has become possible since. The next Refresh sets the followed states again.
    for (QAction *action : std::as_const(FCommands))
        action->setEnabled(true);
}

QAction *TShortcutMap::Add(const QString &item, const QKeySequence &keys, QObject *control, const QString &tooltip,
                           std::function<void()> command)
{
    QAction *action = AddShown(item, keys, control, tooltip, std::move(command));
    // A shortcut works only through a widget that holds the action; this also places it among
    // those eventFilter searches.
    FWindow->addAction(action);
    return action;
}

QAction *TShortcutMap::AddShown(const QString &item, const QKeySequence &keys, QObject *control, const QString &tooltip,
                                std::function<void()> command)
{
    auto *action = new QAction(item, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, Guarded(std::move(command)));
    // Set by property name because the control may be a widget or an action: both have a toolTip
    // property, but QObject, their common base, has no setter for it.
    if (control)
        control->setProperty("toolTip", WithKey(tooltip, keys));
    FCommands.append(action);
    return action;
}

void TShortcutMap::Separator()
{
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    FCommands.append(separator);
}

void TShortcutMap::Follow(QAction *action, std::function<void(QAction &)> update)
{
    // Only stores the update; the action keeps its first state until Refresh runs. The action is a
    // child of this object, so the pointer stays valid for the followers.
    FFollowers.push_back([action, update = std::move(update)] { update(*action); });
}

void TShortcutMap::AnyShiftOrAlt(QAction *action)
{
    // Needs an action that already has a key, and takes only the first key of its sequence.
    const QKeyCombination key = action->shortcut()[0];
    QList<QKeySequence> keys;
    // Ctrl+E gives Ctrl+E, Ctrl+Shift+E, Ctrl+Alt+E and Ctrl+Shift+Alt+E. The plain key goes
    // first, so shortcut() still returns it. None of the four may serve another command, or the
    // key would be ambiguous.
    for (const Qt::KeyboardModifiers more :
         {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::AltModifier),
          Qt::ShiftModifier | Qt::AltModifier})
        keys.append(QKeyCombination(key.keyboardModifiers() | more, key.key()));
    action->setShortcuts(keys);
}

bool TShortcutMap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // Qt delivers a key press to the native window object as well, which is no widget. Dialogs and
    // other windows keep their keys, as their window() is a different one.
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != FWindow)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->matches(QKeySequence::Copy)) {
        // Returning false passes the key on to the control, which copies its own selection.
        // Without one the key stops here, so the command runs once.
        if (HasSelectedText(widget))
            return false;
        CatchAtEdge(FCopy);
        return true;
    }
    // A key that reaches a control is a command's all the same where the control took it for its
    // own before the window's shortcuts (Ctrl+E, a text field's end of line).
    const QKeySequence pressed(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())));
    for (QAction *action : FWindow->actions()) {
        // A disabled action is passed over, and its key goes on to the control like one that
        // belongs to no command.
        if (action->isEnabled() && action->shortcuts().contains(pressed)) {
            action->trigger();
            return true;
        }
    }
    return false;
}
