// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlatformChoice.h"

QByteArray ChoosePlatform(const QProcessEnvironment &environment)
{
    // Qt takes an empty QT_QPA_PLATFORM for an unset one.
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        return {};
    if (environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return {};
    // Qt tries the platforms in turn: X11 where XWayland answers, else Wayland itself.
    return QByteArrayLiteral("xcb;wayland");
}
