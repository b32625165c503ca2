// SPDX-License-Identifier: GPL-3.0-or-later
// The strength shown under a new password: zxcvbn's estimate, its score and its offline crack time.
#include "PasswordStrength.h"

#include <QRegularExpression>
#include <QTest>

// Runs sample passwords through EstimateStrength and checks the score, the crack time text and the
// label that come back. The data rows give a range for the score, from 0 for a common word to 4
// for long or random text. A second slot covers the wording, including the empty password and the
// link between Score and Word.
class TestPasswordStrength : public QObject
{
    Q_OBJECT

private slots:
    void Estimate_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("minScore");
        QTest::addColumn<int>("maxScore");
        QTest::addColumn<QString>("crackTime");
        QTest::newRow("a common word") << QByteArray("password") << 0 << 0 << QStringLiteral("less than a second");
        QTest::newRow("a keyboard row") << QByteArray("qwertyuiop") << 0 << 1 << QString();
        QTest::newRow("a word and digits") << QByteArray("Hollyvane2024") << 1 << 3 << QString();
        QTest::newRow("a passphrase of 27") << QByteArray("tulip-harbour-violet-cobalt") << 4 << 4 << QString();
        QTest::newRow("random, 20") << QByteArray("x7#Qm9!vR2$kL5@wN8pZ") << 4 << 4 << QStringLiteral("centuries");
    }
    void Estimate()
    {
        QFETCH(QByteArray, password);
        QFETCH(int, minScore);
        QFETCH(int, maxScore);
        QFETCH(QString, crackTime);
        const TPasswordStrength strength = EstimateStrength(password);
        QVERIFY2(strength.Score >= minScore && strength.Score <= maxScore, qPrintable(QString::number(strength.Score)));
        QVERIFY(!strength.CrackTime.isEmpty());
        // Rows with an empty crackTime, such as the keyboard row, settle for the non-empty text
        // checked above; the others demand the exact wording.
        if (!crackTime.isEmpty())
            QCOMPARE(strength.CrackTime, crackTime);
    }

    // zxcvbn's display of a time, from the guesses at 10,000 a second.
    void CrackTimeInWords()
    {
        QCOMPARE(EstimateStrength("").CrackTime, QStringLiteral("less than a second"));
        const TPasswordStrength strength = EstimateStrength("correct horse");
        // The pattern is anchored at both ends, so a number with an unknown unit fails; the text
        // is printed then.
        QVERIFY2(QRegularExpression("^\\d+ (second|minute|hour|day|month|year)s?$|^centuries$")
                     .match(strength.CrackTime)
                     .hasMatch(),
                 qPrintable(strength.CrackTime));
        // Score indexes the five labels, so 0 gives "Very weak" and 4 "Very strong".
        QCOMPARE(strength.Word(), QStringList({"Very weak", "Weak", "Fair", "Strong", "Very strong"})[strength.Score]);
    }
};

QTEST_GUILESS_MAIN(TestPasswordStrength)
#include "TestPasswordStrength.moc"
