// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>

#include <optional>

// The window program's command line, read before the application object exists (which needs a
// display): --help and --version print and end the run with 0, and a start without a graphical
// session says so and ends with 1. Qt's own options (-style, -platform ...) are left to the
// application object; any other option gets one line on standard error and is ignored, as are
// bare words, so a desktop launcher that passes a file name still starts the program.
// std::nullopt when the window is to start.
std::optional<int> HandleStartOptions(int argc, char *argv[], const QProcessEnvironment &environment);
