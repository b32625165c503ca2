// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a Wayland session without an X server (a headless weston): it asks Qt for
// X11 first and goes on on Wayland, where before it ended with "could not connect to display".
// And its clipboard there, read back as other programs read it (wl-paste), in a weston with a
// keyboard: one drawn in a window of a virtual X display, whose keys xdotool types.
#include "Desktop.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestWayland : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QProcess FCompositor;
    const QString FSocket = QStringLiteral("wayland-hollyvane-test");

    QString RuntimeDir() const { return FDir.filePath("runtime"); }

    // A copy of the program in a folder its group may write (no per-user install, so its files go
    // to the data folder), and that data folder, private, under name; empty when the copy failed.
    QString DataFolder(const QString &name)
    {
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QDir().mkpath(FDir.filePath(name + "-app"));
        QFile::setPermissions(FDir.filePath(name + "-app"),
                              owner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup);
        if (!QFile::copy(QStringLiteral(HOLLYVANE_EXE), FDir.filePath(name + "-app/hollyvane")))
            return {};
        const QString folder = FDir.filePath(name + "/hollyvane");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, owner);
        return folder;
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            QSKIP("weston is not installed (scripts/setup.sh installs it)");
        QDir().mkpath(RuntimeDir());
        QFile::setPermissions(RuntimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", RuntimeDir());
        FCompositor.setProcessEnvironment(environment);
        FCompositor.setProcessChannelMode(QProcess::MergedChannels);
        FCompositor.start("weston", {"--backend=headless-backend.so", "--socket=" + FSocket, "--idle-time=0"});
        const QString socket = RuntimeDir() + '/' + FSocket;
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket) || FCompositor.state() == QProcess::NotRunning, 10000);
        if (!QFile::exists(socket))
            QSKIP(qPrintable("the compositor cannot start here: " + QString::fromLocal8Bit(FCompositor.readAll())));
    }
    void cleanupTestCase()
    {
        FCompositor.terminate();
        FCompositor.waitForFinished(5000);
    }

    // DISPLAY names no X server: the window opens on Wayland, takes its files, and a SIGTERM ends it
    // as it ends any run.
    void WithoutAnXServerTheWindowOpensOnWayland()
    {
        const QString folder = DataFolder("data");
        QVERIFY(!folder.isEmpty());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("WAYLAND_DISPLAY", FSocket);
        environment.insert("DISPLAY", ":4242");
        environment.insert("XDG_RUNTIME_DIR", RuntimeDir());
        environment.insert("XDG_CONFIG_HOME", FDir.filePath("config"));
        environment.insert("XDG_DATA_HOME", FDir.filePath("data"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(FDir.filePath("data-app/hollyvane"));
        QVERIFY(program.waitForStarted(5000));
        // The first showing writes the new profile file's settings, then asks about a password.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + "/hollyvane.ini") || program.state() == QProcess::NotRunning,
                                 15000);
        QVERIFY2(program.state() == QProcess::Running, program.readAll().constData());
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + SIGTERM);
    }

    // A password copied with Ctrl+C is on the clipboard; once the run has ended, the clipboard
    // holds it no more, also where the compositor keeps what a program that ends had copied.
    void ACopyLeavesTheClipboardWithTheRun()
    {
        for (const char *tool : {"wl-paste", "xdotool"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup.sh installs it)").arg(tool)));
        TDesktop desktop;
        QVERIFY(desktop.IsRunning());
        const QString socket = QStringLiteral("wayland-hollyvane-keys");
        QProcessEnvironment environment = desktop.Environment();
        environment.insert("XDG_RUNTIME_DIR", RuntimeDir());
        QProcess compositor;
        compositor.setProcessEnvironment(environment);
        compositor.setProcessChannelMode(QProcess::MergedChannels);
        compositor.start("weston",
                         {"--backend=x11-backend.so", "--use-pixman", "--socket=" + socket, "--idle-time=0",
                          "--width=800", "--height=600"});
        const auto stop = qScopeGuard([&] {
            compositor.terminate();
            compositor.waitForFinished(5000);
        });
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(RuntimeDir() + '/' + socket) || compositor.state() == QProcess::NotRunning, 10000);
        // The compositor's window on the X display, to which xdotool types.
        QString screen;
        QTRY_VERIFY2_WITH_TIMEOUT(
            !(screen = desktop.Run("xdotool", {"search", "--classname", "weston"}).section(u'\n', 0, 0)).isEmpty(),
            compositor.readAll().constData(), 10000);

        // A vault with one entry in the data folder, made by the command line.
        const QString folder = DataFolder("keys");
        QVERIFY(!folder.isEmpty());
        QProcess cli;
        cli.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", folder + "/hollyvane.ini", "add", "Mail account"});
        cli.write("tulip-harbour\ntulip-harbour\nsecret-copied-9\nsecret-copied-9\n");
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(20000));
        QCOMPARE(cli.exitCode(), 0);

        environment.remove("DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("WAYLAND_DISPLAY", socket);
        environment.insert("XDG_CONFIG_HOME", FDir.filePath("config"));
        environment.insert("XDG_DATA_HOME", FDir.filePath("keys"));
        const auto paste = [&] {
            QProcess reader;
            reader.setProcessEnvironment(environment);
            reader.start("wl-paste", {"--no-newline"});
            reader.waitForFinished(5000);
            return QString::fromUtf8(reader.readAllStandardOutput());
        };
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(FDir.filePath("keys-app/hollyvane"));
        QVERIFY(program.waitForStarted(5000));
        QTest::qWait(3000); // the password dialog shows, and takes the keyboard
        desktop.Type(screen, "tulip-harbour");
        desktop.Keys(screen, {"Return"});
        QTest::qWait(2000); // the window shows, the title field has the keyboard
        desktop.Keys(screen, {"ctrl+f"});
        desktop.Type(screen, "Mail");
        desktop.Keys(screen, {"Return", "ctrl+c", "shift"});
        QTRY_COMPARE_WITH_TIMEOUT(paste(), QStringLiteral("secret-copied-9"), 10000);

        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.exitCode(), 128 + SIGTERM);
        QTest::qWait(500);
        QVERIFY2(!paste().contains("secret-copied-9"), program.readAll().constData());
    }
};

QTEST_GUILESS_MAIN(TestWayland)
#include "TestWayland.moc"
