// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "Legibility.h"

#include <QApplication>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QWheelEvent>

// Drives the main window the way a user does: a test sets up a profile file, brings up the window,
// sends keys or clicks, then checks the widgets and often reads the file back. Answers to dialogs
// are queued before the action that opens them, since that action waits until the dialog is
// closed. Taking the shown dialogs also empties their record, so a later check for no dialogs sees
// only what came after.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Built and destroyed around each test function and each data row, so nothing typed or loaded
    // in one row reaches the next.
    std::unique_ptr<TGuiFixture> F;

    static QColor StatusColour() { return frmMain->lblStat->palette().color(QPalette::WindowText); }
    // The colour the status line is given, as near as keeps it legible on the window.
    static QColor Shown(const QColor &colour)
    {
        // Works from the label's own background, so the expected colour follows the palette in use
        // and is not a fixed value.
        return Legible(colour, frmMain->lblStat->palette().color(QPalette::Window));
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void WindowAndTabOrder()
    {
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Hollyvane"));
        // The starting size is also the minimum: the window can grow but not shrink.
        QCOMPARE(frmMain->size(), QSize(624, 452));
        QCOMPARE(frmMain->minimumSize(), QSize(624, 452));
        QVERIFY(frmMain->maximumSize().width() > 624 && frmMain->maximumSize().height() > 452);
        const Qt::WindowFlags flags = frmMain->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint) && flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(frmPass->size(), QSize(339, 92));

        // Tab runs title, link, the group's fields with their buttons (the one-time code's field
        // where it shows), the buttons, the menu, the search, then the list; from the notes too.
        QStringList chain;
        // The focus chain is a ring, so the walk ends when it is back at the title. Widgets that
        // Tab passes over are left out, and one without an object name is listed by its accessible
        // name, as the show and generate buttons are. Visibility is not asked, so the code field
        // counts even while hidden.
        QWidget *w = frmMain->eTitle;
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                chain.append(w->objectName().isEmpty() ? w->accessibleName() : w->objectName());
            w = w->nextInFocusChain();
        } while (w != frmMain->eTitle);
        QCOMPARE(chain, (QStringList{"eTitle", "eLink", "eName", "sbCopyName", "ePass", "Show the password",
                                     "Generate a password", "sbCopyPass", "eCode", "eNotes", "btnSave", "btnClear",
                                     "btnDelete", "btnGo", "btnMenu", "eSearch", "Places"}));
        // Without this a Tab typed in the notes would insert a tab character and the focus would
        // stay there.
        QVERIFY(frmMain->eNotes->tabChangesFocus());
    }

    void FirstStartSealsANewVault()
    {
        // No profile is written beforehand, which is what makes this a first start. The yes and
        // the new password are both arranged now because FormShow asks for them before it returns.
        DialogScript::QueueAnswer(mrYes);
        TGuiFixture::AnswerNewPasswordDialog(TGuiFixture::Password);
        frmMain->FormShow();
        QCOMPARE(DialogScript::TakeShown()[0].Text,
                 QStringLiteral("No Password Detected\n\nDo you want to set one now?\n\n"
                                "The new vault will be sealed; Ctrl+E turns it back into the Windows format."));
        QCOMPARE(frmNewPass->windowTitle(), QStringLiteral("Enter New Password"));
        QCOMPARE(frmMain->FCount, 0);
        // Seed 0 stands in a profile without a password, as the declining test shows, so a new
        // password must give a value from 1 to 255.
        QVERIFY(frmMain->FSeed >= 1 && frmMain->FSeed <= 255);
        QCOMPARE(frmMain->FDimmer, TGuiFixture::Dimmer());
        QVERIFY(F->IniBytes().startsWith(SealedProfile::FirstLine.toByteArray()));
        const TIniFile ini(F->IniPath());
        QVERIFY(ini.IsSealed());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        // The window goes on working with the seed and dimmer it holds in memory. They have to
        // equal the stored ones, or entries saved in this run could not be read with the values
        // from the file.
        QCOMPARE(setup.Seed, frmMain->FSeed);
        QCOMPARE(setup.Dimmer, TGuiFixture::Dimmer());
        QCOMPARE(setup.Timeout, 300000);
        QVERIFY(!TRecordStore::ReadVerifier(ini).isEmpty());
        QCOMPARE(TestSupport::ReadBytes(F->KeyPath()).size(), 256);
        // The counting key is what the declining test accepts as no key made, so other contents
        // show that this vault got its own.
        QVERIFY(TestSupport::ReadBytes(F->KeyPath()) != TestSupport::CountingKey());

        // The editor as the first showing leaves it.
        for (QLineEdit *edit : {frmMain->eTitle, frmMain->eLink, frmMain->eName, frmMain->ePass})
            QVERIFY(edit->text().isEmpty());
        QVERIFY(!frmMain->btnSave->isEnabled() && !frmMain->btnClear->isEnabled() && !frmMain->btnDelete->isEnabled());
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("Must Be 8 Chars Minimum to Save"));
        QCOMPARE(StatusColour(), Shown(QColor(255, 0, 0)));
        QVERIFY(frmMain->Timer1->isActive());
        // Five minutes in milliseconds, the same figure that was stored as the timeout.
        QCOMPARE(frmMain->Timer1->interval(), 300000);
    }

    void DecliningLeavesTheVaultWithoutPassword()
    {
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        // Saying no still writes the setup section, with seed and dimmer at 0 and no verifier. The
        // comparison is byte for byte, line ends and the closing blank line included.
        QCOMPARE(F->IniBytes(), QByteArray("[_Setup_]\r\nSeed=0\r\nDimmer=0\r\nTimer=300000\r\n"
                                           "NOTICE=DO NOT TAMPER WITH THIS DATABLOCK !!!!\n\r\n"));
        QVERIFY(!QFile::exists(F->KeyPath()) || TestSupport::ReadBytes(F->KeyPath()) == TestSupport::CountingKey());
    }

    // The window shown as at start: the title holds the focus once the password is in.
    void TitleHoldsTheFocus_data()
    {
        QTest::addColumn<bool>("enciphered");
        QTest::newRow("after the unlock") << true;
        QTest::newRow("after a new password and the re-key") << false;
    }
    void TitleHoldsTheFocus()
    {
        QFETCH(bool, enciphered);
        F->WriteProfile({"Bank account"}, enciphered);
        // The window is really shown here instead of calling FormShow. The answers can follow this
        // line because the dialogs open only once the event loop runs, which the retrying
        // comparison below sees to while it waits for the one entry.
        frmMain->show();
        if (enciphered) {
            TGuiFixture::AnswerPasswordDialog(TGuiFixture::Password);
        } else {
            DialogScript::QueueAnswer(mrYes);
            TGuiFixture::AnswerNewPasswordDialog(TGuiFixture::Password);
        }
        QTRY_COMPARE(frmMain->FCount, 1);
        // An application has a focus widget only while one of its windows is active, so the window
        // is activated and waited for before the focus is checked.
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QCOMPARE(QApplication::focusWidget(), frmMain->eTitle);
    }

    void UnlockEndsTheProcess_data()
    {
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("messages");
        const QString bad = QStringLiteral("Bad Password");
        QTest::newRow("wrong password three times") << QByteArray("password2") << 5 << QStringList{bad, bad, bad};
        // An empty password stands for closing the dialog: that ends with code 2 and no message,
        // while three wrong tries end with code 5.
        QTest::newRow("dialog closed") << QByteArray() << 2 << QStringList();
    }
    void UnlockEndsTheProcess()
    {
        QFETCH(QByteArray, typed);
        QFETCH(int, code);
        QFETCH(QStringList, messages);
        F->WriteProfile({"Bank account"});
        const QByteArray before = F->IniBytes();
        // FormShow blocks in the password dialog, so the close is put on the event queue and runs
        // inside the dialog's own loop.
        if (typed.isEmpty())
            QTimer::singleShot(0, frmPass, [] { frmPass->close(); });
        else
            TGuiFixture::AnswerPasswordDialog(typed);
        // One OK for each message box expected; the row that closes the dialog queues none.
        for (qsizetype i = 0; i < messages.size(); ++i)
            DialogScript::QueueAnswer(mrOk);
        // The end of the process arrives here as an exception, which lets the test go on and look
        // at the exit code, the list and the file.
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
        QCOMPARE(F->Exit.Code, code);
        QStringList shown;
        for (const TShownDialog &dialog : DialogScript::TakeShown())
            shown.append(dialog.Text);
        QCOMPARE(shown, messages);
        QCOMPARE(frmPass->windowTitle(), QStringLiteral("Enter Password"));
        QCOMPARE(frmMain->Places->count(), 0);
        QCOMPARE(F->IniBytes(), before);
    }

    void NewPasswordEnciphersEveryEntry()
    {
        F->WriteProfile({"Bank account", "Mail account", Profile::DeletedMarker}, false);
        DialogScript::QueueAnswer(mrYes);
        TGuiFixture::AnswerNewPasswordDialog(TGuiFixture::Password);
        frmMain->FormShow();
        QCOMPARE(DialogScript::TakeShown()[0].Text, QStringLiteral("No Password Detected\n\nDo you want to set one now?"));
        QVERIFY(!TIniFile(F->IniPath()).IsSealed()); // a vault with entries keeps its format
        // The count covers the deleted entry too, so it is 3 while the list shows two titles.
        QCOMPARE(frmMain->FCount, 3);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Mail account"}));
        const TIniFile ini(F->IniPath());
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", 0), frmMain->FSeed);
        for (const QString section : {"Item-0000", "Item-0001"}) {
            // The default of 0 makes a missing key fail like an entry left in plain text.
            QVERIFY(ini.ReadInteger(section, "eA", 0) != 0);
            QVERIFY(!ini.ReadString(section, "eT", "").contains("account"));
        }
        // A deleted entry is passed over by the re-key. The default of -1 tells a stored 0 from a
        // missing key.
        QCOMPARE(ini.ReadInteger("Item-0002", "eA", -1), 0);
        QCOMPARE(ini.ReadString("Item-0002", "eT", ""), Profile::DeletedMarker);

        // Reading an entry back through the window shows that the values it now holds decipher
        // what the re-key wrote. Row 1 is entry 1, hence user1 and note 1.
        TGuiFixture::Pick(1);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
        QCOMPARE(frmMain->eName->text(), QStringLiteral("user1"));
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 1"));
    }

    void EnablingRules_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("status");
        const QString tooShort = QStringLiteral("Must Be 8 Chars Minimum to Save");
        const QString listed = QStringLiteral("*** Any Changes will Update this Link");
        QTest::newRow("seven") << "eTitle" << "abcdefg" << false << tooShort;
        // Nine characters are typed, but only seven remain without the outer blanks, one short of
        // the limit.
        QTest::newRow("blanks do not count") << "eTitle" << " abcdefg " << false << tooShort;
        QTest::newRow("eight") << "eTitle" << "abcdefgh" << true << QString();
        QTest::newRow("listed, other capitals") << "eTitle" << "BANK ACCOUNT" << true << listed;
        // The length rule looks at the title whichever field is typed in, so text in the link or
        // the notes alone cannot be saved.
        QTest::newRow("link with no title") << "eLink" << "x" << false << tooShort;
        QTest::newRow("notes with no title") << "eNotes" << "x" << false << tooShort;
    }
    void EnablingRules()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, status);
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        // Real key presses go to the widget with the row's object name, so the edit arrives as a
        // user's would.
        QTest::keyClicks(frmMain->findChild<QWidget *>(field), typed);
        QCOMPARE(frmMain->btnSave->isEnabled(), save);
        QVERIFY(frmMain->btnClear->isEnabled());
        // Delete needs a picked entry. Typing a title that is already listed brings the notice but
        // does not count as a pick.
        QVERIFY(!frmMain->btnDelete->isEnabled());
        QCOMPARE(frmMain->lblStat->text(), status);
        if (!status.isEmpty())
            QCOMPARE(StatusColour(), Shown(status.startsWith("***") ? QColor(0, 128, 128) : QColor(255, 0, 0)));
    }

    void ListIsSortedWithoutRegardToCase()
    {
        // 100 characters, 20 more than a line shows; its digits lie wholly in the part cut off.
        const QString longTitle = QString(90, u'L') + "0123456789";
        F->WriteProfile({"banana split", "Apple pie", "cherry tart", "apple crumble", "Zebra", "zebra", "Bank",
                         longTitle});
        F->ShowUnlocked();
        // "Zebra" and "zebra" are equal without regard to case and come in file order, entry 4
        // before entry 5.
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"apple crumble", "Apple pie", "banana split", "Bank",
                                                         "cherry tart", QString(80, u'L'), "Zebra", "zebra"}));
        // A line is the title cut or padded to 80 characters and then the entry number. "Bank" has
        // 4 characters, so 76 blanks follow, and then 6, its place in the file counted from 0.
        QCOMPARE(frmMain->Places->item(3)->text(), "Bank" + QString(76, u' ') + "6");
        QCOMPARE(frmMain->Places->item(5)->text(), QString(80, u'L') + "7");
        QCOMPARE(frmMain->Places->selectedItems().size(), 0);

        // Picking the long title loads it whole and still finds it listed.
        TGuiFixture::Pick(5);
        QCOMPARE(frmMain->eTitle->text(), longTitle);
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("*** Any Changes will Update this Link"));
    }

    void PickingLoadsTheEntry()
    {
        F->WriteProfile({"Bank account", "Mail account", "Shop account"});
        F->ShowUnlocked();
        TGuiFixture::Pick(1);
        QCOMPARE(frmMain->FRecNo, 1);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
        QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://site1.example"));
        QCOMPARE(frmMain->ePass->text(), QStringLiteral("pass1"));
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Password);
        // Filling the fields from the file does not count as an edit, so Save stays off until
        // something is changed.
        QVERIFY(!frmMain->btnSave->isEnabled());
        QVERIFY(frmMain->btnClear->isEnabled() && frmMain->btnDelete->isEnabled());
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("*** Any Changes will Update this Link"));
        QCOMPARE(StatusColour(), Shown(QColor(0, 128, 128)));

        // The reveal toggle shows the password; the next entry comes masked again.
        frmMain->actRevealPass->trigger();
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        // Moving through the list by keyboard loads the next entry just as a click does, and
        // nothing is asked because nothing was edited.
        QTest::keyClick(frmMain->Places, Qt::Key_Down);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Shop account"));
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Password);

        frmMain->btnClearClick();
        QVERIFY(frmMain->eTitle->text().isEmpty());
        QVERIFY(!frmMain->btnDelete->isEnabled());
        QCOMPARE(frmMain->Places->selectedItems().size(), 1); // the line stays selected
    }

    // An entry whose title is blank (a hand-made file) is listed as "(no title)", and can be
    // picked, given a title and deleted; Save waits for a title of 8 characters.
    void BlankTitleCanBePickedEditedAndDeleted()
    {
        // Entry 0 has a title of two blanks and entry 2 an empty one, so both kinds of blank title
        // are covered.
        TestSupport::WriteBytes(F->IniPath(),
                                "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\n"
                                "[Item-0000]\r\neA=0\r\neT=  \r\neL=https://first.example\r\n"
                                "[Item-0001]\r\neA=0\r\neT=Mail account\r\n"
                                "[Item-0002]\r\neA=0\r\neT=\r\neU=second\r\n");
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        // Discards the question about setting a password, so that the checks for an empty record
        // below see only later boxes.
        DialogScript::TakeShown();
        const auto shown = [](int row) { // the text the list draws for the line
            // The placeholder exists only in the drawing. The item keeps its blank title, which is
            // why ListTitles further down still gives an empty string for it.
            const auto *delegate = static_cast<QStyledItemDelegate *>(frmMain->Places->itemDelegate());
            return delegate->displayText(frmMain->Places->item(row)->text(), QLocale());
        };
        QCOMPARE(frmMain->Places->count(), 3);
        // Blank titles sort ahead of the others, entry 0 before entry 2.
        QCOMPARE(shown(0), QStringLiteral("(no title)"));
        QCOMPARE(shown(1), QStringLiteral("(no title)"));
        QCOMPARE(shown(2), QStringLiteral("Mail account"));

        TGuiFixture::Pick(0);
        QVERIFY(DialogScript::TakeShown().isEmpty()); // no error box
        QCOMPARE(frmMain->FRecNo, 0);
        QCOMPARE(frmMain->eLink->text(), QStringLiteral("https://first.example"));
        QVERIFY(frmMain->btnDelete->isEnabled());
        QTest::keyClick(frmMain->eLink, Qt::Key_End);
        QTest::keyClicks(frmMain->eLink, "/login");
        QVERIFY(!frmMain->btnSave->isEnabled()); // a blank title is never saved
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("Must Be 8 Chars Minimum to Save"));
        QTest::keyClicks(frmMain->eTitle, "Recovered entry");
        QVERIFY(frmMain->btnSave->isEnabled());
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        TIniFile ini(F->IniPath());
        QCOMPARE(ini.ReadString("Item-0000", "eT", ""), QStringLiteral("Recovered entry"));
        QCOMPARE(ini.ReadString("Item-0000", "eL", ""), QStringLiteral("https://first.example/login"));
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"", "Mail account", "Recovered entry"}));

        // Entry 0 now has a title and has moved down the list, so the first row is entry 2.
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->FRecNo, 2);
        QCOMPARE(frmMain->eName->text(), QStringLiteral("second"));
        QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        QVERIFY(DialogScript::TakeShown().isEmpty());
        // Deleting writes the marker into the entry's own section, so the entries after it would
        // keep their numbers.
        QCOMPARE(TIniFile(F->IniPath()).ReadString("Item-0002", "eT", ""), Profile::DeletedMarker);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Mail account", "Recovered entry"}));
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("Deleted (no title). Ctrl+Z brings it back."));
    }

    // A title shorter than 8 characters that the file holds (an import, an older file) does not
    // stop the entry's Save while it stays as it is; a title typed anew keeps the rule.
    void ShortStoredTitle_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed"); // after the field's text
        QTest::addColumn<bool>("save");
        QTest::newRow("link changed") << "eLink"
                                      << "/login" << true;
        QTest::newRow("notes changed") << "eNotes"
                                       << "more" << true;
        // "Github" has 6 characters and is refused; "Git server" in the next row has 10 and
        // passes.
        QTest::newRow("title lengthened, still short") << "eTitle"
                                                       << "hub" << false;
        QTest::newRow("title lengthened to 8") << "eTitle"
                                               << " server" << true;
    }
    void ShortStoredTitle()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, save);
        F->WriteProfile({"Git", "Mail account"});
        F->ShowUnlocked();
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Git"));
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("*** Any Changes will Update this Link"));
        QWidget *edit = frmMain->findChild<QWidget *>(field);
        // Moves the cursor behind the stored text, so that the typed text is appended.
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, typed);
        QCOMPARE(frmMain->btnSave->isEnabled(), save);
        QCOMPARE(frmMain->lblStat->text() == QStringLiteral("Must Be 8 Chars Minimum to Save"), !save);
        if (!save) {
            // Typed back to the stored title, the entry can be saved again.
            for (int i = 0; i < typed.size(); ++i)
                QTest::keyClick(edit, Qt::Key_Backspace);
            // With the title back to "Git" the entry is as stored, so the link is changed to give
            // Save something to do.
            QTest::keyClick(frmMain->eLink, Qt::Key_End);
            QTest::keyClicks(frmMain->eLink, "/x");
            QVERIFY(frmMain->btnSave->isEnabled());
        }
        // Picking another entry asks first: the edit is not dropped.
        DialogScript::QueueAnswer(mrSave);
        TGuiFixture::Pick(1);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        // The question names the title as it stands in the editor, so the row that changed the
        // title asks about "Git server".
        QCOMPARE(shown[0].Text,
                 QStringLiteral("Save the changes to %1?").arg(save && field == "eTitle" ? "Git server" : "Git"));
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
        TIniFile ini(F->IniPath());
        // The stored fields are enciphered, so they are read through a record store with the
        // window's seed and dimmer and not straight from the file.
        const TRecord stored = TRecordStore(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer).ReadRecord("Item-0000");
        QCOMPARE(stored.Title, save && field == "eTitle" ? QStringLiteral("Git server") : QStringLiteral("Git"));
        // The link ends in "/login" where the row typed that, and in "/x" where the refused title
        // was typed back first.
        if (field == "eLink" || !save)
            QCOMPARE(stored.Link, QStringLiteral("https://site0.example") + (save ? "/login" : "/x"));
        if (field == "eNotes")
            QCOMPARE(stored.Notes, QStringLiteral("note 0more"));
    }

    // Work in the window and its boxes restarts the timer: keys, clicks, wheel turns, and picks.
    void IdleTimerRestarts_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("typing in the notes") << "key";
        QTest::newRow("typing in the password dialog") << "dialog key";
        QTest::newRow("a click into the link") << "click";
        QTest::newRow("a wheel turn over the list") << "wheel";
        QTest::newRow("a pick") << "pick";
    }
    void IdleTimerRestarts()
    {
        QFETCH(QString, how);
        F->WriteProfile({"Bank account", "Mail account"}, true, 2000);
        F->ShowUnlocked();
        QVERIFY(frmMain->Timer1->isActive());
        QCOMPARE(frmMain->Timer1->interval(), 2000);

        // After half a second at most about 1500 of the 2000 milliseconds remain. The bound of
        // 1700 below proves the timer was running down, and the later one of 1800 can be met only
        // if it was started again.
        QTest::qWait(500);
        QVERIFY(frmMain->Timer1->remainingTime() < 1700);
        if (how == "key") {
            QTest::keyClicks(frmMain->eNotes, "typing");
        } else if (how == "dialog key") {
            // This key goes to another window's field, so a restart that watched only the main
            // window would miss it.
            QTest::keyClicks(frmPass->ePW, "x");
        } else if (how == "click") {
            QTest::mouseClick(frmMain->eLink, Qt::LeftButton);
        } else if (how == "wheel") {
            QWidget *viewport = frmMain->Places->viewport();
            // An angle of -120 is one notch downwards. The event is sent and not posted, so it can
            // live on the stack and is handled before the next line.
            QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        } else {
            TGuiFixture::Pick(0);
        }
        QVERIFY(frmMain->Timer1->remainingTime() > 1800);
        QCOMPARE(frmMain->Timer1->interval(), 2000);

        // When it runs out, the run ends without a question, whatever the editor holds.
        QTest::keyClicks(frmMain->eTitle, "Unsaved title");
        // The handler is called directly, which spares the test the wait of two seconds. The
        // unsaved title must not bring up the question that picking another entry would.
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->Timer1Timer());
        QCOMPARE(F->Exit.Code, 100);
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    void StoredTimerOfZeroNeverFires_data()
    {
        QTest::addColumn<int>("timer");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void StoredTimerOfZeroNeverFires()
    {
        QFETCH(int, timer);
        F->WriteProfile({"Bank account"}, true, timer);
        F->ShowUnlocked();
        // A Qt timer started with an interval of 0 fires on every pass of the event loop, so a
        // stored 0 has to mean that it is not started at all.
        QVERIFY(!frmMain->Timer1->isActive());
        // A pick and typing restart a running timer; here they must not start one that is switched
        // off.
        TGuiFixture::Pick(0);
        QTest::keyClicks(frmMain->eNotes, "typing");
        QVERIFY(!frmMain->Timer1->isActive());
    }
};

QTEST_MAIN(TestMainWindow)
#include "TestMainWindow.moc"
