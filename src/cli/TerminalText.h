// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What hollyvane-cli reads besides secrets, and the word it says when a secret does not come.
namespace Terminal {

// "No password given.": the run ends without one. After Ctrl+D at a prompt, a line break
// first, as Enter would have given.
void SayNoPassword();
// Notes, after any password lines: on a terminal typed at a prompt until Ctrl+D, else the rest
// of standard input. Its line ends become "\n", and the last one is dropped. Never taken from
// an argument, which other users see in the process list.
QString ReadNotes();

} // namespace Terminal
