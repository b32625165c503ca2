// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TfrmMain;

// What the main window tells assistive technology beyond its controls' own names: it is a
// window; the search's clear button has a name; and the message under the title describes the
// title field, so that a screen reader speaks it with the field ("Must Be 8 Chars Minimum to
// Save"), or as a notice while the focus is elsewhere ("Deleted Mail. Ctrl+Z brings it back.").
void MakeWindowAccessible(TfrmMain *window);
