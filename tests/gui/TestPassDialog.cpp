// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"
#include "MemoryScan.h"

#include "EditorIcons.h"
#include "SecretEdit.h"
#include "WindowLook.h"

#include <QAction>
#include <QLabel>

#include <sodium.h>

#include <algorithm>

class TestPassDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // Shows the dialog, runs the keys in its loop, then closes it with the close box if it
    // is still open. Returns the modal result.
    static int Show(const std::function<void()> &keys)
    {
        QTimer::singleShot(0, frmPass, [keys] {
            keys();
            if (frmPass->isVisible())
                frmPass->close();
        });
        return frmPass->ShowModal();
    }

    // The password the dialog hands over, which it then no longer holds.
    static QByteArray Taken()
    {
        const std::unique_ptr<TSecureBytes> password = frmPass->TakePassword();
        return password ? QByteArray(reinterpret_cast<const char *>(password->data()), qsizetype(password->size()))
                        : QByteArray();
    }

private slots:
    void initTestCase() { LoadFormFonts(); }
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void Accepting_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("eight letters") << "abcdefgh" << false << int(mrOk) << QByteArray("abcdefgh");
        QTest::newRow("seven letters") << "abcdefg" << false << int(mrCancel) << QByteArray();
        QTest::newRow("blanks before do not count") << "  abcdefgh" << false << int(mrOk) << QByteArray("abcdefgh");
        QTest::newRow("blank after does not count") << "abcdefg " << false << int(mrCancel) << QByteArray();
        QTest::newRow("typed space dropped by the next key") << "abc defgh" << false << int(mrOk)
                                                             << QByteArray("abcdefgh");
        QTest::newRow("pasted space inside stays") << "abc defgh" << true << int(mrOk) << QByteArray("abc defgh");
        const QString seventy = QString("abcdefghij").repeated(7);
        QTest::newRow("sixty-four at most") << seventy << false << int(mrOk) << seventy.left(64).toLatin1();
        QTest::newRow("pasted past sixty-four") << seventy << true << int(mrOk) << seventy.left(64).toLatin1();
        QTest::newRow("four characters, eight bytes") << QString::fromUtf8("\u00e9\u00e9\u00e9\u00e9") << true << int(mrOk)
                                                      << QByteArray("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    }
    void Accepting()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(int, result);
        QFETCH(QByteArray, password);
        if (result != mrOk)
            DialogScript::QueueAnswer(mrOk);
        QString left;
        const int shown = Show([&] {
            if (pasted)
                frmPass->ePW->insert(typed);
            else
                QTest::keyClicks(frmPass->ePW, typed);
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
            left = frmPass->ePW->text();
        });
        QCOMPARE(shown, result);
        QCOMPARE(Taken(), password);
        const auto messages = DialogScript::TakeShown();
        if (result == mrOk) {
            QVERIFY(messages.isEmpty());
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].Kind, QStringLiteral("Error"));
            QCOMPARE(messages[0].Text, QStringLiteral("Password Must be Longer Than 7 Characters"));
            QCOMPARE(left, Trim(typed)); // the text stays in the box for the user to extend
        }
    }

    void LeavesNoTraceOfThePassword_data()
    {
        QTest::addColumn<QChar>("passwordChar");
        QTest::newRow("Enter Password, masked") << QChar(u'#');
        QTest::newRow("Enter New Password, in clear") << QChar();
    }
    void LeavesNoTraceOfThePassword()
    {
        QFETCH(QChar, passwordChar);
        frmPass->SetPasswordChar(passwordChar);
        bool undo = true;
        Qt::InputMethodHints hints;
        QString left = QStringLiteral("not read");
        QString kept, drawn; // sharing the box's own buffers
        const int shown = Show([&] {
            QTest::keyClicks(frmPass->ePW, "abcdefghij");
            QTest::keyClick(frmPass->ePW, Qt::Key_Backspace);
            undo = frmPass->ePW->isUndoAvailable();
            hints = Qt::InputMethodHints(frmPass->ePW->inputMethodQuery(Qt::ImHints).toInt());
            kept = frmPass->ePW->text();
            drawn = frmPass->ePW->displayText();
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
            left = frmPass->ePW->text();
        });
        QCOMPARE(shown, int(mrOk));
        QCOMPARE(Taken(), QByteArray("abcdefghi"));
        QCOMPARE(Taken(), QByteArray()); // handed over once
        QVERIFY(!undo);
        QCOMPARE(hints & TSecretEdit::SecretHints, TSecretEdit::SecretHints);
        QCOMPARE(left, QString()); // emptied as soon as the password is accepted
        // and overwritten where the box kept it
        QCOMPARE(kept, QString(9, QChar()));
        QCOMPARE(drawn, QString(9, QChar()));
    }

    // The typed text stays in one buffer with room for the longest password: one that it
    // outgrew would be left in freed memory. Only the trim of a typed blank moves it (and
    // overwrites the buffer it leaves).
    void TypingNeverMovesTheText()
    {
        QList<const QChar *> buffers;
        QList<qsizetype> room;
        Show([&] {
            room.append(frmPass->ePW->text().capacity());
            for (const char key : QByteArray("abcdef ghijkl")) {
                QTest::keyClick(frmPass->ePW, key);
                if (buffers.isEmpty() || buffers.last() != frmPass->ePW->text().constData())
                    buffers.append(frmPass->ePW->text().constData());
            }
            room.append(frmPass->ePW->text().capacity());
        });
        QCOMPARE(buffers.size(), 2);
        for (const qsizetype characters : room)
            QVERIFY2(characters >= frmPass->ePW->maxLength(), qPrintable(QString::number(characters)));
    }

    void EscapeDoesNotClose()
    {
        bool openAfterEscape = false;
        QCOMPARE(Show([&] {
                     QTest::keyClicks(frmPass->ePW, "abc");
                     QTest::keyClick(frmPass->ePW, Qt::Key_Escape);
                     QTest::keyClick(frmPass, Qt::Key_Escape);
                     openAfterEscape = frmPass->isVisible();
                 }),
                 int(mrCancel));
        QVERIFY(openAfterEscape);
        QCOMPARE(Taken(), QByteArray());
    }

    void ShowingStartsEmptyAndColourFollowsTheText()
    {
        // The timer runs while the dialog is hidden too.
        frmPass->ePW->setText("leftover");
        QTRY_COMPARE_WITH_TIMEOUT(frmPass->ePW->palette().color(QPalette::Base), QColor(0, 255, 0), 1000);
        QString atShow;
        QColor empty, seven, eight;
        Show([&] {
            atShow = frmPass->ePW->text();
            QTRY_COMPARE_WITH_TIMEOUT(frmPass->ePW->palette().color(QPalette::Base), QColor(255, 0, 0), 1000);
            empty = frmPass->ePW->palette().color(QPalette::Base);
            QTest::keyClicks(frmPass->ePW, "abcdefg");
            QTRY_COMPARE_WITH_TIMEOUT(frmPass->ePW->palette().color(QPalette::Base), QColor(255, 0, 0), 1000);
            seven = frmPass->ePW->palette().color(QPalette::Base);
            QTest::keyClicks(frmPass->ePW, "h");
            QTRY_COMPARE_WITH_TIMEOUT(frmPass->ePW->palette().color(QPalette::Base), QColor(0, 255, 0), 1000);
            eight = frmPass->ePW->palette().color(QPalette::Base);
            frmPass->ePW->setText("  abcdefgh  "); // a paste with blanks: trimmed by the next tick
            QTRY_COMPARE_WITH_TIMEOUT(frmPass->ePW->text(), QStringLiteral("abcdefgh"), 1000);
        });
        QCOMPARE(atShow, QString());
        QCOMPARE(empty, QColor(255, 0, 0));
        QCOMPARE(seven, QColor(255, 0, 0));
        QCOMPARE(eight, QColor(0, 255, 0));
    }

    void HeightKeepsTheBoxAtTheBottom()
    {
        frmPass->SetHeight(72);
        const int client = frmPass->height();
        QCOMPARE(client, 37);
        QCOMPARE(frmPass->ePW->geometry().bottom() + 1, client - 8);
        QVERIFY(frmPass->Label1->geometry().bottom() < 0); // the label left the visible area
        frmPass->SetHeight(127);
        QCOMPARE(frmPass->height(), 92);
        QCOMPARE(frmPass->ePW->y(), 57);
        QCOMPARE(frmPass->Label1->y(), 18);
    }

    // The confirmation's line of explanation wraps; the dialog grows to show it whole above the box.
    void HintMakesRoomAboveTheBox()
    {
        const QString hint
            = QStringLiteral("This vault has not been opened here before: type the password again to confirm it.");
        frmPass->SetHint(hint);
        frmPass->SetHeight(127);
        const int client = frmPass->height();
        const QRect label = frmPass->Label1->geometry();
        QCOMPARE(frmPass->Label1->text(), hint);
        QVERIFY(label.height() > 16); // more than one line
        QCOMPARE(label.height(), frmPass->Label1->heightForWidth(label.width()));
        QCOMPARE(client, 92 + label.height() - 16);
        QCOMPARE(label.top(), 18);
        QVERIFY(label.bottom() < frmPass->ePW->y());
        QCOMPARE(frmPass->ePW->geometry().bottom() + 1, client - 8);
        frmPass->SetHeight(72); // the box alone
        QVERIFY(frmPass->Label1->geometry().bottom() < 0);
        frmPass->SetHint(QString());
        frmPass->SetHeight(127);
        QCOMPARE(frmPass->height(), 92);
        QCOMPARE(frmPass->Label1->geometry(), QRect(24, 18, 289, 16));
        QCOMPARE(frmPass->Label1->text(), QStringLiteral("Password must be Longer than 7 characters"));
    }

    // The typed password is kept in guarded memory only: no copy of it, narrow or wide, stays
    // in the dialog, the box or freed memory, and none at all once the data module is gone.
    void TypedPasswordLeavesNoCopy_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::newRow("Enter Password") << "verifier";
        QTest::newRow("Enter Password and Confirm Password") << "first opening";
        QTest::newRow("Enter New Password") << "new";
    }
    void TypedPasswordLeavesNoCopy()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        QFETCH(QString, vault);
        // A password of this run, held inverted: the test keeps no copy of it.
        QByteArray inverted(12, Qt::Uninitialized);
        const QByteArray letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        int sum = 0;
        for (char &c : inverted) {
            const std::uint8_t letter = letters[randombytes_uniform(std::uint32_t(letters.size()))];
            sum += letter;
            c = char(~letter);
        }
        QByteArray invertedWide;
        for (const char c : inverted)
            invertedWide.append(c).append(char(~0));
        if (vault != "new") {
            TIniFile ini(F->IniPath());
            TRecordStore store(ini, *dmiDat, TGuiFixture::Seed, sum);
            store.WriteSetup({TGuiFixture::Seed, sum, 300000}, true);
            if (vault == "verifier") {
                TSecureBytes password(std::size_t(inverted.size()));
                std::transform(inverted.begin(), inverted.end(), password.data(), [](char c) { return ~c; });
                TdmiDat cipher(nullptr, F->KeyPath());
                QVERIFY(cipher.DeriveKey(QByteArrayView(password.data(), qsizetype(password.size()))));
                TdmiDat::TKey derived = cipher.DerivedKey();
                TdmiDat::TKey master = cipher.MasterKey();
                store.WriteVerifier(TVerifier::Make(derived, master));
                sodium_memzero(derived.data(), derived.size());
                sodium_memzero(master.data(), master.size());
            }
            ini.UpdateFile();
        } else {
            DialogScript::QueueAnswer(mrYes);
        }
        // Typed a key at a time, as a person types: no key event holds more than one letter. A
        // new password goes into both fields of its own dialog.
        const auto typeInto = [inverted](QLineEdit *edit) {
            for (const char c : inverted)
                QTest::keyClick(edit, char(~c));
            QTest::keyClick(edit, Qt::Key_Return);
        };
        TGuiFixture::AnswerPasswordDialogWith([typeInto] { typeInto(frmPass->ePW); });
        TGuiFixture::AnswerNewPasswordDialogWith([typeInto] {
            typeInto(frmNewPass->ePW);
            typeInto(frmNewPass->ePW2);
        });
        frmMain->FormShow();
        QVERIFY(dmiDat->HasPassword());
        QVERIFY(!frmPass->isVisible() && !frmNewPass->isVisible());
        QCOMPARE(MemoryScan::CopiesInMemory(inverted), 1); // the data module's
        QCOMPARE(MemoryScan::CopiesInMemory(invertedWide), 0);
        F.reset();
        QCOMPARE(MemoryScan::CopiesInMemory(inverted), 0);
    }

    // The eye (after the box in the Tab order, and Ctrl+H) shows the typed text while the box is
    // masked; each showing starts masked again.
    // Enter still accepts what is typed, shown or not.
    void EyeShowsTheTypedText()
    {
        frmPass->SetPasswordChar(u'#');
        const int result = Show([] {
            QVERIFY(frmPass->actReveal->isVisible());
            QTest::keyClicks(frmPass->ePW, "secret12");
            QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("########"));
            frmPass->activateWindow(); // a shortcut works in the active window
            QVERIFY(QTest::qWaitForWindowActive(frmPass));
            QTest::keyClick(frmPass->ePW, Qt::Key_H, Qt::ControlModifier);
            QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("secret12"));
            QTest::keyClick(frmPass->ePW, Qt::Key_Tab); // the eye, after the box
            QCOMPARE(frmPass->focusWidget(), FieldButton(frmPass->ePW, frmPass->actReveal));
            frmPass->actReveal->trigger();
            QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("########"));
            frmPass->actReveal->trigger();
            frmPass->ePW->setFocus();
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
        QCOMPARE(result, int(mrOk));
        QCOMPARE(Taken(), QByteArray("secret12"));
        Show([] {
            QVERIFY(!frmPass->actReveal->isChecked());
            QTest::keyClicks(frmPass->ePW, "abc");
            QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("###"));
        });
        frmPass->SetPasswordChar(QChar()); // the text shows anyway: no eye
        QVERIFY(!frmPass->actReveal->isVisible());
    }

    void PasswordCharacterMasksEveryCharacter()
    {
        frmPass->SetPasswordChar(u'#');
        frmPass->ePW->setText("secret12");
        QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("########"));
        frmPass->SetPasswordChar(QChar());
        QCOMPARE(frmPass->ePW->displayText(), QStringLiteral("secret12"));
    }
};

QTEST_MAIN(TestPassDialog)
#include "TestPassDialog.moc"
