// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>

// Whether Qt can find a window system: a display of X11 or Wayland, or a QT_QPA_PLATFORM of the
// user's own. Without one, making the application object of a program with windows ends the
// process.
bool HasDisplay(const QProcessEnvironment &environment);
