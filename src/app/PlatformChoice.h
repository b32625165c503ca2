// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// The window system to ask Qt for, chosen from the environment the program was started in;
// empty to leave the choice to Qt. In a Wayland session the compositor ignores a window's wish
// to stay above the others and where it asks to be placed, so in a Wayland session the program
// asks for X11 first (XWayland) and for Wayland when no X server answers. A QT_QPA_PLATFORM of
// the user's own always wins.
QByteArray ChoosePlatform(const QProcessEnvironment &environment);
