// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// hollyvane-cli [--profile FILE] COMMAND [options] [arguments]: the global options, then the
// command with its own options and --help. Returns the exit code: 0 for success, 1 for a usage
// error, else the window's codes (3 the window runs, 4 damaged, 5 bad password, 9 key file).
int RunCommandLine(const QStringList &arguments);

// Whether the command in these arguments needs a display (clip): the program then makes a
// Qt Gui application object instead of a Core one.
bool NeedsDisplay(const QStringList &arguments);
