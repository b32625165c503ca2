// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OneTimeCode.h"
#include "RecordStore.h"
#include "SecureMemory.h"

#include <QPlainTextEdit>

// A multi-line edit whose user input is held to MaxLength characters, line breaks included.
// Text set by the program is taken whole.
//
// The secret of the notes' one-time code key is kept out of sight: notes given to SetNotes show the
// key line with the mask in place of the secret, which waits in guarded memory, so the text that is
// drawn and kept in the editor's ordinary memory holds the mask alone. Assistive technology never
// gets a secret: it knows the notes with every key's secret as dots. Text() gives the notes with
// the secret back in place of the mask: a text that its caller wipes (WipeText) once used. ShowKey(true), the password's eye, shows the secret in the
// line, and ShowKey(false) masks it again. An edit that breaks into the mask (a character typed
// into it, one of its dots deleted) replaces the hidden secret: the dots go, what was typed stays;
// dots are never taken for a secret.
class TNotesEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TNotesEdit(QWidget *parent = nullptr);

    static constexpr int MaxLength = Profile::NotesLength;

    // The entry's notes, the key's secret masked unless the key is shown.
    void SetNotes(const QString &notes);
    // The notes as typed: lines separated by "\n", every other character as it stands, the
    // hidden secret in place of its mask.
    QString Text() const;
    // The key's secret in its line, or masked.
    void ShowKey(bool shown);
    // Room of this many pixels above the text, for a control that shows over it.
    void SetTopRoom(int pixels) { setViewportMargins(0, pixels, 0, 0); }
    // The characters used, line breaks included, the hidden secret counted in place of its mask.
    int Length() const;

signals:
    // A paste held to the room left: the number of its characters left out.
    void PasteCut(int cut);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;

private:
    int Room() const;
    QString Shown() const;
    // The text as assistive technology knows it: every key's secret as dots, one for each character.
    QString Told() const;
    QStringView Hidden() const;
    // Takes the first key line's secret into guarded memory and gives the notes with its mask.
    QString Hide(const QString &notes);
    // The intact mask that a key typed (a letter, or else Backspace or Delete) would break into.
    OneTimeCode::TSecretSpan MaskTouched(bool inserts, int key) const;
    // Takes the dots out of a secret that an edit broke into otherwise (a paste, a drop, a cut).
    void DropBrokenMasks();
    // The text with the programs' change of it, the undo history, the caret and the Save state
    // left as they were.
    void ReplaceShown(const QString &text);

    TSecretBuffer FHidden; // UTF-16
    bool FKeyShown = false;
    bool FRepairing = false;
};
