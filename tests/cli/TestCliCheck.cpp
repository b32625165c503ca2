// SPDX-License-Identifier: GPL-3.0-or-later
// hollyvane-cli check, the real executable on a vault in a temporary folder: its lines, its
// summary and its exit code, with a breach file, with range files and with none; lists in the
// wrong order read from end to end, things that are no breach list refused, a list cut short
// while it is searched.
#include "CliRun.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

const QByteArray Master = "password1";
const QByteArray Shared = "kD8#rVw!2qLz@9xT";

QByteArray Sha1(const QByteArray &password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex().toUpper();
}

} // namespace

class TestCliCheck : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    const QList<QByteArrayList> FEntries{
        {"Bank site", Shared}, {"Forum site", "qwertyuiop"}, {"Mail site", Shared},
        {"Shop site", "Tr0ub4dor&3"}, {"Wiki site", "s7%Gm2^pXc!4vN8z"}};

    QString IniPath() const { return FDir.filePath("hollyvane.ini"); }

    TRun Cli(const QStringList &arguments, const QByteArray &input = Master + "\n") const
    {
        return RunCli(IniPath(), arguments, input);
    }

    // What check prints with a breach list that has Tr0ub4dor&3 42 times and qwertyuiop once.
    static QString BreachedOut()
    {
        return "Shop site: breached: seen 42 times\nForum site: breached: seen once\n"
               "Forum site: weak: a common word or password, less than a second to crack offline\n"
               "Bank site: reused: also in Mail site\nMail site: reused: also in Bank site\n"
               "Checked 5 passwords: 1 weak, 2 reused, 2 breached\n";
    }

    // The lines of a breach list with Tr0ub4dor&3, qwertyuiop, 123456 and 300 others, in the
    // order of their hashes.
    static QList<QPair<QByteArray, int>> ListLines()
    {
        QList<QPair<QByteArray, int>> lines {{Sha1("Tr0ub4dor&3"), 42}, {Sha1("qwertyuiop"), 1}, {Sha1("123456"), 99}};
        for (int i = 0; i < 300; ++i)
            lines.append({Sha1("filler " + QByteArray::number(i)), 2 + i * 37 % 500});
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    static QByteArray ListBytes(const QList<QPair<QByteArray, int>> &lines, int digits = 40)
    {
        QByteArray bytes;
        for (const auto &[hash, count] : lines)
            bytes += hash.left(digits) + ':' + QByteArray::number(count) + "\r\n";
        return bytes;
    }

    // Neither output holds a password of the vault.
    void VerifyNoPassword(const TRun &run) const
    {
        for (const QByteArrayList &entry : FEntries) {
            QVERIFY2(!run.Out.contains(QString::fromUtf8(entry[1])), qPrintable(run.Out));
            QVERIFY2(!run.Err.contains(QString::fromUtf8(entry[1])), qPrintable(run.Err));
        }
    }

private slots:
    void initTestCase()
    {
        // A new vault (sealed), turned into the Windows format so that each opening is quick.
        TRun run = Cli({"add", FEntries[0][0]}, Master + "\n" + Master + "\n" + FEntries[0][1] + "\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(Cli({"unseal"}).Code, 0);
        for (const QByteArrayList &entry : FEntries.mid(1)) {
            run = Cli({"add", entry[0]}, Master + "\n" + entry[1] + "\n");
            QVERIFY2(run.Code == 0, qPrintable(run.Err));
        }
        QVERIFY(QDir(FDir.path()).mkpath("ranges"));
    }

    void Findings_data()
    {
        QTest::addColumn<QString>("list"); // "file", "ranges" or none
        QTest::addColumn<QString>("out");
        const QString reused = "Bank site: reused: also in Mail site\nMail site: reused: also in Bank site\n";
        const QString forumWeak = "Forum site: weak: a common word or password, less than a second to crack offline\n";
        QTest::newRow("no breach list") << "" << reused + forumWeak
                                                     + "Checked 5 passwords: 1 weak, 2 reused, breaches not looked up\n";
        QTest::newRow("breach file") << "file" << BreachedOut();
        QTest::newRow("range folder") << "ranges" << BreachedOut();
    }
    void Findings()
    {
        QFETCH(QString, list);
        QFETCH(QString, out);
        QByteArrayList hashes{Sha1("Tr0ub4dor&3") + ":42", Sha1("qwertyuiop") + ":1", Sha1("123456") + ":99"};
        std::sort(hashes.begin(), hashes.end());
        TestSupport::WriteBytes(FDir.filePath("breached.txt"), hashes.join("\r\n") + "\r\n");
        for (const QByteArray &line : hashes)
            TestSupport::WriteBytes(FDir.filePath("ranges/" + line.left(5) + ".txt"), line.mid(5) + "\n");

        QStringList arguments{"check"};
        if (!list.isEmpty())
            arguments << "--breached" << FDir.filePath(list == "file" ? "breached.txt" : "ranges");
        const TRun run = Cli(arguments);
        QVERIFY2(run.Code == 1, qPrintable(run.Err));
        QCOMPARE(run.Out, out);
        VerifyNoPassword(run);
    }

    // A list is checked before it is trusted: one in another order is read from end to end, and
    // says so; what is no breach list is refused, before the password is asked for, saying why.
    // Never "0 breached" from a list that was not searched.
    void ListShapes_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("err"); // after the list's path on standard error
        const QString slow = " is not ordered by hash, so it is read from end to end, which is slow.";
        const QString neither = " is not a breach list: it is neither a file nor a folder";
        QTest::newRow("ordered by hash") << "ordered"
                                         << "";
        QTest::newRow("ordered by prevalence") << "prevalence" << slow;
        QTest::newRow("reversed") << "reversed" << slow;
        QTest::newRow("32 hexadecimal digits")
            << "32 digits"
            << " is not a breach list: its hashes have 32 hexadecimal digits, as NTLM hashes do, not the 40 of SHA-1";
        QTest::newRow("0 bytes") << "empty"
                                 << " is not a breach list: it is empty";
        QTest::newRow("/dev/zero") << "/dev/zero" << neither;
        QTest::newRow("a named pipe") << "pipe" << neither;
        QTest::newRow("a folder without range files")
            << "folder"
            << " is not a breach list: the folder holds no range files (such as 21BD1.txt)";
    }
    void ListShapes()
    {
        QFETCH(QString, shape);
        QFETCH(QString, err);
        QList<QPair<QByteArray, int>> lines = ListLines();
        if (shape == "prevalence")
            std::stable_sort(lines.begin(), lines.end(),
                             [](const auto &a, const auto &b) { return a.second > b.second; });
        if (shape == "reversed")
            std::reverse(lines.begin(), lines.end());
        QString path = FDir.filePath("list.txt");
        TestSupport::WriteBytes(path,
                                shape == "empty" ? QByteArray() : ListBytes(lines, shape == "32 digits" ? 32 : 40));
        if (shape == "/dev/zero")
            path = shape;
        if (shape == "pipe") {
            path = FDir.filePath("pipe");
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        }
        if (shape == "folder") {
            path = FDir.filePath("no ranges");
            QVERIFY(QDir(FDir.path()).mkpath("no ranges"));
            TestSupport::WriteBytes(path + "/readme.txt", "Range files go here.\n");
        }

        const TRun run = Cli({"check", "--breached", path});
        QCOMPARE(run.Code, 1);
        const bool refused = err.contains("not a breach list");
        QCOMPARE(run.Out, refused ? QString() : BreachedOut());
        QVERIFY2(err.isEmpty() ? run.Err.isEmpty() : run.Err.contains(path + err), qPrintable(run.Err));
    }

    // A list cut short after check opened it, while it waits for the password, is an error when
    // it is searched: never a bus error.
    void ListTruncatedWhileChecking()
    {
        const QString path = FDir.filePath("shrinking.txt");
        TestSupport::WriteBytes(path, ListBytes(ListLines()));
        QProcess check;
        check.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "check", "--breached", path});
        QVERIFY(check.waitForStarted());
        const QString proc = "/proc/" + QString::number(check.processId());
        const auto waiting = [&] {
            QFile stat(proc + "/stat");
            const QByteArray state = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
            if (!state.mid(state.lastIndexOf(')') + 2).startsWith('S'))
                return false;
            const QStringList descriptors = QDir(proc + "/fd").entryList(QDir::AllEntries | QDir::System);
            return std::any_of(descriptors.begin(), descriptors.end(), [&](const QString &fd) {
                return QFile::symLinkTarget(proc + "/fd/" + fd) == QFileInfo(path).canonicalFilePath();
            });
        };
        for (int i = 0; i < 1000 && !waiting(); ++i)
            QThread::msleep(10);
        QVERIFY(waiting());
        QVERIFY(QFile::resize(path, 0));
        check.write(Master + "\n");
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitStatus(), QProcess::NormalExit);
        QCOMPARE(check.exitCode(), 1);
        QCOMPARE(check.readAllStandardOutput(), QByteArray());
        QCOMPARE(QString::fromUtf8(check.readAllStandardError()),
                 "hollyvane-cli: The breach list changed while it was read: " + path + "\n");
    }

    void NothingFound()
    {
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        TestSupport::WriteBytes(FDir.filePath("none.txt"), Sha1("123456") + ":99\n");
        QTemporaryDir dir;
        QVERIFY(QFile::copy(IniPath(), dir.filePath("hollyvane.ini")));
        QVERIFY(QFile::copy(FDir.filePath("hollyvane.dat"), dir.filePath("hollyvane.dat")));
        for (const char *title : {"Bank site", "Forum site", "Shop site"}) {
            QProcess rm;
            rm.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", dir.filePath("hollyvane.ini"), "rm", title});
            rm.write(Master + "\n");
            rm.closeWriteChannel();
            QVERIFY(rm.waitForFinished(60000) && rm.exitCode() == 0);
        }
        QProcess check;
        check.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", dir.filePath("hollyvane.ini"), "check", "--breached",
                                                    FDir.filePath("none.txt")});
        check.write(Master + "\n");
        check.closeWriteChannel();
        QVERIFY(check.waitForFinished(60000));
        QCOMPARE(check.exitCode(), 0);
        QCOMPARE(check.readAllStandardOutput(), QByteArray("Checked 2 passwords: 0 weak, 0 reused, 0 breached\n"));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before); // a check writes nothing
    }

    void UnreadableList()
    {
        // Refused before the password is asked for: no input is given.
        const TRun run = Cli({"check", "--breached", FDir.filePath("missing.txt")}, {});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QVERIFY2(run.Err.contains("Unable to read " + FDir.filePath("missing.txt")), qPrintable(run.Err));
        QCOMPARE(Cli({"check", "extra"}, {}).Code, 1);
    }
};

QTEST_GUILESS_MAIN(TestCliCheck)
#include "TestCliCheck.moc"
