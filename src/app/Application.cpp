// SPDX-License-Identifier: GPL-3.0-or-later
#include "Application.h"

#include "HandlerEdge.h"

// Delivers events inside CatchAtEdge; handled stays false when an exception cuts the delivery
// short.
bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    CatchAtEdge([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
