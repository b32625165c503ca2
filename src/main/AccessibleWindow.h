// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

class TfrmMain;

// The window's bottom line: to assistive technology a status bar named by the text it shows, so
// that each change of it is spoken ("2 of 3 entries", "Password copied; cleared in 30 seconds").
class TStatusLine : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// What the main window tells assistive technology beyond its controls' own names: it is a
// window; the search's clear button has a name; and the message under the title describes the
// title field, so that a screen reader speaks it with the field ("Must Be 8 Chars Minimum to
// Save", "Deleted Mail. Ctrl+Z brings it back.").
void MakeWindowAccessible(TfrmMain *window);
