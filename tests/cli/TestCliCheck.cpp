// SPDX-License-Identifier: GPL-3.0-or-later
// hollyvane-cli check, the real executable on a vault in a temporary folder: its lines, its
// summary and its exit code, with a breach file, with range files and with none.
#include "CliRun.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
        const QString breached = "Shop site: breached: seen 42 times\nForum site: breached: seen once\n" + forumWeak + reused
                                 + "Checked 5 passwords: 1 weak, 2 reused, 2 breached\n";
        QTest::newRow("breach file") << "file" << breached;
        QTest::newRow("range folder") << "ranges" << breached;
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
