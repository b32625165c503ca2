// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "UnsavedEdit.h"

#include <QApplication>
#include <QMessageBox>

// An edit that Save would store is asked about before a pick or the window's closing drops it.
class TestUnsavedEdit : public QObject
{
    Q_OBJECT

private:
    // Qt Test calls init and cleanup around each data row, so every row gets its own fixture and
    // no edit or profile carries over to the next row.
    std::unique_ptr<TGuiFixture> F;

    // Bank account (0) picked, its link changed.
    void EditTheFirstEntry()
    {
        // Titles become sections in order, so Bank account is Item-0000 and Mail account is
        // Item-0001; the record numbers and links checked later rely on this.
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        TGuiFixture::Pick(0);
        QTest::keyClick(frmMain->eLink, Qt::Key_End);
        QTest::keyClicks(frmMain->eLink, "/login");
        QVERIFY(frmMain->btnSave->isEnabled());
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // answer: how the question is answered; "fails" is Save with a profile file that cannot be written.
    void PickAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("answer");
        // picked tells whether the editor moves on to the second entry, stored whether the new
        // link reaches the file. Discard sets them apart: the pick goes through, but the old link
        // stays.
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("stored");
        QTest::newRow("click, Save") << "click" << "save" << true << true;
        QTest::newRow("click, Discard") << "click" << "discard" << true << false;
        QTest::newRow("click, Cancel") << "click" << "cancel" << false << false;
        QTest::newRow("click, a Save that fails") << "click" << "fails" << false << false;
        QTest::newRow("arrow key, Save") << "key" << "save" << true << true;
        QTest::newRow("arrow key, Cancel") << "key" << "cancel" << false << false;
    }
    void PickAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(QString, answer);
        QFETCH(bool, picked);
        QFETCH(bool, stored);
        EditTheFirstEntry();
        // Taken after the typing and before the pick, so any later difference comes from how the
        // question was answered.
        const QByteArray before = F->IniBytes();
        // The answer must be queued before the pick, because the question comes up while the pick
        // is handled. The "fails" row falls through to mrSave: it answers Save like the first row
        // and differs only in the limit below.
        DialogScript::QueueAnswer(answer == "discard" ? mrDiscard : answer == "cancel" ? mrCancel : mrSave);
        {
            // The limit is the file's present size, and it lasts for this block only, so it is
            // lifted before the profile is read back below.
            std::optional<TestSupport::TFileSizeLimit> limit;
            if (answer == "fails")
                limit.emplace(before.size());
            if (how == "click")
                TGuiFixture::Pick(1);
            else
                QTest::keyClick(frmMain->Places, Qt::Key_Down);
        }
        const auto shown = DialogScript::TakeShown();
        // A failed Save shows two dialogs, the question and then the write error. Checking the
        // count first also keeps the indexing below within range.
        QCOMPARE(shown.size(), answer == "fails" ? 2 : 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].Text, QStringLiteral("Save the changes to Bank account?"));
        if (answer == "fails")
            QCOMPARE(shown[1].Text, QStringLiteral("Unable to write to %1.").arg(F->IniPath()));

        QCOMPARE(frmMain->eTitle->text(), picked ? QStringLiteral("Mail account") : QStringLiteral("Bank account"));
        // A refused pick leaves the whole editor on record 0, title and number alike; a pick that
        // goes through shows record 1.
        QCOMPARE(frmMain->FRecNo, picked ? 1 : 0);
        QCOMPARE(frmMain->btnSave->isEnabled(), !picked); // a kept edit can still be saved
        if (!picked)
            QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://site0.example/login"));
        // The list shows the line of the entry in the editor.
        QTRY_COMPARE(frmMain->Places->selectedItems().size(), 1);
        // The title is looked for in the first 80 characters of the list line, with the padding
        // trimmed off. QTRY_COMPARE keeps handling events until the selection has settled.
        QTRY_COMPARE(frmMain->Places->selectedItems()[0]->text().left(80).trimmed(), frmMain->eTitle->text());
        // The current row and the selected row are separate states in a Qt list, so after a
        // refused pick both have to be back on the same line.
        QCOMPARE(frmMain->Places->currentRow(), frmMain->Places->row(frmMain->Places->selectedItems()[0]));

        // Reads the record from the file anew, so the check does not depend on what the editor
        // shows.
        TIniFile ini(F->IniPath());
        TRecordStore store(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer);
        QCOMPARE(store.ReadRecord("Item-0000").Link,
                 stored ? QStringLiteral("https://site0.example/login") : QStringLiteral("https://site0.example"));
        // Stricter than comparing the link: without a successful Save not one byte of the profile
        // may change.
        if (!stored)
            QCOMPARE(F->IniBytes(), before);
    }

    // Nothing Save would store, nothing asked: an entry looked at, or a title too short to save.
    void NothingToStoreAsksNothing()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        // Notes alone leave the title empty, so the first pick drops them unasked. The second pick
        // and the close then leave entries that were only looked at.
        QTest::keyClicks(frmMain->eNotes, "a note without a title");
        TGuiFixture::Pick(0);
        TGuiFixture::Pick(1);
        QVERIFY(frmMain->close());
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // The idle end keeps an edit that Save would store as a draft in the vault (sealed with a
    // sealed vault, enciphered as the entries are, in a section of its own after them); the next
    // start offers it once.
    void IdleEndKeepsADraft_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<int>("answer");
        QTest::newRow("an entry's edit, restored") << false << false << int(mrYes);
        QTest::newRow("an entry's edit, declined") << false << false << int(mrNo);
        QTest::newRow("a new entry, restored") << false << true << int(mrYes);
        QTest::newRow("sealed vault, restored") << true << false << int(mrYes);
    }
    void IdleEndKeepsADraft()
    {
        QFETCH(bool, sealed);
        QFETCH(bool, isNew);
        QFETCH(int, answer);
        F->WriteProfile({"Bank account", "Mail account"});
        if (sealed)
            F->SealProfile();
        F->ShowUnlocked();
        const QString title = isNew ? QStringLiteral("Travel booking") : QStringLiteral("Bank account");
        if (isNew)
            QTest::keyClicks(frmMain->eTitle, title);
        else
            TGuiFixture::Pick(0);
        // The typing goes into link, password and notes, so that the draft is tested on several
        // fields and on notes of more than one line.
        QTest::keyClick(frmMain->eLink, Qt::Key_End);
        QTest::keyClicks(frmMain->eLink, "/login");
        QTest::keyClicks(frmMain->ePass, "-Quill");
        QTest::keyClick(frmMain->eNotes, Qt::Key_End, Qt::ControlModifier);
        if (!isNew) // a line of its own after the stored notes
            QTest::keyClick(frmMain->eNotes, Qt::Key_Return);
        QTest::keyClicks(frmMain->eNotes, "seat 14C");
        // The expected values are read from the controls, since they join the fixture's stored
        // text with what was typed.
        const QString link = frmMain->eLink->text();
        const QString pass = frmMain->ePass->text();
        const QString notes = frmMain->eNotes->Text();
        const QByteArray before = F->IniBytes();

        // Calling the timer handler directly stands in for the idle time running out. The end of
        // the process arrives as an exception, which lets the test go on and look at the file.
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->Timer1Timer());
        QCOMPARE(F->Exit.Code, 100);
        QVERIFY(DialogScript::TakeShown().isEmpty()); // the end asks nothing
        const QByteArray kept = F->IniBytes();
        QCOMPARE(kept.startsWith("Hollyvane sealed profile 1\n"), sealed);
        // Each word has a letter outside a to f, so enciphered text written as hexadecimal digits
        // cannot contain one by chance.
        for (const QByteArray secret : {"login", "Quill", "seat", "Travel"}) // none of them hexadecimal
            QVERIFY(!kept.contains(secret));
        if (!sealed) { // the Windows program's lines as they were, the draft after them
            QVERIFY(kept.startsWith(before));
            // The check above proves that the file is at least as long as before, which sliced
            // needs; what follows that length must be the draft's section.
            QVERIFY(kept.sliced(before.size()).startsWith("[Hollyvane-Draft]\r\n"));
        }
        {
            TIniFile ini(F->IniPath());
            QCOMPARE(ini.SectionNames(), (QList<QByteArray> {"_Setup_", "Item-0000", "Item-0001", "Hollyvane-Draft"}));
            TRecordStore store(ini, *dmiDat, TGuiFixture::Seed, TGuiFixture::Dimmer());
            // The draft must not count as an entry: the catalogue still has two lines, and the
            // first record keeps its old link until the user saves.
            QCOMPARE(store.ScanCatalogue().Lines.size(), 2);
            QCOMPARE(store.ReadRecord("Item-0000").Link, QStringLiteral("https://site0.example"));
        }

        F->Restart();
        // Queued before the window is shown, because the offer is made during the start.
        DialogScript::QueueAnswer(answer);
        F->ShowUnlocked();
        QCOMPARE(frmMain->FCount, 2);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Text,
                 QStringLiteral("An edit of %1 was not saved when Hollyvane ended. Restore it?").arg(title));
        // Offered once: the vault is as it was before the end.
        QCOMPARE(TIniFile(F->IniPath()).SectionNames(), (QList<QByteArray> {"_Setup_", "Item-0000", "Item-0001"}));
        if (!sealed)
            QCOMPARE(F->IniBytes(), before);
        if (answer == mrNo) {
            QVERIFY(frmMain->eTitle->text().isEmpty());
            QVERIFY(!frmMain->btnSave->isEnabled());
        } else {
            QCOMPARE(frmMain->eTitle->text(), title);
            QCOMPARE(frmMain->eLink->text(), link);
            QCOMPARE(frmMain->ePass->text(), pass);
            QCOMPARE(frmMain->eNotes->Text(), notes);
            // Whether the edit was of a new entry has to survive the restart, as it decides where
            // Save writes: to section 2, after the existing 0 and 1, or back to section 0.
            QCOMPARE(frmMain->FIsNew, isNew);
            if (!isNew)
                QCOMPARE(frmMain->Places->selectedItems().value(0)->text().left(80).trimmed(), title);
            QVERIFY(frmMain->btnSave->isEnabled());
            QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
            TIniFile ini(F->IniPath());
            const TRecord stored
                = TRecordStore(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer).ReadRecord(RecordSection(isNew ? 2 : 0));
            QCOMPARE(stored.Link, link);
            QCOMPARE(stored.Notes, notes);
        }

        // One more start shows that neither a declined draft nor a restored and saved one is
        // offered again.
        F->Restart();
        F->ShowUnlocked();
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // No draft where it could not be kept safe or read back: without a password (it would be
    // plain), nor one written under another password, which goes unasked.
    void DraftOnlyWhereItIsSafe()
    {
        F->WriteProfile({"Bank account"}, false);
        DialogScript::QueueAnswer(mrNo); // no password set
        // Shown directly instead of through ShowUnlocked, since this profile was written without a
        // password. The dialog this raises is taken away next, so that it is not counted later.
        frmMain->FormShow();
        DialogScript::TakeShown();
        TGuiFixture::Pick(0);
        QTest::keyClicks(frmMain->eLink, "/login");
        const QByteArray before = F->IniBytes();
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->Timer1Timer());
        // The process still ends with the edit pending, but the file stays as it was, without a
        // draft section.
        QCOMPARE(F->IniBytes(), before);

        F->Restart();
        F->WriteProfile({"Bank account"});
        {
            // A second key object derives its key from a different password, so the draft written
            // with it cannot be read with the profile's own.
            TdmiDat other(nullptr, F->KeyPath());
            QVERIFY(other.DeriveKey("another password"));
            TIniFile ini(F->IniPath());
            TRecordStore(ini, other, TGuiFixture::Seed, TGuiFixture::Dimmer())
                .WriteDraft({{"Bank account", "x", "y", "z", "n"}, 0});
            ini.UpdateFile();
        }
        F->ShowUnlocked();
        QVERIFY(DialogScript::TakeShown().isEmpty());
        // The unreadable draft is removed as well as passed over, so it does not linger in the
        // vault.
        QVERIFY(!TIniFile(F->IniPath()).SectionNames().contains("Hollyvane-Draft"));
        QVERIFY(frmMain->eTitle->text().isEmpty());
    }

    void CloseAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Save") << int(mrSave) << true;
        QTest::newRow("Discard") << int(mrDiscard) << true;
        QTest::newRow("Cancel") << int(mrCancel) << false;
    }
    void CloseAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        QTest::keyClicks(frmMain->eTitle, "Mail account"); // a new entry
        DialogScript::QueueAnswer(answer);
        // QWidget::close returns false when the window refuses to close, which is what Cancel must
        // bring about.
        QCOMPARE(frmMain->close(), closes);
        QCOMPARE(DialogScript::TakeShown().size(), 1);
        // Save adds the new entry to the one already listed, making 2; Discard and Cancel leave 1.
        QCOMPARE(TGuiFixture::ListTitles().size(), answer == mrSave ? 2 : 1);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
    }

    // The real box: captioned "Confirm", Save, Discard and Cancel, and Escape and Enter both cancel.
    void RealBoxCancelsByDefault_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void RealBoxCancelsByDefault()
    {
        QFETCH(int, key);
        DialogScript::Reset();
        QString caption;
        QStringList buttons;
        // AskToSaveChanges blocks until the box is answered, so the key press is scheduled first
        // and runs in the box's own event loop. The locals captured by reference are still alive
        // then.
        QTimer::singleShot(0, frmMain, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            for (QAbstractButton *button : box->buttons())
                buttons.append(button->text());
            // Sent last, after the caption and the button texts have been read, because the key
            // closes the box.
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(AskToSaveChanges("Bank account"), TUnsavedAnswer::Cancel);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        // Button order differs between platforms, so the texts are sorted first; "&" sorts before
        // letters, which puts Cancel last.
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Discard", "&Save", "Cancel"}));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestUnsavedEdit)
#include "TestUnsavedEdit.moc"
