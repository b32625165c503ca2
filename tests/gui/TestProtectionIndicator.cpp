// SPDX-License-Identifier: GPL-3.0-or-later
// The vault's protection in the window's bottom line: the right word at once after the unlock,
// a new password, Ctrl+E and Ctrl+G, with its tooltip and its name for screen readers.
#include "GuiFixture.h"

#include "Legibility.h"
#include "ProtectionIndicator.h"

#include <QLabel>

Q_DECLARE_METATYPE(TProtection)

class TestProtectionIndicator : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    static QString Word() { return frmMain->Protection->lblWord->text(); }
    static void Ctrl(Qt::Key key) { QTest::keyClick(frmMain->eTitle, key, Qt::ControlModifier); }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void EachProtection_data()
    {
        QTest::addColumn<TProtection>("protection");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("sealed") << TProtection::Sealed << "Sealed" << "Argon2id and XChaCha20-Poly1305"
                                << QColor(0, 110, 0);
        QTest::newRow("Windows format") << TProtection::WindowsFormat << "Windows format" << "Ctrl+E seals"
                                        << QColor(160, 90, 0);
        QTest::newRow("not enciphered") << TProtection::NotEnciphered << "Not enciphered" << "plain text"
                                        << QColor(255, 0, 0);
    }
    void EachProtection()
    {
        QFETCH(TProtection, protection);
        QFETCH(QString, word);
        QFETCH(QString, tip);
        QFETCH(QColor, colour);
        TProtectionIndicator *indicator = frmMain->Protection;
        indicator->Show(protection);
        QCOMPARE(indicator->lblWord->text(), word);
        const QPalette palette = indicator->lblWord->palette();
        QCOMPARE(palette.color(QPalette::WindowText), Legible(colour, palette.color(QPalette::Window)));
        QVERIFY(!indicator->lblIcon->pixmap().isNull());
        QVERIFY2(indicator->toolTip().contains(tip), qPrintable(indicator->toolTip()));
        QCOMPARE(indicator->accessibleName(), "Vault protection: " + word);
        QCOMPARE(indicator->accessibleDescription(), indicator->toolTip());
        // In the bottom line, below the buttons, inside the window.
        QVERIFY(indicator->geometry().top() >= frmMain->btnGo->geometry().bottom());
        QVERIFY(frmMain->rect().contains(indicator->geometry()));
    }

    void FollowsTheVault()
    {
        // Declined: nothing enciphers the entries.
        F->WriteProfile({"Bank account"}, false);
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        QCOMPARE(Word(), QStringLiteral("Not enciphered"));

        // A vault with entries keeps the Windows format; Ctrl+E seals it and unseals it, Ctrl+G
        // keeps what it is.
        F.reset();
        F = std::make_unique<TGuiFixture>();
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        QCOMPARE(Word(), QStringLiteral("Windows format"));
        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        QCOMPARE(Word(), QStringLiteral("Sealed"));
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerNewPasswordDialog("tulip-harbour-violet-cobalt");
        Ctrl(Qt::Key_G);
        QCOMPARE(Word(), QStringLiteral("Sealed"));
        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        QCOMPARE(Word(), QStringLiteral("Windows format"));
    }

    // While the password is asked for, the bottom line says nothing of the vault's protection:
    // it is not known before the vault is open. Once open, it shows it.
    void HiddenUntilTheVaultIsOpen_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("word");
        QTest::newRow("Windows format") << false << "Windows format";
        QTest::newRow("sealed") << true << "Sealed";
    }
    void HiddenUntilTheVaultIsOpen()
    {
        QFETCH(bool, sealed);
        QFETCH(QString, word);
        F->WriteProfile({"Bank account"});
        if (sealed) {
            const QByteArray keyFile = TestSupport::CountingKey();
            const auto key = TVaultKey::DeriveNew(
                TGuiFixture::Password,
                TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(keyFile.constData()), 256), 1, 8);
            TestSupport::WriteBytes(F->IniPath(), key->Seal(F->IniBytes()));
        }
        bool asked = false;
        bool shownWhileAsked = true;
        TGuiFixture::AnswerPasswordDialogWith([&] {
            asked = true;
            shownWhileAsked = frmMain->Protection->isVisible();
            QTest::keyClicks(frmPass->ePW, QString::fromLatin1(TGuiFixture::Password));
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
        frmMain->show(); // the window on the screen first, then the password dialog above it
        QTRY_COMPARE(frmMain->FCount, 1);
        QVERIFY(asked);
        QVERIFY(!shownWhileAsked);
        QVERIFY(frmMain->Protection->isVisible());
        QCOMPARE(Word(), word);
    }

    void NewVaultIsSealedAtOnce()
    {
        DialogScript::QueueAnswer(mrYes);
        TGuiFixture::AnswerNewPasswordDialog(TGuiFixture::Password);
        frmMain->FormShow();
        QCOMPARE(Word(), QStringLiteral("Sealed"));
    }
};

QTEST_MAIN(TestProtectionIndicator)
#include "TestProtectionIndicator.moc"
