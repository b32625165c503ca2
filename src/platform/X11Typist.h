// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

using Display = struct _XDisplay;

// Key events into one window of an X11 session, through the X server's XTest extension.
// A key goes only while that window, or one inside it, holds the X input focus (where the server
// sends key events, whatever the window manager calls active): the server is held for the look
// at the focus and the key press together, so no other program's request comes between them.
// The keyboard map and its active group are read again for each key, so every character lands as
// the layout in use at that moment produces it, whatever the layout was when the program started;
// a character that no group of the map has is lent a spare key code for its key press.
class TX11Typist
{
public:
    explicit TX11Typist(Display *display); // the connection stays its owner's

    // Whether the window, or a window inside it, holds the input focus.
    bool HasFocus(quint64 window) const;
    // Each character of the text (UTF-8, ending in a 0 byte) pressed and let go in the window,
    // delayMs between two keys; false at the first key that did not go (the focus elsewhere, or
    // no key for the character).
    bool TypeText(quint64 window, const char *utf8, int delayMs);
    // The key of the keysym's name ("Tab", "Return").
    bool PressKey(quint64 window, const char *name, int delayMs);

private:
    bool Press(quint64 window, unsigned long keysym, int delayMs);

    Display *FDisplay;
};
