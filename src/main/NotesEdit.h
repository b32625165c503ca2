// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "RecordStore.h"

#include <QPlainTextEdit>

// A multi-line edit whose user input is held to MaxLength characters, line breaks included.
// Text set by the program is taken whole.
class TNotesEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    static constexpr int MaxLength = Profile::NotesLength;

    // The text as typed: lines separated by "\n", every other character as it stands.
    QString Text() const;
    // Room of this many pixels above the text, for a control that shows over it.
    void SetTopRoom(int pixels) { setViewportMargins(0, pixels, 0, 0); }
    // The characters used, line breaks included.
    int Length() const;

signals:
    // A paste held to the room left: the number of its characters left out.
    void PasteCut(int cut);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int Room() const;
};
