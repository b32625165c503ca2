// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdleActivity.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

TIdleActivity::TIdleActivity(QTimer *timer) : QObject(timer), FTimer(timer)
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool TIdleActivity::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Without this check start() would set a stopped timer going again, and an idle time of 0
        // would end the run after all.
        if (FTimer->isActive())
            FTimer->start(); // the whole interval again
        break;
    default:
        break;
    }
    // The event is only observed: the base class returns false, so it still reaches its control.
    return QObject::eventFilter(watched, event);
}
