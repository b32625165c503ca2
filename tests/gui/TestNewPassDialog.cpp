// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog in which a new master password is set: typed twice, masked, with its strength.
#include "GuiFixture.h"

#include "EditorIcons.h"
#include "SecretEdit.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <functional>

class TestNewPassDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // Asks for a new password, runs the steps in the dialog's loop, then presses Escape if it is
    // still open. Returns the password, or a null array when none was given.
    static QByteArray Ask(bool windowsFormat, const std::function<void()> &steps)
    {
        QTimer::singleShot(0, frmNewPass, [steps] {
            steps();
            if (frmNewPass->isVisible())
                QTest::keyClick(frmNewPass, Qt::Key_Escape);
        });
        const std::unique_ptr<TSecureBytes> password = frmNewPass->AskNewPassword(windowsFormat);
        return password ? QByteArray(reinterpret_cast<const char *>(password->data()), qsizetype(password->size()))
                        : QByteArray();
    }

    // Keys for ASCII text; other text is put in as an input method would.
    static void TypeInto(QLineEdit *edit, const QString &text)
    {
        if (QStringView(text).toLatin1() == text.toUtf8())
            QTest::keyClicks(edit, text);
        else
            edit->insert(text);
    }
    static void Type(const QString &first, const QString &second)
    {
        TypeInto(frmNewPass->ePW, first);
        TypeInto(frmNewPass->ePW2, second);
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // Password, Tab, repeat, as a new password is typed: the eye comes after the repeat box, and
    // Ctrl+H shows both from either box.
    void TwoMaskedFieldsInTabOrder()
    {
        QWidget *focused = nullptr;
        QWidget *afterTab = nullptr;
        QWidget *afterTwoTabs = nullptr;
        bool okEnabled = false;
        bool shownByKey = false;
        const QByteArray password = Ask(false, [&] {
            focused = frmNewPass->focusWidget();
            QTest::keyClicks(frmNewPass->ePW, "abcdefgh");
            QTest::keyClick(frmNewPass->ePW, Qt::Key_Tab);
            afterTab = frmNewPass->focusWidget();
            QTest::keyClicks(afterTab, "abcdefgh");
            okEnabled = frmNewPass->btnOK->isEnabled();
            QTest::keyClick(afterTab, Qt::Key_Tab);
            afterTwoTabs = frmNewPass->focusWidget();
            frmNewPass->activateWindow(); // a shortcut works in the active window
            QVERIFY(QTest::qWaitForWindowActive(frmNewPass));
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_H, Qt::ControlModifier);
            shownByKey = frmNewPass->ePW->echoMode() == QLineEdit::Normal;
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_H, Qt::ControlModifier);
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_Return);
        });
        QCOMPARE(frmNewPass->windowTitle(), QStringLiteral("Enter New Password"));
        QCOMPARE(focused, frmNewPass->ePW);
        QCOMPARE(afterTab, frmNewPass->ePW2);
        QVERIFY(okEnabled);
        QCOMPARE(afterTwoTabs, FieldButton(frmNewPass->ePW, frmNewPass->actReveal));
        QVERIFY(shownByKey);
        QCOMPARE(password, QByteArray("abcdefgh"));
        for (QLineEdit *edit : {frmNewPass->ePW, frmNewPass->ePW2}) {
            QCOMPARE(edit->echoMode(), QLineEdit::Password);
            QCOMPARE(edit->maxLength(), 64);
            QVERIFY(!edit->accessibleName().isEmpty());
            const auto hints = Qt::InputMethodHints(edit->inputMethodQuery(Qt::ImHints).toInt());
            QCOMPARE(hints & TSecretEdit::SecretHints, TSecretEdit::SecretHints);
        }
    }

    // OK only when both fields agree and the password is 8 to 64 characters; blanks typed at
    // either end are dropped as in the password dialog.
    void OkWhenBothAgree_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("differ");
        QTest::addColumn<QByteArray>("password");
        QTest::newRow("nothing") << ""
                                 << "" << false << false << QByteArray();
        QTest::newRow("seven") << "abcdefg"
                               << "abcdefg" << false << false << QByteArray();
        QTest::newRow("eight") << "abcdefgh"
                               << "abcdefgh" << true << false << QByteArray("abcdefgh");
        QTest::newRow("the repeat differs") << "abcdefgh"
                                            << "abcdefgx" << false << true << QByteArray();
        QTest::newRow("the repeat unfinished") << "abcdefgh"
                                               << "abcd" << false << true << QByteArray();
        QTest::newRow("blanks typed") << "  abc defgh "
                                      << "abcdefgh" << true << false << QByteArray("abcdefgh");
        QTest::newRow("seventy typed, 64 kept")
            << QString("abcdefghij").repeated(7) << QString("abcdefghij").repeated(7) << true << false
            << QString("abcdefghij").repeated(7).left(64).toLatin1();
        QTest::newRow("umlauts") << QString::fromUtf8("pässwörter") << QString::fromUtf8("pässwörter") << true << false
                                 << QString::fromUtf8("pässwörter").toUtf8();
    }
    void OkWhenBothAgree()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, ok);
        QFETCH(bool, differ);
        QFETCH(QByteArray, password);
        bool okEnabled = !ok;
        bool differShown = !differ;
        const QByteArray given = Ask(false, [&] {
            Type(first, second);
            okEnabled = frmNewPass->btnOK->isEnabled();
            differShown = frmNewPass->lblDiffer->isVisibleTo(frmNewPass);
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_Return);
        });
        QCOMPARE(okEnabled, ok);
        QCOMPARE(differShown, differ);
        QCOMPARE(given, password);
        // The fields hold nothing afterwards, whichever way the dialog ended.
        QVERIFY(frmNewPass->ePW->text().isEmpty() && frmNewPass->ePW2->text().isEmpty());
    }

    void EyeShowsBoth()
    {
        QList<QLineEdit::EchoMode> modes;
        Ask(false, [&] {
            Type("abcdefgh", "abcdefgh");
            frmNewPass->actReveal->trigger();
            modes << frmNewPass->ePW->echoMode() << frmNewPass->ePW2->echoMode();
            frmNewPass->actReveal->trigger();
            modes << frmNewPass->ePW->echoMode() << frmNewPass->ePW2->echoMode();
            frmNewPass->actReveal->trigger(); // left shown: the next showing masks them again
        });
        QCOMPARE(modes,
                 (QList<QLineEdit::EchoMode> {QLineEdit::Normal, QLineEdit::Normal, QLineEdit::Password,
                                              QLineEdit::Password}));
        Ask(false, [&] { modes = {frmNewPass->ePW->echoMode(), frmNewPass->ePW2->echoMode()}; });
        QCOMPARE(modes, (QList<QLineEdit::EchoMode> {QLineEdit::Password, QLineEdit::Password}));
    }

    // A vault kept in the Windows format gets a note past 12 characters; a sealed one none.
    void WindowsFormatNote_data()
    {
        QTest::addColumn<bool>("windowsFormat");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("note");
        QTest::newRow("Windows format, 12") << true << "abcdefghijkl" << false;
        QTest::newRow("Windows format, 13") << true << "abcdefghijklm" << true;
        QTest::newRow("Windows format, 13 with an umlaut") << true << QString::fromUtf8("äbcdefghijklm") << true;
        QTest::newRow("sealed, 13") << false << "abcdefghijklm" << false;
    }
    void WindowsFormatNote()
    {
        QFETCH(bool, windowsFormat);
        QFETCH(QString, typed);
        QFETCH(bool, note);
        bool shown = !note;
        Ask(windowsFormat, [&] {
            TypeInto(frmNewPass->ePW, typed);
            shown = frmNewPass->lblNote->isVisibleTo(frmNewPass);
        });
        QCOMPARE(shown, note);
        QCOMPARE(frmNewPass->lblNote->text(),
                 QStringLiteral("Over 12 characters: the Windows program cannot open this vault."));
    }

    // zxcvbn's estimate under the first field: a bar of its score and the offline crack time.
    void StrengthBar_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << "" << 0 << "";
        QTest::newRow("a common word") << "password" << 1 << "Very weak: less than a second to crack offline";
        QTest::newRow("four random words")
            << "tulip-harbour-violet-cobalt" << 5 << "Very strong: centuries to crack offline";
    }
    void StrengthBar()
    {
        QFETCH(QString, typed);
        QFETCH(int, bar);
        QFETCH(QString, text);
        int value = -1;
        QString shown, described;
        Ask(false, [&] {
            QTest::keyClicks(frmNewPass->ePW, typed);
            value = frmNewPass->barStrength->value();
            shown = frmNewPass->lblStrength->text();
            described = frmNewPass->barStrength->accessibleDescription();
        });
        QCOMPARE(value, bar);
        QCOMPARE(shown, text);
        QCOMPARE(described, text);
    }
};

QTEST_MAIN(TestNewPassDialog)
#include "TestNewPassDialog.moc"
