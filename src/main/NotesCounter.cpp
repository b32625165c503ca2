// SPDX-License-Identifier: GPL-3.0-or-later
#include "NotesCounter.h"

#include "NotesEdit.h"
#include "StatusLine.h"

#include <QEvent>

// A label that sits in a strip taken from the bottom of the notes and shows their length against
// the limit. Changed text leads to Count, and a move or resize of the notes, seen through the
// event filter, leads to Place.
TNotesCounter::TNotesCounter(TNotesEdit *notes, TStatusLine *line) : QLabel(notes->parentWidget()), FNotes(notes)
{
    setObjectName(QStringLiteral("lblNotesCount"));
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    notes->setGeometry(notes->geometry().adjusted(0, 0, 0, -fontMetrics().height()));
    notes->installEventFilter(this);
    connect(notes, &QPlainTextEdit::textChanged, this, &TNotesCounter::Count);
    connect(notes, &TNotesEdit::PasteCut, line, [line](int cut) {
        // A cut of 1 reads "1 pasted character was cut", a cut of 3 "3 pasted characters were
        // cut".
        line->ShowBriefly(QStringLiteral("The notes hold %1 characters: %2 pasted character%3 cut")
                              .arg(TNotesEdit::MaxLength)
                              .arg(cut)
                              .arg(cut > 1 ? QStringLiteral("s were") : QStringLiteral(" was")));
    });
    Count();
    Place();
}

void TNotesCounter::Count()
{
    setText(QStringLiteral("%1 / %2").arg(FNotes->Length()).arg(TNotesEdit::MaxLength));
}

void TNotesCounter::Place()
{
    const QRect notes = FNotes->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the label starts one below it.
    setGeometry(notes.left(), notes.bottom() + 1, notes.width(), fontMetrics().height());
}

bool TNotesCounter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        Place();
    return QLabel::eventFilter(watched, event);
}
