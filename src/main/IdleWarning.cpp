// SPDX-License-Identifier: GPL-3.0-or-later
#include "IdleWarning.h"

#include "StatusLine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>

TIdleWarning::TIdleWarning(QTimer *idleTimer, QWidget *window, TStatusLine *line)
    : QObject(window), FIdleTimer(idleTimer), FWindow(window), FLine(line)
{
    FTick.setSingleShot(true);
    FTick.setTimerType(Qt::PreciseTimer);
    connect(&FTick, &QTimer::timeout, this, &TIdleWarning::Check);
    QCoreApplication::instance()->installEventFilter(this);
    Check();
}

QString TIdleWarning::Text(int seconds)
{
    return QStringLiteral("Hollyvane ends in %1 s — any key keeps it open").arg(seconds);
}

void TIdleWarning::Check()
{
    if (!FIdleTimer->isActive()) {
        End();
        FTick.start(1000); // a timer started again is seen within a second
        return;
    }
    const int left = std::max(FIdleTimer->remainingTime(), 1);
    const int seconds = (left + 999) / 1000;
    if (left > LeadMs) {
        End();
    } else {
        // Told at its start and at 20, 10 and 5 s, not every second, which a screen reader
        // would read over itself.
        const bool told = FTitle.isEmpty() || seconds == 20 || seconds == 10 || seconds == 5;
        if (FTitle.isEmpty())
            FTitle = FWindow->windowTitle();
        FWindow->setWindowTitle(Text(seconds));
        FLine->Warn(Text(seconds), !told);
    }
    // Again when the count goes down a second, and at least once a second: the timer may be
    // restarted with a shorter interval at any time.
    FTick.start(std::clamp(left - (seconds - 1) * 1000, 1, 1000));
}

void TIdleWarning::End()
{
    if (FTitle.isEmpty())
        return;
    FWindow->setWindowTitle(std::exchange(FTitle, QString()));
    FLine->Warn(QString());
}

bool TIdleWarning::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Once the work has restarted the timer.
        if (!FTitle.isEmpty())
            QMetaObject::invokeMethod(this, &TIdleWarning::Check, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
