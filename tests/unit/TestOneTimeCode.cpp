// SPDX-License-Identifier: GPL-3.0-or-later
#include "OneTimeCode.h"
#include "RecordStore.h"

#include <QTest>

namespace {

// RFC 6238's seeds: "1234567890" repeated to 20, 32 and 64 bytes, in Base32.
const QString Sha1Seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
// 32 bytes are 256 bits, which take 52 Base32 characters of 5 bits. The padding is left out, so
// the parser must accept a secret without it.
const QString Sha256Seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA");
// 64 bytes are 512 bits and take 103 characters, again without padding.
const QString Sha512Seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQ"
                                          "OJQGEZDGNBVGY3TQOJQGEZDGNA");

// For keys that a test expects to be good. A refusal is logged with its reason, because the
// failing check on the result alone would not tell why.
TOneTimeKey Key(const QString &uri)
{
    QString error;
    const TOneTimeKey key = TOneTimeKey::Parse(uri, error);
    if (!error.isEmpty())
        qWarning() << error;
    return key;
}

} // namespace

// Checks reading otpauth keys, computing their codes and handling the key line within an entry's
// notes. The functions work on strings and take the time as an argument, so no test depends on the
// clock. A refused key shows itself in two ways, an invalid or empty result and a reason in the
// error string, and the tests look at both.
class TestOneTimeCode : public QObject
{
    Q_OBJECT

private slots:
    // RFC 6238, Appendix B: 8 digits, a period of 30 seconds.
    void TestVectors_data()
    {
        // 64 bits are needed: the last vector, 20000000000, does not fit in 32.
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("code");
        struct TVector
        {
            qint64 Time;
            const char *Sha1, *Sha256, *Sha512;
        };
        const TVector vectors[] = {
            {59, "94287082", "46119246", "90693936"},
            {1111111109, "07081804", "68084774", "25091201"},
            {1111111111, "14050471", "67062674", "99943326"},
            {1234567890, "89005924", "91819424", "93441116"},
            {2000000000, "69279037", "90698825", "38618901"},
            {20000000000, "65353130", "77737706", "47863826"},
        };
        for (const TVector &v : vectors) {
            QTest::addRow("SHA1 at %lld", v.Time) << v.Time << "SHA1" << Sha1Seed << v.Sha1;
            QTest::addRow("SHA256 at %lld", v.Time) << v.Time << "SHA256" << Sha256Seed << v.Sha256;
            // The name is in lower case here, so these rows also show that the algorithm is read
            // regardless of case.
            QTest::addRow("SHA512 at %lld", v.Time) << v.Time << "sha512" << Sha512Seed << v.Sha512;
        }
    }
    void TestVectors()
    {
        QFETCH(qint64, time);
        QFETCH(QString, algorithm);
        QFETCH(QString, seed);
        QFETCH(QString, code);
        const TOneTimeKey key =
            Key(QStringLiteral("otpauth://totp/Example:alice?secret=%1&algorithm=%2&digits=8&issuer=Example")
                    .arg(seed, algorithm));
        QVERIFY(key.IsValid());
        // At 59 seconds the counter is 59 / 30 = 1. Codes are compared as text because a leading
        // zero counts, as in "07081804".
        QCOMPARE(key.Code(time), code);
    }

    // Without parameters: SHA1, 6 digits, 30 seconds; a lower-case secret with blanks and padding reads the same.
    void Defaults()
    {
        // The secret becomes "gezd%20gnbv..." with "====" at its end, so case, an encoded blank
        // and padding are all tried in one URI.
        const TOneTimeKey key = Key(QStringLiteral("otpauth://totp/?secret=%1").arg(Sha1Seed.toLower().insert(4, "%20") + "===="));
        QVERIFY(key.IsValid());
        QCOMPARE(key.Digits(), 6);
        // The last six digits of the eight-digit code for the same time, 94287082.
        QCOMPARE(key.Code(59), QStringLiteral("287082"));
        // The period from 30 to 59 has one second left at 59. At 60 the next one starts with its
        // full 30, so 0 is not returned there.
        QCOMPARE(key.SecondsLeft(59), 1);
        QCOMPARE(key.SecondsLeft(60), 30);
        // With a period of 60, second 59 still has counter 0, the same as second 0 with a period
        // of 30, so the codes must be equal.
        QCOMPARE(Key(QStringLiteral("otpauth://totp/x?secret=%1&period=60").arg(Sha1Seed)).Code(59),
                 Key(QStringLiteral("otpauth://totp/x?secret=%1").arg(Sha1Seed)).Code(0));
    }

    void Grouped_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("6") << "492039" << "492 039";
        // An odd length puts the shorter group first: 7 / 2 = 3 digits, then 4.
        QTest::newRow("7") << "1234567" << "123 4567";
        QTest::newRow("8") << "12345678" << "1234 5678";
    }
    void Grouped()
    {
        QFETCH(QString, code);
        QFETCH(QString, grouped);
        QCOMPARE(OneTimeCode::Grouped(code), grouped);
    }

    // A key that cannot be used says why and gives no code.
    void BadUris_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("reason");
        // The digit 1 is not in the Base32 alphabet, which has the letters and 2 to 7.
        QTest::newRow("bad Base32") << "otpauth://totp/x?secret=GEZ1GNBV" << "Base32";
        // One character carries 5 bits, too few for a byte.
        QTest::newRow("Base32 of a wrong length") << "otpauth://totp/x?secret=A" << "Base32";
        QTest::newRow("no secret") << "otpauth://totp/x?issuer=Site" << "no secret";
        // %3D%3D decodes to "==". Once the padding is taken off nothing is left, which counts as
        // no secret, not as bad Base32.
        QTest::newRow("padding alone") << "otpauth://totp/x?secret=%3D%3D&issuer=Site" << "no secret";
        QTest::newRow("a letter beyond ASCII") << "otpauth://totp/x?secret=GEZDGNB\u00C9" << "Base32";
        QTest::newRow("unknown algorithm") << "otpauth://totp/x?secret=GEZDGNBV&algorithm=MD5" << "\"MD5\" is unknown";
        QTest::newRow("HOTP") << "otpauth://hotp/x?secret=GEZDGNBV&counter=1" << "HOTP";
        // This row and the next lie just outside the accepted range of 6 to 8 digits.
        QTest::newRow("5 digits") << "otpauth://totp/x?secret=GEZDGNBV&digits=5" << "5 digits";
        QTest::newRow("9 digits") << "otpauth://totp/x?secret=GEZDGNBV&digits=9" << "9 digits";
        // The message repeats the text as given, so the user can find it in the URI.
        QTest::newRow("digits not a number") << "otpauth://totp/x?secret=GEZDGNBV&digits=six" << "six digits";
        // The time is divided by the period, so 0 has to be refused before a code is computed.
        QTest::newRow("period 0") << "otpauth://totp/x?secret=GEZDGNBV&period=0" << "period \"0\"";
        QTest::newRow("another scheme") << "https://totp/x?secret=GEZDGNBV" << "not an otpauth";
    }
    void BadUris()
    {
        QFETCH(QString, uri);
        QFETCH(QString, reason);
        QString error;
        // Parse is called directly, not through Key(), because the reason is what is compared
        // here.
        const TOneTimeKey key = TOneTimeKey::Parse(uri, error);
        QVERIFY(!key.IsValid());
        QVERIFY2(error.contains(reason), qPrintable(error));
        // An invalid key may still be asked for a code and answers with an empty string.
        QVERIFY(key.Code(59).isEmpty());
    }

    // The notes' first otpauth line is the key, wherever it stands and however it is written.
    void KeyOfNotes()
    {
        QString error;
        const QString notes = QStringLiteral("PIN 1234\n  OTPAUTH://TOTP/Bank?secret=%1  \nmore").arg(Sha1Seed);
        // The blanks around the line are dropped, but its upper case is kept as written.
        QCOMPARE(OneTimeCode::KeyLine(notes), QStringLiteral("OTPAUTH://TOTP/Bank?secret=%1").arg(Sha1Seed));
        QCOMPARE(OneTimeCode::KeyOf(notes, error).Code(59), QStringLiteral("287082"));
        QVERIFY(!OneTimeCode::KeyOf(QStringLiteral("no key here"), error).IsValid());
        // Notes without a key line are normal and no error, unlike the HOTP key below, which is a
        // key that can't be used.
        QVERIFY(error.isEmpty());
        QVERIFY(!OneTimeCode::KeyOf(QStringLiteral("otpauth://hotp/x?secret=%1").arg(Sha1Seed), error).IsValid());
        QVERIFY(error.contains("HOTP"));
    }

    // A Steam key already in the notes gives no code: its codes are 5 letters, not these digits.
    void SteamKeyInTheNotesGivesNoCode()
    {
        QString error;
        // Everything but encoder=steam is valid here; without a check for it, the key would give
        // six digits that the service does not accept.
        const QString notes = QStringLiteral("otpauth://totp/Steam:jane?secret=%1&encoder=steam").arg(Sha1Seed);
        QVERIFY(!OneTimeCode::KeyOf(notes, error).IsValid());
        QVERIFY2(error.contains("Steam"), qPrintable(error));
    }

    // The key line's secret, and nothing else, becomes the mask; notes without a secret stay.
    void MaskedNotes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("masked");
        const QString mask = OneTimeCode::SecretMask;
        // The last line also reads "secret=" but is not an otpauth line, so it must stay readable.
        QTest::newRow("key line among notes")
            << QStringLiteral("PIN 1234\notpauth://totp/Example:alice?secret=%1&issuer=Example\nsecret=kept")
                   .arg(Sha1Seed)
            << "PIN 1234\notpauth://totp/Example:alice?secret=" + mask + "&issuer=Example\nsecret=kept";
        // The blanks, the upper case and the parameter before the secret all have to survive: only
        // the value is replaced.
        QTest::newRow("secret last, upper case, blanks around")
            << QStringLiteral("  OTPAUTH://TOTP/x?digits=8&SECRET=%1  ").arg(Sha1Seed)
            << "  OTPAUTH://TOTP/x?digits=8&SECRET=" + mask + "  ";
        // The second key line is left in clear, in keeping with the rule that only the first
        // otpauth line counts as the key.
        QTest::newRow("only the first key line")
            << QStringLiteral("otpauth://totp/a?secret=AAAA\notpauth://totp/b?secret=BBBB")
            << "otpauth://totp/a?secret=" + mask + "\notpauth://totp/b?secret=BBBB";
        QTest::newRow("no secret") << "otpauth://totp/a?issuer=x"
                                   << "otpauth://totp/a?issuer=x";
        // An empty value gets no mask, which would suggest a secret that is not there.
        QTest::newRow("empty secret") << "otpauth://totp/a?secret=&issuer=x"
                                      << "otpauth://totp/a?secret=&issuer=x";
        QTest::newRow("no key line") << "secret=AAAA"
                                     << "secret=AAAA";
    }
    void MaskedNotes()
    {
        QFETCH(QString, notes);
        QFETCH(QString, masked);
        QCOMPARE(OneTimeCode::Masked(notes), masked);
    }

    // A key's name in the question which QR code to take: issuer and account, however given.
    void KeyName_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("name");
        // The issuer is in both the label and the parameter but appears once in the name.
        QTest::newRow("label and issuer") << "otpauth://totp/Example:alice?secret=A&issuer=Example" << "Example: alice";
        QTest::newRow("issuer= alone") << "otpauth://totp/alice?secret=A&issuer=My%20Bank" << "My Bank: alice";
        // The label is decoded before it is split at the colon, and the blank after the colon is
        // not doubled.
        QTest::newRow("encoded label") << "otpauth://totp/Big%20Shop%3A%20bob?secret=A" << "Big Shop: bob";
        QTest::newRow("account alone") << "otpauth://totp/carol?secret=A" << "carol";
        QTest::newRow("no label") << "otpauth://totp/?secret=A" << "(no name)";
    }
    void KeyName()
    {
        QFETCH(QString, uri);
        QFETCH(QString, name);
        QCOMPARE(OneTimeCode::KeyName(uri), name);
    }

    // A key given by the user or another program becomes the notes' line, the entry's title its
    // label when it has none; what cannot give the right codes is refused.
    void LineFromKey_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        const QString uri = QStringLiteral("otpauth://totp/Site:bob?secret=%1&issuer=Site").arg(Sha1Seed);
        QTest::newRow("URI with a label") << uri << uri << "";
        const QString blanks = QStringLiteral("otpauth://totp/My Site: bob?secret=%1").arg(Sha1Seed);
        // A URI that already has a label is taken over unchanged, even with blanks that are not
        // encoded.
        QTest::newRow("URI with blanks in its label") << blanks << blanks << "";
        // The title fills the empty label with its blanks and colon encoded: "My bank: main"
        // becomes My%20bank%3A%20main. The other parameters stay.
        QTest::newRow("URI without a label")
            << QStringLiteral("otpauth://totp/?secret=%1&digits=8").arg(Sha1Seed)
            << QStringLiteral("otpauth://totp/My%20bank%3A%20main?secret=%1&digits=8").arg(Sha1Seed) << "";
        // Blanks are removed and the letters made upper case before the secret goes into a URI.
        QTest::newRow("bare Base32") << " gezd gnbv gy3t qojq " << "otpauth://totp/My%20bank%3A%20main?secret=GEZDGNBVGY3TQOJQ"
                                     << "";
        // key= turns into secret=, while period and digits are carried over in their order.
        QTest::newRow("KeePassXC's form")
            << QStringLiteral("key=%1&period=60&digits=7").arg(Sha1Seed)
            << QStringLiteral("otpauth://totp/My%20bank%3A%20main?secret=%1&period=60&digits=7").arg(Sha1Seed) << "";
        QTest::newRow("KeePassXC's Steam")
            << QStringLiteral("key=%1&period=30&digits=5&encoder=steam").arg(Sha1Seed) << ""
            << "Steam";
        QTest::newRow("Steam") << QStringLiteral("steam://%1").arg(Sha1Seed) << ""
                               << "Steam";
        QTest::newRow("KeePassXC's Steam URI")
            << QStringLiteral("otpauth://totp/Steam:jane?secret=%1&issuer=Steam&encoder=steam").arg(Sha1Seed) << ""
            << "Steam";
        // The missing label takes this URI through the step that adds the title, and the Steam
        // check must hold on that way too.
        QTest::newRow("KeePassXC's Steam URI without a label")
            << QStringLiteral("otpauth://totp/?secret=%1&encoder=steam").arg(Sha1Seed) << ""
            << "Steam";
        QTest::newRow("bad Base32") << "not a key!"
                                    << ""
                                    << "Base32";
        QTest::newRow("HOTP") << QStringLiteral("otpauth://hotp/x?secret=%1").arg(Sha1Seed) << ""
                              << "HOTP";
    }
    void LineFromKey()
    {
        QFETCH(QString, given);
        QFETCH(QString, line);
        QFETCH(QString, reason);
        QString error;
        QCOMPARE(OneTimeCode::LineFromKey(given, QStringLiteral("My bank: main"), error), line);
        // A good key must leave the error empty; a refused one has to name the cause and, by the
        // comparison above, give an empty line.
        QVERIFY2(reason.isEmpty() ? error.isEmpty() : error.contains(reason), qPrintable(error));
    }

    // The key's line replaces the notes' line or ends them; notes it would take over 300
    // characters stay as they are and say so: the key is never cut.
    void WithKeyLine()
    {
        const QString line = QStringLiteral("otpauth://totp/x?secret=%1").arg(Sha1Seed);
        QString error;
        // Empty notes become the line alone, without a line break before it.
        QCOMPARE(OneTimeCode::WithKeyLine(QString(), line, error), line);
        // The notes already end with a line break, so no second one is added.
        QCOMPARE(OneTimeCode::WithKeyLine(QStringLiteral("PIN 1234\n"), line, error), QStringLiteral("PIN 1234\n") + line);
        // The old key line is replaced where it stands, and the text before and after it is kept.
        QCOMPARE(OneTimeCode::WithKeyLine(QStringLiteral("a\notpauth://totp/old?secret=AAAA\nb"), line, error),
                 QStringLiteral("a\n%1\nb").arg(line));
        // The line has 24 + 32 = 56 characters, so full has 300 - 56 = 244. With the line break
        // that makes 244 + 1 + 56 = 301.
        const QString full(Profile::NotesLength - line.size(), u'n'); // with the line break, one too many
        QVERIFY(OneTimeCode::WithKeyLine(full, line, error).isEmpty());
        QVERIFY2(error.contains("301") && error.contains("300"), qPrintable(error));
        // One character less gives 243 + 1 + 56 = 300, which is just allowed.
        QCOMPARE(OneTimeCode::WithKeyLine(full.chopped(1), line, error).size(), Profile::NotesLength);
        // The failed call above left a reason in this string, so the successful one must clear it.
        QVERIFY(error.isEmpty());
    }
};

// No GUI is needed, as the tests handle text only.
QTEST_GUILESS_MAIN(TestOneTimeCode)
#include "TestOneTimeCode.moc"
