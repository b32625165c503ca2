// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotesEdit.h"

#include "HandlerEdge.h"
#include "SecretAccessibility.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <QTextBlock>

#include <algorithm>

namespace {

// Keeps the secret of a one-time code out of the visible document while FKeyShown is false: Hide
// moves it into FHidden and leaves a mask of dots, and Text puts it back for the caller. No
// position is stored; the spans are searched for again in the current text each time. Typing and
// pasting are held to MaxLength, counted with the secret rather than its dots. Keys that would
// break into the mask remove it whole, and DropBrokenMasks clears up dots that no longer stand for
// a secret.
constexpr QChar Dot(0x2022); // the mask's character

// The view points into text, which must outlive it unchanged.
QStringView Value(const QString &text, const OneTimeCode::TSecretSpan &span)
{
    return QStringView(text).mid(span.Start, span.Length);
}

} // namespace

TNotesEdit::TNotesEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Assistive technology knows the notes with every key's secret masked, shown or not.
    KeepTextFromAccessibility(this, [this] { return Told(); });
    connect(this, &QPlainTextEdit::textChanged, this, Guarded(this, &TNotesEdit::DropBrokenMasks));
}

// Each separator is swapped for one character, so an index in this string is also a cursor
// position in the document.
QString TNotesEdit::Shown() const
{
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

QString TNotesEdit::Told() const
{
    QString text = Shown();
    // Each secret gets as many dots as it has characters, so the spans found beforehand stay right
    // during the loop.
    for (const OneTimeCode::TSecretSpan &span : OneTimeCode::SecretSpans(text))
        if (span.Length > 0)
            text.replace(span.Start, span.Length, QString(span.Length, Dot));
    return text;
}

// FHidden holds the raw UTF-16 bytes, hence the division. The view is good only until FHidden is
// next changed.
QStringView TNotesEdit::Hidden() const
{
    return {reinterpret_cast<const QChar *>(FHidden.Data()), FHidden.Size() / qsizetype(sizeof(QChar))};
}

QString TNotesEdit::Text() const
{
    QString text = Shown();
    if (FHidden.Size() == 0)
        return text;
    const QList<OneTimeCode::TSecretSpan> spans = OneTimeCode::SecretSpans(text);
    for (auto span = spans.crbegin(); span != spans.crend(); ++span) // from the end: the spans before stay
        if (span->Length > 0 && Value(text, *span) == OneTimeCode::SecretMask)
            text.replace(span->Start, span->Length, Hidden().data(), Hidden().size());
    return text;
}

// The length the notes have with the secret in place: if 8 dots stand for 32 characters, 24 are
// added.
int TNotesEdit::Length() const
{
    int length = document()->characterCount() - 1; // the document ends in one paragraph mark
    if (FHidden.Size() == 0)
        return length;
    const QString text = Shown();
    for (const OneTimeCode::TSecretSpan &span : OneTimeCode::SecretSpans(text))
        if (span.Length > 0 && Value(text, span) == OneTimeCode::SecretMask)
            length += int(Hidden().size() - span.Length);
    return length;
}

QString TNotesEdit::Hide(const QString &notes)
{
    // Emptied first, so that notes without a secret leave nothing of the previous entry behind.
    FHidden.Clear();
    const OneTimeCode::TSecretSpan span = OneTimeCode::SecretSpan(notes);
    if (span.Length <= 0)
        return notes;
    const QStringView secret = Value(notes, span);
    FHidden.Assign(
        QByteArrayView(reinterpret_cast<const char *>(secret.data()), secret.size() * qsizetype(sizeof(QChar))));
    return OneTimeCode::Masked(notes);
}

void TNotesEdit::SetNotes(const QString &notes)
{
    FHidden.Clear();
    // Hide fills FHidden before the text is set; DropBrokenMasks, run by the change, then finds a
    // secret behind the dots and leaves them.
    setPlainText(FKeyShown ? notes : Hide(notes));
}

void TNotesEdit::ShowKey(bool shown)
{
    if (shown == FKeyShown)
        return;
    FKeyShown = shown;
    if (shown && FHidden.Size() > 0) {
        // Text needs FHidden, so it is read before the clearing below.
        QString notes = Text();
        const TTextWiper wiper(notes);
        ReplaceShown(notes);
        FHidden.Clear();
    } else if (!shown) {
        QString notes = Shown();
        const TTextWiper wiper(notes);
        const QString masked = Hide(notes);
        if (masked != notes)
            ReplaceShown(masked);
    }
}

// Swaps the text between its masked and plain form. setPlainText moves the cursor to the start and
// drops the undo history; the cursor is put back by number, held to the end if the new text is
// shorter.
void TNotesEdit::ReplaceShown(const QString &text)
{
    const int position = textCursor().position();
    {
        const QSignalBlocker quiet(this); // the notes stay the same: nothing to save, no new code
        setPlainText(text);
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::min(position, document()->characterCount() - 1));
    setTextCursor(cursor);
}

void TNotesEdit::DropBrokenMasks()
{
    // The insertions below change the text and so lead back here; the flag ends that second call
    // at once.
    if (FRepairing)
        return;
    QString text = Shown(); // the secret in it while the eye shows it
    const TTextWiper wiper(text);
    const QList<OneTimeCode::TSecretSpan> spans = OneTimeCode::SecretSpans(text);
    QTextCursor cursor(document());
    bool joined = false;
    FRepairing = true;
    // Going from the end keeps the earlier spans valid while the document shrinks; text itself is
    // a copy and does not change.
    for (auto span = spans.crbegin(); span != spans.crend(); ++span) {
        const QStringView value = Value(text, *span);
        // Left alone are spans without dots and a whole mask with a secret behind it. A whole mask
        // with FHidden empty stands for nothing, so its dots go too.
        if (span->Length <= 0 || !value.contains(Dot) || (value == OneTimeCode::SecretMask && FHidden.Size() > 0))
            continue;
        if (!std::exchange(joined, true))
            cursor.joinPreviousEditBlock(); // one undo step with the edit that broke the mask
        cursor.setPosition(int(span->Start));
        cursor.setPosition(int(span->Start + span->Length), QTextCursor::KeepAnchor);
        // Only the dots go: "••A•B" becomes "AB".
        cursor.insertText(value.toString().remove(Dot));
    }
    // Before the flag is cleared, since closing the block lets the held-back change signal out.
    if (joined)
        cursor.endEditBlock();
    FRepairing = false;
}

int TNotesEdit::Room() const
{
    // Selected characters count as free because the input replaces them: 10 left and 5 selected
    // give 15. The result can be below zero when loaded notes exceed the limit.
    return MaxLength - Length() + int(textCursor().selectedText().size());
}

// Finds the intact mask that a key would change, or an empty span when there is none. Without a
// hidden secret, dots get no special treatment.
OneTimeCode::TSecretSpan TNotesEdit::MaskTouched(bool inserts, int key) const
{
    if (FHidden.Size() == 0 || (!inserts && key != Qt::Key_Backspace && key != Qt::Key_Delete))
        return {};
    const QTextCursor caret = textCursor();
    const int at = caret.position();
    const QString text = Shown();
    for (const OneTimeCode::TSecretSpan &span : OneTimeCode::SecretSpans(text)) {
        if (span.Length <= 0 || Value(text, span) != OneTimeCode::SecretMask)
            continue;
        const qsizetype end = span.Start + span.Length;
        // For a mask from 10 to 18, Delete touches it with the caret at 10 to 17, Backspace at 11
        // to 18, and a typed letter at 10 to 18, as at either edge it would join the value. A
        // selection must overlap it: one from 5 to 10 does not.
        bool touched = at >= span.Start && at < end; // Delete
        if (caret.hasSelection())
            touched = caret.selectionStart() < end && caret.selectionEnd() > span.Start;
        else if (inserts)
            touched = at >= span.Start && at <= end;
        else if (key == Qt::Key_Backspace)
            touched = at > span.Start && at <= end;
        if (touched)
            return span;
    }
    return {};
}

void TNotesEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint();
    const bool inserts = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || typed;
    // With Ctrl held, the key goes on even when the notes are full, so shortcuts still work.
    if (inserts && !(event->modifiers() & Qt::ControlModifier) && Room() < 1)
        return;
    const OneTimeCode::TSecretSpan mask = MaskTouched(typed, event->key());
    if (mask.Length <= 0) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The dots go whole with the key that broke into them, in one step of the undo history; a
    // letter typed takes their place.
    QTextCursor edit(document());
    edit.beginEditBlock();
    edit.setPosition(int(mask.Start));
    edit.setPosition(int(mask.Start + mask.Length), QTextCursor::KeepAnchor);
    // FHidden keeps the secret, so an undo that brings the dots back finds it behind them again.
    edit.removeSelectedText();
    // A plain Backspace or Delete stops here; passed on, it would take a neighbouring character as
    // well.
    if (typed || textCursor().hasSelection()) // the rest of a selection goes as the key would take it
        QPlainTextEdit::keyPressEvent(event);
    edit.endEditBlock();
}

void TNotesEdit::insertFromMimeData(const QMimeData *source)
{
    if (!source->hasText())
        return;
    const int room = std::max(Room(), 0);
    QString text = source->text();
    // Removed before counting, so a Windows line end takes one character of the room.
    text.remove(u'\r');
    // With room for 5, a paste of 8 reports 3 cut and inserts the first 5.
    if (text.size() > room)
        emit PasteCut(int(text.size()) - room);
    if (room > 0)
        insertPlainText(text.left(room));
}
