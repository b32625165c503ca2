// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;
class TStatusLine;

// The idle end's warning: in the last 30 seconds of the idle timer the bottom line and the
// window's title (what the taskbar shows) count down the seconds left ("Hollyvane ends in 30 s —
// any key keeps it open"); once the timer is restarted or stopped, they show what they showed.
class TIdleWarning : public QObject
{
    Q_OBJECT

public:
    static constexpr int LeadMs = 30000;

    // Owned by the window.
    TIdleWarning(QTimer *idleTimer, QWidget *window, TStatusLine *line);

    static QString Text(int seconds);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Check();
    void End();

    QTimer *FIdleTimer;
    QWidget *FWindow;
    TStatusLine *FLine;
    QTimer FTick;
    QString FTitle; // the title the countdown covers; empty while none is shown
};
