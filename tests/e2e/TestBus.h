// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>

// A D-Bus daemon of the test's own, standing in for the session bus or the system bus.
class TTestBus
{
public:
    TTestBus()
    {
        FDaemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (FDaemon.waitForReadyRead(5000))
            FAddress = QString::fromLatin1(FDaemon.readLine().trimmed());
    }
    ~TTestBus()
    {
        FDaemon.kill();
        FDaemon.waitForFinished(2000);
    }

    // The address for DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS; empty when it did not start.
    const QString &Address() const { return FAddress; }

private:
    QProcess FDaemon;
    QString FAddress;
};
