// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileLock.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Two locks in one process stand for two runs: flock holds per open file, not per process.
class TestFileLock : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString LockPath() const { return FDir.filePath("hollyvane.lock"); }

private slots:
    // QTest runs this after each data row. The path may hold a file, an empty folder or a symbolic
    // link, so both removals are tried and the one that does not fit simply fails. For a link it
    // is the link itself that goes.
    void cleanup()
    {
        QDir().rmdir(LockPath());
        QFile::remove(LockPath());
    }

    void HeldUntilLetGo_data()
    {
        QTest::addColumn<QByteArray>("leftover"); // the file before the first lock; null: none
        QTest::addColumn<bool>("fullDisk");
        QTest::newRow("no lock file") << QByteArray() << false;
        QTest::newRow("left by a killed run") << QByteArray("12345\n") << false;
        QTest::newRow("a full disk") << QByteArray() << true;
        QTest::newRow("a full disk, left by a killed run") << QByteArray("12345\n") << true;
    }
    void HeldUntilLetGo()
    {
        QFETCH(QByteArray, leftover);
        QFETCH(bool, fullDisk);
        if (!leftover.isNull())
            TestSupport::WriteBytes(LockPath(), leftover);
        // Optional, so that the limit can be lifted halfway through the test and not at its end.
        std::optional<TestSupport::TFileSizeLimit> limit;
        if (fullDisk)
            limit.emplace(1); // not even the process id can be written
        TFileLock first(LockPath());
        QCOMPARE(first.TryLock(), TFileLock::TResult::Taken);
        TFileLock second(LockPath());
        // Asked twice: a refused try must not disturb the first lock, nor leave the second object
        // thinking it holds one.
        QCOMPARE(second.TryLock(), TFileLock::TResult::Busy);
        QCOMPARE(second.TryLock(), TFileLock::TResult::Busy);
        limit.reset();
        // The process id must replace a leftover whole. Were 42 written over "12345\n" without
        // cutting the file, it would read "42\n45\n".
        if (!fullDisk)
            QCOMPARE(TestSupport::ReadBytes(LockPath()), QByteArray::number(qint64(getpid())) + '\n');
        first.Unlock();
        // Letting go removes the file, so the second lock, refused while the old file was there,
        // has to make a new one.
        QVERIFY(!QFileInfo::exists(LockPath()));
        QCOMPARE(second.TryLock(), TFileLock::TResult::Taken);
    }

    void UnusablePathFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("a folder") << "folder"
                                  << "Is a directory";
        QTest::newRow("a symbolic link") << "link"
                                         << "Too many levels of symbolic links";
        QTest::newRow("a missing folder") << "missing"
                                          << "No such file or directory";
    }
    void UnusablePathFails()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QString path = LockPath();
        // The link points at a name that is never created, so following it would make a new file
        // there.
        if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else if (kind == "link")
            QVERIFY(QFile::link(FDir.filePath("elsewhere"), path));
        else
            path = FDir.filePath("missing/hollyvane.lock");
        TFileLock lock(path);
        QCOMPARE(lock.TryLock(), TFileLock::TResult::Failed);
        // These are the system's own texts for EISDIR, ELOOP and ENOENT, so the comparison depends
        // on messages in English.
        QCOMPARE(lock.ErrorString(), error);
        // Refusing the link must happen before its target is created.
        QVERIFY(!QFile::exists(FDir.filePath("elsewhere")));
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "TestFileLock.moc"
