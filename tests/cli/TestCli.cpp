// SPDX-License-Identifier: GPL-3.0-or-later
// The real hollyvane-cli on vaults in a temporary folder: every command, the exit codes, and CSV
// files as KeePassXC, Bitwarden, Chrome and Firefox write them.
#include "FileLock.h"
#include "MemoryScan.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

struct TRun
{
    int Code = -1;
    QString Out;
    QString Err;
};

const QByteArray Master = "password1";

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;

    QString IniPath() const { return FDir->filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir->filePath("hollyvane.dat"); }
    static QString Fixture(const QString &name) { return QStringLiteral(HV_FIXTURES "/") + name; }

    TRun Cli(const QStringList &arguments, const QByteArray &input = Master + "\n") const
    {
        QProcess process;
        process.start(QStringLiteral(HOLLYVANE_CLI), QStringList{"--profile", IniPath()} + arguments);
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000))
            return {};
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // A vault in the Windows format under Master, with no entries: made once (a new vault is
    // sealed, and every opening of a sealed one derives its key the slow way), copied for each test.
    QTemporaryDir FTemplate;

    // A copy of the empty vault with these entries (title, user, password) added.
    void MakeVault(const QList<QStringList> &entries)
    {
        for (const char *name : {"hollyvane.ini", "hollyvane.dat"})
            QVERIFY(QFile::copy(FTemplate.filePath(name), FDir->filePath(name)));
        for (const QStringList &e : entries) {
            const TRun run = Cli({"add", e[0], "--user", e[1]}, Master + "\n" + e[2].toUtf8() + "\n");
            QVERIFY2(run.Code == 0, qPrintable(run.Err));
        }
    }

private slots:
    void initTestCase()
    {
        FDir = std::make_unique<QTemporaryDir>();
        const TRun made = Cli({"add", "First entry"}, Master + "\n" + Master + "\nfirst\n");
        QVERIFY2(made.Code == 0, qPrintable(made.Err));
        QVERIFY(TestSupport::ReadBytes(IniPath()).startsWith("Hollyvane sealed profile 1\n")); // as the window makes one
        QCOMPARE(Cli({"unseal"}).Code, 0);
        QCOMPARE(Cli({"rm", "first entry"}).Code, 0);
        const QByteArray ini = TestSupport::ReadBytes(IniPath());
        QVERIFY2(ini.startsWith("[_Setup_]\r\nSeed="), ini.constData());
        QVERIFY(ini.contains("\r\nVerifier="));
        for (const char *name : {"hollyvane.ini", "hollyvane.dat"})
            QVERIFY(QFile::copy(FDir->filePath(name), FTemplate.filePath(name)));
    }

    void init() { FDir = std::make_unique<QTemporaryDir>(); }

    void AddShowAndList()
    {
        MakeVault({{"My bank", "jane", "s3cret pass"}, {"Bank 14", "j", "x"}, {"Bank 105", "k", "y"}});
        QVERIFY(!TestSupport::ReadBytes(IniPath()).contains("s3cret")); // enciphered

        TRun run = Cli({"ls"});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out, QStringLiteral("Bank 14\nBank 105\nMy bank\n")); // the window's natural order
        QCOMPARE(Cli({"ls", "BANK", "my"}).Out, QStringLiteral("My bank\n"));

        run = Cli({"show", "my BANK"});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out, QStringLiteral("Title: My bank\nLink: \nUser name: jane\nPassword: ********\nNotes: \n"));
        QCOMPARE(Cli({"show", "My bank", "--field", "password"}).Out, QStringLiteral("s3cret pass\n"));
        QVERIFY(Cli({"show", "My bank", "--show-password"}).Out.contains("Password: s3cret pass\n"));
    }

    void EditRemoveAndDuplicates()
    {
        MakeVault({{"Mail", "jane", "one"}});
        QCOMPARE(Cli({"add", "MAIL"}, Master + "\nx\n").Code, 1); // the title is taken
        TRun run = Cli({"edit", "mail", "--title", "Mail box", "--notes", "first\nsecond", "--password"},
                       Master + "\nnew pass\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        run = Cli({"show", "Mail box", "--show-password"});
        QCOMPARE(run.Out, QStringLiteral("Title: Mail box\nLink: \nUser name: jane\nPassword: new pass\n"
                                         "Notes: first\n       second\n"));
        run = Cli({"edit", "MAIL BOX", "--notes", QString(310, u'n'), "--generate", "12"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(run.Err.contains("the notes of \"Mail box\" were cut to 300 characters"), qPrintable(run.Err));
        QCOMPARE(Cli({"show", "mail box", "--field", "notes"}).Out, QString(300, u'n') + "\n");
        QCOMPARE(Cli({"show", "mail box", "--field", "password"}).Out, run.Out); // generated, printed once
        QCOMPARE(run.Out.size(), 12 + 1);
        QCOMPARE(Cli({"rm", "mail box"}).Code, 0);
        QCOMPARE(Cli({"ls"}).Out, QString());
        QCOMPARE(Cli({"show", "Mail box"}).Code, 1);
    }

    void ImportedTitlesStayApart()
    {
        MakeVault({{"Twin", "a", "1"}});
        TestSupport::WriteBytes(FDir->filePath("twin.csv"), "Title,Link,User name,Password,Notes\nTwin,,b,2,\n"
                                                            "twin,,c,3,\n$$DELETED$$,,d,4,\n");
        QCOMPARE(Cli({"import", FDir->filePath("twin.csv"), "--format", "csv"}).Out,
                 QStringLiteral("Imported 3 entries, 0 notes cut\n"));
        QCOMPARE(Cli({"ls"}).Out, QStringLiteral("$$DELETED$$ (imported)\nTwin\ntwin (imported 2)\n"
                                                 "Twin (imported)\n"));
    }

    void SeveralEntriesOfOneTitleAreListed()
    {
        // The window allows two entries of one title; the command line names both and shows neither.
        // A vault without a password, as the Windows program leaves one: plain, and opened as it is.
        TestSupport::WriteBytes(IniPath(), "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\nTimer=300000\r\n"
                                           "[Item-0000]\r\neA=0\r\neT=Twin\r\neU=a\r\n"
                                           "[Item-0001]\r\neA=0\r\neT=TWIN\r\neU=b\r\n");
        TestSupport::WriteBytes(KeyPath(), TestSupport::CountingKey());
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli({"show", "twin"}, {});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QVERIFY2(run.Err.contains("2 entries are titled \"twin\":\n  Twin (entry 0)\n  TWIN (entry 1)\n"), qPrintable(run.Err));
        QCOMPARE(Cli({"rm", "Twin"}, {}).Code, 1);
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        QCOMPARE(Cli({"ls"}, {}).Out, QStringLiteral("Twin\nTWIN\n"));
        QVERIFY(Cli({"info"}, {}).Out.contains("\nFormat: not enciphered\nEntries: 2\n"));
    }

    void Generate()
    {
        TRun run = Cli({"generate"}, {});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out.trimmed().size(), 20);
        run = Cli({"generate", "--length", "40", "--no-symbols"}, {});
        QVERIFY2(QRegularExpression("^[A-Za-z2-9]{40}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
        QCOMPARE(Cli({"generate", "--length", "11"}, {}).Code, 1);
        QCOMPARE(Cli({"generate", "--length", "65"}, {}).Code, 1);
        QVERIFY(!QFileInfo::exists(IniPath()));

        MakeVault({});
        run = Cli({"add", "Site", "--generate", "32"});
        QCOMPARE(run.Code, 0);
        const QString printed = run.Out.trimmed();
        QCOMPARE(printed.size(), 32);
        QCOMPARE(Cli({"show", "site", "--field", "password"}).Out, printed + "\n");
    }

    void ExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("damage"); // what is done to the vault first
        QTest::addColumn<int>("code");
        QTest::newRow("success") << QStringList{"ls"} << Master + "\n" << "" << 0;
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << "" << 1;
        QTest::newRow("unknown option") << QStringList{"ls", "--frob"} << QByteArray() << "" << 1;
        QTest::newRow("no such entry") << QStringList{"show", "nothing"} << Master + "\n" << "" << 1;
        QTest::newRow("no vault") << QStringList{"ls"} << Master + "\n" << "no vault" << 1;
        QTest::newRow("no password given") << QStringList{"ls"} << QByteArray() << "" << 2;
        QTest::newRow("window running") << QStringList{"rm", "Mail"} << Master + "\n" << "locked" << 3;
        QTest::newRow("reading beside a running window") << QStringList{"ls"} << Master + "\n" << "locked" << 0;
        QTest::newRow("damaged") << QStringList{"ls"} << Master + "\n" << "no password" << 4;
        QTest::newRow("bad password, asked once") << QStringList{"ls"} << QByteArray("password2\npassword1\n") << ""
                                                  << 5;
        QTest::newRow("key file missing") << QStringList{"ls"} << Master + "\n" << "no key" << 9;
    }
    void ExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QString, damage);
        QFETCH(int, code);
        MakeVault({{"Mail", "jane", "one"}});
        TFileLock lock(FDir->filePath("hollyvane.lock")); // as the window holds it
        if (damage == "no vault")
            QFile::remove(IniPath());
        if (damage == "locked")
            QCOMPARE(lock.TryLock(), TFileLock::TResult::Taken);
        if (damage == "no password") {
            // Seed + Dimmer = 0 says "no password" over enciphered entries.
            QString ini = QString::fromLatin1(TestSupport::ReadBytes(IniPath()));
            const int seed = QRegularExpression("Seed=(-?\\d+)").match(ini).captured(1).toInt();
            ini.replace(QRegularExpression("Dimmer=-?\\d+"), QString("Dimmer=%1").arg(-seed));
            TestSupport::WriteBytes(IniPath(), ini.toLatin1());
        }
        if (damage == "no key")
            QFile::remove(KeyPath());
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli(arguments, input);
        QVERIFY2(run.Code == code, qPrintable(QString("%1: %2").arg(run.Code).arg(run.Err)));
        if (code != 0)
            QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        if (code == 5)
            QVERIFY(run.Err.contains("Bad Password"));
    }

    void ImportFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("titles");
        QTest::newRow("KeePassXC") << "keepassxc.csv" << "keepassxc" << "Imported 3 entries, 0 notes cut\n"
                                   << "Banking/My bank\nMail\nMail (imported)\nQQQQQ (imported)\n";
        QTest::newRow("Bitwarden") << "bitwarden.csv" << "bitwarden" << "Imported 3 entries, 1 note cut\n"
                                   << "Alarm code\nMail\nMail (imported)\nShopping/Shop\n";
        QTest::newRow("Chrome") << "chrome.csv" << "chrome" << "Imported 1 entry, 0 notes cut\n"
                                << "forum.example\nMail\n";
        QTest::newRow("Firefox") << "firefox.csv" << "firefox" << "Imported 1 entry, 0 notes cut\n"
                                 << "Mail\nnews.example\n";
    }
    void ImportFormats()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QString, summary);
        QFETCH(QString, titles);
        MakeVault({{"Mail", "jane", "one"}});
        const TRun run = Cli({"import", Fixture(file), "--format", format});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, summary);
        QCOMPARE(Cli({"ls"}).Out, titles);
    }

    void ImportedFieldsAndRoundTrip()
    {
        MakeVault({{"Old", "o", "p"}});
        QCOMPARE(Cli({"import", Fixture("keepassxc.csv"), "--format", "keepassxc"}).Code, 0);
        TRun run = Cli({"show", "Mail", "--show-password"});
        QCOMPARE(run.Out, QStringLiteral("Title: Mail\nLink: https://mail.example.org\nUser name: jane@example.org\n"
                                         "Password: m41l, \"quoted\"\nNotes: two\n       lines\n"));
        const QString exported = FDir->filePath("out.csv");
        run = Cli({"export", "--format", "csv", "--output", exported});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY(run.Err.contains("plain text"));
        QCOMPARE(QFileInfo(exported).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QByteArray csv = TestSupport::ReadBytes(exported);
        QVERIFY2(csv.startsWith("Title,Link,User name,Password,Notes\r\nBanking/My bank,https://bank.example,jane,b4nk!,\r\n"),
                 csv.constData());
        QVERIFY(csv.contains("Mail,https://mail.example.org,jane@example.org,\"m41l, \"\"quoted\"\"\",\"two\nlines\"\r\n"));

        // The export read into a new vault gives the same export.
        QFile::rename(IniPath(), FDir->filePath("first.ini"));
        run = Cli({"import", exported, "--format", "csv"}, Master + "\n" + Master + "\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        const QString again = FDir->filePath("again.csv");
        QCOMPARE(Cli({"export", "--format", "csv", "--output", again}).Code, 0);
        QCOMPARE(TestSupport::ReadBytes(again), csv);
    }

    void UnreadableCsvWritesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::newRow("quote never ends") << "broken.csv" << "csv" << "never ends";
        QTest::newRow("other columns") << "chrome.csv" << "keepassxc" << "no column \"Title\"";
        QTest::newRow("missing file") << "none.csv" << "csv" << "cannot read";
        QTest::newRow("unknown format") << "chrome.csv" << "lastpass" << "--format takes one of";
    }
    void UnreadableCsvWritesNothing()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QString, message);
        MakeVault({{"Mail", "jane", "one"}});
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli({"import", Fixture(file), "--format", format});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains(message), qPrintable(run.Err));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
    }

    void InfoSealAndUnseal()
    {
        MakeVault({{"Mail", "jane", "one"}});
        TRun run = Cli({"info"});
        QCOMPARE(run.Out, QStringLiteral("Profile file: %1\nKey file: %2\nFormat: Windows format\nEntries: 1\n"
                                         "Idle time: 5 minutes\n")
                              .arg(IniPath(), KeyPath()));
        QCOMPARE(Cli({"seal"}).Code, 0);
        QVERIFY(!TestSupport::ReadBytes(IniPath()).contains("[_Setup_]"));
        QVERIFY(Cli({"info"}).Out.contains("Format: sealed\n"));
        QCOMPARE(Cli({"show", "mail", "--field", "user"}).Out, QStringLiteral("jane\n"));
        QCOMPARE(Cli({"ls"}, "password2\n").Code, 5);
        QCOMPARE(Cli({"unseal"}).Code, 0);
        QVERIFY(TestSupport::ReadBytes(IniPath()).startsWith("[_Setup_]"));
    }

    void Passwd_data()
    {
        QTest::addColumn<QByteArray>("newPasswords"); // the new password and its repetition
        QTest::addColumn<int>("code");
        QTest::newRow("changed") << QByteArray("another pass\nanother pass\n") << 0;
        QTest::newRow("the two differ") << QByteArray("another pass\nanother pasS\n") << 2;
        QTest::newRow("too short") << QByteArray("short\nshort\n") << 2;
        QTest::newRow("none given") << QByteArray() << 2;
    }
    void Passwd()
    {
        QFETCH(QByteArray, newPasswords);
        QFETCH(int, code);
        MakeVault({{"Mail", "jane", "one"}, {"Bank", "j", "two"}});
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const QByteArray key = TestSupport::ReadBytes(KeyPath());
        const TRun run = Cli({"passwd"}, Master + "\n" + newPasswords);
        QVERIFY2(run.Code == code, qPrintable(run.Err));
        QCOMPARE(TestSupport::ReadBytes(KeyPath()), key); // the key file stays
        if (code != 0) {
            QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
            QCOMPARE(Cli({"ls"}).Code, 0);
            return;
        }
        const QByteArray after = TestSupport::ReadBytes(IniPath());
        QVERIFY(after.startsWith("[_Setup_]\r\nSeed=")); // still in the Windows format
        QVERIFY(after != before);
        QCOMPARE(Cli({"ls"}).Code, 5);
        QCOMPARE(Cli({"show", "mail", "--field", "password"}, "another pass\n").Out, QStringLiteral("one\n"));
        QCOMPARE(Cli({"ls"}, "another pass\n").Out, QStringLiteral("Bank\nMail\n"));
    }

    void ExportToStandardOutput()
    {
        MakeVault({{"Mail", "jane", "one, two"}});
        TRun run = Cli({"export", "--format", "csv"});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out, QStringLiteral("Title,Link,User name,Password,Notes\r\nMail,,jane,\"one, two\",\r\n"));
        QVERIFY(run.Err.contains("holds every password in plain text"));
        const QString nowhere = FDir->filePath("no folder/out.csv");
        run = Cli({"export", "--format", "csv", "--output", nowhere});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("Unable to write to " + nowhere), qPrintable(run.Err));
        QCOMPARE(Cli({"export", "--format", "xml"}).Code, 1);
    }

    void HelpAndVersion()
    {
        TRun run = Cli({"--help"}, {});
        QCOMPARE(run.Code, 0);
        for (const char *command : {"ls", "show", "add", "edit", "rm", "clip", "generate", "import", "export",
                                    "passwd", "seal", "unseal", "info"})
            QVERIFY2(run.Out.contains(QString("  %1 ").arg(command)), command);
        run = Cli({"show", "--help"}, {});
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Out.startsWith("Usage: hollyvane-cli [--profile FILE] show [options] TITLE\n"), qPrintable(run.Out));
        QVERIFY(run.Out.contains("--show-password"));
        QVERIFY(Cli({"--version"}, {}).Out.startsWith("hollyvane-cli "));
    }

    void ClipNeedsADisplay()
    {
        MakeVault({{"Mail", "jane", "one"}});
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "clip", "Mail"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("graphical session"));
    }

    void ClipCopiesAndClears()
    {
        MakeVault({{"Mail", "jane", "one"}});
        // The offscreen platform has a clipboard of its own, inside the process: the copy is seen
        // through the message and the clearing through the end of the run at its time.
        QElapsedTimer timer;
        timer.start();
        const TRun run = Cli({"clip", "mail", "--field", "user", "--seconds", "1"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY(run.Err.contains("user name of \"Mail\" is on the clipboard for 1 second ("));
        QVERIFY(timer.elapsed() >= 1000);
    }

    // The master password is wiped once the entry is read: the wait on the clipboard holds none.
    // Only root reads the memory of a hardened process.
    void ClipForgetsTheMasterPassword()
    {
        MakeVault({{"Mail", "jane", "one"}});
        QProcess process;
        process.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "clip", "mail", "--seconds", "60"});
        process.write(Master + "\n");
        process.closeWriteChannel();
        QByteArray err;
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("on the clipboard"), 30000);
        QByteArray inverted = Master;
        for (char &c : inverted)
            c = char(~c);
        const int copies = MemoryScan::CopiesInMemory(inverted, process.processId());
        process.kill();
        process.waitForFinished();
        if (copies < 0)
            QSKIP("the memory of hollyvane-cli cannot be read");
        QCOMPARE(copies, 0);
    }


    // show deciphers the password only to print it. A long link makes the output more than the
    // pipe holds, so the run waits on its output with the entry read.
    void ShowDeciphersThePasswordOnlyToPrintIt_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("deciphered");
        QTest::newRow("show") << QStringList{} << false;
        QTest::newRow("--field link") << QStringList{"--field", "link"} << false;
        QTest::newRow("--show-password") << QStringList{"--show-password"} << true;
    }
    void ShowDeciphersThePasswordOnlyToPrintIt()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, deciphered);
        const QByteArray password = "Qm7vXw2pLk9sRt4yHc8nBd3f";
        MakeVault({{"Mail", "jane", QString::fromLatin1(password)}});
        QCOMPARE(Cli({"edit", "mail", "--link", QString(100000, u'l')}).Code, 0);
        QProcess process;
        process.start(QStringLiteral(HOLLYVANE_CLI), QStringList{"--profile", IniPath(), "show", "mail"} + options);
        process.write(Master + "\n");
        QVERIFY(process.waitForBytesWritten(10000));
        process.closeWriteChannel();
        const QString waiting = QStringLiteral("/proc/%1/wchan").arg(process.processId());
        QElapsedTimer timer;
        timer.start();
        while (!TestSupport::ReadBytes(waiting).contains("pipe_write") && timer.elapsed() < 5000)
            QThread::msleep(20);
        QByteArray inverted = password;
        for (char &c : inverted)
            c = char(~c);
        const int copies = MemoryScan::CopiesInMemory(inverted, process.processId());
        process.kill();
        process.waitForFinished();
        if (copies < 0)
            QSKIP("the memory of hollyvane-cli cannot be read");
        QCOMPARE(copies > 0, deciphered);
    }

    void KeePassXCExportImports()
    {
        const QString keepassxc = QStandardPaths::findExecutable("keepassxc-cli");
        QVERIFY2(!keepassxc.isEmpty(), "keepassxc-cli is missing: scripts/setup.sh installs it");
        const QString kdbx = FDir->filePath("peer.kdbx");
        // keepassxc-cli with the database's password (and what else it reads) on standard input.
        const auto peer = [&](const QStringList &arguments, const QByteArray &input) {
            QProcess run;
            run.start(keepassxc, arguments);
            run.write(input);
            run.closeWriteChannel();
            return run.waitForFinished(60000) && run.exitCode() == 0 ? run.readAllStandardOutput() : QByteArray();
        };
        peer({"db-create", "-q", "-p", kdbx}, "peer pass\npeer pass\n");
        peer({"mkdir", "-q", kdbx, "Banking"}, "peer pass\n");
        peer({"add", "-q", "-u", "carol", "--url", "https://peer.example", "-p", kdbx, "Banking/Peer, entry"},
             "peer pass\ncarol's, \"pw\"\n");
        const QString csv = FDir->filePath("peer.csv");
        TestSupport::WriteBytes(csv, peer({"export", "-q", "-f", "csv", kdbx}, "peer pass\n"));
        MakeVault({});
        const TRun run = Cli({"import", csv, "--format", "keepassxc"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, QStringLiteral("Imported 1 entry, 0 notes cut\n"));
        QCOMPARE(Cli({"show", "banking/peer, entry", "--show-password"}).Out,
                 QStringLiteral("Title: Banking/Peer, entry\nLink: https://peer.example\nUser name: carol\n"
                                "Password: carol's, \"pw\"\nNotes: \n"));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "TestCli.moc"
