// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ending by a signal the ordinary way. SIGTERM, SIGHUP and SIGINT (logout, kill, Ctrl+C in a
// terminal) reach the event loop, also a modal dialog's, through a pipe; the process then ends
// through ExitProcess with 128 + the signal's number, so the exit routines run (the clipboard
// copy is cleared, the lock released, the secrets wiped) and nothing is written.
// SIGXFSZ gets a handler that does nothing: a write past a file-size limit fails with an error
// instead of ending the process, and programs started from here get the default back on exec.
// Call once, after the application object exists.
void InstallSignalExit();
