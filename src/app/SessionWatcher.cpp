// SPDX-License-Identifier: GPL-3.0-or-later
#include "SessionWatcher.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

const QString Login = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString LoginManager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int LoginTimeoutMs = 2000;

// The path of this process's login session, or an empty one when logind does not know it.
QString SessionPath(const QDBusConnection &bus)
{
    QDBusMessage byPid
        = QDBusMessage::createMethodCall(Login, LoginPath, LoginManager, QStringLiteral("GetSessionByPID"));
    byPid << quint32(QCoreApplication::applicationPid());
    QDBusReply<QDBusObjectPath> reply = bus.call(byPid, QDBus::Block, LoginTimeoutMs);
    if (reply.isValid())
        return reply.value().path();
    // Started outside a session (a user service, say): logind picks the user's own session.
    QDBusMessage own = QDBusMessage::createMethodCall(Login, LoginPath, LoginManager, QStringLiteral("GetSession"));
    own << QStringLiteral("auto");
    reply = bus.call(own, QDBus::Block, LoginTimeoutMs);
    return reply.isValid() ? reply.value().path() : QString();
}

} // namespace

TSessionWatcher::TSessionWatcher(std::function<void()> onLock, QObject *parent)
    : QObject(parent)
    , FOnLock(std::move(onLock))
{
    WatchScreenSavers();
    WatchLogin();
}

void TSessionWatcher::WatchScreenSavers()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Given the service's name, Qt delivers only what its owner sends. Any path: the screen
    // savers publish the same interface under more than one.
    for (const QString &service :
         {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
        bus.connect(service, QString(), service, QStringLiteral("ActiveChanged"), this, SLOT(ActiveChanged(bool)));
}

void TSessionWatcher::WatchLogin()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return;
    bus.connect(Login, LoginPath, LoginManager, QStringLiteral("PrepareForSleep"), this, SLOT(PrepareForSleep(bool)));
    const QString session = SessionPath(bus);
    if (!session.isEmpty())
        bus.connect(Login, session, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"), this,
                    SLOT(Lock()));
}

void TSessionWatcher::ActiveChanged(bool active)
{
    if (active)
        FOnLock();
}

void TSessionWatcher::PrepareForSleep(bool start)
{
    if (start)
        FOnLock();
}

void TSessionWatcher::Lock()
{
    FOnLock();
}
