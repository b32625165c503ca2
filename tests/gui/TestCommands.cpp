// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"
#include "MemoryScan.h"

#include "SecretClipboard.h"
#include "SecretEdit.h"
#include "Shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QToolButton>

// Drives the main window's commands as a user would, by keys, clicks and handler calls, and checks
// the result in three places: the widgets, the profile file on disk and the boxes shown. Around
// each test, init and cleanup build and drop a fixture and catch opened links in FOpened. Most
// tests write a profile, unlock the window over it, act, then read the file again. Boxes are
// scripted through DialogScript: answers must be queued before the action that asks, and TakeShown
// hands over what was shown since the last call, so a test empties it before counting.
class TestCommands : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    // Filled by the handler that init installs, so a test can tell which links were opened, and
    // how many, without any program being started.
    QList<QUrl> FOpened;

    // Clear runs first so that the fields belong to a new entry even when one was picked before.
    // The texts go in as key presses, after whatever Clear left in the fields, so title and
    // password arrive the way a user's typing does.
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
    // Opens the file anew at each call, so the value is the one on disk and not the window's
    // FTimeout. A missing key reads as -1, which no test expects.
    int Timeout() const { return TIniFile(F->IniPath()).ReadInteger("_Setup_", "Timer", -1); }

    // The edits of the window whose text holds the secret.
    static QStringList EditsHolding(const QString &secret)
    {
        QStringList holding;
        for (const QLineEdit *edit : frmMain->findChildren<QLineEdit *>())
            if (edit->text().contains(secret))
                holding.append(edit->objectName());
        // A multi-line edit is also reported when it merely has something to undo, whatever its
        // text: its undo history could bring back a secret that is no longer visible. A test that
        // expects an empty list therefore needs the notes free of undo steps too.
        for (const QPlainTextEdit *edit : frmMain->findChildren<QPlainTextEdit *>())
            if (edit->toPlainText().contains(secret) || edit->document()->isUndoAvailable())
                holding.append(edit->objectName());
        return holding;
    }
    // Selects the whole text last, because setText drops a selection and the copy and cut commands
    // act on what is selected.
    static void RevealPassword(const QString &password)
    {
        frmMain->ePass->setText(password);
        frmMain->actRevealPass->setChecked(true);
        frmMain->ePass->selectAll();
    }
    // Opens the field's context menu with a synthetic event and triggers the item whose text
    // starts with the given prefix. The menu must open without a loop of its own, since it is
    // looked up only after sendEvent has returned. Item texts carry the shortcut after a tab, so a
    // prefix such as "&Copy\t" names one item without spelling its shortcut. A QVERIFY that fails
    // here leaves only this helper; the calling test goes on, already marked as failed.
    static void ContextMenuAction(QLineEdit *edit, const QString &action)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), edit->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(edit, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        const QList<QAction *> items = menu->actions();
        const auto item = std::find_if(items.begin(), items.end(), [&](QAction *a) { return a->text().startsWith(action); });
        QVERIFY(item != items.end());
        (*item)->trigger();
        menu->close();
    }

private slots:
    void init()
    {
        F = std::make_unique<TGuiFixture>();
        FOpened.clear();
        // Returning true reports the link as opened. The handler captures this test object and
        // stays installed outside the fixture, so cleanup has to take it out again.
        SetShellOpenHandler([this](const QUrl &url) {
            FOpened.append(url);
            return true;
        });
    }
    void cleanup()
    {
        SetShellOpenHandler({});
        F.reset();
    }

    // Follows one entry through a first Save, a second Save and the rename of another entry.
    // Record numbers count from 0, so with two entries in the profile the new one becomes number
    // 2. The blanks around the typed title are gone in the list.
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
        QVERIFY(!frmMain->btnSave->isEnabled() && frmMain->btnClear->isEnabled());
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Mail account", "Shop account"}));
        // The saved entry stays highlighted, as picked: Delete deletes it.
        QCOMPARE(frmMain->Places->selectedItems(), {frmMain->Places->item(2)});
        QVERIFY(frmMain->btnDelete->isEnabled());

        // Stored enciphered, with the line feed after the notes of a new entry.
        const TIniFile ini(F->IniPath());
        // The stored eA is not used as it stands: it is XORed with 0x55 before it goes to
        // DecodeField. Zero is what a deleted entry has there, so a live entry must have another
        // value. The notes typed as "one", an empty line and " two " come back as one$$CR$$two:
        // the empty line and the outer blanks are dropped, and the remaining line break is written
        // as $$CR$$.
        const int key = ini.ReadInteger("Item-0002", "eA", 0);
        QVERIFY(key != 0);
        QCOMPARE(dmiDat->DecodeField(ini.ReadString("Item-0002", "eN", "").toLatin1(), key ^ 0x55),
                 QByteArray("one$$CR$$two"));
        QVERIFY(F->IniBytes().endsWith("\n\r\n"));

        // A change and a second Save rewrite the same entry.
        QTest::keyClicks(frmMain->eLink, "https://shop.example");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        // "none" is only the default for a key that is not there, so getting it back shows that
        // the second Save made no record 3.
        QCOMPARE(TIniFile(F->IniPath()).ReadString("Item-0003", "eT", "none"), QStringLiteral("none"));

        // A picked entry is rewritten in place, also under a new title.
        TGuiFixture::Pick(0);
        frmMain->eTitle->setText("Bank account renamed");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 0);
        QVERIFY(frmMain->btnDelete->isEnabled());
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account renamed", "Mail account", "Shop account"}));
    }

    // A new entry typed under a listed title replaces that entry, as the notice says; a picked
    // entry renamed to a listed title is still rewritten in place.
    void ListedTitleUpdatesThatEntry()
    {
        // The title stands twice, as records 0 and 2, so that the later Save under "bank account"
        // has to choose between them. The match ignores case and outer blanks, as "  MAIL ACCOUNT
        // " finding record 1 shows.
        F->WriteProfile({"Bank account", "Mail account", "Bank account"});
        F->ShowUnlocked();
        TypeEntry("  MAIL ACCOUNT ", "new-pw");
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("*** Any Changes will Update this Link"));
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 1);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Bank account", "MAIL ACCOUNT"}));
        TIniFile ini(F->IniPath());
        // Reads the record back from the file with the window's own seed and dimmer, so the checks
        // below see what was stored and not what the editor still shows.
        TRecordStore store(ini, *dmiDat, frmMain->FSeed, frmMain->FDimmer);
        const TRecord updated = store.ReadRecord("Item-0001");
        QCOMPARE(updated.Title, QStringLiteral("MAIL ACCOUNT"));
        QCOMPARE(updated.Pass, QStringLiteral("new-pw"));
        QCOMPARE(updated.Link, QString()); // every field is the editor's
        QVERIFY(updated.Key != 0);
        // Records 0 to 2 are taken, so 3 as the next free number shows that the update used no new
        // record.
        QCOMPARE(store.NextRecordNumber(), 3);

        // Of two entries with the title, the first in the file.
        TypeEntry("bank account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 0);

        // The rows are now bank account (record 0), Bank account (record 2) and MAIL ACCOUNT
        // (record 1), so row 2 is record 1. A picked entry keeps its number even though the new
        // title is already listed twice.
        TGuiFixture::Pick(2);
        frmMain->eTitle->setText("Bank account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 1);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"bank account", "Bank account", "Bank account"}));
    }

    // Rows are sorted by title while records keep their numbers, so row and number must not be
    // mixed up. Here both happen to be 2 for "Entry two".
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
        // Deleting keeps the section as a free slot: the key byte becomes 0, the title the plain
        // marker, and the other fields are emptied. The next new entry then takes number 2 and not
        // 4, and the records after it never have to move.
        QVERIFY(F->IniBytes().contains("[Item-0002]\r\neA=0\r\neT=$$DELETED$$\r\neL=\r\neU=\r\neP=\r\neN=\n\r\n"));

        TypeEntry("Entry reused");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(frmMain->FRecNo, 2);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Entry one", "Entry reused", "Entry three", "Entry zero"}));
    }

    // The deleted marker as a title would store the entry plain and unlisted: Save refuses it.
    void ReservedTitleIsRefused_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("new entry") << Profile::DeletedMarker;
        // The blanks check that the title is trimmed before it is compared; otherwise the marker
        // would get through and be stored trimmed.
        QTest::newRow("picked entry, in blanks") << "  " + Profile::DeletedMarker + " ";
    }
    void ReservedTitleIsRefused()
    {
        QFETCH(QString, title);
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        const QByteArray before = F->IniBytes();
        // The row's name decides the path: a row that starts with "picked" edits the listed entry,
        // any other types a new one. Renaming a row can therefore change what it tests.
        if (QByteArray(QTest::currentDataTag()).startsWith("picked"))
            TGuiFixture::Pick(0);
        else
            TypeEntry("placeholder", "plain-secret");
        frmMain->eTitle->setText(title);
        // Throws away the boxes logged so far, so that the count of one below concerns Save alone.
        DialogScript::TakeShown();
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Exception"));
        QCOMPARE(shown[0].Text, QStringLiteral("This title is reserved; choose another."));
        QCOMPARE(F->IniBytes(), before);
        QVERIFY(frmMain->btnSave->isEnabled());
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Entry zero"});
    }

    // Clear starts a new entry with a key byte of its own, after a pick and after a Save.
    void NewEntriesGetFreshKeyBytes()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        TGuiFixture::Pick(0);
        // The picked entry's key comes first in the list only for comparison in a debugger or
        // message; the check starts at begin() + 1 and looks at the three new entries. It asks for
        // two different values among them and not three, because two random bytes may well be
        // equal by chance.
        QList<int> keys{frmMain->FRecKey};
        for (const QString title : {"Entry one", "Entry two", "Entry three"}) {
            QTest::mouseClick(frmMain->btnClear, Qt::LeftButton);
            QTest::keyClicks(frmMain->eTitle, title);
            QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
            keys.append(TIniFile(F->IniPath()).ReadInteger(RecordSection(frmMain->FRecNo), "eA", 0));
        }
        // Three new entries with one key byte between them would be a 1 in 63,000 chance.
        QVERIFY2(QSet<int>(keys.begin() + 1, keys.end()).size() > 1, qPrintable(QString::number(keys[1])));
    }

    // Whatever reaches a one-line field, pasted or set, holds its control characters as spaces.
    void OneLineFieldsTakeNoControlCharacter_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *field : {"eTitle", "eLink", "eName", "ePass"})
            QTest::newRow(field) << field;
    }
    void OneLineFieldsTakeNoControlCharacter()
    {
        QFETCH(QString, field);
        auto *edit = frmMain->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        // The text has the shape of a section and a key line of the profile file. Each control
        // character or line separator must become exactly one space: CR and LF give two, the tab
        // one, and the vertical tab with U+2028 two again.
        QGuiApplication::clipboard()->setText(QStringLiteral(u"pw2\r\n[Item-0002]\teT=Ghost\x0b\u2028x"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("pw2  [Item-0002] eT=Ghost  x"));
        edit->setText("a\nb");
        QCOMPARE(edit->text(), QStringLiteral("a b"));
    }

    void GoToSite_data()
    {
        // answer: the answer to the box that asks first, or mrNone when no box may be shown.
        QTest::addColumn<QString>("link");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("opened");
        const int refused = -1; // the box that says the link is no web address
        // This row and the next mark the limit, counted after trimming: "ab.c/d" has six
        // characters and is ignored without a box, "ab.cd/e" has seven and is opened with https
        // put in front.
        QTest::newRow("six") << "  ab.c/d " << int(mrNone) << QString();
        QTest::newRow("seven, no scheme: https") << " ab.cd/e " << int(mrNone) << "https://ab.cd/e";
        // A URL parser left to itself would take "bank.example.com" before the colon for a scheme,
        // which may contain dots. The link has to be seen as host and port, unlike
        // "myapp:run?task=1" below, which is a scheme and asks first.
        QTest::newRow("host and port") << "bank.example.com:8443/login" << int(mrNone)
                                       << "https://bank.example.com:8443/login";
        QTest::newRow("http as it is") << "http://router.example/setup" << int(mrNone)
                                       << "http://router.example/setup";
        QTest::newRow("https in capitals") << "HTTPS://Bank.Example/" << int(mrNone) << "https://bank.example/";
        // The link reaches the handler as one URL. In the fully encoded form compared here, the
        // blank becomes %20 and the bar %7C, while $, parentheses and semicolon may stand as they
        // are.
        QTest::newRow("shell characters stay data") << "https://x.example/?q=$(rm -rf ~);a|b" << int(mrNone)
                                                    << "https://x.example/?q=$(rm%20-rf%20~);a%7Cb";
        QTest::newRow("folder, OK") << "/tmp/xy" << int(mrOk) << "file:///tmp/xy";
        QTest::newRow("program, cancelled") << "/usr/bin/xterm" << int(mrCancel) << QString();
        QTest::newRow("file link, cancelled") << "file:///usr/bin/xterm" << int(mrCancel) << QString();
        QTest::newRow("ssh, OK") << "ssh://root@host.example" << int(mrOk) << "ssh://root@host.example";
        QTest::newRow("smb, cancelled") << "smb://server/share" << int(mrCancel) << QString();
        QTest::newRow("javascript, cancelled") << "javascript:alert(1)" << int(mrCancel) << QString();
        QTest::newRow("data, cancelled") << "data:text/html,<b>x</b>" << int(mrCancel) << QString();
        QTest::newRow("own scheme, OK") << "myapp:run?task=1" << int(mrOk) << "myapp:run?task=1";
        QTest::newRow("IPv4 address") << "192.168.1.1/admin" << int(mrNone) << "https://192.168.1.1/admin";
        QTest::newRow("IPv6 address") << "[fe80::1]:8443/" << int(mrNone) << "https://[fe80::1]:8443/";
        QTest::newRow("international name") << QStringLiteral(u"b\u00fccher.example") << int(mrNone)
                                            << "https://xn--bcher-kva.example";
        QTest::newRow("no host: words") << "3aGF^gE*X q7X_" << refused << QString();
        QTest::newRow("blank in the host") << "bank example.com" << refused << QString();
        QTest::newRow("underscore in the host") << "my_bank.example" << refused << QString();
        QTest::newRow("hyphen before a dot") << "bank-.example" << refused << QString();
        QTest::newRow("https without a host") << "https:///login" << refused << QString();
        QTest::newRow("http, sign in the host") << "http://ba^nk.example/" << refused << QString();
    }
    // The answer column steers both the script and the checks. With mrNone nothing is queued and
    // no box may appear. With -1 the error box is answered with OK and nothing may open. With mrOk
    // or mrCancel a confirmation must appear, and only OK leads to an opened link.
    void GoToSite()
    {
        QFETCH(QString, link);
        QFETCH(int, answer);
        QFETCH(QString, opened);
        const bool refused = answer < 0;
        if (answer != mrNone)
            DialogScript::QueueAnswer(refused ? mrOk : answer);
        frmMain->eLink->setText(link);
        frmMain->btnGoClick();
        QCOMPARE(FOpened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(FOpened[0].toString(QUrl::FullyEncoded), opened);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), answer == mrNone ? 0 : 1);
        if (refused) {
            QCOMPARE(shown[0].Kind, QStringLiteral("Error"));
            QCOMPARE(shown[0].Text, "This is not a web address: " + Trim(link));
        } else if (answer != mrNone) {
            QCOMPARE(shown[0].Kind, QStringLiteral("Confirm"));
            QCOMPARE(shown[0].Text, Trim(link) + "\n\nOpen this link with the program the desktop chooses for it?");
        }
    }

    void GoToSiteAsksWithCancelAsTheDefault()
    {
        DialogScript::Reset(); // the real box
        QString caption;
        // The real box runs a loop of its own inside btnGoClick, so the key press has to be
        // scheduled before that call; it runs once the box's loop turns. Return presses the
        // default button, and nothing opened means that button was not OK. The caption check is
        // needed as well, since nothing would be opened either if no box had come up.
        QTimer::singleShot(0, frmMain, [&caption] {
            QWidget *box = QApplication::activeModalWidget();
            QVERIFY(box);
            caption = box->windowTitle();
            QTest::keyClick(box, Qt::Key_Return);
        });
        frmMain->eLink->setText("file:///usr/bin/xterm");
        frmMain->btnGoClick();
        QCOMPARE(caption, QStringLiteral("Confirm"));
        QVERIFY(FOpened.isEmpty());
    }

    void CopyButtons()
    {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText("before");
        // Blanks alone count as empty after trimming, so the copy must leave the clipboard as it
        // was instead of replacing its content with nothing.
        frmMain->eName->setText("   ");
        frmMain->sbCopyNameClick();
        QCOMPARE(clipboard->text(), QStringLiteral("before"));

        frmMain->ePass->setText("  s3cret  ");
        frmMain->sbCopyPass->click();
        QCOMPARE(clipboard->text(), QStringLiteral("s3cret"));
        // Clipboard managers that know this format, KDE's among them, keep text marked "secret"
        // out of their history. The text alone would be recorded there and outlive the clearing.
        QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));

        // Cleared after a while, but only while it still holds the copied text.
        auto *secret = frmMain->findChild<TSecretClipboard *>();
        QVERIFY(secret->ClearTimer()->isActive());
        QCOMPARE(secret->ClearTimer()->interval(), 30000);
        // Called directly instead of waiting 30 seconds. It compares before it clears: the
        // password copied last is removed, but the text the user puts there further down has to
        // survive the same call.
        secret->ClearIfOurs();
        QCOMPARE(clipboard->text(), QString());
        frmMain->eName->setText("me");
        frmMain->sbCopyNameClick();
        clipboard->setText("the user's own");
        secret->ClearIfOurs();
        QCOMPARE(clipboard->text(), QStringLiteral("the user's own"));

        // And when the program ends, however it ends.
        frmMain->sbCopyPassClick();
        // The password was copied just before and its timer has 30 seconds to go, which would
        // never pass once the program is gone. The exit routines must therefore clear the
        // clipboard themselves.
        RunExitRoutines();
        QCOMPARE(clipboard->text(), QString());

        QCOMPARE(frmMain->sbCopyName->toolTip(), QStringLiteral("Copy the user name (Ctrl+B)"));
        QCOMPARE(frmMain->sbCopyPass->toolTip(), QStringLiteral("Copy the password (Ctrl+C)"));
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
        QCOMPARE(frmMain->actGeneratePass->toolTip(),
                 QStringLiteral("Generate a password (Ctrl+D)\nRight-click: its options (Ctrl+Shift+D)"));
        // Draws the icon into an image, because a change of the eye can be seen only in its
        // pixels.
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
        // Loads the record from the file into the editor again; without this the comparison would
        // only find the text that was still in the field.
        frmMain->ReadRecord(RecordSection(frmMain->FRecNo));
        QCOMPARE(frmMain->ePass->text(), stored);
        QCOMPARE(frmMain->FRecNo, picked ? 0 : 1);
    }

    void CopiesLeaveNoTrace()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->ePass->text(), QStringLiteral("pass0"));
        frmMain->sbCopyPass->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("pass0"));
        // Only the field itself may hold the password: a copy made by way of a helper edit would
        // show up here under that edit's name, or as an undo step in a multi-line edit.
        QCOMPARE(EditsHolding("pass0"), QStringList{"ePass"}); // the editor's field only

        // After the 30 seconds the clipboard is empty; after Clear no widget holds it.
        auto *secret = frmMain->findChild<TSecretClipboard *>();
        // Restarts the timer with 1 ms in place of 30 seconds, so the clearing runs by its normal
        // path from the event loop, and soon.
        secret->ClearTimer()->start(1);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
        frmMain->btnClearClick();
        QCOMPARE(EditsHolding("pass0"), QStringList());
    }

    // Once cleared, the copied text is wiped where it lay: no UTF-16 copy of it is left.
    void ClearedCopyIsWiped()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        QByteArray inverted(333, Qt::Uninitialized); // see MemoryScan
        // The random letters are held with their bits inverted, so this test's own buffer is not
        // itself a copy of the text. An "a", 0x61, is stored as 0x9E, and the loop below inverts
        // it back while building the string.
        for (char &c : inverted)
            c = char(~('a' + QRandomGenerator::global()->bounded(26)));
        const QByteArray wide = MemoryScan::Widened(inverted);
        TSecretClipboard clipboard;
        {
            // Lives in a block of its own so that its hold on the characters ends before the
            // count. What is found afterwards is then due to the copy and not to this variable.
            // Reserving the full size first keeps the appends from moving the text and leaving
            // earlier parts of it in freed memory.
            QString text;
            text.reserve(inverted.size());
            for (const char c : inverted)
                text.append(QChar(char16_t(uchar(~c))));
            clipboard.Copy(text);
        }
        // Shows that the scan does find the text while it is on the clipboard; without this, the
        // zero at the end could also come from a search that finds nothing at all.
        QVERIFY(MemoryScan::CopiesInMemory(wide) >= 1);
        clipboard.ClearIfOurs();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(MemoryScan::CopiesInMemory(wide), 0);
    }

    void RevealedPasswordCopiesOnlyTheProtectedWay_data()
    {
        QTest::addColumn<QString>("how");
        // What the field must hold afterwards: all of the password after a copy, nothing after a
        // cut, since the whole text is selected. For the two menu rows, "how" is itself the prefix
        // handed to ContextMenuAction.
        QTest::addColumn<QString>("left");
        QTest::newRow("Ctrl+C") << "ctrl+c" << "s3cret-pw";
        QTest::newRow("Ctrl+X") << "ctrl+x" << "";
        QTest::newRow("Ctrl+Insert") << "ctrl+insert" << "s3cret-pw";
        QTest::newRow("menu Copy") << "&Copy\t" << "s3cret-pw";
        QTest::newRow("menu Cut") << "Cu&t\t" << "";
    }
    void RevealedPasswordCopiesOnlyTheProtectedWay()
    {
        QFETCH(QString, how);
        QFETCH(QString, left);
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->setText("before");
        RevealPassword("s3cret-pw");
        if (how == "ctrl+c")
            QTest::keyClick(frmMain->ePass, Qt::Key_C, Qt::ControlModifier);
        else if (how == "ctrl+x")
            QTest::keyClick(frmMain->ePass, Qt::Key_X, Qt::ControlModifier);
        else if (how == "ctrl+insert")
            QTest::keyClick(frmMain->ePass, Qt::Key_Insert, Qt::ControlModifier);
        else
            ContextMenuAction(frmMain->ePass, how);
        QCOMPARE(clipboard->text(), QStringLiteral("s3cret-pw"));
        QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
        QVERIFY(frmMain->findChild<TSecretClipboard *>()->ClearTimer()->isActive());
        QCOMPARE(frmMain->ePass->text(), left);

        // Masked, nothing is copied.
        clipboard->setText("before");
        frmMain->actRevealPass->setChecked(false);
        frmMain->ePass->setText("s3cret-pw");
        frmMain->ePass->selectAll();
        QTest::keyClick(frmMain->ePass, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
    }

    void PasswordFieldIsASecretAlsoInClear()
    {
        for (const bool shown : {false, true}) {
            frmMain->actRevealPass->setChecked(shown);
            QCOMPARE(frmMain->ePass->echoMode(), shown ? QLineEdit::Normal : QLineEdit::Password);
            // Asks the way an input method does. QLineEdit drops its own password hints when the
            // echo mode is Normal, so the field has to keep them up itself while the text is
            // shown. The mask lets further hints be set but wants all of SecretHints.
            const auto hints = Qt::InputMethodHints(frmMain->ePass->inputMethodQuery(Qt::ImHints).toInt());
            QCOMPARE(hints & TSecretEdit::SecretHints, TSecretEdit::SecretHints);
        }
    }

    void CtrlGChangesThePassword()
    {
        // The two deleted entries leave numbers 1 and 2 free. One is filled before the password
        // change and one after it, so the final check covers old, new and later entries in one
        // file.
        F->WriteProfile({"Entry zero", Profile::DeletedMarker, Profile::DeletedMarker, "Entry three"});
        F->ShowUnlocked();
        TypeEntry("Entry new one"); // takes number 1
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);

        // Declined, then the new password's dialog left with Escape: nothing changes.
        const QByteArray before = F->IniBytes();
        DialogScript::QueueAnswer(mrCancel);
        Ctrl(frmMain->eTitle, Qt::Key_G);
        DialogScript::QueueAnswer(mrOk);
        // Scheduled before the key press, because the new password's dialog holds up that call
        // until it is closed. Text is typed before Escape so that the check below can tell that
        // leaving the dialog empties the field.
        QTimer::singleShot(0, frmNewPass, [] {
            QTest::keyClicks(frmNewPass->ePW, "new passphrase");
            QTest::keyClick(frmNewPass->ePW, Qt::Key_Escape);
        });
        Ctrl(frmMain->eTitle, Qt::Key_G);
        QCOMPARE(F->IniBytes(), before);
        QVERIFY(frmNewPass->ePW->text().isEmpty());
        for (const TShownDialog &shown : DialogScript::TakeShown()) {
            QCOMPARE(shown.Kind, QStringLiteral("Confirm"));
            QCOMPARE(shown.Text,
                     QStringLiteral("Are you SURE you want to change your password?\n\nThe master password "
                                    "of hollyvane.ini in ")
                         + QFileInfo(F->IniPath()).absolutePath());
        }

        // Confirmed, with Shift held too: the window goes on under the new password.
        const QByteArray password = "tulip-harbour-violet-cobalt";
        // Sets an interval unlike the profile's, so that finding 300000 ms, five minutes,
        // afterwards can only come from a restart by the command.
        frmMain->Timer1->start(1000);
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerNewPasswordDialog(password);
        Ctrl(frmMain->Places, Qt::Key_G, Qt::ShiftModifier);
        QVERIFY(!F->Exit.Code);
        QCOMPARE(DialogScript::TakeShown().size(), 1);
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Password changed"));
        QCOMPARE(frmMain->Timer1->interval(), 300000); // the idle timer restarted
        QCOMPARE(frmMain->FDimmer, TdmiDat::PasswordSum(QString::fromLatin1(password)));
        TypeEntry("Entry after the change");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);

        // Every entry reads as before with the new password, none of it in plain text.
        const QByteArray bytes = F->IniBytes();
        for (const char *plain : {"Entry", "user3", "site0", "note"})
            QVERIFY2(!bytes.contains(plain), plain);
        // A second cipher object, given only the new password and the key file, with seed and
        // dimmer read from the profile. It shares nothing with the running window, so it reads the
        // entries as the next start of the program would.
        TdmiDat reader(nullptr, F->KeyPath());
        QVERIFY(reader.DeriveKey(password));
        TIniFile ini(F->IniPath());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        TRecordStore store(ini, reader, setup.Seed, setup.Dimmer);
        // In order of record number: "Entry new one" took the free number 1, and "Entry after the
        // change" the free number 2.
        const QStringList titles{"Entry zero", "Entry new one", "Entry after the change", "Entry three"};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(store.ReadRecord(RecordSection(i)).Title, titles[i]);
        QCOMPARE(store.ReadRecord("Item-0003").Name, QStringLiteral("user3"));
        QCOMPARE(store.ReadRecord("Item-0001").Pass, QStringLiteral("pw"));
        QCOMPARE(TestSupport::ReadBytes(F->KeyPath()), TestSupport::CountingKey()); // the key file stays
    }

    // Ctrl+G in a vault without a password offers one, wherever the focus is; declined, nothing changes.
    void CtrlGWithoutAPasswordOffersOne()
    {
        F->WriteProfile({"Entry zero"}, false);
        // Answers the offer of a password that showing the window already makes; that box is then
        // thrown away so that the one counted below is Ctrl+G's.
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        DialogScript::TakeShown();
        const QByteArray plain = F->IniBytes();
        DialogScript::QueueAnswer(mrNo);
        Ctrl(frmMain->eLink, Qt::Key_G);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0].Text.startsWith("This vault has no master password"));
        QCOMPARE(F->IniBytes(), plain);
        // The Control key pressed by itself must not count as the command, though the modifier is
        // held.
        Ctrl(frmMain->eTitle, Qt::Key_Control);
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    void CtrlISetsTheTimeout()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        // Two values just outside the range of 1 to 100, then a good one. Each bad value costs a
        // message that needs its own answer, which makes five boxes: input, message, input,
        // message, input. The input box ends with the current minutes, 5. The accepted 3 minutes
        // are stored as 3 * 60000 = 180000 ms.
        DialogScript::QueueInput(QStringLiteral("0"));
        DialogScript::QueueAnswer(mrOk);
        DialogScript::QueueInput(QStringLiteral("101"));
        DialogScript::QueueAnswer(mrOk);
        DialogScript::QueueInput(QStringLiteral("3"));
        Ctrl(frmMain->eTitle, Qt::Key_I);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 5);
        QCOMPARE(shown[0].Text, QStringLiteral("Enter New Timeout in Minutes\n1 - 100 minutes\n5"));
        QCOMPARE(shown[1].Text, QStringLiteral("Type a number of minutes from 1 to 100."));
        QCOMPARE(shown[4].Text, shown[0].Text);
        QCOMPARE(frmMain->FTimeout, 180000);
        QCOMPARE(Timeout(), 180000);
        QCOMPARE(frmMain->Timer1->interval(), 180000);
        QVERIFY(frmMain->IsStayOnTop());
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Hollyvane ends after 3 idle minutes"));
    }
    // Letters get a sentence and the box again; Cancel keeps the whole minutes.
    void CtrlIWithLettersOrCancel()
    {
        F->WriteProfile({"Entry zero"}, true, 90000);
        F->ShowUnlocked();
        DialogScript::QueueInput(QStringLiteral("ten"));
        DialogScript::QueueAnswer(mrOk);
        // An empty optional stands for Cancel in the input box, unlike an empty string, which
        // would be typed text.
        DialogScript::QueueInput(std::nullopt);
        Ctrl(frmMain->eTitle, Qt::Key_I);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].Kind, QStringLiteral("Information"));
        QCOMPARE(shown[1].Text, QStringLiteral("Type a number of minutes from 1 to 100."));
        QCOMPARE(Timeout(), 60000); // one and a half minutes become one
        QVERIFY(frmMain->IsStayOnTop());
    }
    void CtrlICancelWhileOutOfRangeAsksAgain()
    {
        // With a stored timeout of 0 there is no valid value for Cancel to keep, so the message
        // appears and the box comes back until a number in the range is given; 100 minutes are
        // 6000000 ms.
        F->WriteProfile({"Entry zero"}, true, 0);
        F->ShowUnlocked();
        DialogScript::QueueInput(std::nullopt);
        DialogScript::QueueAnswer(mrOk);
        DialogScript::QueueInput(QStringLiteral("100"));
        Ctrl(frmMain->eTitle, Qt::Key_I);
        QCOMPARE(DialogScript::TakeShown().size(), 3);
        QCOMPARE(Timeout(), 6000000);
    }
    void ErrorsStopAtTheHandlersEdge_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("message");
        QTest::newRow("save") << "save"
                              << "Unable to write to %1.";
        QTest::newRow("first catalogue load") << "show" << "Unable to read %1.";
    }
    void ErrorsStopAtTheHandlersEdge()
    {
        QFETCH(QString, how);
        QFETCH(QString, message);
        QList<TShownDialog> shown;
        if (how == "show") {
            QVERIFY(QDir().mkpath(F->IniPath())); // a folder where the profile file should be
            frmMain->show(); // the first load runs from the loop once the window is on the screen
            // Collects what each poll takes, because TakeShown empties the log: a box seen by one
            // poll would be lost to the checks below if it were not added to the list.
            const auto boxShown = [&shown] { return !(shown += DialogScript::TakeShown()).isEmpty(); };
            QTRY_VERIFY(boxShown());
        } else {
            F->WriteProfile({"Entry one"});
            F->ShowUnlocked();
            TypeEntry(QStringLiteral("A long new entry title"), QString(2000, u'p'));
            // Lets files grow only 100 bytes beyond the present profile, while the password alone
            // has 2000 characters, so the write fails partway. The limit holds until the end of
            // this block.
            TestSupport::TFileSizeLimit limit(F->IniBytes().size() + 100);
            QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
            shown = DialogScript::TakeShown();
        }
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().Kind, QStringLiteral("Exception"));
        QCOMPARE(shown.last().Text, message.arg(F->IniPath()));
    }

    void UnwritableFileKeepsTheOldOne()
    {
        F->WriteProfile({"Entry zero"});
        F->ShowUnlocked();
        const QByteArray before = F->IniBytes();
        TypeEntry(QStringLiteral("A long new entry title"), QString(2000, u'p'));
        {
            TestSupport::TFileSizeLimit limit(before.size() + 100);
            // Calls the handler directly, so the exception reaches the test; through a mouse click
            // it would end as a box, as in the test before. The limit's block closes before the
            // file is compared.
            QVERIFY_THROWS_EXCEPTION(EIniFileException, frmMain->btnSaveClick());
        }
        QCOMPARE(F->IniBytes(), before);
        // The entry must still count as new and Save must stay enabled, so that the user can try
        // again without typing it a second time.
        QVERIFY(frmMain->FIsNew);
        QVERIFY(frmMain->btnSave->isEnabled());
    }
};

QTEST_MAIN(TestCommands)
#include "TestCommands.moc"
