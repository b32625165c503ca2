// SPDX-License-Identifier: GPL-3.0-or-later
// The window program's command line, on the real executable and without a display: what it
// prints, on which stream, and its exit code.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs a table of command lines through one check. Qt Test calls Options once for each row that
// Options_data adds, and each run starts a fresh copy of the program in its own temporary folder,
// so no row sees what another left behind. The rows share no state and may stand in any order.
class TestStartOptions : public QObject
{
    Q_OBJECT

private slots:
    void Options_data()
    {
        // The names and types here must match the QFETCH lines in Options, which look the values
        // up by name at run time.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: " << "";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "hollyvane-cli --help" << "";
        QTest::newRow("--version") << QStringList{"--version"} << 0 << "hollyvane 1." << "";
        QTest::newRow("unknown option") << QStringList{"--frobnicate", "-x"} << 1 << ""
                                        << "hollyvane: ignoring the unknown options --frobnicate, -x\nHollyvane needs";
        // Help wins over the unknown option: exit code 0 and an empty error stream, so the warning
        // of the row above must not appear here.
        QTest::newRow("--help among others") << QStringList{"-style", "fusion", "--frobnicate", "--help"} << 0
                                             << "Qt's own options" << "";
        QTest::newRow("Qt's options, no display") << QStringList{"-style", "fusion", "-reverse"} << 1 << ""
                                                  << "Hollyvane needs a graphical session";
        QTest::newRow("no display") << QStringList{} << 1 << "" << "Hollyvane needs a graphical session";
        QTest::newRow("a bare word, no display") << QStringList{"notes.txt"} << 1 << ""
                                                 << "Hollyvane needs a graphical session";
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
        // With any of these inherited from the tester's session, the program could find a display
        // or another platform plugin, and the rows that expect exit code 1 would fail.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(exe, arguments);
        QVERIFY(process.waitForFinished(30000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), code);
        const QString stdOut = QString::fromUtf8(process.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(process.readAllStandardError());
        // An empty expectation demands an empty stream. Otherwise the output may hold the text
        // anywhere, while the error stream must begin with it, so a warning ahead of "Hollyvane
        // needs" fails the row.
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.contains(out), qPrintable(stdOut));
        QVERIFY2(err.isEmpty() ? stdErr.isEmpty() : stdErr.startsWith(err), qPrintable(stdErr));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"hollyvane"}); // no file made
    }
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "TestStartOptions.moc"
