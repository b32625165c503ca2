// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "iDat.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Known answers worked out by hand from the closed form of the derived key:
// DK[(s + 1 + k) mod 256] = p[k mod n] ^ k ^ MK[(s + 1 + k) mod 256], s = 1 ^ p[0] ^ ... ^ p[n-1].
class TestCipher : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;

    // A data module whose key file holds the given bytes.
    std::unique_ptr<TdmiDat> Module(const QByteArray &key)
    {
        // The name is the same for each module, so a second module in one test would overwrite the
        // first one's key file.
        const QString path = FDir.filePath("k.dat");
        WriteBytes(path, key);
        return std::make_unique<TdmiDat>(nullptr, path);
    }

private slots:
    // DeriveKey has not run, so the derived key has its starting value and encoding just spells
    // the bytes in hexadecimal. The two key indexes differ on purpose: neither has an effect yet.
    void ZeroKeyBeforeDerivingSpellsTheBytes()
    {
        const auto dat = Module(QByteArray(256, '\0'));
        QCOMPARE(dat->EncodeField("abc", 1), QByteArray("616263"));
        QCOMPARE(dat->DecodeField("616263", 77), QByteArray("abc"));
    }

    void KnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("masterKey");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QByteArray>("plain");
        QTest::addColumn<int>("keyIndex");
        QTest::addColumn<QByteArray>("hex");
        // Zero master key, "AAAAAAAA": s = 1, DK[k + 2] = 0x41 ^ k, so DK[2..4] = 41 40 43,
        // DK[255] = 0x41 ^ 253 = BC, DK[0] = 0x41 ^ 254 = BF, DK[1] = 0x41 ^ 255 = BE.
        const QByteArray zero(256, '\0');
        // Each byte is XORed with the derived key from the key index on: 61^41 = 20, 62^40 = 22,
        // 63^43 = 20.
        QTest::newRow("start") << zero << QByteArray("AAAAAAAA") << QByteArray("abc") << 2 << QByteArray("202220");
        // The position runs 255, 0, 1: 61^BC, 62^BF and 63^BE all give DD. Without the wrap the
        // second byte would read past the key's end.
        QTest::newRow("wrap at 255") << zero << QByteArray("AAAAAAAA") << QByteArray("abc") << 255
                                     << QByteArray("DDDDDD");
        // The password is trimmed before the key is derived, so the result equals that of the
        // first row.
        QTest::newRow("blanks around the password") << zero << QByteArray(" \tAAAAAAAA\n") << QByteArray("abc") << 2
                                                    << QByteArray("202220");
        // The text is trimmed before it is enciphered, so three bytes come out and the blanks
        // cannot be recovered.
        QTest::newRow("blanks around the text") << zero << QByteArray("AAAAAAAA") << QByteArray("  abc \r\n") << 2
                                                << QByteArray("202220");
        // Counting master key (MK[j] = j), "ABCDEFGHIJ": s = 1 ^ 0x0B = 0x0A, DK[11 + k] = p[k % 10] ^ k ^ (11 + k):
        // DK[11] = 41^00^0B = 4A, DK[12] = 42^01^0C = 4F, DK[13] = 43^02^0D = 4C, and the password's
        // first byte again at k = 10: DK[21] = 41^0A^15 = 5E.
        QTest::newRow("password cycles") << CountingKey() << QByteArray("ABCDEFGHIJ") << QByteArray("AAA") << 11
                                         << QByteArray("0B0E0D");
        // 41^5E = 1F, which holds only if the ten-byte password starts again at k = 10.
        QTest::newRow("eleventh byte") << CountingKey() << QByteArray("ABCDEFGHIJ") << QByteArray("A") << 21
                                       << QByteArray("1F");
        // Index 0 stores the text itself and not its hexadecimal form, but still trims it; the
        // blank inside stays.
        QTest::newRow("key index 0 is plain") << CountingKey() << QByteArray("ABCDEFGHIJ") << QByteArray(" a b ") << 0
                                              << QByteArray("a b");
        QTest::newRow("blank text") << CountingKey() << QByteArray("ABCDEFGHIJ") << QByteArray(" \t ") << 9
                                    << QByteArray();
        // 267 mod 256 is 11, so the result is that of the "password cycles" row.
        QTest::newRow("index modulo 256") << CountingKey() << QByteArray("ABCDEFGHIJ") << QByteArray("AAA") << 256 + 11
                                          << QByteArray("0B0E0D");
    }
    void KnownAnswers()
    {
        QFETCH(QByteArray, masterKey);
        QFETCH(QByteArray, password);
        QFETCH(QByteArray, plain);
        QFETCH(int, keyIndex);
        QFETCH(QByteArray, hex);
        const auto dat = Module(masterKey);
        QVERIFY(dat->DeriveKey(password));
        QCOMPARE(dat->EncodeField(plain, keyIndex), hex);
        // At index 0 decoding hands its input back unchanged, since such a field was never turned
        // into hexadecimal.
        QCOMPARE(dat->DecodeField(hex, keyIndex), keyIndex % 256 ? plain.trimmed() : hex);
    }

    void DecodeReadsPairsLikeScanf_data()
    {
        QTest::addColumn<QByteArray>("hex");
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("lower case") << QByteArray("616263") << QByteArray("abc");
        QTest::newRow("mixed case") << QByteArray("6a6B") << QByteArray("jk");
        // Digits are taken in pairs, and a last one without a partner is ignored, so a single
        // digit gives no byte at all.
        QTest::newRow("odd length drops the last digit") << QByteArray("61626") << QByteArray("ab");
        QTest::newRow("single digit") << QByteArray("6") << QByteArray();
        // A pair whose second character is no digit keeps the value of the first, 06. A pair with
        // no digit at its start gives a zero byte, as the next row shows, and decoding goes on
        // after it.
        QTest::newRow("digit then junk") << QByteArray("6z") << QByteArray("\x06");
        QTest::newRow("no digit") << QByteArray("zz61") << QByteArray("\0a", 2);
        QTest::newRow("zero byte kept") << QByteArray("610062") << QByteArray("a\0b", 3);
    }
    void DecodeReadsPairsLikeScanf()
    {
        QFETCH(QByteArray, hex);
        QFETCH(QByteArray, plain);
        // No key is derived here, so the expected bytes show the reading of the digits alone.
        const auto dat = Module(QByteArray(256, '\0'));
        QCOMPARE(dat->DecodeField(hex, 5), plain);
    }

    void RoundTripAtEveryKeyIndex()
    {
        const auto dat = Module(CountingKey());
        QVERIFY(dat->DeriveKey("correct horse"));
        // Longer than the 2000 bytes the original decoder held: a long field comes back whole.
        QByteArray text(5000, Qt::Uninitialized);
        // The upper bound of bounded is exclusive, so the bytes run from 1 to 255 and no NUL
        // occurs in the text.
        for (char &c : text)
            c = char(QRandomGenerator::global()->bounded(1, 256));
        // Encoding trims the text. A random blank at either end would be lost and the comparison
        // would fail now and then, so both ends are set to letters.
        text[0] = 'x';
        text[text.size() - 1] = 'y';
        for (int k = 0; k < 256; ++k) {
            const QByteArray hex = dat->EncodeField(text, k);
            // Index 0 leaves the text plain, so the checks on length and digits apply from 1 on:
            // 5000 bytes must give 10000 digits. The text is longer than the 256-byte key, so the
            // key position wraps at each index.
            if (k != 0) {
                QCOMPARE(hex.size(), text.size() * 2);
                QVERIFY(std::all_of(hex.begin(), hex.end(), [](char c) { return isdigit(c) || (c >= 'A' && c <= 'F'); }));
            }
            QCOMPARE(dat->DecodeField(hex, k), text);
        }
    }

    void DeriveKeyNeedsEightBytes()
    {
        const auto dat = Module(CountingKey());
        // Eleven characters with the blanks but seven without them: the length is checked after
        // trimming.
        QVERIFY(!dat->DeriveKey("  1234567  "));
        QCOMPARE(dat->DerivedKey(), TdmiDat::TKey{}); // unchanged, still zero
        QVERIFY(dat->DeriveKey(" 12345678 "));
        const TdmiDat::TKey first = dat->DerivedKey();
        QVERIFY(dat->DeriveKey("12345678"));
        QCOMPARE(dat->DerivedKey(), first);
        // Without this check the comparison above would also pass if both calls had left the key
        // at its starting value.
        QVERIFY(first != TdmiDat::TKey{});
    }

    void PasswordSum_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("sum");
        QTest::newRow("empty") << QString() << 0;
        QTest::newRow("abc") << QStringLiteral("abc") << 0x61 + 0x62 + 0x63;
        // Of the character code 20AC only the low byte AC is added, so characters that differ just
        // in the high byte give the same sum.
        QTest::newRow("euro adds its low byte") << QStringLiteral("\u20ac") << 0xAC;
        QTest::newRow("order does not count") << QStringLiteral("cba") << 0x61 + 0x62 + 0x63;
    }
    void PasswordSum()
    {
        QFETCH(QString, password);
        QFETCH(int, sum);
        QCOMPARE(TdmiDat::PasswordSum(password), sum);
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "TestCipher.moc"
