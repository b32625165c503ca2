// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// The window system to ask Qt for, chosen from the environment the program was started in;
// empty to leave the choice to Qt. In a Wayland session the compositor ignores a window's wish
// to stay above the others and where it asks to be placed, so when the session also offers
// X11 (XWayland: WAYLAND_DISPLAY and DISPLAY both set) the program runs on X11. A
// QT_QPA_PLATFORM of the user's own always wins.
QByteArray ChoosePlatform(const QProcessEnvironment &environment);
