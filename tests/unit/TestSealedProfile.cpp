// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed profile file's cryptography on its own: sealing and opening, the header, and
// what every kind of damage reads as. Keys are derived with low limits, as the reader follows
// the header.
#include "SealedProfile.h"

#include "TestSupport.h"

#include <QTest>
#include <QtEndian>

namespace {

// Seals texts with cheap keys and checks the sizes, header fields and results that come back.
// DeriveNew makes a key with a fresh salt, which seals; a reader calls ReadSealedHeader first and
// hands the header to Derive, because the same key comes out only with the same salt and limits.
// The tests share one layout by offset: first line at 0, operations 27, memory 31, salt 35, key
// check 51, nonce 67, cipher text 91, then a 16-byte tag. Moving a field means changing the
// offsets in the tests that count bytes.
constexpr std::uint32_t LowOps = 1;
// Counted in KiB, like the word in the header: 8 here against 262144, which is 256 MiB, for the
// program.
constexpr std::uint32_t LowMemKiB = 8;
const QByteArray Password = "password1";
const QByteArray KeyFile = TestSupport::CountingKey();

TKeyFileBytes KeyBytes(const QByteArray &keyFile)
{
    // The length is fixed at 256 and not taken from the array, so a shorter keyFile would be read
    // past its end.
    return TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(keyFile.constData()), 256);
}

std::unique_ptr<TVaultKey> LowKey()
{
    // Each call yields a different salt, so a file sealed by one LowKey() cannot be opened with
    // the key from another call. Tests that both seal and open keep one key, or derive it again
    // from the header.
    return TVaultKey::DeriveNew(Password, KeyBytes(KeyFile), LowOps, LowMemKiB);
}

// 73 bytes long, so its sealed form has 91 + 73 + 16 = 180 bytes.
const QByteArray Legacy = "[_Setup_]\r\nSeed=9\r\nDimmer=881\r\nTimer=300000\r\n\r\n[Item-0000]\r\neT=41424344\r\n";

QByteArray WithWord(QByteArray bytes, qsizetype at, std::uint32_t word)
{
    // bytes is a copy and data() detaches it, so the caller's array stays as it was. The four
    // bytes from at on must lie inside the array, as nothing checks this.
    qToLittleEndian(word, bytes.data() + at);
    return bytes;
}

} // namespace

class TestSealedProfile : public QObject
{
    Q_OBJECT

private slots:
    void SealsAndOpens_data()
    {
        QTest::addColumn<QByteArray>("legacy");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("profile") << Legacy;
        QTest::newRow("every byte value") << TestSupport::CountingKey().repeated(3);
        QTest::newRow("a megabyte") << QByteArray(1 << 20, 'x');
    }
    void SealsAndOpens()
    {
        QFETCH(QByteArray, legacy);
        const auto key = LowKey();
        const QByteArray sealed = key->Seal(legacy);
        // The cipher text is as long as the text itself: an empty profile still seals to 91 + 0 +
        // 16 = 107 bytes.
        QCOMPARE(sealed.size(), 91 + legacy.size() + 16);
        QCOMPARE(sealed.first(27), QByteArray("Hollyvane sealed profile 1\n"));
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 27), LowOps);
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 31), LowMemKiB);
        QByteArray opened;
        QCOMPARE(key->Open(sealed, opened), TSealedResult::Ok);
        QCOMPARE(opened, legacy);

        // Every write has a nonce of its own; the salt and the key check stay.
        const QByteArray again = key->Seal(legacy);
        // The first 67 bytes are the line (27), the two limits (4 + 4), the salt (16) and the key
        // check (16). They depend on the key and not on the text or the nonce.
        QCOMPARE(again.first(67), sealed.first(67));
        QVERIFY(again.sliced(67, 24) != sealed.sliced(67, 24));
        // With an empty profile just the tag follows the nonce, and that row passes whatever the
        // two tags are.
        QVERIFY(again.sliced(91) != sealed.sliced(91) || legacy.isEmpty());
    }

    void TheProgramSealsWithModerateLimits()
    {
        const auto key = TVaultKey::DeriveNew(Password, KeyBytes(KeyFile));
        QCOMPARE(key->Header().OpsLimit, 3u);
        QCOMPARE(key->Header().MemLimitKiB, 262144u);
        // A vault sealed anew gets a salt of its own.
        QVERIFY(LowKey()->Header().Salt != LowKey()->Header().Salt);
    }

    // The worked example of docs/FORMAT.md, written by an independent implementation (PyNaCl):
    // password "password1", the counting key file, salt 00..0f, nonce 20..37, the program's limits.
    void OpensTheDocumentedExample()
    {
        // These are fixed bytes because a round trip could still pass if Seal and Open changed in
        // the same way, while files already written became unreadable. After the first line,
        // 03000000 and 00000400 are little-endian words: 3 operations and 0x00040000 = 262144 KiB.
        // The whole is 91 + 45 + 16 = 152 bytes.
        const QByteArray example = QByteArray::fromHex(
            "486f6c6c7976616e65207365616c65642070726f66696c6520310a0300000000000400000102030405060708090a0b0c"
            "0d0e0fa0fc21105b6fa9bef041631fe53db2df202122232425262728292a2b2c2d2e2f30313233343536374c73963a66"
            "addb96e2dcc636ac2ecb8debc9aa2b9df80f0d6938fe70812e8a041af3a5d4f7b4252555c9a93e4b2efd53ace6b6f002"
            "e939bc451010a814");
        TSealedHeader header;
        QCOMPARE(ReadSealedHeader(example, header), TSealedResult::Ok);
        QCOMPARE(header.OpsLimit, 3u);
        QCOMPARE(header.MemLimitKiB, 262144u);
        // Derived with the program's real limits, so this step needs 256 MiB of memory and takes
        // far longer than the tests that use LowKey().
        const auto key = TVaultKey::Derive(Password, KeyBytes(KeyFile), header);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(key->Header().KeyCheck.data()), 16).toHex(),
                 QByteArray("a0fc21105b6fa9bef041631fe53db2df"));
        QByteArray opened;
        QCOMPARE(key->Open(example, opened), TSealedResult::Ok);
        QCOMPARE(opened, QByteArray("[_Setup_]\r\nSeed=9\r\nDimmer=932\r\nTimer=300000\r\n"));
    }

    void OpensOnlyWithThePasswordAndTheKeyFile_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("keyFile");
        QTest::addColumn<TSealedResult>("result");
        QByteArray otherKeyFile = KeyFile;
        // The non-const index detaches the copy, so KeyFile itself keeps its last byte. Changing
        // the very last of the 256 bytes shows that the key depends on the file to its end.
        otherKeyFile[255] = 0;
        QTest::newRow("both") << Password << KeyFile << TSealedResult::Ok;
        // A wrong password and a wrong key file read the same, so a caller cannot tell from the
        // result which of the two was wrong.
        QTest::newRow("other password") << QByteArray("password2") << KeyFile << TSealedResult::BadPassword;
        QTest::newRow("other key file") << Password << otherKeyFile << TSealedResult::BadPassword;
    }
    void OpensOnlyWithThePasswordAndTheKeyFile()
    {
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, keyFile);
        QFETCH(TSealedResult, result);
        // The sealing key is gone after this line; what follows has just the file's header, the
        // password and the key file to work from.
        const QByteArray sealed = LowKey()->Seal(Legacy);
        TSealedHeader header;
        QCOMPARE(ReadSealedHeader(sealed, header), TSealedResult::Ok);
        // Derive gives a key for a wrong password too. The mismatch comes out in Open, so a key in
        // hand does not yet mean that the password was right.
        const auto key = TVaultKey::Derive(password, KeyBytes(keyFile), header);
        QByteArray opened;
        QCOMPARE(key->Open(sealed, opened), result);
        // After a failure nothing may have been put into opened.
        QCOMPARE(opened, result == TSealedResult::Ok ? Legacy : QByteArray());
    }

    // A key that holds the file's own salt and limits: a change anywhere is found.
    void FlippedBitIsFound_data()
    {
        QTest::addColumn<qsizetype>("at");
        QTest::addColumn<int>("bit");
        QTest::addColumn<TSealedResult>("result");
        QTest::newRow("first line") << qsizetype(0) << 0 << TSealedResult::Damaged;
        QTest::newRow("first line, last letter") << qsizetype(23) << 5 << TSealedResult::Damaged;
        // The digit '1' is 0x31: flipping bit 1 gives 0x33, '3', a later version, while bit 0
        // gives 0x30, '0', which is no valid version and so counts as damage.
        QTest::newRow("version 1 to 3") << qsizetype(25) << 1 << TSealedResult::Newer;
        QTest::newRow("version 1 to 0") << qsizetype(25) << 0 << TSealedResult::Damaged;
        QTest::newRow("line feed") << qsizetype(26) << 2 << TSealedResult::Damaged;
        QTest::newRow("operations to 0") << qsizetype(27) << 0 << TSealedResult::Damaged;
        // 1 becomes 3, which is within the range that the header allows. The range check cannot
        // find this, yet Open must still refuse it; the same goes for the memory row, where 8
        // becomes 24.
        QTest::newRow("operations to 3") << qsizetype(27) << 1 << TSealedResult::Damaged;
        // Byte 34 is the highest of the little-endian memory word, so its bit 7 adds 2^31 KiB, far
        // over the limit.
        QTest::newRow("memory beyond 4 GiB") << qsizetype(34) << 7 << TSealedResult::Damaged;
        QTest::newRow("memory") << qsizetype(31) << 4 << TSealedResult::Damaged;
        QTest::newRow("salt") << qsizetype(35) << 3 << TSealedResult::Damaged;
        // Damage to the key check alone looks just like a key from another password, hence the
        // different result.
        QTest::newRow("key check") << qsizetype(51) << 6 << TSealedResult::BadPassword;
        QTest::newRow("nonce") << qsizetype(67) << 0 << TSealedResult::Damaged;
        QTest::newRow("cipher text") << qsizetype(91) << 7 << TSealedResult::Damaged;
        // A negative position counts from the end, as the tag's place depends on the length of the
        // text: -1 is its last byte.
        QTest::newRow("tag") << qsizetype(-1) << 0 << TSealedResult::Damaged;
    }
    void FlippedBitIsFound()
    {
        QFETCH(qsizetype, at);
        QFETCH(int, bit);
        QFETCH(TSealedResult, result);
        const auto key = LowKey();
        QByteArray sealed = key->Seal(Legacy);
        sealed[at < 0 ? sealed.size() + at : at] ^= char(1 << bit);
        // Damage in the first line must not make the file pass for a legacy profile, so it is
        // still recognised as sealed before Open reports what is wrong.
        QVERIFY(IsSealedProfile(sealed));
        QByteArray opened;
        QCOMPARE(key->Open(sealed, opened), result);
        QVERIFY(opened.isEmpty());
    }

    void TruncatedFileIsDamaged_data()
    {
        QTest::addColumn<qsizetype>("size");
        // The cuts fall before the version digit (25), before the line feed (26), right after the
        // line (27), inside the key check (60), one byte short of the whole nonce (90), before any
        // cipher text (91) and at 15 bytes after the nonce, one too few for a tag (106).
        for (const qsizetype size : {25, 26, 27, 60, 90, 91, 106})
            QTest::newRow(qPrintable(QString::number(size))) << size;
        // Long enough for a header and a tag, so the length gives nothing away: 179 of 180 bytes.
        QTest::newRow("one byte short") << qsizetype(91 + Legacy.size() + 15);
    }
    void TruncatedFileIsDamaged()
    {
        QFETCH(qsizetype, size);
        const auto key = LowKey();
        QByteArray opened;
        // first() needs a size within the array; the largest one used here is 179.
        QCOMPARE(key->Open(key->Seal(Legacy).first(size), opened), TSealedResult::Damaged);
    }

    void ReadsTheHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<TSealedResult>("result");
        const QByteArray sealed = LowKey()->Seal(Legacy);
        // Starts at the line feed, so a row can put another version in front and keep the rest of
        // the file intact.
        const QByteArray body = sealed.sliced(26);
        QTest::newRow("version 1") << sealed << TSealedResult::Ok;
        QTest::newRow("version 2") << "Hollyvane sealed profile 2" + body << TSealedResult::Newer;
        // The version is judged before the rest: what follows a later version's line may have any
        // form, and the answer is still Newer and not Damaged.
        QTest::newRow("version 10, anything after it")
            << QByteArray("Hollyvane sealed profile 10\nxyz") << TSealedResult::Newer;
        // A leading zero is refused, so that each version has one spelling.
        QTest::newRow("version 01") << "Hollyvane sealed profile 01" + body << TSealedResult::Damaged;
        QTest::newRow("no version") << "Hollyvane sealed profile " + body << TSealedResult::Damaged;
        // Without the line feed the number may be cut short, 2 being perhaps the start of 25, so
        // it is not taken for a later version.
        QTest::newRow("no line end") << QByteArray("Hollyvane sealed profile 2") << TSealedResult::Damaged;
        QTest::newRow("operations 0") << WithWord(sealed, 27, 0) << TSealedResult::Damaged;
        QTest::newRow("operations 101") << WithWord(sealed, 27, 101) << TSealedResult::Damaged;
        // 100 is the highest count accepted and 101 the first refused. Reading the header takes no
        // password and derives no key, so such limits cost nothing here.
        QTest::newRow("operations 100") << WithWord(sealed, 27, 100) << TSealedResult::Ok;
        QTest::newRow("memory 0") << WithWord(sealed, 31, 0) << TSealedResult::Damaged;
        // 4194304 KiB is exactly 4 GiB, the last value accepted; one more KiB is damage.
        QTest::newRow("memory 4 GiB") << WithWord(sealed, 31, 4194304) << TSealedResult::Ok;
        QTest::newRow("memory beyond 4 GiB") << WithWord(sealed, 31, 4194305) << TSealedResult::Damaged;
        QTest::newRow("memory all ones") << WithWord(sealed, 31, 0xFFFFFFFF) << TSealedResult::Damaged;
    }
    void ReadsTheHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(TSealedResult, result);
        TSealedHeader header;
        QCOMPARE(ReadSealedHeader(bytes, header), result);
    }

    void TellsSealedFilesFromLegacyOnes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("sealed");
        QTest::newRow("legacy") << Legacy << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("a later version") << QByteArray("Hollyvane sealed profile 2\n") << true;
        // 'H' to 'I' is bit 0 and 'r' to 'R' is bit 5. The comparison tolerates a few wrong bits,
        // so a damaged sealed file is not read as a legacy one.
        QTest::newRow("two flipped bits") << QByteArray("Iollyvane sealed pRofile 1\n") << true;
        // The bracket moves each letter one place on, so the words are there but not at the
        // positions where a sealed file has them.
        QTest::newRow("a section named like it") << QByteArray("[Hollyvane sealed profile]\r\n") << false;
    }
    void TellsSealedFilesFromLegacyOnes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, sealed);
        QCOMPARE(IsSealedProfile(bytes), sealed);
    }
};

QTEST_GUILESS_MAIN(TestSealedProfile)
#include "TestSealedProfile.moc"
