// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>

// Ends the run when the desktop session's screen locks or the machine is about to sleep: the
// screen savers' ActiveChanged(true) on the session bus, and logind's Lock of this process's
// session and PrepareForSleep(true) on the system bus. Only signals sent by the owner of the
// service's name count. A bus that is not there is left out.
class TSessionWatcher : public QObject
{
    Q_OBJECT

public:
    explicit TSessionWatcher(std::function<void()> onLock, QObject *parent = nullptr);

private slots:
    void ActiveChanged(bool active);
    void PrepareForSleep(bool start);
    void Lock();

private:
    void WatchScreenSavers();
    void WatchLogin();

    std::function<void()> FOnLock;
};
