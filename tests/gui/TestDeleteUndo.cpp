// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "DeleteUndo.h"

#include <QApplication>
#include <QLabel>

// Delete at once; Ctrl+Z brings the entry deleted last back, whole, and picks it.
class TestDeleteUndo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    static void CtrlZ(QWidget *target) { QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier); }

    TRecord Stored(int recNo) const
    {
        TIniFile ini(F->IniPath());
        return TRecordStore(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer).ReadRecord(RecordSection(recNo));
    }

    // The window on the screen with the list's focus, where its keys work.
    void ShowWithTheListFocused()
    {
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        frmMain->Places->setFocus();
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void DeleteThenCtrlZ_data()
    {
        QTest::addColumn<bool>("key");
        QTest::newRow("the Delete button") << false;
        QTest::newRow("the Delete key in the list") << true;
    }
    void DeleteThenCtrlZ()
    {
        QFETCH(bool, key);
        F->WriteProfile({"Bank account", "Mail account", "Shop account"});
        F->ShowUnlocked();
        ShowWithTheListFocused();
        TGuiFixture::Pick(0);
        const TRecord before = Stored(0);
        if (key)
            QTest::keyClick(frmMain->Places, Qt::Key_Delete);
        else
            QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Mail account", "Shop account"}));
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("Deleted Bank account. Ctrl+Z brings it back."));
        QCOMPARE(Stored(0).Title, Profile::DeletedMarker);
        QVERIFY(DialogScript::TakeShown().isEmpty()); // deleted without a question

        // A new entry takes the free number 0 meanwhile; the restored one gets the next.
        QTest::keyClicks(frmMain->eTitle, "Card account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        CtrlZ(frmMain->Places);
        QCOMPARE(frmMain->FRecNo, 3);
        const TRecord after = Stored(3);
        QCOMPARE(after.Title, before.Title);
        QCOMPARE(after.Link, before.Link);
        QCOMPARE(after.Name, before.Name);
        QCOMPARE(after.Pass, before.Pass);
        QCOMPARE(after.Notes, before.Notes);
        QVERIFY(TIniFile(F->IniPath()).ReadInteger("Item-0003", "eA", 0) != 0); // enciphered
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Card account", "Mail account", "Shop account"}));

        // Picked: in the editor, its line selected, Delete ready.
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Bank account"));
        QCOMPARE(frmMain->ePass->text(), QStringLiteral("pass0"));
        QCOMPARE(frmMain->Places->selectedItems().size(), 1);
        QVERIFY(frmMain->Places->selectedItems()[0]->text().startsWith("Bank account "));
        QVERIFY(!frmMain->btnSave->isEnabled() && frmMain->btnDelete->isEnabled());

        // One level: a second Ctrl+Z changes nothing.
        const QByteArray restored = F->IniBytes();
        CtrlZ(frmMain->Places);
        QCOMPARE(F->IniBytes(), restored);
    }

    // Typing in a field is undone first; with nothing left to undo there, the entry comes back.
    void TypingIsUndoneFirst()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        ShowWithTheListFocused();
        TGuiFixture::Pick(1);
        frmMain->btnDeleteClick();
        QTest::keyClicks(frmMain->eLink, "typed");
        CtrlZ(frmMain->eLink);
        QCOMPARE(frmMain->eLink->text(), QString());
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Bank account"});
        CtrlZ(frmMain->eLink);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Mail account"}));
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
    }

    // The kept fields come back as they went, whatever they hold.
    void KeptFieldsComeBackWhole()
    {
        QWidget window;
        TDeleteUndo undo(&window, [] {});
        QVERIFY(!undo.IsKept());
        const TRecord entry{QString::fromUtf8("Ünicode title ✓"), QString(), "name", QString(5000, u'p'),
                            "line one\nline two", 77};
        undo.Keep(entry);
        QVERIFY(undo.IsKept());
        const TRecord back = undo.Entry();
        QCOMPARE(back.Title, entry.Title);
        QCOMPARE(back.Link, entry.Link);
        QCOMPARE(back.Name, entry.Name);
        QCOMPARE(back.Pass, entry.Pass);
        QCOMPARE(back.Notes, entry.Notes);
        QCOMPARE(back.Key, 0);
        undo.Forget();
        QVERIFY(!undo.IsKept());
    }
};

QTEST_MAIN(TestDeleteUndo)
#include "TestDeleteUndo.moc"
