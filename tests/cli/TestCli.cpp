// SPDX-License-Identifier: GPL-3.0-or-later
// The real hollyvane-cli on vaults in a temporary folder: every command, the exit codes, and CSV
// files as KeePassXC, Bitwarden, Chrome and Firefox write them.
#include "CliRun.h"
#include "FileLock.h"
#include "MemoryScan.h"
#include "PasswordGenerator.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// Runs the built command line program as a child process on a throwaway vault and checks its exit
// code, its two outputs and the bytes it leaves on disk. initTestCase has the program make one
// empty vault and keeps it as a template; init gives each test and each data row a new folder,
// into which MakeVault copies the template before importing entries. Runs mostly go through Cli,
// which feeds the passwords as lines of standard input. Tests that need a terminal, a process
// still running or another environment start the child themselves. Where a command must be
// refused, the profile file is compared before and after.
extern char **environ;

namespace {

// The password of the template and so of the vaults MakeVault makes. It has no line break of its
// own: callers add one to form an input line, and the memory scan needs the bare bytes.
const QByteArray Master = "password1";

} // namespace

class TestCli : public QObject
{
    Q_OBJECT

private:
    // Assigning a new folder destroys the old one and removes what the test left in it. The path
    // functions below read it at each call, so a path kept from an earlier row would point to a
    // folder that is gone.
    std::unique_ptr<QTemporaryDir> FDir;

    // Passed to the program as --profile. The key file is never passed: info reports the .dat of
    // the same base name beside it, so the two names belong together.
    QString IniPath() const { return FDir->filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir->filePath("hollyvane.dat"); }
    // Nothing is created here beforehand, so the program runs with its default settings unless a
    // test makes this folder and writes hollyvane/hollyvane.conf into it.
    QString ConfigPath() const { return FDir->filePath("config"); }
    // HV_FIXTURES is joined with the slash at compile time, so the build has to define it as a
    // quoted string.
    static QString Fixture(const QString &name) { return QStringLiteral(HV_FIXTURES "/") + name; }

    // Without an input argument the run gets the master password and then the end of input. Vaults
    // without a password are given {} instead. Code is -1 when the child crashes or does not end
    // in time, so a comparison with an expected code catches that too.
    TRun Cli(const QStringList &arguments, const QByteArray &input = Master + "\n") const
    {
        return RunCli(IniPath(), arguments, input, ConfigPath()); // the window's settings: the test's own
    }

    // A vault in the Windows format under Master, with no entries: made once (a new vault is
    // sealed, and every opening of a sealed one derives its key the slow way), copied for each test.
    QTemporaryDir FTemplate;

    // A copy of the empty vault with these entries (title, user, password) imported, in this
    // order: an import keeps titles as they come, also those shorter than add takes.
    void MakeVault(const QList<QStringList> &entries)
    {
        // A failing QVERIFY returns from this helper alone. The test is marked as failed, but the
        // calling test goes on, so the first message is the one to look at.
        for (const char *name : {"hollyvane.ini", "hollyvane.dat"})
            QVERIFY(QFile::copy(FTemplate.filePath(name), FDir->filePath(name)));
        if (entries.isEmpty())
            return;
        // Quotes the value as CSV asks and doubles the quotes inside it, so a password such as
        // one, two stays one field. The value is taken by copy because replace changes it in
        // place.
        const auto quoted = [](QString value) { return u'"' + value.replace(u'"', QStringLiteral("\"\"")) + u'"'; };
        QString csv = "Title,Link,User name,Password,Notes\n";
        // Five fields to match the header, with link and notes left empty: Mail, jane and one give
        // "Mail",,"jane","one", and the line break.
        for (const QStringList &e : entries)
            csv += quoted(e[0]) + ",," + quoted(e[1]) + "," + quoted(e[2]) + ",\n";
        const QString file = FDir->filePath("entries.csv");
        TestSupport::WriteBytes(file, csv.toUtf8());
        const TRun run = Cli({"import", file, "--format", "csv"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        // It holds the passwords in plain text and has no use once they are in the vault.
        QFile::remove(file);
    }

    // A vault without a master password, as the Windows program leaves one: plain.
    void MakePlainVault(const QByteArray &entries, int timeout = 300000)
    {
        // Seed and Dimmer that add up to 0 say that no password is set, so the entries passed in
        // must be plain text. The timeout is in milliseconds: info shows 60000 as 1 minute.
        TestSupport::WriteBytes(
            IniPath(), "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\nTimer=" + QByteArray::number(timeout) + "\r\n" + entries);
        TestSupport::WriteBytes(KeyPath(), TestSupport::CountingKey());
    }

    // The other machine's side of a conflict: the vault as both machines had it, changed there,
    // kept under a sync tool's conflict name beside this side's vault.
    QString MakeConflictCopy(const std::function<void(const QString &profile)> &changeThere)
    {
        // Removed on return together with whatever the runs there left behind. Only the profile
        // file is brought back, as both sides keep the same key file.
        QTemporaryDir there;
        // QVERIFY contains a plain return, which does not compile in a function that returns a
        // QString. The lambda returns nothing and so can hold it.
        for (const char *name : {"hollyvane.ini", "hollyvane.dat"})
            [&] { QVERIFY(QFile::copy(FDir->filePath(name), there.filePath(name))); }();
        // The callback has to use RunCli with the path it is given, since Cli works on this side's
        // vault.
        changeThere(there.filePath("hollyvane.ini"));
        // The day in this name is what the merge puts into the title of a doubled entry: 20261216
        // becomes (conflict 2026-12-16).
        const QString copy = FDir->filePath("hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini");
        [&] { QVERIFY(QFile::copy(there.filePath("hollyvane.ini"), copy)); }();
        return copy;
    }

private slots:
    // Lets the program itself make the vault, then brings it to the state the other tests start
    // from: unsealed, under the master password, with its only entry removed. A failure here means
    // that the commands add, unseal or rm are broken, not just one test.
    void initTestCase()
    {
        // init has not run yet at this point, so the folder is made here.
        FDir = std::make_unique<QTemporaryDir>();
        // Three input lines: the new vault's password, its repetition and the password of the
        // entry.
        const TRun made = Cli({"add", "First entry"}, Master + "\n" + Master + "\nfirst\n");
        QVERIFY2(made.Code == 0, qPrintable(made.Err));
        QVERIFY(TestSupport::ReadBytes(IniPath()).startsWith("Hollyvane sealed profile 1\n")); // as the window makes one
        QCOMPARE(Cli({"unseal"}).Code, 0);
        QCOMPARE(Cli({"rm", "first entry"}).Code, 0);
        const QByteArray ini = TestSupport::ReadBytes(IniPath());
        // Other tests lean on this layout: ExitCodes rewrites Seed and Dimmer as text, and Passwd
        // expects the same beginning after the change.
        QVERIFY2(ini.startsWith("[_Setup_]\r\nSeed="), ini.constData());
        QVERIFY(ini.contains("\r\nVerifier="));
        for (const char *name : {"hollyvane.ini", "hollyvane.dat"})
            QVERIFY(QFile::copy(FDir->filePath(name), FTemplate.filePath(name)));
    }

    // Makes no vault: each test picks MakeVault, MakePlainVault or none. Generate counts on
    // finding no profile file.
    void init() { FDir = std::make_unique<QTemporaryDir>(); }

    void AddShowAndList()
    {
        // The two numbered titles are there for the order. Compared character by character, Bank
        // 105 would come before Bank 14; compared by number it comes after.
        MakeVault({{"My bank", "jane", "s3cret pass"}, {"Bank 14", "j", "x"}, {"Bank 105", "k", "y"}});
        QVERIFY(!TestSupport::ReadBytes(IniPath()).contains("s3cret")); // enciphered

        TRun run = Cli({"ls"});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out, QStringLiteral("Bank 14\nBank 105\nMy bank\n")); // the window's natural order
        // Several words narrow the list, in any order and case: BANK fits all three titles, my
        // leaves one.
        QCOMPARE(Cli({"ls", "BANK", "my"}).Out, QStringLiteral("My bank\n"));

        run = Cli({"show", "my BANK"});
        QCOMPARE(run.Code, 0);
        // The mask has eight stars for a password of eleven characters, so it does not give the
        // length away. Empty fields still print their label.
        QCOMPARE(run.Out, QStringLiteral("Title: My bank\nLink: \nUser name: jane\nPassword: ********\nNotes: \n"));
        QCOMPARE(Cli({"show", "My bank", "--field", "password"}).Out, QStringLiteral("s3cret pass\n"));
        QVERIFY(Cli({"show", "My bank", "--show-password"}).Out.contains("Password: s3cret pass\n"));
    }

    void EditRemoveAndDuplicates()
    {
        MakeVault({{"Mail account", "jane", "one"}});
        QCOMPARE(Cli({"add", "MAIL ACCOUNT"}, Master + "\nx\n").Code, 1); // the title is taken
        // Notes come after the passwords, never from an argument.
        TRun run = Cli({"edit", "mail account", "--title", "Mail box 1", "--notes", "-", "--password"},
                       Master + "\nnew pass\nfirst\nsecond\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        // The fields are named in a fixed order, not in that of the arguments, where --notes stood
        // before --password.
        QCOMPARE(run.Err, QStringLiteral("hollyvane-cli: Changed Mail box 1: title, password, notes.\n"));
        run = Cli({"show", "Mail box 1", "--show-password"});
        // Further lines of the notes are indented by seven blanks, the width of the label and its
        // blank.
        QCOMPARE(run.Out,
                 QStringLiteral("Title: Mail box 1\nLink: \nUser name: jane\nPassword: new pass\n"
                                "Notes: first\n       second\n"));
        // The notes are the rest of the input, here 310 characters with no line break at the end.
        // edit shortens them to 300 and says so, while import leaves an entry with too long notes
        // out.
        run = Cli({"edit", "MAIL BOX 1", "--notes", "-", "--generate", "12"}, Master + "\n" + QByteArray(310, 'n'));
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(run.Err.contains("the notes of \"Mail box 1\" were cut to 300 characters"), qPrintable(run.Err));
        QCOMPARE(Cli({"show", "mail box 1", "--field", "notes"}).Out, QString(300, u'n') + "\n");
        QCOMPARE(Cli({"show", "mail box 1", "--field", "password"}).Out, run.Out); // generated, printed once
        // Twelve characters and the line break: nothing but the password goes to standard output,
        // so it can be piped on.
        QCOMPARE(run.Out.size(), 12 + 1);
        QCOMPARE(Cli({"rm", "mail box 1"}).Code, 0);
        QCOMPARE(Cli({"ls"}).Out, QString());
        QCOMPARE(Cli({"show", "Mail box 1"}).Code, 1);
    }

    void ImportedTitlesStayApart()
    {
        MakeVault({{"Twin", "a", "1"}});
        // None of the three rows can keep its title. Two equal the vault's Twin apart from case,
        // and the third is the title that marks a deleted record, under which the entry would not
        // be listed.
        TestSupport::WriteBytes(FDir->filePath("twin.csv"), "Title,Link,User name,Password,Notes\nTwin,,b,2,\n"
                                                            "twin,,c,3,\n$$DELETED$$,,d,4,\n");
        QCOMPARE(Cli({"import", FDir->filePath("twin.csv"), "--format", "csv"}).Out,
                 QStringLiteral("Imported 3 entries\n"));
        // The second row cannot become twin (imported), which would equal Twin (imported) but for
        // case, so it moves on to the number 2.
        QCOMPARE(Cli({"ls"}).Out, QStringLiteral("$$DELETED$$ (imported)\nTwin\ntwin (imported 2)\n"
                                                 "Twin (imported)\n"));
    }

    void SeveralEntriesOfOneTitleAreListed()
    {
        // The window allows two entries of one title; the command line names both and shows
        // neither. A vault without a password opens as it is, plain.
        MakePlainVault("[Item-0000]\r\neA=0\r\neT=Twin\r\neU=a\r\n[Item-0001]\r\neA=0\r\neT=TWIN\r\neU=b\r\n");
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli({"show", "twin"}, {});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QVERIFY2(
            run.Err.contains("2 entries are titled \"twin\" (name one by its #number):\n  Twin (#0)\n  TWIN (#1)\n"),
            qPrintable(run.Err));
        // rm refuses as well rather than choosing one of the two, and the comparison that follows
        // shows that the file was not written.
        QCOMPARE(Cli({"rm", "Twin"}, {}).Code, 1);
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        QCOMPARE(Cli({"ls"}, {}).Out, QStringLiteral("Twin\nTWIN\n"));
        // The number is that of the section, [Item-0001], and not a place in the list.
        QCOMPARE(Cli({"show", "#1", "--field", "user"}, {}).Out, QStringLiteral("b\n"));
        QVERIFY(Cli({"info"}, {}).Out.contains("\nFormat: not enciphered\nEntries: 2\n"));
    }

    void Generate()
    {
        // With no settings file in the test's configuration folder the defaults apply, which give
        // 20 characters.
        TRun run = Cli({"generate"}, {});
        QCOMPARE(run.Code, 0);
        QCOMPARE(run.Out.trimmed().size(), 20);
        run = Cli({"generate", "--length", "40", "--no-symbols"}, {});
        // The class 2-9 leaves out 0 and 1, so a generated password holding either would fail
        // here.
        QVERIFY2(QRegularExpression("^[A-Za-z2-9]{40}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
        // Lengths on both sides of the accepted range. 12 is still taken, as the edit test shows
        // with --generate 12.
        QCOMPARE(Cli({"generate", "--length", "11"}, {}).Code, 1);
        QCOMPARE(Cli({"generate", "--length", "65"}, {}).Code, 1);
        // generate works without a vault and must not create one on the way, as add does.
        QVERIFY(!QFileInfo::exists(IniPath()));

        MakeVault({});
        run = Cli({"add", "Web site", "--generate", "32"});
        QCOMPARE(run.Code, 0);
        // The message about the new entry goes to the error output, so standard output holds the
        // password alone and can be compared with what was stored.
        const QString printed = run.Out.trimmed();
        QCOMPARE(printed.size(), 32);
        QCOMPARE(Cli({"show", "web site", "--field", "password"}).Out, printed + "\n");
    }

    // Each row names a state of the vault and the exit code it must lead to: 1 for wrong arguments
    // or something not found, 2 without a password, 3 for a write while the lock is held, 4 for a
    // damaged file, 5 for a wrong password and 9 without the key file. Scripts can depend on these
    // numbers, so a change here changes what callers see.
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
        // The lock stops writers only: the same state that ends rm with 3 lets ls through.
        QTest::newRow("reading beside a running window") << QStringList{"ls"} << Master + "\n" << "locked" << 0;
        QTest::newRow("damaged") << QStringList{"ls"} << Master + "\n" << "no password" << 4;
        // The right password stands on the second line. Were a second attempt made from piped
        // input, the run would end with 0.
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
        // Made for each row but taken only for "locked". It lives in the test's process until the
        // row ends, so the child meets it as a lock of someone else.
        TFileLock lock(FDir->filePath("hollyvane.lock")); // as the window holds it
        if (damage == "no vault")
            QFile::remove(IniPath());
        if (damage == "locked")
            QCOMPARE(lock.TryLock(), TFileLock::TResult::Taken);
        if (damage == "no password") {
            // Seed + Dimmer = 0 says "no password" over enciphered entries.
            QString ini = QString::fromLatin1(TestSupport::ReadBytes(IniPath()));
            // The new Dimmer is the negated Seed: Seed=1234 gives Dimmer=-1234, Seed=-5 gives
            // Dimmer=5. The pattern takes an old minus sign along, so that none is left in front
            // of the new number.
            const int seed = QRegularExpression("Seed=(-?\\d+)").match(ini).captured(1).toInt();
            ini.replace(QRegularExpression("Dimmer=-?\\d+"), QString("Dimmer=%1").arg(-seed));
            TestSupport::WriteBytes(IniPath(), ini.toLatin1());
        }
        if (damage == "no key")
            QFile::remove(KeyPath());
        // Read after the damage was done, so the comparison covers the run alone. Without a vault
        // both reads give an empty array.
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli(arguments, input);
        // Checked with QVERIFY2 so that a failure shows the program's own message next to the
        // code.
        QVERIFY2(run.Code == code, qPrintable(QString("%1: %2").arg(run.Code).arg(run.Err)));
        if (code != 0)
            QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        if (code == 5)
            QVERIFY(run.Err.contains("Bad Password"));
    }

    // titles is the whole list after the import, the vault's own Mail included, and so has one
    // line more than count. entry and notes pick one imported entry whose notes are looked at
    // closely; the last line break is the one show prints.
    void ImportFormats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("titles");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("notes");
        QTest::newRow("KeePassXC") << "keepassxc.csv" << "keepassxc"
                                   << "Imported 3 entries, 1 entry in the Recycle Bin left out\n"
                                   << "Banking/My bank\nMail\nMail (imported)\nQQQQQ (imported)\n" << 3
                                   << "Mail (imported)" << "two\nlines\n";
        // Shop's notes are longer than the window holds; Mail's custom fields follow its notes.
        QTest::newRow("Bitwarden") << "bitwarden.csv" << "bitwarden" << "Imported 3 entries, 1 entry over the limits\n"
                                   << "Alarm code\nMail\nMail (imported)\nShopping/Shoes\n" << 3 << "Mail (imported)"
                                   << "Door code below\nPIN: 1234\nRegion: eu\n";
        QTest::newRow("Chrome") << "chrome.csv" << "chrome" << "Imported 1 entry\n" << "forum.example\nMail\n" << 1
                                << "forum.example" << "\n";
        QTest::newRow("Firefox") << "firefox.csv" << "firefox" << "Imported 2 entries\n"
                                 << "Mail\nnas.example\nnews.example\n" << 2 << "nas.example" << "httpRealm: NAS login\n";
    }
    void ImportFormats()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QString, summary);
        QFETCH(QString, titles);
        QFETCH(int, count);
        QFETCH(QString, entry);
        QFETCH(QString, notes);
        // The vault has a Mail of its own, so a different Mail from a file has to come in under
        // the title Mail (imported).
        MakeVault({{"Mail", "jane", "one"}});
        TRun run = Cli({"import", Fixture(file), "--format", format});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, summary);
        QCOMPARE(Cli({"ls"}).Out, titles);
        QCOMPARE(Cli({"show", entry, "--field", "notes"}).Out, notes);

        // A second import of the file adds nothing and leaves the file as it is.
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        // Entries that were renamed on the first import must be recognised as well. Otherwise Mail
        // would come in again, as Mail (imported 2), each time the same file is read.
        run = Cli({"import", Fixture(file), "--format", format});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        // Only the beginning is compared, because the summary can go on with entries that were
        // left out.
        QVERIFY2(run.Out.startsWith(QStringLiteral("Imported 0 entries, %1 already present").arg(count)), qPrintable(run.Out));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
    }

    void ImportSaysWhatItChanges()
    {
        MakeVault({});
        // The first row needs four corrections: a tab in the user name, a blank before the
        // password, an empty line in the notes and blanks at the ends of a notes line. The second
        // row has notes of two lines as well but nothing to correct.
        TestSupport::WriteBytes(FDir->filePath("changed.csv"),
                                "Title,Link,User name,Password,Notes\n"
                                "Router admin,,ad\tmin, s3cret,\"first\n\n second  \"\n"
                                "Kept as it is,https://kept.example,kim,k33p,\"one\ntwo\"\n");
        const TRun run = Cli({"import", FDir->filePath("changed.csv"), "--format", "csv"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, QStringLiteral("Imported 2 entries\n"));
        // The whole error output is compared, so each correction must be reported exactly once and
        // the entry taken as it is must not be mentioned.
        QCOMPARE(run.Err, QStringLiteral("hollyvane-cli: Router admin: the user name's tabs and line breaks became spaces\n"
                                         "hollyvane-cli: Router admin: the password's leading blank was removed\n"
                                         "hollyvane-cli: Router admin: the notes' blank lines were dropped\n"
                                         "hollyvane-cli: Router admin: the blanks at the ends of the notes' lines were "
                                         "removed\n"));
        QCOMPARE(Cli({"show", "Router admin", "--field", "password"}).Out, QStringLiteral("s3cret\n"));
    }

    void ImportTakesTheFilesEncoding_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("read");
        // Byte E9 is é in both encodings. Byte A4 is ¤ in Latin-1 but € in Latin-9, so the row
        // also fails if the two Latin sets are mixed up.
        QTest::newRow("Latin-1") << "latin1" << QByteArray("caf\xe9 \xa4") << QString::fromUtf8("café ¤");
        // Byte 80 is € in the Windows code page and a control character in Latin-1, which tells
        // the two accepted values of --encoding apart.
        QTest::newRow("Windows") << "cp1252" << QByteArray("caf\xe9 \x80") << QString::fromUtf8("café €");
    }
    void ImportTakesTheFilesEncoding()
    {
        QFETCH(QString, encoding);
        QFETCH(QByteArray, password);
        QFETCH(QString, read);
        MakeVault({});
        const QString file = FDir->filePath("foreign.csv");
        TestSupport::WriteBytes(file, "Title,Link,User name,Password,Notes\nShop,,jo," + password + ",\n");
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        // E9 followed by a blank is not valid UTF-8, so without the option the import must stop
        // before writing instead of storing a garbled password.
        TRun run = Cli({"import", file, "--format", "csv"});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("is not UTF-8 text: give its encoding with --encoding latin1 or --encoding cp1252"),
                 qPrintable(run.Err));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        run = Cli({"import", file, "--format", "csv", "--encoding", encoding});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(Cli({"show", "Shop", "--field", "password"}).Out, read + "\n");
    }

    void ImportLeavesOutWhatDoesNotFit()
    {
        MakeVault({});
        // The longest password that is accepted. The first row adds one more byte, the second has
        // notes one character too long, and the third is exactly at both limits and must come in
        // whole.
        const QByteArray fits(1023, 'p');
        TestSupport::WriteBytes(FDir->filePath("limits.csv"),
                                "Title,Link,User name,Password,Notes\n"
                                "Big password,,u," + fits + "p,\n"
                                "Long notes,,u,p," + QByteArray(301, 'n') + "\n"
                                "Fits,,u," + fits + "," + QByteArray(300, 'n') + "\n");
        // Leaving entries out is not a failure: the code stays 0, and the reasons are given one by
        // one in the error output.
        const TRun run = Cli({"import", FDir->filePath("limits.csv"), "--format", "csv"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, QStringLiteral("Imported 1 entry, 2 entries over the limits\n"));
        QCOMPARE(run.Err, QStringLiteral("hollyvane-cli: Big password: not imported, its password is longer than the "
                                         "1023 bytes a field holds\n"
                                         "hollyvane-cli: Long notes: not imported, its notes are longer than the 300 "
                                         "characters the window holds\n"));
        QCOMPARE(Cli({"ls"}).Out, QStringLiteral("Fits\n"));
        QCOMPARE(Cli({"show", "Fits", "--field", "password"}).Out.toUtf8(), fits + "\n");

        // A file bigger than any export is not read.
        QFile big(FDir->filePath("big.csv"));
        // One byte over the limit. resize sets the length without the test having to write 64 MiB.
        QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(64 * 1024 * 1024 + 1));
        big.close();
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun refused = Cli({"import", big.fileName(), "--format", "csv"});
        QCOMPARE(refused.Code, 1);
        QVERIFY2(refused.Err.contains(big.fileName() + " is larger than 64 MiB"), qPrintable(refused.Err));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
    }

    // One row covers many entries of one title, the other a title so long that the added suffix
    // makes it 111 characters or more.
    void ImportFindsFreeTitlesFast_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("rows");
        QTest::newRow("20,000 rows of one title") << "Same" << 20000;
        QTest::newRow("a title of 100 characters") << QString(100, u't') << 2;
    }
    void ImportFindsFreeTitlesFast()
    {
        QFETCH(QString, title);
        QFETCH(int, rows);
        // The title is already taken in the vault, so even the first row of the file needs a new
        // one.
        MakeVault({{title, "u", "in the vault"}});
        QByteArray csv = "Title,Link,User name,Password,Notes\n";
        // The passwords differ so that no row counts as already present. Row 1 becomes (imported)
        // and row k becomes (imported k). Trying the numbers from 2 upward for each of 20,000 rows
        // would take about 200 million lookups, which is what the time limit below guards against.
        for (int k = 1; k <= rows; ++k)
            csv += title.toUtf8() + ",,u,pass " + QByteArray::number(k) + ",\n";
        TestSupport::WriteBytes(FDir->filePath("same.csv"), csv);
        QElapsedTimer timer;
        timer.start();
        const TRun run = Cli({"import", FDir->filePath("same.csv"), "--format", "csv"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        // A few seconds; 180 s when every row looked for its number from 2 upward.
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(run.Out, QStringLiteral("Imported %1 entries\n").arg(rows));
        // One export shows all titles in a single run, where show would need a slow start for
        // each.
        const QString exported = Cli({"export", "--format", "csv"}).Out;
        // Looking for the line break before and the comma after the name makes sure that the whole
        // title matches. With two rows the second and third name are the same.
        for (const QString &name : {title + " (imported)", title + " (imported 2)",
                                    title + QStringLiteral(" (imported %1)").arg(rows)})
            QVERIFY2(exported.contains("\r\n" + name + ",,u,pass "), qPrintable(name));
    }

    void ImportedFieldsAndRoundTrip()
    {
        // The entry is not called Mail, so the file's Mail keeps its title here.
        MakeVault({{"Old", "o", "p"}});
        QCOMPARE(Cli({"import", Fixture("keepassxc.csv"), "--format", "keepassxc"}).Code, 0);
        TRun run = Cli({"show", "Mail", "--show-password"});
        QCOMPARE(run.Out, QStringLiteral("Title: Mail\nLink: https://mail.example.org\nUser name: jane@example.org\n"
                                         "Password: m41l, \"quoted\"\nNotes: two\n       lines\n"));
        const QString exported = FDir->filePath("out.csv");
        run = Cli({"export", "--format", "csv", "--output", exported});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY(run.Err.contains("plain text"));
        // The mask drops the Owner flags, which Qt reports beside the User flags. What remains has
        // to be reading and writing for the user, with nothing for the group or others.
        QCOMPARE(QFileInfo(exported).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        const QByteArray csv = TestSupport::ReadBytes(exported);
        QVERIFY2(csv.startsWith("Title,Link,User name,Password,Notes\r\nBanking/My bank,https://bank.example,jane,b4nk!,\r\n"),
                 csv.constData());
        // Quotes inside a field are doubled, and a field with a comma, a quote or a line break is
        // put in quotes. The break within the notes stays a bare line feed, while rows end with a
        // carriage return and a line feed.
        QVERIFY(csv.contains("Mail,https://mail.example.org,jane@example.org,\"m41l, \"\"quoted\"\"\",\"two\nlines\"\r\n"));

        // The export read into a new vault gives the same export.
        QFile::rename(IniPath(), FDir->filePath("first.ini"));
        // The profile file was moved away but the key file stays, so this run creates a new vault
        // and reads its password twice.
        run = Cli({"import", exported, "--format", "csv"}, Master + "\n" + Master + "\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        const QString again = FDir->filePath("again.csv");
        QCOMPARE(Cli({"export", "--format", "csv", "--output", again}).Code, 0);
        // Comparing bytes covers order, quoting and titles at once. It holds because the new vault
        // is empty, so no title is taken and none gets a suffix.
        QCOMPARE(TestSupport::ReadBytes(again), csv);
    }

    // Bitwarden's JSON export, its default: a login whole (its folder in front of the title, its
    // other URIs and custom fields after the notes, its TOTP key as the notes' line) and a note; a
    // card, which the CSV export leaves out too, is left out with a word.
    void BitwardenJsonImportedWhole()
    {
        MakeVault({{"Mail", "jane", "one"}});
        const TRun run = Cli({"import", Fixture("bitwarden.json"), "--format", "bitwarden"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        // The summary counts the login and the note only. The card shows up in the error output,
        // so the checks of both outputs belong together.
        QCOMPARE(run.Out, QStringLiteral("Imported 2 entries\n"));
        QVERIFY2(run.Err.contains("Visa: not imported, a card (logins and notes are)"), qPrintable(run.Err));
        QCOMPARE(Cli({"ls"}).Out, QStringLiteral("Alarm code\nMail\nShopping/Café shop\n"));
        const QString login = QStringLiteral("Shopping/Café shop");
        QCOMPARE(Cli({"show", login, "--field", "link"}).Out, QStringLiteral("https://shop.example/login\n"));
        QCOMPARE(Cli({"show", login, "--field", "user"}).Out, QStringLiteral("jane@example.com\n"));
        QCOMPARE(Cli({"show", login, "--field", "password"}).Out, QStringLiteral("sh0p-Pässword\n"));
        // The order of the lines is part of the check: the entry's own notes, the second address,
        // the custom fields and the TOTP key last.
        QCOMPARE(Cli({"show", login, "--field", "notes", "--show-secret"}).Out,
                 QStringLiteral("Size 42\nRed ones\nURI 2: https://app.shop.example\nPIN: 1234\nNewsletter: false\n"
                                "otpauth://totp/Shop:jane?secret=GEZDGNBVGY3TQOJQ&issuer=Shop\n"));
        // Works only if the key is found in the notes just imported. The code itself changes with
        // the time, so the exit code is all that is compared.
        QCOMPARE(Cli({"totp", login}).Code, 0);
        QCOMPARE(Cli({"show", "Alarm code", "--field", "notes"}).Out, QStringLiteral("1234, then #\n"));
    }

    void UnreadableCsvWritesNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("message");
        QTest::newRow("quote never ends") << "broken.csv" << "csv" << "never ends";
        // chrome.csv is a good file read under the wrong format. It shows that the columns are
        // checked before anything is taken from it.
        QTest::newRow("other columns") << "chrome.csv"
                                       << "keepassxc"
                                       << "it is not a CSV export of KeePassXC: it has no column \"Title\"";
        QTest::newRow("JSON, not CSV") << "bitwarden.json"
                                       << "keepassxc"
                                       << "it is JSON, not the CSV file that --format keepassxc reads";
        QTest::newRow("encrypted JSON") << "bitwarden-encrypted.json"
                                        << "bitwarden"
                                        << "it is an encrypted Bitwarden export";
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
        // Only the telling part of the message is compared; UsageErrors compares one such message
        // in full.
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
        // A sealed file shows no section header, so even the settings cannot be read from it as
        // text.
        QVERIFY(!TestSupport::ReadBytes(IniPath()).contains("[_Setup_]"));
        QVERIFY(Cli({"info"}).Out.contains("Format: sealed\n"));
        // A sealed vault is read directly, without being unsealed first.
        QCOMPARE(Cli({"show", "mail", "--field", "user"}).Out, QStringLiteral("jane\n"));
        QCOMPARE(Cli({"ls"}, "password2\n").Code, 5);
        QCOMPARE(Cli({"unseal"}).Code, 0);
        // The header is back at the very beginning, where the Windows format has it.
        QVERIFY(TestSupport::ReadBytes(IniPath()).startsWith("[_Setup_]"));
    }

    void Passwd_data()
    {
        QTest::addColumn<QByteArray>("newPasswords"); // the new password and its repetition
        QTest::addColumn<int>("code");
        QTest::newRow("changed") << QByteArray("another pass\nanother pass\n") << 0;
        // The two differ only in the case of the last letter, so the comparison has to be exact.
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
        // The first line opens the vault, the next two are the new password and its repetition.
        const TRun run = Cli({"passwd"}, Master + "\n" + newPasswords);
        QVERIFY2(run.Code == code, qPrintable(run.Err));
        QCOMPARE(TestSupport::ReadBytes(KeyPath()), key); // the key file stays
        if (code != 0) {
            QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
            // After a refused change the old password must still open the vault. The check starts
            // a new run, which reads the file from disk.
            QCOMPARE(Cli({"ls"}).Code, 0);
            return;
        }
        const QByteArray after = TestSupport::ReadBytes(IniPath());
        QVERIFY(after.startsWith("[_Setup_]\r\nSeed=")); // still in the Windows format
        QVERIFY(after != before);
        // Cli still sends the old password by default, and it must now be turned away.
        QCOMPARE(Cli({"ls"}).Code, 5);
        // The stored password comes back under the new master password, so the entries were
        // enciphered again and not only the settings changed.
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
        // Said before the warning, and before the password is asked for.
        const QString nowhere = FDir->filePath("no folder/out.csv");
        // The input is empty: had the password been asked for first, the run would end with 2 and
        // not with 1.
        run = Cli({"export", "--format", "csv", "--output", nowhere}, {});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Err, "hollyvane-cli: No such folder: " + FDir->filePath("no folder") + "\n");
        QCOMPARE(Cli({"export", "--format", "xml"}).Code, 1);
    }

    void ExportRefusesALink_data()
    {
        QTest::addColumn<bool>("dangling");
        QTest::newRow("to a file") << false;
        QTest::newRow("to nothing yet") << true;
    }
    void ExportRefusesALink()
    {
        QFETCH(bool, dangling);
        MakeVault({{"Mail", "jane", "one"}});
        const QString target = FDir->filePath("someone's file");
        if (!dangling)
            TestSupport::WriteBytes(target, "theirs\n");
        const QString link = FDir->filePath("shared.csv");
        // The link is made in both rows; only its target differs. QFile::link also makes a link to
        // a file that does not exist yet.
        QVERIFY(QFile::link(target, link));
        const TRun run = Cli({"export", "--format", "csv", "--output", link});
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("Refusing to write through a symbolic link: " + link), qPrintable(run.Err));
        // The link itself must survive. An export that replaced it with a regular file would leave
        // the target alone and still be wrong.
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        // For the dangling link this says that no file was created at its target.
        QCOMPARE(QFileInfo::exists(target), !dangling);
        if (!dangling)
            QCOMPARE(TestSupport::ReadBytes(target), QByteArray("theirs\n"));
    }

    void ExportReplacesTheUsersFile()
    {
        MakeVault({{"Mail", "jane", "one"}});
        const QString output = FDir->filePath("backup.csv");
        // Longer than the export, so that remains of the old contents would show if the file were
        // overwritten without being cut.
        TestSupport::WriteBytes(output, QByteArray(1000, 'x'));
        // Others may read the old file. The export must not pass this permission on to a file full
        // of passwords.
        QVERIFY(QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        const TRun run = Cli({"export", "--format", "csv", "--output", output});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(TestSupport::ReadBytes(output), QByteArray("Title,Link,User name,Password,Notes\r\nMail,,jane,one,\r\n"));
        QCOMPARE(QFileInfo(output).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Hidden files are listed too, so a temporary file left under a name containing backup
        // would be found.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files | QDir::Hidden).filter("backup"), QStringList{"backup.csv"});
    }

    void EchoComesBackAfterASignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGQUIT") << int(SIGQUIT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTSTP") << int(SIGTSTP);
    }
    // The child reads its password from a pseudo-terminal whose echo flag the test watches from
    // outside. Each signal is sent once the echo is off; afterwards the flag must be on again and
    // the exit code must tell which signal it was. SIGTSTP takes a detour through stopping and
    // continuing.
    void EchoComesBackAfterASignal()
    {
        QFETCH(int, signal);
        MakeVault({});
        // The password prompt on a terminal of its own, in a process group of its own (as a shell's job).
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0);
        // O_NOCTTY keeps the pair from becoming the controlling terminal of the test itself.
        // O_CLOEXEC keeps these descriptors out of the child, which gets the terminal only as its
        // standard input.
        const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
        QVERIFY(terminal >= 0);
        // Reads the flag from the terminal and not from the child. A failed tcgetattr counts as
        // echo off, which is why the flag is checked once before the child starts.
        const auto echo = [terminal] {
            termios settings = {};
            return tcgetattr(terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
        };
        QVERIFY(echo());
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_adddup2(&files, terminal, STDIN_FILENO);
        // The prompt text is not looked at: the echo flag alone tells when the child is waiting
        // for the password.
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, handled;
        sigemptyset(&none);
        sigemptyset(&handled);
        for (const int s : {SIGINT, SIGTERM, SIGQUIT, SIGHUP, SIGTSTP, SIGCONT})
            sigaddset(&handled, s);
        // Blocked and ignored signals are inherited by a new program. An empty mask and default
        // handling make the child behave the same when the test itself was started with, say,
        // SIGHUP ignored.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &handled);
        // Group 0 stands for a new group with the child's own process number.
        posix_spawnattr_setpgroup(&attributes, 0);
        // posix_spawn disregards the group, the mask and the default signals set above unless
        // their flags are named here.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        // argv points into this array, so it has to stay alive until the child is started.
        const QByteArray ini = IniPath().toLocal8Bit();
        char *const argv[] = {const_cast<char *>(HOLLYVANE_CLI), const_cast<char *>("--profile"),
                              const_cast<char *>(ini.constData()), const_cast<char *>("ls"), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, HOLLYVANE_CLI, &files, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&files);
        posix_spawnattr_destroy(&attributes);
        // posix_spawn returns an error number and does not set errno. It is checked only after the
        // two objects are destroyed, because a failing check returns at once.
        QCOMPARE(spawned, 0);
        // Covers each later check that may return early, so that no child stays behind at its
        // prompt. pid is set to -1 once the child has been waited for; without that, the guard
        // could kill an unrelated process that got the same number.
        const auto cleanup = qScopeGuard([&] {
            if (pid > 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            close(terminal);
            close(master);
        });

        // The signal must not come before the prompt has changed the terminal, or there would be
        // nothing to restore and the test would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!echo(), 30000); // the prompt hides what is typed
        kill(pid, signal);
        int status = 0;
        if (signal == SIGTSTP) {
            // WUNTRACED makes waitpid return for a child that has stopped; without it the call
            // would wait for its end.
            QCOMPARE(waitpid(pid, &status, WUNTRACED), pid);
            QVERIFY(WIFSTOPPED(status));
            QVERIFY(echo()); // stopped, the shell's terminal echoes again
            kill(pid, SIGCONT);
            QTRY_VERIFY_WITH_TIMEOUT(!echo(), 30000); // continued, the prompt goes on unseen
            // A stopped child has given no exit code, so the row finishes with SIGTERM. Changing
            // the variable adapts the code expected below as well.
            signal = SIGTERM;
            kill(pid, signal);
        }
        QCOMPARE(waitpid(pid, &status, 0), pid);
        pid = -1;
        // The program has to end by itself after restoring the terminal. Ended by the signal
        // directly, it would fail here.
        QVERIFY2(WIFEXITED(status), qPrintable(QString::number(status)));
        // The shells' convention: SIGINT, number 2, gives 130 and SIGTERM, number 15, gives 143.
        QCOMPARE(WEXITSTATUS(status), 128 + signal);
        QVERIFY(echo());
    }

    void HelpAndVersion()
    {
        TRun run = Cli({"--help"}, {});
        QCOMPARE(run.Code, 0);
        // The blanks around the name make it stand alone in the list: without them seal would also
        // be found inside unseal.
        for (const char *command : {"ls", "show", "totp", "add", "edit", "rm", "clip", "generate", "import", "export",
                                    "passwd", "seal", "unseal", "merge", "stignore", "info"})
            QVERIFY2(run.Out.contains(QString("  %1 ").arg(command)), command);
        run = Cli({"show", "--help"}, {});
        QCOMPARE(run.Code, 0);
        QVERIFY2(run.Out.startsWith("Usage: hollyvane-cli [--profile FILE] show [options] TITLE\n"), qPrintable(run.Out));
        QVERIFY(run.Out.contains("--show-password"));
        // Every help fits a terminal of 80 columns.
        for (const QString command : {"", "ls", "show", "totp", "add", "edit", "rm", "clip", "generate", "import",
                                      "export", "passwd", "seal", "unseal", "merge", "stignore", "info"}) {
            // The empty name stands for the general help, so it goes through the same check of the
            // line length.
            run = Cli(command.isEmpty() ? QStringList {"--help"} : QStringList {command, "--help"}, {});
            QCOMPARE(run.Code, 0);
            for (const QString &line : run.Out.split(u'\n'))
                QVERIFY2(line.size() <= 80, qPrintable(command + ": " + line));
        }
        QVERIFY(Cli({"--version"}, {}).Out.startsWith("hollyvane-cli "));
    }

    void ClipNeedsADisplay()
    {
        MakeVault({{"Mail", "jane", "one"}});
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // QT_QPA_PLATFORM has to go as well, since a platform such as offscreen would let the
        // program start without a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        // Nothing is written to the child and its input stays open. A run that asked for the
        // password before looking for a display would hang, and the wait would fail.
        process.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "clip", "Mail"});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 1);
        QVERIFY(process.readAllStandardError().contains("graphical session"));
        process.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "clip", "--help"}); // help needs none
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().startsWith("Usage: hollyvane-cli [--profile FILE] clip"));
    }

    void ClipCopiesAndClears()
    {
        MakeVault({{"Mail", "jane", "one"}});
        // The offscreen platform has a clipboard of its own, inside the process: the copy is seen
        // through the message and the clearing through the end of the run at its time.
        QElapsedTimer timer;
        // Started before the child, so the measured time contains the whole run. It can therefore
        // only be checked from below, against the one second asked for.
        timer.start();
        const TRun run = Cli({"clip", "mail", "--field", "user", "--seconds", "1"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY(run.Err.contains("user name of \"Mail\" is on the clipboard for 1 second ("));
        QVERIFY(timer.elapsed() >= 1000);
    }

    // The copies of secret in the running process's memory, which then ends; -1 when that memory
    // cannot be read. The scan looks for the bytes inverted, as MemoryScan asks.
    static int CopiesInRun(QProcess &process, QByteArray secret)
    {
        // secret is a copy, so the caller's bytes stay as they are. CopiesInMemory inverts each
        // byte again while it compares.
        for (char &c : secret)
            c = char(~c);
        // The scan has to come before the kill, because the memory of a process that has ended can
        // no longer be read.
        const int copies = MemoryScan::CopiesInMemory(secret, process.processId());
        process.kill();
        process.waitForFinished();
        return copies;
    }

    // The master password is wiped once the entry is read: the wait on the clipboard holds none.
    // Only root reads the memory of a hardened process.
    void ClipForgetsTheMasterPassword()
    {
        MakeVault({{"Mail", "jane", "one"}});
        QProcess process;
        // Sixty seconds leave time for the scan while the child is still waiting on the clipboard.
        // CopiesInRun then ends it, so the time is not waited out.
        process.start(QStringLiteral(HOLLYVANE_CLI), {"--profile", IniPath(), "clip", "mail", "--seconds", "60"});
        process.write(Master + "\n");
        process.closeWriteChannel();
        QByteArray err;
        // The message may arrive in pieces, so the output is collected until the text is complete.
        // Seeing it means that the entry has been read.
        QTRY_VERIFY_WITH_TIMEOUT((err += process.readAllStandardError()).contains("on the clipboard"), 30000);
        const int copies = CopiesInRun(process, Master);
        // Without the right to read the child's memory nothing can be said either way, so the test
        // is skipped and does not pass.
        if (copies < 0)
            QSKIP("the memory of hollyvane-cli cannot be read");
        QCOMPARE(copies, 0);
    }

    // show deciphers the password only to print it. A long link makes the output more than the
    // pipe holds, so the run waits on its output with the entry read.
    void ShowDeciphersThePasswordOnlyToPrintIt_data()
    {
        // The last row is the counterpart: it shows that the scan does find the password when it
        // has been deciphered, without which the zeros of the other rows would mean little.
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
        // A string that is unlikely to stand in the child's memory for any other reason, so each
        // hit counts as the deciphered password.
        const QByteArray password = "Qm7vXw2pLk9sRt4yHc8nBd3f";
        MakeVault({{"Mail", "jane", QString::fromLatin1(password)}});
        // A pipe on Linux normally holds 64 KiB. With 100,000 characters in the link the child
        // blocks in the middle of its output, as long as the test reads nothing.
        QCOMPARE(Cli({"edit", "mail", "--link", QString(100000, u'l')}).Code, 0);
        QProcess process;
        process.start(QStringLiteral(HOLLYVANE_CLI), QStringList{"--profile", IniPath(), "show", "mail"} + options);
        process.write(Master + "\n");
        QVERIFY(process.waitForBytesWritten(10000));
        process.closeWriteChannel();
        // Linux names here the kernel function in which a process sleeps; pipe_write means that
        // the child is waiting for room in its output pipe.
        const QString waiting = QStringLiteral("/proc/%1/wchan").arg(process.processId());
        QElapsedTimer timer;
        timer.start();
        // msleep does not run the event loop, so QProcess does not empty the pipe meanwhile. Where
        // the file cannot be read, the loop gives up after five seconds and the scan goes ahead.
        while (!TestSupport::ReadBytes(waiting).contains("pipe_write") && timer.elapsed() < 5000)
            QThread::msleep(20);
        const int copies = CopiesInRun(process, password);
        if (copies < 0)
            QSKIP("the memory of hollyvane-cli cannot be read");
        // The number of copies is left open: one or more with --show-password, none otherwise.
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
            // A failed call gives an empty array and no error of its own, so it shows up only
            // later, when the export is imported.
            return run.waitForFinished(60000) && run.exitCode() == 0 ? run.readAllStandardOutput() : QByteArray();
        };
        peer({"db-create", "-q", "-p", kdbx}, "peer pass\npeer pass\n");
        peer({"mkdir", "-q", kdbx, "Banking"}, "peer pass\n");
        // The comma in the title and the comma, quotes and apostrophe in the password test the
        // quoting of a CSV file that another program wrote.
        peer({"add", "-q", "-u", "carol", "--url", "https://peer.example", "-p", kdbx, "Banking/Peer, entry"},
             "peer pass\ncarol's, \"pw\"\n");
        const QString csv = FDir->filePath("peer.csv");
        peer({"add", "-q", "-p", kdbx, "Deleted"}, "peer pass\ngone\n");
        peer({"rm", "-q", kdbx, "Deleted"}, "peer pass\n"); // into its Recycle Bin
        TestSupport::WriteBytes(csv, peer({"export", "-q", "-f", "csv", kdbx}, "peer pass\n"));
        MakeVault({});
        const TRun run = Cli({"import", csv, "--format", "keepassxc"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, QStringLiteral("Imported 1 entry, 1 entry in the Recycle Bin left out\n"));
        // The group comes in front of the title, joined by a slash, and the lookup disregards case
        // here too.
        QCOMPARE(Cli({"show", "banking/peer, entry", "--show-password"}).Out,
                 QStringLiteral("Title: Banking/Peer, entry\nLink: https://peer.example\nUser name: carol\n"
                                "Password: carol's, \"pw\"\nNotes: \n"));
    }

    // The window's rule for titles: 8 characters, and never blank; a title the entry has
    // already, however short (an import keeps titles as they come), stays.
    void TitleRules_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // The second line is the password of a new entry. The edit rows do not ask for it, and the
        // leftover line must not disturb them.
        const QByteArray entry = Master + "\nsecret\n";
        const QString tooShort = "Must Be 8 Chars Minimum to Save";
        QTest::newRow("add, empty") << QStringList {"add", ""} << entry << 1 << "the command needs a TITLE";
        QTest::newRow("add, blank") << QStringList {"add", "   "} << entry << 1 << "the command needs a TITLE";
        // Nine characters as typed but seven without the blanks at the ends: the length is taken
        // after trimming.
        QTest::newRow("add, 7 characters") << QStringList {"add", " Gitlab1 "} << entry << 1 << tooShort;
        QTest::newRow("add, 8 characters") << QStringList {"add", "Gitlab12"} << entry << 0 << "Added Gitlab12.";
        QTest::newRow("edit, empty title")
            << QStringList {"edit", "Git", "--title", ""} << entry << 1 << "a title cannot be blank";
        QTest::newRow("edit, blank title")
            << QStringList {"edit", "Git", "--title", " \t "} << entry << 1 << "a title cannot be blank";
        QTest::newRow("edit, short title")
            << QStringList {"edit", "Git", "--title", "Gitlab"} << entry << 1 << tooShort;
        // Three characters are accepted here because the entry already has this title. The lookup
        // under git finds it all the same.
        QTest::newRow("edit, the short title kept") << QStringList {"edit", "git", "--title", "Git", "--user", "me"}
                                                    << entry << 0 << "Changed Git: title, user name.";
        QTest::newRow("edit, a short title left alone")
            << QStringList {"edit", "Git", "--link", "example"} << entry << 0 << "Changed Git: link.";
        QTest::newRow("edit, nothing to change") << QStringList {"edit", "Git"} << entry << 1
                                                 << "nothing to change: give --title, --link, --user, --notes, "
                                                    "--password or --generate";
    }
    void TitleRules()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, message);
        // add would refuse so short a title; the import inside MakeVault lets it in.
        MakeVault({{"Git", "jane", "one"}});
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli(arguments, input);
        QVERIFY2(run.Code == code, qPrintable(run.Err));
        QCOMPARE(run.Err, "hollyvane-cli: " + message + "\n");
        // A refusal leaves the file as it was. After a success the list has two lines for add and
        // still one for edit, so an edit that added an entry would be noticed.
        if (code != 0)
            QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        else
            QCOMPARE(Cli({"ls"}).Out.count(u'\n'), arguments[0] == "add" ? 2 : 1);
    }

    // An entry without a title (a hand-edited file) is listed as "(no title)" and reached by its
    // record number.
    void BlankTitlesByNumber()
    {
        // One ordinary record, one deleted and one whose title is two blanks. The deleted one in
        // the middle shows that numbers follow the records and leave gaps.
        MakePlainVault("[Item-0000]\r\neA=0\r\neT=Mail\r\n[Item-0001]\r\neA=0\r\neT=$$DELETED$$\r\n"
                       "[Item-0002]\r\neA=0\r\neT=  \r\neU=nobody\r\n",
                       60000);
        QCOMPARE(Cli({"ls"}, {}).Out, QStringLiteral("(no title)\nMail\n"));
        // Number and title are separated by a tab. The last record stays #2 although only two
        // entries are listed.
        QCOMPARE(Cli({"ls", "--numbers"}, {}).Out, QStringLiteral("#2\t(no title)\n#0\tMail\n"));
        QCOMPARE(Cli({"show", "#2"}, {}).Out,
                 QStringLiteral("Title: \nLink: \nUser name: nobody\nPassword: \nNotes: \n"));
        TRun run = Cli({"show", "#1"}, {}); // deleted
        QCOMPARE(run.Code, 1);
        QVERIFY2(run.Err.contains("there is no entry #1"), qPrintable(run.Err));
        // section drops the first four lines, so only the last line of info is compared.
        QCOMPARE(Cli({"info"}, {}).Out.section('\n', 4), QStringLiteral("Idle time: 1 minute\n"));

        // Writing into a vault without a master password says so, once.
        const QString plain = "hollyvane-cli: This vault has no master password: entries are stored in plain text. "
                              "hollyvane-cli passwd sets one.\n";
        run = Cli({"edit", "#2", "--title", "Found again"}, {});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Err, plain + "hollyvane-cli: Changed Found again: title.\n");
        run = Cli({"rm", "#0"}, {});
        QCOMPARE(run.Err, plain + "hollyvane-cli: Deleted Mail.\n");
        // Deleting #0 does not move the other records, so a number noted earlier still names the
        // same entry.
        QCOMPARE(Cli({"ls", "--numbers"}, {}).Out, QStringLiteral("#2\tFound again\n"));
        // The renamed entry keeps its section and its user name, and without a password it is
        // written as plain text.
        QVERIFY(TestSupport::ReadBytes(IniPath()).contains("[Item-0002]\r\neA=0\r\neT=Found again\r\neU=nobody\r\n"));
    }

    // passwd gives a vault without a master password one: the entries are enciphered under it in
    // the same write.
    void PasswdSetsAPassword()
    {
        MakePlainVault("[Item-0000]\r\neA=0\r\neT=Mail account\r\neP=plain secret\r\n");
        // There is no old password to give, so the two lines are already the new one and its
        // repetition.
        const TRun run = Cli({"passwd"}, "another pass\nanother pass\n");
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QVERIFY2(run.Err.endsWith("hollyvane-cli: Password set: the entries are enciphered under it.\n"),
                 qPrintable(run.Err));
        // The warning that writing commands give on such a vault would be out of place here, as
        // this run ends the state it warns about.
        QVERIFY(!run.Err.contains("no master password"));
        const QByteArray ini = TestSupport::ReadBytes(IniPath());
        // The title has to be gone from the file too, not only the password.
        QVERIFY(!ini.contains("plain secret") && !ini.contains("Mail account"));
        QCOMPARE(Cli({"ls"}, "password1\n").Code, 5);
        QCOMPARE(Cli({"show", "mail account", "--field", "password"}, "another pass\n").Out,
                 QStringLiteral("plain secret\n"));
    }

    // A file that is neither a profile file nor a sealed one is refused before it is read or
    // written as a vault.
    void OtherFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::newRow("CSV, add") << QByteArray("Title,Link\nMail,x\n") << QStringList {"add", "Mail account"} << 4;
        QTest::newRow("passwd-like, ls") << QByteArray("root:x:0:0:root:/root:/bin/bash\n") << QStringList {"ls"} << 4;
        QTest::newRow("another INI file") << QByteArray("[General]\nkey=value\n") << QStringList {"info"} << 4;
        // A file of nothing but blanks and line breaks counts as an empty vault, not as a foreign
        // file.
        QTest::newRow("empty") << QByteArray("\r\n") << QStringList {"ls"} << 0;
        QTest::newRow("settings only, lower case")
            << QByteArray("[_setup_]\r\nTimer=60000\r\n") << QStringList {"ls"} << 0;
        QTest::newRow("entries only, UTF-16")
            << QByteArray::fromHex("fffe5b004900740065006d002d0030005d000d000a00") << QStringList {"ls"} << 0;
    }
    void OtherFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        const QString other = FDir->filePath("other.csv");
        TestSupport::WriteBytes(other, bytes);
        // The key file is present, so a refusal can only come from the contents of the other file;
        // a missing key would end with 9.
        TestSupport::WriteBytes(FDir->filePath("other.dat"), TestSupport::CountingKey());
        QProcess process;
        process.start(QStringLiteral(HOLLYVANE_CLI), QStringList {"--profile", other} + arguments);
        // Enough lines for a new password, its repetition and an entry password. Rows that need
        // fewer leave the rest unread.
        process.write("another pass\nanother pass\nsecret\n");
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(30000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == code, qPrintable(err));
        if (code == 0)
            return;
        QCOMPARE(err, "hollyvane-cli: " + other + " is not a Hollyvane profile file.\n");
        QCOMPARE(TestSupport::ReadBytes(other), bytes);
        // Exactly the profile file and its key file, both written by the test.
        QCOMPARE(QDir(FDir->path()).entryList(QDir::Files).size(), 2); // no lock file, nothing beside it
    }

    // Without a password (nothing on standard input, an empty first line) the run ends with 2 and says so.
    void NoPasswordGiven_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("vault");
        QTest::newRow("nothing") << QStringList {"ls"} << QByteArray() << true;
        // The text after the empty line must not be taken as the password.
        QTest::newRow("an empty first line") << QStringList {"show", "Mail"} << QByteArray("\nx\n") << true;
        QTest::newRow("blanks only") << QStringList {"ls"} << QByteArray("  \r\n") << true;
        // The vault opens here; it is the entry's own password that is missing, and the message is
        // the same.
        QTest::newRow("no entry password") << QStringList {"add", "Mail account"} << Master + "\n" << true;
        // Without a vault, add would create one, so the first password missing is that of the new
        // vault. No file may be left behind.
        QTest::newRow("no new vault password") << QStringList {"add", "Mail account"} << QByteArray() << false;
    }
    void NoPasswordGiven()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(bool, vault);
        if (vault)
            MakeVault({{"Mail", "jane", "one"}});
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli(arguments, input);
        QCOMPARE(run.Code, 2);
        QCOMPARE(run.Err, QStringLiteral("hollyvane-cli: No password given.\n"));
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
    }

    // Ctrl+D at the prompt of a terminal: the line break that Enter would have given, then the word.
    void CtrlDAtThePrompt()
    {
        const QString script = QStandardPaths::findExecutable("script");
        QVERIFY2(!script.isEmpty(), "script (util-linux) runs the program on a terminal");
        MakeVault({{"Mail", "jane", "one"}});
        QProcess terminal;
        // script runs the command on a terminal of its own: -q drops its own messages, -e passes
        // on the exit code of the command, and the record of the session goes to /dev/null.
        terminal.start(script, {"-qec", QString("'%1' --profile '%2' ls").arg(HOLLYVANE_CLI, IniPath()), "/dev/null"});
        QByteArray shown;
        // Adds what has arrived to shown each time it is called and is true once the prompt is
        // complete. Keys sent earlier could arrive before the program is ready for them.
        const auto prompted = [&] { return (shown += terminal.readAllStandardOutput()).endsWith("Enter Password: "); };
        QTRY_VERIFY(prompted());
        // Byte 4 is Ctrl+D, which a terminal takes as the end of input when the line is still
        // empty.
        terminal.write("\x04");
        QVERIFY(terminal.waitForFinished(10000));
        shown += terminal.readAllStandardOutput();
        // The terminal turns each line feed into a carriage return and a line feed, and it shows
        // both outputs of the program in one stream.
        QCOMPARE(shown, QByteArray("Enter Password: \r\nhollyvane-cli: No password given.\r\n"));
        QCOMPARE(terminal.exitCode(), 2);
    }

    void UsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("import without --format")
            << QStringList {"import", Fixture("chrome.csv")}
            << "--format is required: keepassxc, bitwarden, chrome, firefox or csv";
        QTest::newRow("import, other columns") << QStringList {"import", Fixture("chrome.csv"), "--format", "keepassxc"}
                                               << Fixture("chrome.csv")
                + " cannot be imported: it is not a CSV export of KeePassXC: it has no column "
                  "\"Title\", which --format keepassxc reads; nothing was written";
        // This one is found only after the vault is open; it is an error with code 1 and not just
        // an empty list.
        QTest::newRow("ls, no match") << QStringList {"ls", "nothing", "here"} << "No entry matches.";
        QTest::newRow("notes as an argument") << QStringList {"add", "Mail account", "--notes", "my PIN is 1234"}
                                              << "--notes takes - : the notes are read after the passwords (at a "
                                                 "prompt, or from standard input), never from the command line, "
                                                 "where other users see them";
        // The root folder exists on each Linux system, so the row needs no preparation.
        QTest::newRow("export into a folder") << QStringList {"export", "--output", "/"} << "/ is a folder";
        QTest::newRow("merge without a file") << QStringList {"merge", "--dry-run"} << "merge needs one FILE";
        QTest::newRow("merge of a folder") << QStringList {"merge", "/"} << "/ is not a file";
    }
    void UsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        MakeVault({{"Mail", "jane", "one"}});
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli(arguments);
        QCOMPARE(run.Code, 1);
        // Errors go to the error output alone, so a script that reads standard output gets nothing
        // it could mistake for a result.
        QCOMPARE(run.Out, QString());
        QCOMPARE(run.Err, "hollyvane-cli: " + message + "\n");
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
    }

    void MergeAndDryRun()
    {
        MakeVault({{"Bank account", "jane", "one"}, {"Mail server", "m", "two"}});
        // Each change on the other side covers one case: a changed password, a deleted entry and a
        // new one. The runs go one after the other, each opening the vault anew.
        const QString copy = MakeConflictCopy([](const QString &there) {
            QCOMPARE(RunCli(there, {"edit", "bank account", "--password"}, Master + "\ntheirs\n").Code, 0);
            QCOMPARE(RunCli(there, {"rm", "mail server"}, Master + "\n").Code, 0);
            QCOMPARE(RunCli(there, {"add", "Video club"}, Master + "\nv\n").Code, 0);
        });
        // Made after the other side's change, so this version is the newer one and keeps the plain
        // title. Done in the other order, the two passwords expected at the end would change
        // places.
        QCOMPARE(Cli({"edit", "bank account", "--password"}, Master + "\nmine\n").Code, 0);
        QCOMPARE(Cli({"add", "Shop account"}, Master + "\ns\n").Code, 0);
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const QByteArray copyBytes = TestSupport::ReadBytes(copy);
        // Shop account is not mentioned because it exists on this side already: the report tells
        // only what the copy brings.
        const QString said = "added: Video club\ndoubled: Bank account (conflict 2026-12-16)\n";

        // The dry run has to print the same lines as the real merge below, while both files stay
        // as they are byte for byte.
        TRun run = Cli({"merge", copy, "--dry-run"});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, said);
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        QCOMPARE(TestSupport::ReadBytes(copy), copyBytes);

        run = Cli({"merge", copy});
        QVERIFY2(run.Code == 0, qPrintable(run.Err));
        QCOMPARE(run.Out, said);
        QCOMPARE(run.Err,
                 "hollyvane-cli: Merged: 1 added, 0 updated, 0 deleted, 1 changed on both machines; the copy is now "
                     + copy + ".merged\n");
        QVERIFY(!QFile::exists(copy));
        // The merge only reads the copy. It is renamed with its contents unchanged, so nothing in
        // it is lost.
        QCOMPARE(TestSupport::ReadBytes(copy + ".merged"), copyBytes);
        // Nothing lost: the entry deleted there stays, both passwords of the entry changed on both sides.
        QCOMPARE(Cli({"ls"}).Out,
                 QStringLiteral("Bank account\nBank account (conflict 2026-12-16)\nMail server\nShop account\nVideo club\n"));
        QCOMPARE(Cli({"show", "Bank account", "--field", "password"}).Out, QStringLiteral("mine\n"));
        QCOMPARE(Cli({"show", "Bank account (conflict 2026-12-16)", "--field", "password"}).Out,
                 QStringLiteral("theirs\n"));
        QCOMPARE(Cli({"show", "Video club", "--field", "password"}).Out, QStringLiteral("v\n"));
    }

    void MergeRefusesACopyOfAnotherPassword()
    {
        MakeVault({{"Bank account", "jane", "one"}});
        const QString copy = MakeConflictCopy([](const QString &there) {
            // The entry is added before the password is changed, since the old password no longer
            // opens the vault afterwards.
            QCOMPARE(RunCli(there, {"add", "Video club"}, Master + "\nv\n").Code, 0);
            QCOMPARE(RunCli(there, {"passwd"}, Master + "\nanother pass\nanother pass\n").Code, 0);
        });
        const QByteArray before = TestSupport::ReadBytes(IniPath());
        const TRun run = Cli({"merge", copy});
        QCOMPARE(run.Code, 1);
        QCOMPARE(run.Out, QString());
        QCOMPARE(run.Err, "hollyvane-cli: " + copy + " cannot be merged: it does not open with this password.\n");
        QCOMPARE(TestSupport::ReadBytes(IniPath()), before);
        // A refused copy keeps its name, so it can be merged later.
        QVERIFY(QFile::exists(copy));
    }

    // add, edit, rm, seal and unseal say what they did, in one line.
    void SaysWhatItDid()
    {
        MakeVault({});
        // A failed run gets a prefix, so its text cannot equal an expected message even when the
        // message itself was printed. The calls below build on each other: the entry added first
        // is changed, survives sealing and unsealing, and is deleted last.
        const auto said = [this](const QStringList &arguments, const QByteArray &input) {
            const TRun run = Cli(arguments, input);
            return run.Code == 0 ? run.Err : "failed: " + run.Err;
        };
        QCOMPARE(said({"add", "Mail account", "--link", "example"}, Master + "\nsecret\n"),
                 QStringLiteral("hollyvane-cli: Added Mail account at example.\n"));
        QCOMPARE(said({"edit", "mail account", "--user", "jane", "--password"}, Master + "\nother\n"),
                 QStringLiteral("hollyvane-cli: Changed Mail account: user name, password.\n"));
        QCOMPARE(said({"seal"}, Master + "\n"),
                 "hollyvane-cli: Sealed " + IniPath() + ": the Windows program cannot read it now.\n");
        QCOMPARE(said({"unseal"}, Master + "\n"),
                 "hollyvane-cli: Unsealed " + IniPath() + ": it is in the Windows program's format again.\n");
        QCOMPARE(said({"rm", "MAIL ACCOUNT"}, Master + "\n"), QStringLiteral("hollyvane-cli: Deleted Mail account.\n"));
    }

    // Notes never go on the command line: a terminal types them at a prompt, a pipe gives them
    // after the password lines.
    void NotesAfterThePasswords()
    {
        MakeVault({});
        // After the two password lines the whole rest of the input is the notes. The carriage
        // return within them is removed.
        QCOMPARE(Cli({"add", "Mail account", "--notes", "-"}, Master + "\nsecret\nPIN 1234\r\nsecond line\n").Code, 0);
        QCOMPARE(Cli({"show", "mail account", "--field", "notes"}).Out, QStringLiteral("PIN 1234\nsecond line\n"));
        QCOMPARE(Cli({"show", "mail account", "--field", "password"}).Out, QStringLiteral("secret\n"));
        // With --generate no entry password is read, so the notes begin on the second line. They
        // need no line break at their end.
        QCOMPARE(Cli({"add", "Forum account", "--generate", "--notes", "-"}, Master + "\nforum notes").Code, 0);
        QCOMPARE(Cli({"show", "forum account", "--field", "notes"}).Out, QStringLiteral("forum notes\n"));
        // The end of the input right after the master password means empty notes, which replace
        // the old ones. It is not taken for a missing password.
        QCOMPARE(Cli({"edit", "forum account", "--notes", "-"}, Master + "\n").Code, 0); // emptied
        QCOMPARE(Cli({"show", "forum account", "--field", "notes"}).Out, QStringLiteral("\n"));
    }

    // ls prints whole titles, which show finds.
    void LongTitlesListWhole()
    {
        // 97 characters, more than a line of 80 columns. The different ending would be missing if
        // the title were cut.
        const QString longTitle = QString(85, u'L') + " and its end";
        MakeVault({{longTitle, "u", "p"}, {"Mail", "jane", "one"}});
        const TRun run = Cli({"ls"});
        QCOMPARE(run.Out, longTitle + "\nMail\n");
        // The first printed line goes back in unchanged, which works only if ls prints titles
        // exactly as show looks them up.
        QCOMPARE(Cli({"show", run.Out.section('\n', 0, 0), "--field", "user"}).Out, QStringLiteral("u\n"));
    }

    // generate draws as the window's generator was last set, unless options are given.
    void GenerateUsesTheWindowsOptions()
    {
        // The program looks for its settings under XDG_CONFIG_HOME, which RunCli sets to this
        // folder.
        QVERIFY(QDir().mkpath(ConfigPath() + "/hollyvane"));
        TestSupport::WriteBytes(ConfigPath() + "/hollyvane/hollyvane.conf",
                                "[Generator]\nLength=40\nUpper=false\nLower=false\nDigits=true\nSymbols=false\n");
        TRun run = Cli({"generate"}, {});
        QVERIFY2(QRegularExpression("^[2-9]{40}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
        // An explicit length sets the saved choice of characters aside too: letters must appear
        // although the file turns both kinds off.
        run = Cli({"generate", "--length", "30"}, {});
        QVERIFY2(QRegularExpression("^\\S{30}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
        QVERIFY(run.Out.contains(QRegularExpression("[A-Za-z]")));
    }

    // Set to words in the window, generate prints a passphrase from the word list; --length
    // still asks for characters.
    void GenerateFollowsThePassphraseMode()
    {
        QVERIFY(QDir().mkpath(ConfigPath() + "/hollyvane"));
        TestSupport::WriteBytes(ConfigPath() + "/hollyvane/hollyvane.conf",
                                "[Generator]\nPassphrase=true\nWords=4\nSeparator=_\n");
        TRun run = Cli({"generate"}, {});
        QCOMPARE(run.Code, 0);
        // The line break is cut off first, or it would stick to the last word and the lookup in
        // the list would fail.
        const QStringList words = run.Out.chopped(1).split(u'_');
        QCOMPARE(words.size(), 4);
        for (const QString &word : words)
            QVERIFY2(WordList::Words().contains(word), qPrintable(run.Out));
        // No Length is saved here and the mode is words, yet the option alone is enough to get
        // back to characters.
        run = Cli({"generate", "--length", "30"}, {});
        QVERIFY2(QRegularExpression("^\\S{30}\n$").match(run.Out).hasMatch(), qPrintable(run.Out));
    }
};

// Makes a main without a graphical session; the clip tests need a platform only in the child. The
// include that follows brings in the moc code for Q_OBJECT, which a class declared in a .cpp file
// needs in order to link.
QTEST_GUILESS_MAIN(TestCli)
#include "TestCli.moc"
