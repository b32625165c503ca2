#include "GuiFixture.h"

#include "SecretClipboard.h"

#include <QToolButton>
#include "Shell.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

class TestCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    QList<QUrl> FOpened;

    static void TypeEntry(const QString &title, const QString &password = QStringLiteral("pw"))
    {
        frmMain->btnClearClick();
        QTest::keyClicks(frmMain->eTitle, title);
        QTest::keyClicks(frmMain->ePass, password);
    }
    static void Ctrl(QWidget *target, Qt::Key key, Qt::KeyboardModifiers more = {})
    {
        QTest::keyClick(target, key, Qt::ControlModifier | more);
    }
    int Timeout() const { return TIniFile(F->IniPath()).ReadInteger("_Setup_", "Timer", -1); }

private slots:
    void init()
    {
        F = std::make_unique<TGuiFixture>();
        FOpened.clear();
        SetShellOpenHandler([this](const QUrl &url) { FOpened.append(url); });
    }
    void cleanup()
    {
        SetShellOpenHandler({});
        F.reset();
    }

    void SaveNewThenPickedEntry()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        TypeEntry("  Shop account  ");
        QTest::keyClicks(frmMain->eNotes, "one");
        QTest::keyClick(frmMain->eNotes, Qt::Key_Return);
        QTest::keyClick(frmMain->eNotes, Qt::Key_Return);
        QTest::keyClicks(frmMain->eNotes, " two ");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 2);
        QVERIFY(!frmMain->FIsNew);
        QVERIFY(!frmMain->btnSave->isEnabled() && frmMain->btnClear->isEnabled() && !frmMain->btnDelete->isEnabled());
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Mail account", "Shop account"}));
        QCOMPARE(frmMain->Places->selectedItems().size(), 0);

        // Stored enciphered, with the line feed after the notes of a new entry.
        const TIniFile ini(F->IniPath());
        const int key = ini.ReadInteger("Item-0002", "eA", 0);
        QVERIFY(key != 0);
        QCOMPARE(dmiDat->DecodeField(ini.ReadString("Item-0002", "eN", "").toLatin1(), key ^ 0x55),
                 QByteArray("one$$CR$$two"));
        QVERIFY(F->IniBytes().endsWith("\n\r\n"));

        // A change and a second Save rewrite the same entry.
        QTest::keyClicks(frmMain->eLink, "https://shop.example");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(TIniFile(F->IniPath()).ReadString("Item-0003", "eT", "none"), QStringLiteral("none"));

        // A picked entry is rewritten in place, also under a new title.
        TGuiFixture::Pick(0);
        frmMain->eTitle->setText("Bank account renamed");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 0);
        QVERIFY(frmMain->btnDelete->isEnabled());
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account renamed", "Mail account", "Shop account"}));
    }

    void DeleteThenReuseTheLowestNumber()
    {
        F->WriteProfile({"Entry zero", "Entry one", "Entry two", "Entry three"});
        F->ShowUnlocked();
        TGuiFixture::Pick(2); // sorted: one, three, two, zero
        QCOMPARE(frmMain->FRecNo, 2);
        QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Entry one", "Entry three", "Entry zero"}));
        QVERIFY(frmMain->eTitle->text().isEmpty());
        QVERIFY(!frmMain->btnSave->isEnabled() && !frmMain->btnClear->isEnabled() && !frmMain->btnDelete->isEnabled());
        QVERIFY(F->IniBytes().contains("[Item-0002]\r\neA=0\r\neT=$$DELETED$$\r\neL=\r\neU=\r\neP=\r\neN=\n\r\n"));

        TypeEntry("Entry reused");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 2);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Entry one", "Entry reused", "Entry three", "Entry zero"}));
    }

    void DeletedMarkerAsATitleIsNotListed()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        TypeEntry(Profile::DeletedMarker);
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 1);
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Entry zero"});
        QCOMPARE(TIniFile(F->IniPath()).ReadString("Item-0001", "eT", ""), Profile::DeletedMarker);
    }

    void GoToSite_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened");
        QTest::newRow("six") << "  ab.c/d " << QString();
        QTest::newRow("seven") << " ab.cd/e " << "http://ab.cd/e";
        QTest::newRow("folder") << "/tmp/xy" << "file:///tmp/xy";
        QTest::newRow("shell characters stay data") << "https://x.example/?q=$(rm -rf ~);a|b"
                                                    << "https://x.example/?q=$(rm%20-rf%20~);a%7Cb";
    }
    void GoToSite()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        frmMain->eLink->setText(link);
        frmMain->btnGoClick();
        QCOMPARE(FOpened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(FOpened[0].toString(QUrl::FullyEncoded), opened);
    }

    void CopyButtons()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText("before");
        frmMain->eName->setText("   ");
        frmMain->sbCopyNameClick();
        QCOMPARE(clipboard->text(), QStringLiteral("before"));

        frmMain->ePass->setText("  s3cret  ");
        frmMain->sbCopyPass->click();
        QCOMPARE(clipboard->text(), QStringLiteral("s3cret"));
        QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));

        // Cleared after a while, but only while it still holds the copied text.
        auto *secret = frmMain->findChild<TSecretClipboard *>();
        QVERIFY(secret->ClearTimer()->isActive());
        QCOMPARE(secret->ClearTimer()->interval(), 30000);
        secret->ClearIfOurs();
        QCOMPARE(clipboard->text(), QString());
        frmMain->eName->setText("me");
        frmMain->sbCopyNameClick();
        clipboard->setText("the user's own");
        secret->ClearIfOurs();
        QCOMPARE(clipboard->text(), QStringLiteral("the user's own"));

        // And when the program ends, however it ends.
        frmMain->sbCopyPassClick();
        RunExitRoutines();
        QCOMPARE(clipboard->text(), QString());

        QCOMPARE(frmMain->sbCopyName->toolTip(), QStringLiteral("Copy the user name"));
        QCOMPARE(frmMain->sbCopyPass->toolTip(), QStringLiteral("Copy the password"));
        QVERIFY(!frmMain->sbCopyName->icon().isNull() && !frmMain->sbCopyPass->icon().isNull());
    }

    // The die fills the password field with a new password, shows it, and the entry can be saved.
    void GeneratePassword_data()
    {
        QTest::addColumn<bool>("picked");
        QTest::newRow("new entry") << false;
        QTest::newRow("picked entry") << true;
    }
    void GeneratePassword()
    {
        QFETCH(bool, picked);
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        if (picked)
            TGuiFixture::Pick(0);
        else
            QTest::keyClicks(frmMain->eTitle, "Shop account");
        QCOMPARE(frmMain->actGeneratePass->toolTip(), QStringLiteral("Generate a password"));
        const auto eyeAsDrawn = [] { return frmMain->actRevealPass->icon().pixmap(16).toImage(); };
        const QImage eyeOff = eyeAsDrawn();
        frmMain->actGeneratePass->trigger();
        const QString generated = frmMain->ePass->text();
        QCOMPARE(generated.size(), 20);
        QVERIFY(frmMain->actRevealPass->isChecked());
        QVERIFY(eyeAsDrawn() != eyeOff); // struck through
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        QVERIFY(frmMain->btnSave->isEnabled() && frmMain->btnClear->isEnabled());
        QCOMPARE(frmMain->btnDelete->isEnabled(), picked);

        // Another draw gives another password; Save stores the one shown.
        frmMain->actGeneratePass->trigger();
        QVERIFY(frmMain->ePass->text() != generated);
        const QString stored = frmMain->ePass->text();
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        frmMain->ReadRecord(RecordSection(frmMain->FRecNo));
        QCOMPARE(frmMain->ePass->text(), stored);
        QCOMPARE(frmMain->FRecNo, picked ? 0 : 1);
    }

    void CtrlGRemovesThePassword()
    {
        F->WriteProfile({"Entry zero", Profile::DeletedMarker, Profile::DeletedMarker, "Entry three"});
        F->ShowUnlocked();
        TypeEntry("Entry new one"); // takes number 1
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);

        // Declined: nothing changes. Then confirmed, with Shift held too.
        const QByteArray before = F->IniBytes();
        DialogScript::QueueAnswer(mrCancel);
        Ctrl(frmMain->eTitle, Qt::Key_G);
        QCOMPARE(F->IniBytes(), before);
        DialogScript::QueueAnswer(mrOk);
        DialogScript::QueueAnswer(mrOk);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->KeyDown(std::make_unique<QKeyEvent>(
            QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier).get()));
        QCOMPARE(F->Exit.Code, 0);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].Text, QStringLiteral(
            "Are you SURE you want to change your password? \n\nFor a moment, your datafile will be completely "
            "decrypted.  You WILL be able to save it this way but it is not recommended.\n\nClicking 'OK' will "
            "decrypt ALL data until a NEW password is entered"));
        QCOMPARE(shown[2].Kind, QStringLiteral("Warning"));
        QCOMPARE(shown[2].Text.split(u'\n').size(), 7);
        QVERIFY(shown[2].Text.startsWith("Password has been cleared and Data File has been saved UNENCRYPTED\n\n"));

        const TIniFile ini(F->IniPath());
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", -1), 0);
        QCOMPARE(ini.ReadInteger("_Setup_", "Dimmer", -1), 0);
        QCOMPARE(TRecordStore::ReadVerifier(ini), QString()); // the verifier goes with the password
        const QStringList titles{"Entry zero", "Entry new one", Profile::DeletedMarker, "Entry three"};
        for (int i = 0; i < titles.size(); ++i) {
            QCOMPARE(ini.ReadInteger(RecordSection(i), "eA", -1), 0);
            QCOMPARE(ini.ReadString(RecordSection(i), "eT", ""), titles[i]);
        }
        QCOMPARE(ini.ReadString("Item-0003", "eU", ""), QStringLiteral("user3"));
        QCOMPARE(ini.ReadString("Item-0001", "eP", ""), QStringLiteral("pw"));
        QVERIFY(!F->IniBytes().contains("eN=note 3\n")); // no notes value gained a line feed
    }

    void CtrlGOnlyInTheTitleWithAPassword()
    {
        F->WriteProfile({"Entry zero"}, false);
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        DialogScript::TakeShown();
        Ctrl(frmMain->eTitle, Qt::Key_G); // no password: nothing is asked
        QVERIFY(DialogScript::TakeShown().isEmpty());

        F.reset();
        F = std::make_unique<TGuiFixture>();
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        Ctrl(frmMain->eLink, Qt::Key_G);
        Ctrl(frmMain->eLink, Qt::Key_I);
        Ctrl(frmMain->eTitle, Qt::Key_Control);
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    void CtrlISetsTheTimeout()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        DialogScript::QueueInput(QStringLiteral("0"));
        DialogScript::QueueInput(QStringLiteral("101"));
        DialogScript::QueueInput(QStringLiteral("3"));
        Ctrl(frmMain->eTitle, Qt::Key_I);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[0].Text, QStringLiteral("Enter New Timeout in Minutes\n1 - 100 minutes\n5"));
        QCOMPARE(shown[2].Text, shown[0].Text);
        QCOMPARE(frmMain->FTimeout, 180000);
        QCOMPARE(Timeout(), 180000);
        QCOMPARE(frmMain->Timer1->interval(), 180000);
        QVERIFY(frmMain->IsStayOnTop());
    }

    void CtrlIWithLettersOrCancel()
    {
        F->WriteProfile({"Entry zero"}, true, 90000);
        F->ShowUnlocked();
        DialogScript::QueueInput(QStringLiteral("ten"));
        QVERIFY_THROWS_EXCEPTION(EConvertError, frmMain->KeyDown(std::make_unique<QKeyEvent>(
            QEvent::KeyPress, Qt::Key_I, Qt::ControlModifier).get()));
        QCOMPARE(frmMain->FTimeout, 90000);
        QCOMPARE(Timeout(), 90000);
        QVERIFY(frmMain->IsStayOnTop());

        // Cancel keeps the whole minutes: one and a half become one.
        DialogScript::QueueInput(std::nullopt);
        Ctrl(frmMain->eTitle, Qt::Key_I);
        QCOMPARE(Timeout(), 60000);
    }

    void CtrlICancelWhileOutOfRangeAsksAgain()
    {
        F->WriteProfile({"Entry zero"}, true, 0);
        F->ShowUnlocked();
        DialogScript::QueueInput(std::nullopt);
        DialogScript::QueueInput(std::nullopt);
        DialogScript::QueueInput(QStringLiteral("100"));
        Ctrl(frmMain->eTitle, Qt::Key_I);
        QCOMPARE(DialogScript::TakeShown().size(), 3);
        QCOMPARE(Timeout(), 6000000);
    }

    void UnwritableFileKeepsTheOldOne()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        const QByteArray before = F->IniBytes();
        TypeEntry(QStringLiteral("A long new entry title"), QString(2000, u'p'));
        {
            TestSupport::TFileSizeLimit limit(before.size() + 100);
            QVERIFY_THROWS_EXCEPTION(EIniFileException, frmMain->btnSaveClick());
        }
        QCOMPARE(F->IniBytes(), before);
        QVERIFY(frmMain->FIsNew);
        QVERIFY(frmMain->btnSave->isEnabled());
    }
};

QTEST_MAIN(TestCommands)
#include "TestCommands.moc"
