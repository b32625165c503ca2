// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in a Wayland session without an X server (a headless weston): it asks Qt for
// X11 first and goes on on Wayland, where before it ended with "could not connect to display".
#include <QDir>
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
        // A folder its group may write: no per-user install, so the files go to the data folder.
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        QDir().mkpath(FDir.filePath("app"));
        QFile::setPermissions(FDir.filePath("app"), owner | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                        | QFileDevice::ExeGroup);
        QVERIFY(QFile::copy(QStringLiteral(HOLLYVANE_EXE), FDir.filePath("app/hollyvane")));
        const QString folder = FDir.filePath("data/hollyvane");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, owner);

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
        program.start(FDir.filePath("app/hollyvane"));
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
};

QTEST_GUILESS_MAIN(TestWayland)
#include "TestWayland.moc"
