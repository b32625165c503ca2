// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for a desktop service on a test bus: takes the service's name (unless it is told to
// be an impostor), answers logind's look-up of the session, prints "ready", then sends the
// service's signal once for every line it reads.
//
//   hv_bus_signal screensaver|gnome|lock|sleep [impostor]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSocketNotifier>

#include <cstdio>
#include <map>

#include <unistd.h>

namespace {

// The first argument picks one row of a table that names the bus, the service, the path and the
// signal; main claims the service's name, announces itself and enters the event loop. From then on
// a notifier on standard input sends the signal, and the same loop serves the session look-ups.
// Both look-ups hand out the path that the lock signal is sent from, so a client that subscribes
// to the session it was given hears that signal. The end of the input ends the process.
const QString Login = QStringLiteral("org.freedesktop.login1");
const QString LoginPath = QStringLiteral("/org/freedesktop/login1");
const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/c1");

struct TSignal
{
    bool SystemBus;
    QString Service;
    QString Path;
    QString Interface;
    QString Name;
    QVariantList Arguments;
};

} // namespace

// logind's manager, as far as the session look-up goes.
class TLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public slots:
    // The argument is ignored: whichever process or session is asked about, the reply is the same
    // session.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(SessionPath); }
    QDBusObjectPath GetSession(const QString &) { return QDBusObjectPath(SessionPath); }
};

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
    const QString gnome = QStringLiteral("org.gnome.ScreenSaver");
    const std::map<QString, TSignal> known {
        {"screensaver", {false, screenSaver, "/org/freedesktop/ScreenSaver", screenSaver, "ActiveChanged", {true}}},
        {"gnome", {false, gnome, "/org/gnome/ScreenSaver", gnome, "ActiveChanged", {true}}},
        {"lock", {true, Login, SessionPath, "org.freedesktop.login1.Session", "Lock", {}}},
        {"sleep", {true, Login, LoginPath, "org.freedesktop.login1.Manager", "PrepareForSleep", {true}}},
    };
    // argc is checked before argv[1] is read; a missing or unknown word ends with 1 before any bus
    // is contacted.
    const auto found = argc > 1 ? known.find(QString::fromLocal8Bit(argv[1])) : known.end();
    if (found == known.end())
        return 1;
    const TSignal &signal = found->second;
    const bool impostor = argc > 2 && QByteArray(argv[2]) == "impostor";
    QDBusConnection bus = signal.SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 2;
    TLoginManager manager;
    // The bus passes a signal to a match on the service's name only while the sending connection
    // owns that name. The impostor does not claim it, so its signal differs in the sender alone.
    if (!impostor) {
        if (!bus.registerService(signal.Service))
            return 3;
        if (signal.Service == Login)
            bus.registerObject(LoginPath, &manager, QDBusConnection::ExportAllSlots);
    }
    std::puts("ready");
    // Standard output into a pipe is buffered in full: without the flush a waiting reader would
    // not see the word.
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[64];
        // read gives 0 at the end of the input and -1 on an error; either quits with code 0, so
        // closing the pipe stops the program. What the line says does not matter.
        if (read(STDIN_FILENO, line, sizeof line) <= 0) {
            application.quit();
            return;
        }
        QDBusMessage message = QDBusMessage::createSignal(signal.Path, signal.Interface, signal.Name);
        message.setArguments(signal.Arguments);
        bus.send(message);
    });
    return application.exec();
}

#include "BusSignal.moc"
