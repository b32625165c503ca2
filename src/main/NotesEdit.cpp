// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotesEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

#include <algorithm>

QString TNotesEdit::Text() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

int TNotesEdit::Length() const
{
    return document()->characterCount() - 1; // the document ends in one paragraph mark
}

int TNotesEdit::Room() const
{
    return MaxLength - Length() + int(textCursor().selectedText().size());
}

void TNotesEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool inserts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                         || (!text.isEmpty() && text.at(0).isPrint());
    if (inserts && !(event->modifiers() & Qt::ControlModifier) && Room() < 1)
        return;
    QPlainTextEdit::keyPressEvent(event);
}

void TNotesEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const int room = std::max(Room(), 0);
    QString text = source->text();
    text.remove(u'\r');
    if (text.size() > room)
        emit PasteCut(int(text.size()) - room);
    if (room > 0)
        insertPlainText(text.left(room));
}
