// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// Ending the process with an exit code, at once, from wherever the caller is (also from
// inside a modal dialog's loop). Nothing after the call runs.

// What a replaced exit handler throws when it returns, so the caller never goes on.
struct TProcessExit
{
    int Code;
};

// The profile file is damaged: reading it as it is would lose entries.
constexpr int ExitProfileDamaged = 4;
// The files cannot be kept safe: their folder is not a private folder of the user, or the lock
// on them cannot be taken.
constexpr int ExitFilesNotSafe = 7;

using TExitHandler = std::function<void(int code)>;

[[noreturn]] void ExitProcess(int code);

// Tests replace the handler to record the code; an empty handler restores the real exit.
void SetExitHandler(TExitHandler handler);

// Work that must happen before the process ends (run by the real exit and at a normal end).
void AddExitRoutine(std::function<void()> routine);
void RunExitRoutines();
