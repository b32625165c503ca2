// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>

#include <optional>

// The window program's command line, read before the application object exists (which needs a
// display): --help and --version print and end the run with 0, an unknown option gets a one-line
// error and 1, and a start without a graphical session says so and ends with 1. Bare words are
// ignored, so a desktop launcher that passes a file name still starts the program.
// std::nullopt when the window is to start.
std::optional<int> HandleStartOptions(int argc, char *argv[], const QProcessEnvironment &environment);
