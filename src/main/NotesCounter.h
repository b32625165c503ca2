// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class TNotesEdit;
class TStatusLine;

// Under the notes, how many of their characters are used ("212 / 300"); a paste that does not
// fit says in the bottom line how much of it was cut. The notes give up the line's height.
class TNotesCounter : public QLabel
{
    Q_OBJECT

public:
    // Before the window's layout takes the notes' place as its base.
    TNotesCounter(TNotesEdit *notes, TStatusLine *line);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Count();
    void Place();

    TNotesEdit *FNotes;
};
