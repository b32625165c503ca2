// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verifier.h"

#include <QRegularExpression>
#include <QTest>

#include <array>

namespace {

using TKey = std::array<std::uint8_t, 256>;

// Tests the stored text by which a password is checked against a key file, using two made-up keys
// of counting bytes. Check_data makes one verifier for Filled(1) and Filled(2), and Check rebuilds
// these keys, changes a byte where the row asks for it and compares the verdict. The start values
// in both places have to stay equal. The last test covers the salt and the form of the text.
TKey Filled(std::uint8_t start)
{
    TKey key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = std::uint8_t(start + i);
    return key;
}

} // namespace

// Lets the verdict be a column of test data. It has to stand outside the class and before the
// first use.
Q_DECLARE_METATYPE(TVerifier::TVerdict)

class TestVerifier : public QObject
{
    Q_OBJECT

private slots:
    void Check_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("changedDerivedByte"); // -1: the derived key it was made for
        QTest::addColumn<int>("changedMasterByte");
        QTest::addColumn<TVerifier::TVerdict>("verdict");
        const QString made = TVerifier::Make(Filled(1), Filled(2));
        using V = TVerifier::TVerdict;
        QTest::newRow("same keys") << made << -1 << -1 << V::Matches;
        QTest::newRow("one byte of the derived key") << made << 200 << -1 << V::DoesNotMatch;
        QTest::newRow("another master key") << made << -1 << 17 << V::NotForThisKey;
        // The master key decides first: DoesNotMatch is for a wrong derived key under the right
        // master key, and text that cannot be read gives NotForThisKey as well.
        QTest::newRow("another master key and password") << made << 3 << 17 << V::NotForThisKey;
        QTest::newRow("none") << QString() << -1 << -1 << V::NotForThisKey;
        QTest::newRow("cut short") << made.left(made.size() - 2) << -1 << -1 << V::NotForThisKey;
        QTest::newRow("not hexadecimal") << QString(made).replace(4, 1, u'G') << -1 << -1 << V::NotForThisKey;
        QTest::newRow("no separators") << QString(made).remove(u':') << -1 << -1 << V::NotForThisKey;
        QTest::newRow("hand-edited") << QStringLiteral("yes") << -1 << -1 << V::NotForThisKey;
    }
    void Check()
    {
        QFETCH(QString, stored);
        QFETCH(int, changedDerivedByte);
        QFETCH(int, changedMasterByte);
        QFETCH(TVerifier::TVerdict, verdict);
        TKey derived = Filled(1);
        TKey master = Filled(2);
        if (changedDerivedByte >= 0)
            derived[changedDerivedByte] ^= 0x12; // what a transposed pair of letters does to it
        // Flipping one bit is enough: byte 17 of Filled(2) goes from 19 to 18.
        if (changedMasterByte >= 0)
            master[changedMasterByte] ^= 1;
        QCOMPARE(TVerifier::Check(stored, derived, master), verdict);
    }

    void EachVerifierHasItsOwnSalt()
    {
        const QString first = TVerifier::Make(Filled(1), Filled(2));
        const QString second = TVerifier::Make(Filled(1), Filled(2));
        QVERIFY(first != second);
        // The salt is read from the text itself, so a verifier can be checked without knowing how
        // it was made.
        QCOMPARE(TVerifier::Check(second, Filled(1), Filled(2)), TVerifier::TVerdict::Matches);
        // Plain ASCII, as the profile file stores any value.
        QVERIFY(QRegularExpression("^[0-9A-F]+:[0-9A-F]+:[0-9A-F]+$").match(first).hasMatch());
    }
};

QTEST_GUILESS_MAIN(TestVerifier)
#include "TestVerifier.moc"
