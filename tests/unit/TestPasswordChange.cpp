// SPDX-License-Identifier: GPL-3.0-or-later
// The change of the master password as one store operation: every entry under the new key, the
// settings with it, one write; a sealed file sealed again under a new salt; nothing on refusal.
#include "FakePrompt.h"
#include "MemoryScan.h"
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

#include <sodium.h>

using namespace TestSupport;

namespace {

const QByteArray OldPassword = "password1";
// 27 characters, far more than the Windows program's 12.
const QByteArray NewPassword = "tulip-harbour-violet-cobalt";
// Build passes this seed for an enciphered profile and 0 for one without a password.
constexpr int Seed = 9;
constexpr int Timeout = 120000;

// Derives each field from the index alone, so a test can rebuild the expected entry after the
// change instead of keeping a copy. The umlaut in the password and the line break in the notes
// exercise text that is not plain ASCII on one line.
TRecord Entry(int i)
{
    // Entry 2 is the deleted slot: Build writes it with DeleteRecord, and reading it back must
    // give the marker as title and empty fields.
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
// Counts the deleted slot too, as ScanCatalogue does.
constexpr int Count = 5;

TVerifier::TBytes Bytes(const TdmiDat::TKey &key)
{
    return TVerifier::TBytes(key.data(), key.size());
}

// The text of random letters and digits, kept inverted (see MemoryScan); with a two-byte character when wide.
QByteArray InvertedProbe(bool wide = false)
{
    // The bytes start undefined; the loop below sets all 40 of them.
    QByteArray probe(40, Qt::Uninitialized);
    for (char &c : probe)
        c = char(~"abcdefghijklmnopqrstuvwxyz0123456789"[randombytes_uniform(36)]);
    // Two bytes are overwritten, not inserted, so the probe stays 40 bytes long but holds 39
    // characters.
    if (wide) { // "ä" in UTF-8
        probe[20] = char(~0xC3);
        probe[21] = char(~0xA4);
    }
    return probe;
}

// The section of a profile file's bytes cut out, from its header to the next one.
QByteArray WithoutSection(QByteArray bytes, const QByteArray &name)
{
    // The section must exist in the bytes. They are taken by value, so the caller's array keeps
    // its content and its offsets.
    const qsizetype begin = bytes.indexOf("[" + name + "]");
    // The search stops at the line end before the next header, and the 2 added below takes that
    // CRLF too. In "[A]\r\nx=1\r\n[B]" begin is 0 and end is 8, so ten bytes go and "[B]" is left.
    // The last section has no header after it and is cut to the end of the file.
    const qsizetype end = bytes.indexOf("\r\n[", begin);
    return bytes.remove(begin, end < 0 ? bytes.size() - begin : end + 2 - begin);
}

} // namespace

// Lets a TPasswordChange stand in a test data column, as RefusesAndKeepsEverything needs. The
// macro has to be used outside any namespace.
Q_DECLARE_METATYPE(TPasswordChange)

class TestPasswordChange : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests: init() removes the profile before each run, while the key file
    // stays.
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
        // On failure QVERIFY leaves by a plain return, which a function returning a pointer cannot
        // hold, hence the lambda. A failure is recorded, but KeyStore itself goes on.
        [&] { QVERIFY(dat->DeriveKey(password)); }();
        // The keeper is registered as a raw pointer, so it must be reset once the store is gone. A
        // later KeyStore call puts its own store in place, which is how a sealed file is opened
        // with the new password after a change.
        SealedVault::SetKeeper(dat.get());
        return dat;
    }

    // The five entries under the old password with its verifier, sealed when asked (with low
    // limits, so that the test opens it at once).
    void Build(bool enciphered, bool sealed)
    {
        const auto dat = KeyStore(OldPassword);
        // Without a password both seed and dimmer are 0; the "no password set" case relies on
        // this.
        const int seed = enciphered ? Seed : 0;
        const int dimmer = enciphered ? TdmiDat::PasswordSum(QString::fromLatin1(OldPassword)) : 0;
        {
            TIniFile ini(Path());
            TRecordStore store(ini, *dat, seed, dimmer);
            store.WriteSetup({seed, dimmer, Timeout}, true);
            // The verifier is made from the derived key and the master key together, so it exists
            // only where there is a password.
            if (enciphered)
                store.WriteVerifier(TVerifier::Make(Bytes(dat->DerivedKey()), Bytes(dat->MasterKey())));
            for (int i = 0; i < Count; ++i) {
                TRecord r = Entry(i);
                if (r.Title == Profile::DeletedMarker)
                    store.DeleteRecord(RecordSection(i));
                else
                    store.WriteRecord(RecordSection(i), r, true);
            }
            // The profile has to be on disk before the block ends, because the sealing below reads
            // the file's bytes back.
            ini.UpdateFile();
        }
        // Sealing wraps the finished profile as a whole: the plain bytes are read, sealed and
        // written over the same path. The vault key comes from the password and the 256 bytes of
        // the master key.
        if (sealed) {
            const auto key = TVaultKey::DeriveNew(OldPassword, TKeyFileBytes(dat->MasterKey().data(), 256), 1, 8);
            WriteBytes(Path(), key->Seal(ReadBytes(Path())));
        }
        // The store dies with this function, so the keeper may not go on pointing to it.
        SealedVault::SetKeeper(nullptr);
    }

    // The outcome of the parsing is not reported, so pass only bytes that are known to be sealed.
    static TSealedHeader Header(const QByteArray &bytes)
    {
        TSealedHeader header;
        ReadSealedHeader(bytes, header);
        return header;
    }

private slots:
    // Written once for the whole run; the tests read this file, and a password change must leave
    // it as it is.
    void initTestCase() { WriteBytes(KeyPath(), CountingKey()); }
    void init()
    {
        QFile::remove(Path());
        DialogScript::Start();
    }
    // Runs after every data row, also after a failed one. The test's own key stores are destroyed
    // by then, so the keeper is cleared here.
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
    // Changes the password, then checks the result from three sides: the raw bytes, the key store
    // that made the change, and a second key store that knows only the new password.
    void ChangesEveryEntryInOneWrite()
    {
        QFETCH(bool, sealed);
        Build(true, sealed);
        const QByteArray before = ReadBytes(Path());
        const auto dat = KeyStore(OldPassword);
        // A copy taken before the change, because the store's own key is replaced by it; the
        // verifier is tried against this one later.
        const TdmiDat::TKey oldKey = dat->DerivedKey();
        {
            TIniFile ini(Path());
            // The blanks around the password must be dropped: the reader below derives its key
            // from the bare password and has to arrive at the same one.
            QCOMPARE(ChangeMasterPassword(ini, *dat, "  " + NewPassword + " "), TPasswordChange::Changed);
        }
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        const QByteArray after = ReadBytes(Path());
        // The change keeps the format: a sealed file stays sealed and an unsealed one stays
        // unsealed.
        QCOMPARE(after.startsWith(SealedProfile::FirstLine.toByteArray()), sealed);
        if (sealed) {
            QVERIFY(Header(after).Salt != Header(before).Salt);
            // Build sealed the file with low limits; the change must not carry them over but use
            // those meant for writing.
            QCOMPARE(Header(after).MemLimitKiB, SealedProfile::WriteMemLimitKiB);
            QByteArray legacy;
            // Uses the new file's own header, salt and limits included, so that the old password
            // is the only thing wrong and BadPassword can have no other cause.
            const auto oldVaultKey
                = TVaultKey::Derive(OldPassword, TKeyFileBytes(dat->MasterKey().data(), 256), Header(after));
            QCOMPARE(oldVaultKey->Open(after, legacy), TSealedResult::BadPassword);
        } else {
            // One probe each for name, title, link and notes; none of them may stand readable in
            // the unsealed file.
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
        // 0 is the seed of a profile without a password, so it may not turn up here.
        QVERIFY(setup.Seed >= 1 && setup.Seed <= 255);
        QCOMPARE(setup.Timeout, Timeout);
        const QString verifier = TRecordStore::ReadVerifier(ini);
        // The two checks differ only in the derived key, so it is the new password that decides
        // between a match and none.
        QCOMPARE(TVerifier::Check(verifier, Bytes(reader->DerivedKey()), Bytes(reader->MasterKey())),
                 TVerifier::TVerdict::Matches);
        QCOMPARE(TVerifier::Check(verifier, Bytes(oldKey), Bytes(reader->MasterKey())),
                 TVerifier::TVerdict::DoesNotMatch);
        // Seed and dimmer come from the file, not from the constants above, since the change
        // stores its own.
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
        // The deleted slot must still read as deleted in its stored form. The fallback "?" makes a
        // missing key fail the comparison.
        QCOMPARE(ini.ReadString("Item-0002", "eA", "?"), QStringLiteral("0"));
        QCOMPARE(ini.ReadString("Item-0002", "eT", "?"), Profile::DeletedMarker);
    }

    // What the change deciphers is wiped: no field of a sealed vault's entries is left in readable
    // memory, in UTF-8 or UTF-16, once the change is done. Each probe stands in the same field of
    // many entries, followed by the entry's number.
    void ChangeLeavesNoEntryInMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        const QByteArray pass = InvertedProbe();
        const QByteArray widePass = InvertedProbe(true);
        const QByteArray name = InvertedProbe();
        const QByteArray notes = InvertedProbe();
        // The value of eA, from which each field's key index is derived by XOR: 17 ^ 0x5A = 75 for
        // the name, 17 ^ 0xAA = 187 for the password, 17 ^ 0x55 = 68 for the notes. The title uses
        // the seed instead.
        constexpr int Key = 17;
        constexpr int Entries = 300;
        {
            const auto dat = KeyStore(OldPassword);
            // The field's text under the old key, made without a copy that outlives it.
            const auto enciphered = [&](const QByteArray &inverted, int keyIndex, int number) {
                QByteArray plain;
                // Room for the longest text, so that no append moves the buffer and leaves an
                // unwiped block behind: 40 bytes of probe, up to 3 digits and 17 bytes of second
                // line make 60, below the 70 reserved.
                plain.reserve(inverted.size() + 30);
                for (const char c : inverted)
                    plain.append(char(~c));
                plain.append(QByteArray::number(number));
                // Only the notes get a second line; the $$CR$$ reads back as a line break.
                if (keyIndex == (Key ^ 0x55))
                    plain.append("$$CR$$second line");
                const QByteArray stored = dat->EncodeField(plain, keyIndex);
                sodium_memzero(plain.data(), size_t(plain.size()));
                return stored;
            };
            // The profile is put together from fields already enciphered, so the probes' text
            // never enters this string.
            QByteArray legacy = "[_Setup_]\r\nSeed=" + QByteArray::number(Seed) + "\r\nDimmer="
                                + QByteArray::number(TdmiDat::PasswordSum(QString::fromLatin1(OldPassword))) + "\r\n";
            // Even entries hold the ASCII password and odd ones the wide password, which the last
            // comparisons rely on.
            for (int i = 0; i < Entries; ++i) {
                legacy += "[" + RecordSection(i).toLatin1() + "]\r\neA=" + QByteArray::number(Key) + "\r\neT="
                          + dat->EncodeField("Entry " + QByteArray::number(i), Seed)
                          + "\r\neU=" + enciphered(name, Key ^ 0x5A, i) + "\r\neP="
                          + enciphered(i % 2 ? widePass : pass, Key ^ 0xAA, i)
                          + "\r\neN=" + enciphered(notes, Key ^ 0x55, i) + "\r\n";
            }
            const auto key = TVaultKey::DeriveNew(OldPassword, TKeyFileBytes(dat->MasterKey().data(), 256), 1, 8);
            WriteBytes(Path(), key->Seal(legacy));
        }
        {
            const auto dat = KeyStore(OldPassword);
            TIniFile ini(Path());
            QCOMPARE(ChangeMasterPassword(ini, *dat, NewPassword), TPasswordChange::Changed);
        }
        SealedVault::SetKeeper(nullptr);
        QByteArray widePassUtf16 = MemoryScan::Widened(widePass);
        // Widening byte by byte gave the character two units, at byte 2 * 20 = 40 and 4 bytes
        // long. In UTF-16 it is U+00E4 alone, so the two inverted bytes of that unit, low byte
        // first, take their place.
        widePassUtf16.replace(40, 4, QByteArray{char(~0xE4), char(~0)}); // "ä" is one unit
        // The scan has to come before the entries are read back below, as that deciphers them into
        // memory again. The probes held here are inverted and so do not count as copies.
        for (const QByteArray &form : {pass, MemoryScan::Widened(pass), widePass, widePassUtf16, name,
                                       MemoryScan::Widened(name), notes, MemoryScan::Widened(notes)})
            QCOMPARE(MemoryScan::CopiesInMemory(form), 0);

        // The entries are there, under the new password.
        const auto reader = KeyStore(NewPassword);
        TIniFile ini(Path());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        const TRecordStore store(ini, *reader, setup.Seed, setup.Dimmer);
        const auto inverted = [](const QString &text) {
            QByteArray bytes = text.toUtf8();
            for (char &c : bytes)
                c = char(~c);
            return bytes;
        };
        // Entry 298 is even and holds the ASCII password; entry 299, checked last, holds the wide
        // one.
        const TRecord first = store.ReadRecord(RecordSection(Entries - 2));
        const QByteArray number = inverted(QString::number(Entries - 2));
        QCOMPARE(inverted(first.Pass), pass + number);
        QCOMPARE(inverted(first.Name), name + number);
        QCOMPARE(inverted(first.Notes), notes + number + inverted(QStringLiteral("\nsecond line")));
        QCOMPARE(inverted(store.ReadRecord(RecordSection(Entries - 1)).Pass),
                 widePass + inverted(QString::number(Entries - 1)));
    }

    // Every entry that the file holds goes under the new password, also those after a missing
    // entry or after the end marker, where the list ends.
    void ChangeReachesEveryEntry_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::newRow("a missing entry") << QByteArray();
        QTest::newRow("the end marker") << QByteArray("[Item-0001]\r\neA=0\r\neT=QQQQQ\r\n");
    }
    void ChangeReachesEveryEntry()
    {
        QFETCH(QByteArray, second);
        Build(true, false);
        QByteArray bytes = ReadBytes(Path());
        const qsizetype at = bytes.indexOf("[Item-0001]");
        // The cut begins at the same offset that was searched for, so the replacement lands
        // exactly where the old section stood.
        WriteBytes(Path(), WithoutSection(bytes, "Item-0001").insert(at, second));
        const auto dat = KeyStore(OldPassword);
        {
            TIniFile ini(Path());
            // Makes sure of the starting point: the list ends after entry 0, so entries 3 and 4
            // lie beyond what the catalogue shows.
            QCOMPARE(TRecordStore(ini, *dat, Seed, dat->GetDimmer()).ScanCatalogue().Count, 1);
            QCOMPARE(ChangeMasterPassword(ini, *dat, NewPassword), TPasswordChange::Changed);
        }
        const auto reader = KeyStore(NewPassword);
        TIniFile ini(Path());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        const TRecordStore store(ini, *reader, setup.Seed, setup.Dimmer);
        QCOMPARE(store.ScanCatalogue().Count, 1); // the list ends where it ended
        // A missing entry stays missing. The end marker was put in with only eA and eT, so an eU
        // found now shows that its section was rewritten.
        QCOMPARE(ini.ReadBytes("Item-0001", "eU").has_value(), !second.isEmpty());
        for (int i : {0, 3, 4}) {
            const TRecord read = store.ReadRecord(RecordSection(i));
            const TRecord entry = Entry(i);
            QCOMPARE(read.Title, entry.Title);
            QCOMPARE(read.Name, entry.Name);
            QCOMPARE(read.Pass, entry.Pass);
            QCOMPARE(read.Notes, entry.Notes);
        }
    }

    // The draft the idle end kept goes over to the new password with the entries.
    void ChangeCarriesTheDraft()
    {
        Build(true, false);
        const auto dat = KeyStore(OldPassword);
        const TRecord edited {"Edited title", "https://edited.example", "jane", "draft-pass", "a\nb", 0};
        {
            TIniFile ini(Path());
            TRecordStore(ini, *dat, Seed, dat->GetDimmer()).WriteDraft({edited, 3});
            QCOMPARE(ChangeMasterPassword(ini, *dat, NewPassword), TPasswordChange::Changed);
        }
        const auto reader = KeyStore(NewPassword);
        TIniFile ini(Path());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        // Read with the new key, seed and dimmer, so a draft left under the old password would not
        // come out right.
        const std::optional<TDraft> draft = TRecordStore(ini, *reader, setup.Seed, setup.Dimmer).ReadDraft();
        QVERIFY(draft);
        QCOMPARE(draft->RecNo, 3);
        QCOMPARE(draft->Record.Title, edited.Title);
        QCOMPARE(draft->Record.Pass, edited.Pass);
        QCOMPARE(draft->Record.Notes, edited.Notes);
    }

    void RefusesAndKeepsEverything_data()
    {
        QTest::addColumn<bool>("enciphered");
        QTest::addColumn<QByteArray>("held");
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<TPasswordChange>("result");
        QTest::newRow("no password set") << false << OldPassword << NewPassword << TPasswordChange::NoPassword;
        // Nine characters with the blanks, seven without: the length is judged after trimming.
        QTest::newRow("seven characters")
            << true << OldPassword << QByteArray(" 1234567 ") << TPasswordChange::InvalidPassword;
        QTest::newRow("65 characters") << true << OldPassword << QByteArray(65, 'x')
                                       << TPasswordChange::InvalidPassword;
        // The store holds a valid key, but not the one the entries are under; the change has to
        // notice this before it writes anything.
        QTest::newRow("another password's key")
            << true << QByteArray("password2") << NewPassword << TPasswordChange::EntriesUnreadable;
    }
    // Each refusal must leave both the file, byte for byte, and the key in the key store as they
    // were.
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
            // Half the old size makes the write break off part way. The limit ends with the block,
            // so the second try below is free of it.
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

    // The bounds are 8 and 64, counted after trimming and in characters, not bytes: 64 two-byte
    // characters take 128 bytes and pass, while 65 fail.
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
