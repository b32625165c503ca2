// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretEdit.h"

#include "HandlerEdge.h"
#include "SecretAccessibility.h"
#include "SecretClipboard.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>

#include <algorithm>

namespace {

// Overwrites the characters where the text keeps them, also when the buffer is shared: text()
// and displayText() hand out the very buffers the box keeps (Qt's implicit sharing). Read-only
// text, which no one typed, is left as it is.
void Overwrite(const QString &kept)
{
    if (!kept.data_ptr().isMutable())
        return;
    auto *chars = const_cast<QChar *>(kept.constData());
    std::fill(chars, chars + kept.size(), QChar());
}

} // namespace

TSecretEdit::TSecretEdit(QWidget *parent) : QLineEdit(parent)
{
    KeepSecretsFromAccessibility();
    setInputMethodHints(inputMethodHints() | SecretHints);
    // A line edit copies every selection it makes to the primary selection, in clear text when
    // it shows its text: that copy is taken back at once, before any other program can ask.
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this,
            Guarded(this, &TSecretEdit::KeepOutOfPrimarySelection));
    connect(this, &QLineEdit::textEdited, this, Guarded([this] {
        if (!FKeepUndoHistory)
            DropUndoHistory();
    }));
}

void TSecretEdit::SetSecretClipboard(TSecretClipboard *clipboard)
{
    FClipboard = clipboard;
}

void TSecretEdit::SetKeepUndoHistory(bool keep)
{
    FKeepUndoHistory = keep;
    if (!keep)
        DropUndoHistory();
}

void TSecretEdit::ReplaceText(const QString &text)
{
    const QString replaced = this->text();
    SetTextWithRoom(text);
    if (replaced.isDetached()) // the box let go of it: this is its last copy
        Overwrite(replaced);
}

void TSecretEdit::WipeText()
{
    Overwrite(text());
    Overwrite(displayText()); // shown in clear, the text has a second copy for drawing
    SetTextWithRoom(QString());
}

void TSecretEdit::SetTextWithRoom(const QString &text)
{
    // A text that outgrows its buffer moves to a larger one and leaves its beginning behind in
    // freed memory: with room for the longest text the box takes, typing never moves it.
    QString room;
    room.reserve(std::max(text.size(), qsizetype(maxLength())));
    room.append(text);
    setText(room);
}

QVariant TSecretEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Showing the text in clear resets the line edit's own hints; the text stays a secret.
    if (query == Qt::ImHints)
        return int(inputMethodHints() | SecretHints);
    return QLineEdit::inputMethodQuery(query);
}

void TSecretEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        CopySelection(event->matches(QKeySequence::Cut));
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSecretEdit::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    for (QAction *action : menu->actions()) {
        const QString text = action->text().section(u'\t', 0, 0); // without the shortcut
        const bool cut = text == QLineEdit::tr("Cu&t");
        if (!cut && text != QLineEdit::tr("&Copy"))
            continue;
        disconnect(action, &QAction::triggered, nullptr, nullptr);
        connect(action, &QAction::triggered, this, Guarded([this, cut] { CopySelection(cut); }));
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TSecretEdit::CopySelection(bool cut)
{
    // A masked text is never copied, as with any password box.
    if (!FClipboard || echoMode() != QLineEdit::Normal || !hasSelectedText())
        return;
    FClipboard->Copy(selectedText());
    if (cut && !isReadOnly())
        del();
}

void TSecretEdit::KeepOutOfPrimarySelection()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelectedText() && clipboard->ownsSelection() && clipboard->text(QClipboard::Selection) == selectedText())
        clipboard->clear(QClipboard::Selection);
}

void TSecretEdit::DropUndoHistory()
{
    // Setting the text starts a new history; the caret and the selection are put back.
    const int start = selectionStart();
    const int length = selectedText().size();
    const int cursor = cursorPosition();
    setText(text());
    if (length > 0 && cursor == start)
        setSelection(start + length, -length);
    else if (length > 0)
        setSelection(start, length);
    else
        setCursorPosition(cursor);
}
