// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line, on the real executable and without a display: what it
// prints, on which stream, and its exit code.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    void Options_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "hollyvane-cli --help" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "hollyvane 1." << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << ""
                                        << "hollyvane: Unknown option 'frobnicate'.\n";
        QTest::newRow("no display") << QStringList{} << 1 << "" << "needs a graphical session";
        QTest::newRow("a bare word, no display") << QStringList{"notes.txt"} << 1 << "" << "needs a graphical session";
    }
    void Options()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        // A copy of its own: the program keeps its files beside its executable.
        QTemporaryDir dir;
        const QString exe = dir.filePath("hollyvane");
        QVERIFY(QFile::copy(QStringLiteral(HOLLYVANE_EXE), exe));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(exe, arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), code);
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.contains(err), qPrintable(stdErr));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"hollyvane"}); // no file made
    }
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "TestStartOptions.moc"
