// SPDX-License-Identifier: GPL-3.0-or-later
// The window following its files while a sync tool changes them: the list read again with the
// pick, the search and an edit kept; Save asking about an entry changed elsewhere; a vault that
// no longer opens with the password held; conflict copies offered for merging.
#include "GuiFixture.h"

#include "MemoryScan.h"
#include "VaultFollower.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QRandomGenerator>

// Drives the main window while the test itself plays the other machine, changing the profile or
// key file on disk behind its back. Each test starts from a new fixture, writes a small profile,
// unlocks the window, and then changes the files through ciphers and ini objects of its own. The
// window reacts from the event loop, so the tests poll with the QTRY macros for up to two seconds
// before checking the rest. Answers to message boxes are queued before the step that raises them,
// and the boxes shown are collected afterwards.
class TestVaultFollower : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // Another machine's write of one entry, carried here as a sync tool does it: a new file
    // renamed over the vault (what UpdateFile does).
    void WriteThere(const QString &path, int n, const QString &title, const QString &link)
    {
        // A cipher separate from the window's, made from the same key file and password, so the
        // entry is readable to the window without touching the state it holds.
        TdmiDat cipher(nullptr, F->KeyPath());
        QVERIFY(cipher.DeriveKey(TGuiFixture::Password));
        TIniFile ini(path);
        TRecord r{title, link, "user" + QString::number(n), "pass", "", 0};
        TRecordStore(ini, cipher, TGuiFixture::Seed, TGuiFixture::Dimmer()).WriteRecord(RecordSection(n), r, true);
        ini.UpdateFile();
    }

    // Reads the link from the file with a new cipher and ini object, so it tells what was stored
    // and not what the window shows. Tests also use it on a number that holds no entry and then
    // expect an empty string.
    QString StoredLink(int n)
    {
        TdmiDat cipher(nullptr, F->KeyPath());
        cipher.DeriveKey(TGuiFixture::Password);
        TIniFile ini(F->IniPath());
        return TRecordStore(ini, cipher, TGuiFixture::Seed, TGuiFixture::Dimmer()).ReadRecord(RecordSection(n)).Link;
    }

    // Bank account picked under the search "account", its link edited.
    void EditUnderASearch()
    {
        // These get the numbers 0, 1 and 2, so 3 is the next free one. The search "account" leaves
        // the first two in the list and keeps "Video club" out, which lets a test see whether the
        // filter still holds after a new read.
        F->WriteProfile({"Bank account", "Mail account", "Video club"});
        F->ShowUnlocked();
        QTest::keyClicks(frmMain->eSearch, "account");
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Bank account"));
        QTest::keyClick(frmMain->eLink, Qt::Key_End);
        QTest::keyClicks(frmMain->eLink, "/mine");
    }

private slots:
    // Qt Test calls init and cleanup around each data row too, and cleanup also after a failed
    // check, so no row sees the files or the window of the one before.
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void ReadAgainKeepingPickSearchAndEdit()
    {
        EditUnderASearch();
        // Number 3 is free, and the title matches the search: the list must grow from two rows to
        // three while "Video club" stays hidden.
        WriteThere(F->IniPath(), 3, "Shop account", "https://shop.example");
        // Polling runs the event loop, which the window needs to notice the change. The checks
        // below mean something only once the new list is there.
        QTRY_COMPARE_WITH_TIMEOUT(TGuiFixture::ListTitles(),
                                  (QStringList{"Bank account", "Mail account", "Shop account"}), 2000);
        QCOMPARE(frmMain->eSearch->text(), QStringLiteral("account"));
        QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://site0.example/mine"));
        QVERIFY(frmMain->btnSave->isEnabled());
        QCOMPARE(frmMain->Places->selectedItems().size(), 1);
        // The title fills the first 80 characters of a row, padded with blanks; what comes after
        // it is cut off.
        QCOMPARE(frmMain->Places->selectedItems()[0]->text().left(80).trimmed(), QStringLiteral("Bank account"));
        // Entry 3 changed but the edit is on entry 0, so there is nothing to ask about.
        QVERIFY(DialogScript::TakeShown().isEmpty());
        frmMain->btnSaveClick(); // the edit lands beside the entry that came from elsewhere
        QCOMPARE(StoredLink(0), QStringLiteral("https://site0.example/mine"));
        QCOMPARE(StoredLink(3), QStringLiteral("https://shop.example"));
    }

    // Without an edit, the picked entry as the other machine left it; deleted there, gone here.
    void PickedEntryShownAsChanged_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed") << false;
        QTest::newRow("deleted") << true;
    }
    // Pick(1) is "Mail account", stored at number 1. Nothing is edited, so the fields may be
    // replaced by what the file now holds.
    void PickedEntryShownAsChanged()
    {
        QFETCH(bool, deleted);
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        TGuiFixture::Pick(1);
        if (deleted) {
            TdmiDat cipher(nullptr, F->KeyPath());
            QVERIFY(cipher.DeriveKey(TGuiFixture::Password));
            TIniFile ini(F->IniPath());
            TRecordStore(ini, cipher, TGuiFixture::Seed, TGuiFixture::Dimmer()).DeleteRecord(RecordSection(1));
            ini.UpdateFile();
            QTRY_COMPARE_WITH_TIMEOUT(frmMain->eTitle->text(), QString(), 2000);
            // Checked without waiting: the list must already be up to date when the fields are
            // emptied.
            QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Bank account"});
            QVERIFY(!frmMain->btnDelete->isEnabled());
        } else {
            WriteThere(F->IniPath(), 1, "Mail account", "https://mail.example/new");
            QTRY_COMPARE_WITH_TIMEOUT(frmMain->eLink->text(), QStringLiteral("https://mail.example/new"), 2000);
            // Filling the fields from the file must not count as an edit by the user.
            QVERIFY(!frmMain->btnSave->isEnabled());
        }
    }

    void SaveAsksAboutAnEntryChangedElsewhere_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("first");   // the link stored at number 0 afterwards
        QTest::addColumn<QString>("another"); // at number 3
        QTest::addColumn<bool>("saved");
        const QString mine = "https://site0.example/mine";
        const QString theirs = "https://bank.example/theirs";
        // Replace puts the edit at number 0 and adds nothing. Keep both leaves the other machine's
        // link at 0 and stores the edit at 3, the first number free after 0 to 2. Cancel writes
        // nothing, so Save stays enabled.
        QTest::newRow("Replace") << int(mrReplace) << mine << QString() << true;
        QTest::newRow("Keep both") << int(mrKeepBoth) << theirs << mine << true;
        QTest::newRow("Cancel") << int(mrCancel) << theirs << QString() << false;
    }
    void SaveAsksAboutAnEntryChangedElsewhere()
    {
        QFETCH(int, answer);
        QFETCH(bool, saved);
        EditUnderASearch();
        WriteThere(F->IniPath(), 0, "Bank account", "https://bank.example/theirs");
        QTRY_COMPARE_WITH_TIMEOUT(TGuiFixture::ListTitles().size(), 2, 2000); // read again, the edit kept
        // The box is answered inside the Save click, so its answer has to be waiting by then.
        DialogScript::QueueAnswer(answer);
        frmMain->btnSaveClick();
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].Text,
                 QStringLiteral("This entry was changed on another machine. Replace it with yours, or keep both?"));
        QTEST(StoredLink(0), "first");
        QTEST(StoredLink(3), "another");
        QCOMPARE(frmMain->btnSave->isEnabled(), !saved);
        QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://site0.example/mine"));
        if (saved) { // once stored, the next Save asks nothing
            QTest::keyClicks(frmMain->eLink, "2");
            frmMain->btnSaveClick();
            QVERIFY(DialogScript::TakeShown().isEmpty());
        }
    }

    // Another machine changed the password: a new key file, or the settings of another password.
    void ChangedElsewhereStopsEveryWrite_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("key file") << "key";
        QTest::newRow("settings") << "settings";
        QTest::newRow("file no longer a vault") << "garbage";
    }
    void ChangedElsewhereStopsEveryWrite()
    {
        QFETCH(QString, change);
        EditUnderASearch();
        if (change == "key") {
            QByteArray key = TestSupport::CountingKey();
            // One differing byte makes it another key, with the profile left as it was.
            key[7] = 'x';
            TestSupport::WriteBytes(F->KeyPath(), key);
        } else if (change == "settings") {
            TIniFile ini(F->IniPath());
            // The entries stay as they were; only the stored Seed stops matching the password the
            // window holds.
            ini.WriteInteger(Profile::SetupSection, "Seed", TGuiFixture::Seed + 1);
            ini.UpdateFile();
        } else {
            TestSupport::WriteBytes(F->IniPath(), "Hollyvane sealed profile 1\nnot really");
        }
        const QString message = QStringLiteral("The vault was changed elsewhere and does not open with this password; "
                                               "nothing is saved until it is opened again.");
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->lblStatus->text(), message, 2000);
        // Taken after the window has reported the change and before the first attempt to write, so
        // both snapshots contain the outside change and any later difference would be the window's
        // own doing.
        const QByteArray ini = F->IniBytes();
        const QByteArray key = TestSupport::ReadBytes(F->KeyPath());
        // Emptied first, so the message found after Save was set by Save and is not the one left
        // from before.
        frmMain->ShowStatus(QString());
        frmMain->btnSaveClick();
        QCOMPARE(frmMain->lblStatus->text(), message);
        QVERIFY(frmMain->btnSave->isEnabled()); // the edit stays
        // No answer is queued for Delete: it has to stop before its confirmation, as the empty
        // list of boxes below shows.
        frmMain->btnDeleteClick();
        QTest::keyClick(frmMain->eTitle, Qt::Key_I, Qt::ControlModifier); // the timeout would be written
        QCOMPARE(F->IniBytes(), ini);
        QCOMPARE(TestSupport::ReadBytes(F->KeyPath()), key);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Bank account"));
        QVERIFY(DialogScript::TakeShown().isEmpty());
        QVERIFY(!F->Exit.Code);
    }

    void ConflictCopyOffered_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("anotherPassword");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("Yes") << int(mrYes) << false << QStringList{"Bank account", "Mail account", "Shop account"};
        QTest::newRow("No") << int(mrNo) << false << QStringList{"Bank account", "Mail account"};
        // Answered Yes as well, but the copy cannot be opened, so the list stays at two entries
        // and the copy stays in place.
        QTest::newRow("another password") << int(mrYes) << true << QStringList{"Bank account", "Mail account"};
    }
    void ConflictCopyOffered()
    {
        QFETCH(int, answer);
        QFETCH(bool, anotherPassword);
        QFETCH(QStringList, titles);
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        const QString folder = QFileInfo(F->IniPath()).path();
        const QString name = "hollyvane (conflicted copy 2026-12-16 101010).ini";
        // The copy is prepared under a name that is not a conflict copy's and renamed when
        // complete. Built under its final name, it could be found before the third entry or the
        // other Seed was in it.
        const QString incoming = folder + "/incoming.tmp";
        QVERIFY(QFile::copy(F->IniPath(), incoming));
        WriteThere(incoming, 2, "Shop account", "https://shop.example");
        if (anotherPassword) {
            TIniFile ini(incoming);
            ini.WriteInteger(Profile::SetupSection, "Seed", TGuiFixture::Seed + 1);
            ini.UpdateFile();
        }
        const QByteArray vault = F->IniBytes();
        DialogScript::QueueAnswer(answer);
        // For the box that reports the result. After No there is no such box and this answer is
        // not used.
        DialogScript::QueueAnswer(mrOk);
        QVERIFY(QFile::rename(incoming, folder + "/" + name));

        QList<TShownDialog> shown;
        // TakeShown hands over the boxes once, so every poll adds the new ones to the list. Yes
        // brings two, the question and its result; No brings one. The outer parentheses keep the
        // comma expression a single macro argument.
        QTRY_VERIFY_WITH_TIMEOUT((shown += DialogScript::TakeShown(), shown.size() == (answer == mrYes ? 2 : 1)), 2000);
        QCOMPARE(shown[0].Kind, QStringLiteral("Conflict Copy Found"));
        QCOMPARE(shown[0].Text, name + " is a copy of the vault that Nextcloud kept when two machines saved at once. "
                                       "Merge its entries into this vault?");
        if (anotherPassword) {
            QCOMPARE(shown[1].Kind, QStringLiteral("Error"));
            QCOMPARE(shown[1].Text, name + " cannot be merged: it does not open with this password.");
        } else if (answer == mrYes) {
            QCOMPARE(shown[1].Kind, QStringLiteral("Information"));
            QCOMPARE(shown[1].Text, "Merged " + name + ": 1 added, 0 updated, 0 deleted, 0 changed on both machines.");
        }
        QTRY_COMPARE(TGuiFixture::ListTitles(), titles);
        // Only the Yes row expects three titles. A merged copy is renamed with ".merged" added,
        // while one refused or unreadable keeps its name and the vault keeps its bytes.
        const bool merged = titles.size() == 3;
        QCOMPARE(QFile::exists(folder + "/" + name), !merged);
        QCOMPARE(QFile::exists(folder + "/" + name + ".merged"), merged);
        if (!merged) {
            QCOMPARE(F->IniBytes(), vault);
            // Not asked again in this run: the next change from elsewhere is followed without a box.
            WriteThere(F->IniPath(), 2, "Video club", "https://video.example");
            QTRY_COMPARE_WITH_TIMEOUT(TGuiFixture::ListTitles().size(), 3, 2000);
            QVERIFY(DialogScript::TakeShown().isEmpty());
        }
    }

    // The entries a merge reads and writes stay in guarded memory, wiped once it is done: no
    // copy of the password it brought, as UTF-16 or UTF-8, is left in this process.
    void MergeLeavesNoEntryInMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        // Forty random lower-case letters, held with all bits inverted ('a', 0x61, is kept as
        // 0x9E), so that the scan does not find the test's own copy. Being random, the text cannot
        // match a constant of the program either.
        QByteArray inverted(40, Qt::Uninitialized); // see MemoryScan
        for (char &c : inverted)
            c = char(~('a' + QRandomGenerator::global()->bounded(26)));
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        const QString folder = QFileInfo(F->IniPath()).path();
        const QString incoming = folder + "/incoming.tmp";
        QVERIFY(QFile::copy(F->IniPath(), incoming));
        WriteThere(incoming, 2, "Shop account", "https://shop.example");
        {
            // The password enciphered as the store writes it (its key index: the key byte and 0xAA),
            // from guarded memory.
            TdmiDat cipher(nullptr, F->KeyPath());
            QVERIFY(cipher.DeriveKey(TGuiFixture::Password));
            // Inverting the bytes again in place gives the plain password here and in no ordinary
            // byte array; the buffer ends with this block, before the scan.
            TSecretBuffer password;
            password.Assign(inverted);
            for (char *c = password.Data(); c != password.Data() + password.Size(); ++c)
                *c = char(~*c);
            TIniFile ini(incoming);
            // The index WriteThere stored for this entry. The new password field has to be
            // enciphered with the same one, or it would not decipher along with the other fields.
            const int key = ini.ReadInteger("Item-0002", "eA", 0);
            ini.WriteBytes("Item-0002", "eP", cipher.EncodeField(password.View(), key ^ 0xAA));
            ini.UpdateFile();
        }
        DialogScript::QueueAnswer(mrYes);
        DialogScript::QueueAnswer(mrOk);
        // A different form of conflict name from the one in the test above; it has to be
        // recognised too.
        QVERIFY(QFile::rename(incoming, folder + "/hollyvane.sync-conflict-20261216-101010-ABCDEFG.ini"));
        QTRY_COMPARE_WITH_TIMEOUT(TGuiFixture::ListTitles().size(), 3, 2000);
        QCOMPARE(DialogScript::TakeShown().size(), 2);
        // Both scans come before the entry is picked, since showing it puts the plain password
        // into an edit field.
        QCOMPARE(MemoryScan::CopiesInMemory(MemoryScan::Widened(inverted)), 0);
        QCOMPARE(MemoryScan::CopiesInMemory(inverted), 0);
        TGuiFixture::Pick(2); // the entry as merged
        // Turned back to plain letters only now that the scans are done.
        for (char &c : inverted)
            c = char(~c);
        // Proves that the password did arrive with the merge, so the zero counts above do not come
        // from an entry that was never read.
        QCOMPARE(frmMain->ePass->text().toLatin1(), inverted);
    }
};

QTEST_MAIN(TestVaultFollower)
#include "TestVaultFollower.moc"
