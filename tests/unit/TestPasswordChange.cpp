// SPDX-License-Identifier: GPL-3.0-or-later
// The change of the master password as one store operation: every entry under the new key, the
// settings with it, one write; a sealed file sealed again under a new salt; nothing on refusal.
#include "FakePrompt.h"
#include "PasswordChange.h"

#include "Exceptions.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

namespace {

const QByteArray OldPassword = "password1";
// 27 characters, far more than the Windows program's 12.
const QByteArray NewPassword = "tulip-harbour-violet-cobalt";
constexpr int Seed = 9;
constexpr int Timeout = 120000;

TRecord Entry(int i)
{
    if (i == 2)
        return {Profile::DeletedMarker, {}, {}, {}, {}, 0};
    const QString n = QString::number(i);
    return {"Entry " + n,
            "https://site" + n + ".example",
            "user" + n,
            QString::fromUtf8("pässword-") + n,
            "first line " + n + "\nsecond line",
            0};
}
constexpr int Count = 5;

TVerifier::TBytes Bytes(const TdmiDat::TKey &key)
{
    return TVerifier::TBytes(key.data(), key.size());
}

} // namespace

Q_DECLARE_METATYPE(TPasswordChange)

class TestPasswordChange : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    TFakePrompt FPrompt;

    QString Path() const { return FDir.filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }

    // A key store that has derived the key of password, as after the unlock; the keeper of the
    // sealed vault, opening it with that password.
    std::unique_ptr<TdmiDat> KeyStore(const QByteArray &password)
    {
        FPrompt.Passwords = {password};
        auto dat = std::make_unique<TdmiDat>(&FPrompt, KeyPath());
        [&] { QVERIFY(dat->DeriveKey(password)); }();
        SealedVault::SetKeeper(dat.get());
        return dat;
    }

    // The five entries under the old password with its verifier, sealed when asked (with low
    // limits, so that the test opens it at once).
    void Build(bool enciphered, bool sealed)
    {
        const auto dat = KeyStore(OldPassword);
        const int seed = enciphered ? Seed : 0;
        const int dimmer = enciphered ? TdmiDat::PasswordSum(QString::fromLatin1(OldPassword)) : 0;
        {
            TIniFile ini(Path());
            TRecordStore store(ini, *dat, seed, dimmer);
            store.WriteSetup({seed, dimmer, Timeout}, true);
            if (enciphered)
                store.WriteVerifier(TVerifier::Make(Bytes(dat->DerivedKey()), Bytes(dat->MasterKey())));
            for (int i = 0; i < Count; ++i) {
                TRecord r = Entry(i);
                if (r.Title == Profile::DeletedMarker)
                    store.DeleteRecord(RecordSection(i));
                else
                    store.WriteRecord(RecordSection(i), r, true);
            }
            ini.UpdateFile();
        }
        if (sealed) {
            const auto key = TVaultKey::DeriveNew(OldPassword, TKeyFileBytes(dat->MasterKey().data(), 256), 1, 8);
            WriteBytes(Path(), key->Seal(ReadBytes(Path())));
        }
        SealedVault::SetKeeper(nullptr);
    }

    static TSealedHeader Header(const QByteArray &bytes)
    {
        TSealedHeader header;
        ReadSealedHeader(bytes, header);
        return header;
    }

private slots:
    void initTestCase() { WriteBytes(KeyPath(), CountingKey()); }
    void init()
    {
        QFile::remove(Path());
        DialogScript::Start();
    }
    void cleanup()
    {
        SealedVault::SetKeeper(nullptr);
        DialogScript::Reset();
    }

    void ChangesEveryEntryInOneWrite_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("Windows format") << false;
        QTest::newRow("sealed") << true;
    }
    void ChangesEveryEntryInOneWrite()
    {
        QFETCH(bool, sealed);
        Build(true, sealed);
        const QByteArray before = ReadBytes(Path());
        const auto dat = KeyStore(OldPassword);
        const TdmiDat::TKey oldKey = dat->DerivedKey();
        {
            TIniFile ini(Path());
            QCOMPARE(ChangeMasterPassword(ini, *dat, "  " + NewPassword + " "), TPasswordChange::Changed);
        }
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        const QByteArray after = ReadBytes(Path());
        QCOMPARE(after.startsWith(SealedProfile::FirstLine.toByteArray()), sealed);
        if (sealed) {
            QVERIFY(Header(after).Salt != Header(before).Salt);
            QCOMPARE(Header(after).MemLimitKiB, SealedProfile::WriteMemLimitKiB);
            QByteArray legacy;
            const auto oldVaultKey
                = TVaultKey::Derive(OldPassword, TKeyFileBytes(dat->MasterKey().data(), 256), Header(after));
            QCOMPARE(oldVaultKey->Open(after, legacy), TSealedResult::BadPassword);
        } else {
            for (const char *plain : {"user1", "Entry 1", "site1", "line"})
                QVERIFY2(!after.contains(plain), plain);
        }

        // The key store holds the new password; a key store of its own opens the file with it.
        const auto reader = KeyStore(NewPassword);
        QCOMPARE(dat->DerivedKey(), reader->DerivedKey());
        TIniFile ini(Path());
        QCOMPARE(ini.IsSealed(), sealed);
        const TSetup setup = TRecordStore::ReadSetup(ini);
        QCOMPARE(setup.Dimmer, TdmiDat::PasswordSum(QString::fromLatin1(NewPassword)));
        QCOMPARE(setup.Seed, dat->GetSeed());
        QVERIFY(setup.Seed >= 1 && setup.Seed <= 255);
        QCOMPARE(setup.Timeout, Timeout);
        const QString verifier = TRecordStore::ReadVerifier(ini);
        QCOMPARE(TVerifier::Check(verifier, Bytes(reader->DerivedKey()), Bytes(reader->MasterKey())),
                 TVerifier::TVerdict::Matches);
        QCOMPARE(TVerifier::Check(verifier, Bytes(oldKey), Bytes(reader->MasterKey())),
                 TVerifier::TVerdict::DoesNotMatch);
        TRecordStore store(ini, *reader, setup.Seed, setup.Dimmer);
        QCOMPARE(store.ScanCatalogue().Count, Count);
        for (int i = 0; i < Count; ++i) {
            const TRecord read = store.ReadRecord(RecordSection(i));
            const TRecord entry = Entry(i);
            QCOMPARE(read.Title, entry.Title);
            QCOMPARE(read.Link, entry.Link);
            QCOMPARE(read.Name, entry.Name);
            QCOMPARE(read.Pass, entry.Pass);
            QCOMPARE(read.Notes, entry.Notes);
        }
        QCOMPARE(ini.ReadString("Item-0002", "eA", "?"), QStringLiteral("0"));
        QCOMPARE(ini.ReadString("Item-0002", "eT", "?"), Profile::DeletedMarker);
    }

    void RefusesAndKeepsEverything_data()
    {
        QTest::addColumn<bool>("enciphered");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<TPasswordChange>("result");
        QTest::newRow("no password set") << false << OldPassword << NewPassword << TPasswordChange::NoPassword;
        QTest::newRow("seven characters")
            << true << OldPassword << QByteArray(" 1234567 ") << TPasswordChange::InvalidPassword;
        QTest::newRow("65 characters") << true << OldPassword << QByteArray(65, 'x')
                                       << TPasswordChange::InvalidPassword;
        QTest::newRow("another password's key")
            << true << QByteArray("password2") << NewPassword << TPasswordChange::EntriesUnreadable;
    }
    void RefusesAndKeepsEverything()
    {
        QFETCH(bool, enciphered);
        QFETCH(QByteArray, held);
        QFETCH(QByteArray, next);
        QFETCH(TPasswordChange, result);
        Build(enciphered, false);
        const QByteArray before = ReadBytes(Path());
        const auto dat = KeyStore(held);
        const TdmiDat::TKey key = dat->DerivedKey();
        TIniFile ini(Path());
        QCOMPARE(ChangeMasterPassword(ini, *dat, next), result);
        QCOMPARE(ReadBytes(Path()), before);
        QCOMPARE(dat->DerivedKey(), key);
    }

    void FailedWriteKeepsTheOldPassword()
    {
        Build(true, false);
        const QByteArray before = ReadBytes(Path());
        const auto dat = KeyStore(OldPassword);
        const TdmiDat::TKey key = dat->DerivedKey();
        TIniFile ini(Path());
        {
            TFileSizeLimit limit(before.size() / 2);
            QVERIFY_THROWS_EXCEPTION(EIniFileException, ChangeMasterPassword(ini, *dat, NewPassword));
        }
        QCOMPARE(ReadBytes(Path()), before);
        QCOMPARE(dat->DerivedKey(), key);
        QCOMPARE(dat->GetDimmer(), 0); // as the key store held it: no unlock ran
        // The next try, with the file as it was, goes through.
        TIniFile again(Path());
        QCOMPARE(ChangeMasterPassword(again, *dat, NewPassword), TPasswordChange::Changed);
    }

    void NewPasswordRule_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("valid");
        QTest::newRow("7") << QByteArray("1234567") << false;
        QTest::newRow("8") << QByteArray("12345678") << true;
        QTest::newRow("7 in blanks") << QByteArray("  1234567 \t") << false;
        QTest::newRow("64") << QByteArray(64, 'a') << true;
        QTest::newRow("65") << QByteArray(65, 'a') << false;
        QTest::newRow("64 in blanks") << QByteArray("  " + QByteArray(64, 'a') + "  ") << true;
        QTest::newRow("64 two-byte characters") << QString(64, u'ä').toUtf8() << true;
        QTest::newRow("65 two-byte characters") << QString(65, u'ä').toUtf8() << false;
    }
    void NewPasswordRule()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, valid);
        QCOMPARE(TdmiDat::IsValidNewPassword(password), valid);
    }
};

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "TestPasswordChange.moc"
