// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalExit.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestSignalExit : public QObject
{
    Q_OBJECT

private slots:
    // "Ignore" would be inherited by every program started from here; a handler is reset on exec.
    void FileSizeSignalHandledHereDefaultInChildren()
    {
        std::signal(SIGXFSZ, SIG_IGN);
        InstallSignalExit();

        QProcess child;
        child.start("grep", {"SigIgn", "/proc/self/status"});
        QVERIFY(child.waitForFinished(5000));
        const QString ignored = QString::fromLatin1(child.readAllStandardOutput()).section(u':', 1).trimmed();
        bool ok = false;
        const qulonglong mask = ignored.toULongLong(&ok, 16);
        QVERIFY2(ok, qPrintable(ignored));
        QCOMPARE(mask & (1ull << (SIGXFSZ - 1)), 0ull);

        // Here a write past a file-size limit fails, and the process goes on.
        QTemporaryDir dir;
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        QFile file(dir.filePath("big"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const qint64 written = file.write(QByteArray(64, 'x'));
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(written < 64);
    }
};

QTEST_GUILESS_MAIN(TestSignalExit)
#include "TestSignalExit.moc"
