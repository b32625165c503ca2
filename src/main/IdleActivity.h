// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTimer;

// Keeps the run alive while the user works in it: every key press, click and wheel turn in any
// of the program's windows (the main window and the boxes it opens) restarts the idle timer
// with its interval. A stopped timer (an idle time of 0) stays stopped.
class TIdleActivity : public QObject
{
    Q_OBJECT

public:
    // Watches the whole application; owned by the timer.
    explicit TIdleActivity(QTimer *timer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *FTimer;
};
