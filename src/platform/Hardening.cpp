// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hardening.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

bool HardenProcess()
{
    bool done = true;
#ifdef Q_OS_UNIX
    const rlimit noCore {0, 0};
    done = setrlimit(RLIMIT_CORE, &noCore) == 0;
#endif
#ifdef Q_OS_LINUX
    // prctl stands before && so that it runs even when setrlimit failed; one failure is enough to
    // return false.
    done = prctl(PR_SET_DUMPABLE, 0) == 0 && done;
#endif
    return done;
}
