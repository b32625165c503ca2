// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a virtual display with its vault carried between machines: a conflict copy
// beside it at the start, a file replaced by rename while it runs, and two programs whose folders
// two real Syncthing instances on this machine keep in step.
#include "Desktop.h"
#include "SyncthingGroup.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <utility>

using namespace TestSupport;

class TestSeveralMachines : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TDesktop> FDesktop;
    std::unique_ptr<TProgram> FProgram;
    std::unique_ptr<TProgram> FOther; // the second machine's program
    const QString FPassword = QStringLiteral("password8");
    const QString FCopyName = QStringLiteral("hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini");

    TDesktop &D() { return *FDesktop; }
    TProgram &P() { return *FProgram; }

    // The entry at record number n of the file at path, enciphered as the program writes a new
    // one: its user name "user<n>" unless given.
    void WriteEntry(const QString &path, int n, const QString &title, const QString &link, QString user = {})
    {
        if (user.isEmpty())
            user = "user" + QString::number(n);
        TdmiDat cipher(nullptr, QFileInfo(path).dir().filePath("hollyvane.dat"));
        QVERIFY(cipher.DeriveKey(FPassword.toUtf8()));
        TIniFile ini(path);
        TRecord r{title, link, user, "pass" + QString::number(n), "notes", 0};
        TRecordStore(ini, cipher, 9, TdmiDat::PasswordSum(FPassword)).WriteRecord(RecordSection(n), r, true);
        ini.UpdateFile();
    }

    // A vault of these titles under FPassword, with the verifier the program stores, in folder.
    void WriteVault(const QString &folder, const QStringList &titles)
    {
        WriteBytes(folder + "/hollyvane.dat", CountingKey());
        TdmiDat cipher(nullptr, folder + "/hollyvane.dat");
        QVERIFY(cipher.DeriveKey(FPassword.toUtf8()));
        {
            TIniFile ini(folder + "/hollyvane.ini");
            TRecordStore store(ini, cipher, 9, TdmiDat::PasswordSum(FPassword));
            store.WriteSetup({9, TdmiDat::PasswordSum(FPassword), 300000}, true);
            store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
            ini.UpdateFile();
        }
        for (int n = 0; n < titles.size(); ++n)
            WriteEntry(folder + "/hollyvane.ini", n, titles[n], "https://example.com/" + QString::number(n));
    }

    // "title link user" of every entry listed in the vault in folder, in file order.
    QStringList Listing(const QString &folder)
    {
        TdmiDat cipher(nullptr, folder + "/hollyvane.dat");
        cipher.DeriveKey(FPassword.toUtf8());
        TIniFile ini(folder + "/hollyvane.ini");
        const TSetup setup = TRecordStore::ReadSetup(ini);
        TRecordStore store(ini, cipher, setup.Seed, setup.Dimmer);
        QStringList listing;
        const int count = store.ScanCatalogue().Count;
        for (int n = 0; n < count; ++n) {
            const TRecord r = store.ReadRecord(RecordSection(n));
            if (r.Title != Profile::DeletedMarker)
                listing.append(QStringList{r.Title, r.Link, r.Name}.join(u' '));
        }
        return listing;
    }

    QString Window(TProgram &program, const QString &caption, int run = 0, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            const QString found = D().Run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                      QString::number(program.ProcessId(run)), "--name",
                                                      "^" + caption + "$"})
                                      .section(u'\n', 0, 0);
            if (!found.isEmpty()) {
                QTest::qWait(150); // let the window take its first keys
                return found;
            }
            QTest::qWait(50);
        } while (timer.elapsed() < timeoutMs);
        return {};
    }

    // A start on the vault, unlocked: its main window.
    QString StartAndUnlock(TProgram &program, int run = 0)
    {
        program.Start();
        const QString dialog = Window(program, "Enter Password", run);
        [&] { QVERIFY2(!dialog.isEmpty(), "no password dialog"); }();
        D().Type(dialog, FPassword);
        D().Keys(dialog, {"Return"});
        const QString window = Window(program, "Hollyvane", run);
        [&] { QVERIFY2(!window.isEmpty(), "no main window"); }();
        return window;
    }

    // The window in front, taking the keys: with two programs on the screen, keys sent before the
    // window manager has moved the focus would go to the other one.
    void Focus(const QString &window)
    {
        QTRY_VERIFY_WITH_TIMEOUT((D().Activate(window), D().ActiveWindow().trimmed() == window), 5000);
    }

    // A new entry typed into the window and saved: its title and user name.
    void SaveNewEntry(const QString &window, const QString &title, const QString &user)
    {
        Focus(window);
        D().Keys(window, {"ctrl+n"}); // an empty editor, the title field ready
        D().Type(window, title);
        D().Keys(window, {"Tab", "Tab"}); // past the link to the user name
        D().Type(window, user);
        D().Keys(window, {"ctrl+s"});
    }

    // The entry that the search finds picked, its user name copied: what the clipboard then holds.
    QString PickedUser(const QString &window, const QString &search)
    {
        Focus(window);
        D().Keys(window, {"ctrl+f"});
        D().Type(window, search);
        D().Keys(window, {"Return", "ctrl+b"});
        QTest::qWait(100);
        return D().Selection("clipboard");
    }

    void Close(TProgram &program, const QString &window)
    {
        D().Run("wmctrl", {"-i", "-c", window}); // as its close box does
        QCOMPARE(program.WaitForExit(), 0);
    }

    // Closed as by its close box, while Syncthing may still keep a late copy of a side it
    // rescans after the pause: the window offers it as it is asked to close, and the offer,
    // which holds the window open, is declined.
    void CloseDecliningLateCopies(TProgram &program, const QString &window)
    {
        D().Run("wmctrl", {"-i", "-c", window});
        int code = program.WaitForExit(3000);
        for (int offer = 0; code == -1 && offer < 3; ++offer) {
            const QString box = Window(program, "Conflict Copy Found", 0, 0);
            if (!box.isEmpty())
                D().Keys(box, {"alt+n"});
            const QString report = Window(program, "Information", 0, 0);
            if (!report.isEmpty())
                D().Keys(report, {"Return"});
            D().Run("wmctrl", {"-i", "-c", window});
            code = program.WaitForExit(3000);
        }
        QCOMPARE(code, 0);
    }

private slots:
    void initTestCase()
    {
        FDesktop = std::make_unique<TDesktop>();
        QVERIFY2(FDesktop->IsRunning(), "Xvfb did not start");
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox did not start");
    }
    void init()
    {
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox stopped and did not start again");
        FProgram = std::make_unique<TProgram>(*FDesktop);
        FOther = std::make_unique<TProgram>(*FDesktop);
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            const QString shot = QDir::current().filePath(QString("e2e-%1.png").arg(QTest::currentTestFunction()));
            D().Screenshot(shot);
            qWarning("screenshot: %s; program output: %s / %s", qPrintable(shot), qPrintable(P().Output()),
                     qPrintable(FOther->Output()));
        }
        FProgram.reset();
        FOther.reset();
        for (const QString &caption : D().VisibleCaptions())
            D().Close(caption);
    }
    void cleanupTestCase() { FDesktop.reset(); }

    // Both machines saved between two syncs: the start offers the other's copy; No leaves both
    // files as they are and asks again at the next start, Yes merges it and loses no entry.
    void ConflictCopyAtTheStartMergedWithoutLoss()
    {
        WriteVault(P().Folder(), {"Bank account", "Mail server"});
        const QString copy = P().Folder() + "/" + FCopyName;
        QVERIFY(QFile::copy(P().IniPath(), copy));
        WriteEntry(copy, 1, "Mail server", "https://mail.example.org/changed");
        WriteEntry(copy, 2, "Video club", "https://video.example.com");
        WriteEntry(P().IniPath(), 2, "Shop account", "https://shop.example.com");
        const QByteArray vault = ReadBytes(P().IniPath());
        const QByteArray copyBytes = ReadBytes(copy);

        QString window = StartAndUnlock(P(), 0);
        QString box = Window(P(), "Conflict Copy Found", 0);
        QVERIFY2(!box.isEmpty(), "the copy was not offered");
        D().Keys(box, {"alt+n"});
        Close(P(), window);
        QCOMPARE(ReadBytes(P().IniPath()), vault);
        QCOMPARE(ReadBytes(copy), copyBytes);

        window = StartAndUnlock(P(), 1);
        box = Window(P(), "Conflict Copy Found", 1);
        QVERIFY2(!box.isEmpty(), "the copy was not offered again");
        D().Keys(box, {"Return"}); // Yes, the default
        const QString merged = Window(P(), "Information", 1);
        QVERIFY2(!merged.isEmpty(), "the merge was not reported");
        D().Keys(merged, {"Return"});
        QTRY_VERIFY(QFile::exists(copy + ".merged"));
        QVERIFY(!QFile::exists(copy));
        QCOMPARE(ReadBytes(copy + ".merged"), copyBytes);
        QCOMPARE(PickedUser(window, "video"), QStringLiteral("user2")); // the list shows the merge
        Close(P(), window);
        QCOMPARE(Listing(P().Folder()),
                 (QStringList{"Bank account https://example.com/0 user0", "Mail server https://example.com/1 user1",
                              "Shop account https://shop.example.com user2",
                              "Mail server (conflict 2026-12-16) https://mail.example.org/changed user1",
                              "Video club https://video.example.com user2"}));
    }

    // A sync tool writes the new file beside the vault and renames it over: the running window
    // lists its new entry within 2 seconds, with the edit that is not saved yet kept.
    void FileReplacedByRenameFollowedWithTheEditKept()
    {
        WriteVault(P().Folder(), {"Bank account"});
        const QString window = StartAndUnlock(P());
        QCOMPARE(PickedUser(window, "bank"), QStringLiteral("user0"));
        D().Keys(window, {"alt+l", "End"});
        D().Type(window, "/edited");
        D().Keys(window, {"ctrl+f"});
        D().Type(window, "mail server"); // nothing matches, yet

        const QString incoming = P().Folder() + "/.syncthing.hollyvane.ini.tmp";
        QVERIFY(QFile::copy(P().IniPath(), incoming));
        WriteEntry(incoming, 1, "Mail server", "https://mail.example.org");
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(std::rename(qPrintable(incoming), qPrintable(P().IniPath())), 0);
        // Enter in the search picks the first line it shows: the new entry, once listed. The edit
        // is asked about first, and kept.
        QString confirm;
        while (confirm.isEmpty() && timer.elapsed() < 4000) {
            D().Keys(window, {"Return"});
            confirm = Window(P(), "Confirm", 0, 400); // once up, the question takes no more Enter
        }
        QVERIFY2(!confirm.isEmpty(), "the new entry was not listed");
        QVERIFY2(timer.elapsed() < 2000 + 400 + 150, qPrintable(QString::number(timer.elapsed()) + " ms"));
        D().Keys(confirm, {"Escape"});
        QVERIFY(D().WaitUntilGone("Confirm"));
        D().Keys(window, {"ctrl+s"});
        QTRY_COMPARE(Listing(P().Folder()).value(0), QStringLiteral("Bank account https://example.com/0/edited user0"));
        Close(P(), window);
        QCOMPARE(Listing(P().Folder()), (QStringList{"Bank account https://example.com/0/edited user0",
                                                     "Mail server https://mail.example.org user1"}));
    }

    // Two machines on one: two programs, each in its own folder, which two Syncthing instances
    // share. An entry saved on one side shows in the other's running window; entries saved on
    // both sides while the sync is paused come together in a merge, nothing lost. The first
    // folder holds the programs too, as a per-user install's does; with the lines that
    // `hollyvane-cli stignore` prints as .stignore on both sides, only the vault travels.
    void TwoMachinesUnderSyncthing()
    {
        TSyncthingGroup pair({P().Folder(), FOther->Folder()});
        if (!pair.IsInstalled())
            QSKIP("syncthing is not installed (apt install syncthing): the real engine is not tested");
        WriteVault(P().Folder(), {"Bank account"});
        for (const auto &[from, name] : {std::pair {HOLLYVANE_EXE, "hollyvane"},
                                         {HOLLYVANE_CLI, "hollyvane-cli"},
                                         {HOLLYVANE_CLIP, "hollyvane-cli-clip.so"}})
            QVERIFY(QFile::copy(from, P().Folder() + "/" + name));
        for (TProgram *program : {&P(), FOther.get()}) {
            QProcess cli;
            cli.start(HOLLYVANE_CLI, {"--profile", program->IniPath(), "stignore"});
            QVERIFY(cli.waitForFinished(10000));
            QCOMPARE(cli.exitCode(), 0);
            WriteBytes(program->Folder() + "/.stignore", cli.readAllStandardOutput());
        }
        const QStringList othersOwn
            = QDir(FOther->Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(pair.Start(), qPrintable(pair.Log()));
        QVERIFY2(pair.WaitUntil([&] { return Listing(FOther->Folder()).size() == 1; }), qPrintable(pair.Log()));
        const QString first = StartAndUnlock(P());
        const QString second = StartAndUnlock(*FOther);

        SaveNewEntry(first, "Mail server", "jane");
        QVERIFY2(pair.WaitUntil([&] { return Listing(FOther->Folder()).size() == 2; }), qPrintable(pair.Log()));
        QTRY_COMPARE_WITH_TIMEOUT(PickedUser(second, "mail"), QStringLiteral("jane"), 5000);

        const auto titles = [&](const QString &folder) {
            QStringList found;
            for (const QString &line : Listing(folder))
                found.append(line.section(u' ', 0, 1));
            found.sort();
            return found;
        };
        QVERIFY2(pair.Pause(true), qPrintable(pair.Log()));
        const auto log = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning("%s", qPrintable(pair.Log()));
        });
        SaveNewEntry(first, "Shop account", "shopper");
        QTRY_COMPARE(Listing(P().Folder()).size(), 3);
        SaveNewEntry(second, "Video club", "viewer");
        QTRY_VERIFY2(titles(P().Folder()) == (QStringList{"Bank account", "Mail server", "Shop account"}),
                     qPrintable(Listing(P().Folder()).join(" | ")));
        QTRY_VERIFY2(titles(FOther->Folder()) == (QStringList{"Bank account", "Mail server", "Video club"}),
                     qPrintable(Listing(FOther->Folder()).join(" | ")));
        QVERIFY2(pair.Pause(false), qPrintable(pair.Log()));

        // The conflict copy reaches both sides; the first window to offer it merges it, any other
        // offer is declined; then both sides hold every entry.
        const QStringList all{"Bank account", "Mail server", "Shop account", "Video club"};
        bool merged = false;
        const bool together = pair.WaitUntil([&] {
            for (TProgram *program : {&P(), FOther.get()}) {
                const QString box = Window(*program, "Conflict Copy Found", 0, 0);
                if (!box.isEmpty())
                    D().Keys(box, {std::exchange(merged, true) ? "alt+n" : "Return"});
                const QString report = Window(*program, "Information", 0, 0);
                if (!report.isEmpty())
                    D().Keys(report, {"Return"});
            }
            return merged && titles(P().Folder()) == all && titles(FOther->Folder()) == all
                && ReadBytes(P().IniPath()) == ReadBytes(FOther->IniPath());
        });
        QVERIFY2(together, qPrintable(titles(P().Folder()).join(", ") + " / " + titles(FOther->Folder()).join(", ")
                                      + "\n" + pair.Log()));
        CloseDecliningLateCopies(P(), first);
        CloseDecliningLateCopies(*FOther, second);
        QCOMPARE(titles(P().Folder()), all);
        QCOMPARE(titles(FOther->Folder()), all);

        // What arrived on the other side: the vault's two files and conflict copies, nothing else.
        QStringList arrived = QDir(FOther->Folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        arrived.removeIf([&](const QString &name) {
            return othersOwn.contains(name) || name == ".stfolder" || name.startsWith("hollyvane.sync-conflict-");
        });
        QCOMPARE(arrived, (QStringList {"hollyvane.dat", "hollyvane.ini"}));
    }
};

QTEST_GUILESS_MAIN(TestSeveralMachines)
#include "TestSeveralMachines.moc"
