// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "Verifier.h"

// The verifier beside the check value: what the unlock at the window's first showing makes of it.
class TestPasswordCheck : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    // The same letters as the password, two of them swapped: the check value cannot tell.
    static inline const QByteArray Transposed = "passowrd1";

    // A verifier made with the password for the key file at the fixture's path, or for another one.
    QString MakeVerifier(bool forThisKeyFile) const
    {
        if (!forThisKeyFile)
            TestSupport::WriteBytes(F->KeyPath(), QByteArray(256, '\x07'));
        TdmiDat cipher(nullptr, F->KeyPath());
        [&] { QVERIFY(cipher.DeriveKey(TGuiFixture::Password)); }();
        const QString verifier = TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey());
        TestSupport::WriteBytes(F->KeyPath(), TestSupport::CountingKey());
        return verifier;
    }

    void StoreVerifier(const QString &verifier) const
    {
        TIniFile ini(F->IniPath());
        TRecordStore(ini, *dmiDat, TGuiFixture::Seed, TGuiFixture::Dimmer()).WriteVerifier(verifier);
        ini.UpdateFile();
    }

    QString StoredVerifier() const { return TRecordStore::ReadVerifier(TIniFile(F->IniPath())); }

    TVerifier::TVerdict CheckStored(const QByteArray &password) const
    {
        TdmiDat cipher(nullptr, F->KeyPath());
        cipher.DeriveKey(password);
        return TVerifier::Check(StoredVerifier(), cipher.DerivedKey(), cipher.MasterKey());
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void Unlock_data()
    {
        QTest::addColumn<QString>("stored"); // "none", "this key file", "other key file", "damaged"
        QTest::addColumn<QByteArray>("typed");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("right password") << "this key file" << TGuiFixture::Password << true << false;
        QTest::newRow("transposed letters") << "this key file" << Transposed << false << false;
        QTest::newRow("file of the Windows program") << "none" << TGuiFixture::Password << true << true;
        QTest::newRow("password changed by the Windows program")
            << "other key file" << TGuiFixture::Password << true << true;
        QTest::newRow("damaged verifier") << "damaged" << TGuiFixture::Password << true << true;
    }
    void Unlock()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArray, typed);
        QFETCH(bool, opens);
        QFETCH(bool, rewritten);
        QCOMPARE(TdmiDat::PasswordSum(QString::fromLatin1(typed)), TGuiFixture::Dimmer());
        F->WriteProfile({"Bank account", "Mail account"});
        if (stored != "none")
            StoreVerifier(stored == "damaged" ? QStringLiteral("0123:4567") : MakeVerifier(stored == "this key file"));
        const QByteArray before = F->IniBytes();
        const QString verifierBefore = StoredVerifier();

        TGuiFixture::AnswerPasswordDialog(typed);
        if (!opens) {
            DialogScript::QueueAnswer(mrOk);
            QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
            QCOMPARE(F->Exit.Code, 5);
            QCOMPARE(DialogScript::TakeShown()[0].Text, QStringLiteral("Bad Password"));
            QCOMPARE(frmMain->Places->count(), 0);
            QCOMPARE(F->IniBytes(), before);
            return;
        }
        frmMain->FormShow();
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Mail account"}));
        QCOMPARE(CheckStored(TGuiFixture::Password), TVerifier::TVerdict::Matches);
        QCOMPARE(CheckStored(Transposed), TVerifier::TVerdict::DoesNotMatch);
        if (!rewritten) {
            QCOMPARE(F->IniBytes(), before);
            return;
        }
        // Only the verifier's line differs: every other line keeps its bytes and its place, so
        // the Windows program reads the file as before.
        QByteArray expected = before;
        const QByteArray line = "Verifier=" + StoredVerifier().toLatin1() + "\r\n";
        if (verifierBefore.isEmpty())
            expected.insert(expected.indexOf("!!!!\n") + 5, line);
        else
            expected.replace("Verifier=" + verifierBefore.toLatin1() + "\r\n", line);
        QCOMPARE(F->IniBytes(), expected);
    }

    void UnwritableFileOfTheWindowsProgramStillOpens()
    {
        F->WriteProfile({"Bank account"});
        const QByteArray before = F->IniBytes();
        {
            TestSupport::TFileSizeLimit limit(before.size());
            F->ShowUnlocked();
        }
        QCOMPARE(TGuiFixture::ListTitles(), QStringList {"Bank account"});
        QVERIFY(DialogScript::TakeShown().isEmpty());
        QCOMPARE(F->IniBytes(), before);
    }
};

QTEST_MAIN(TestPasswordCheck)
#include "TestPasswordCheck.moc"
