// SPDX-License-Identifier: GPL-3.0-or-later
#include "Display.h"

// Looks through three environment variables until one is non-empty; an empty one counts as unset.
bool HasDisplay(const QProcessEnvironment &environment)
{
    for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
        if (!environment.value(QString::fromLatin1(name)).isEmpty())
            return true;
    return false;
}
