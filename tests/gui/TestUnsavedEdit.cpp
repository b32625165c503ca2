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
    std::unique_ptr<TGuiFixture> F;

    // Bank account (0) picked, its link changed.
    void EditTheFirstEntry()
    {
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
        const QByteArray before = F->IniBytes();
        DialogScript::QueueAnswer(answer == "discard" ? mrDiscard : answer == "cancel" ? mrCancel : mrSave);
        {
            std::optional<TestSupport::TFileSizeLimit> limit;
            if (answer == "fails")
                limit.emplace(before.size());
            if (how == "click")
                TGuiFixture::Pick(1);
            else
                QTest::keyClick(frmMain->Places, Qt::Key_Down);
        }
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), answer == "fails" ? 2 : 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Confirm"));
        QCOMPARE(shown[0].Text, QStringLiteral("Save the changes to Bank account?"));
        if (answer == "fails")
            QCOMPARE(shown[1].Text, QStringLiteral("Unable to write to %1.").arg(F->IniPath()));

        QCOMPARE(frmMain->eTitle->text(), picked ? QStringLiteral("Mail account") : QStringLiteral("Bank account"));
        QCOMPARE(frmMain->FRecNo, picked ? 1 : 0);
        QCOMPARE(frmMain->btnSave->isEnabled(), !picked); // a kept edit can still be saved
        if (!picked)
            QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://site0.example/login"));
        // The list shows the line of the entry in the editor.
        QTRY_COMPARE(frmMain->Places->selectedItems().size(), 1);
        QTRY_COMPARE(frmMain->Places->selectedItems()[0]->text().left(80).trimmed(), frmMain->eTitle->text());
        QCOMPARE(frmMain->Places->currentRow(), frmMain->Places->row(frmMain->Places->selectedItems()[0]));

        TIniFile ini(F->IniPath());
        TRecordStore store(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer);
        QCOMPARE(store.ReadRecord("Item-0000").Link,
                 stored ? QStringLiteral("https://site0.example/login") : QStringLiteral("https://site0.example"));
        if (!stored)
            QCOMPARE(F->IniBytes(), before);
    }

    // Nothing Save would store, nothing asked: an entry looked at, or a title too short to save.
    void NothingToStoreAsksNothing()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        QTest::keyClicks(frmMain->eNotes, "a note without a title");
        TGuiFixture::Pick(0);
        TGuiFixture::Pick(1);
        QVERIFY(frmMain->close());
        QVERIFY(DialogScript::TakeShown().isEmpty());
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
        QCOMPARE(frmMain->close(), closes);
        QCOMPARE(DialogScript::TakeShown().size(), 1);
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
        QTimer::singleShot(0, frmMain, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            for (QAbstractButton *button : box->buttons())
                buttons.append(button->text());
            QTest::keyClick(box, Qt::Key(key));
        });
        QCOMPARE(AskToSaveChanges("Bank account"), TUnsavedAnswer::Cancel);
        QCOMPARE(caption, QStringLiteral("Confirm"));
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Discard", "&Save", "Cancel"}));
    }
};

QTEST_MAIN(TestUnsavedEdit)
#include "TestUnsavedEdit.moc"
