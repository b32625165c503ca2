// SPDX-License-Identifier: GPL-3.0-or-later
#include "Process.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Ends the process through a replaceable handler, or else runs the registered exit routines,
// flushes the C streams and leaves without unwinding. Handler and routines live in function-local
// statics, built on first use.
TExitHandler &Handler()
{
    static TExitHandler handler;
    return handler;
}

std::vector<std::function<void()>> &Routines()
{
    static std::vector<std::function<void()>> routines;
    return routines;
}

} // namespace

void ExitProcess(int code)
{
    if (Handler()) {
        Handler()(code);
        throw TProcessExit{code};
    }
    RunExitRoutines();
    std::fflush(nullptr);
    // The windows go with the process; no destructor of the running handlers' callers runs.
    std::_Exit(code);
}

void SetExitHandler(TExitHandler handler)
{
    Handler() = std::move(handler);
}

void AddExitRoutine(std::function<void()> routine)
{
    Routines().push_back(std::move(routine));
}

void RunExitRoutines()
{
    // The list is emptied before the first call, so a routine that calls back in here repeats
    // nothing. The last one added runs first.
    auto routines = std::move(Routines());
    Routines().clear();
    for (auto it = routines.rbegin(); it != routines.rend(); ++it)
        (*it)();
}
