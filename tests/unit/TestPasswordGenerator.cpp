// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordGenerator.h"

#include <QSet>
#include <QTest>

// Passwords as the generator gives them, drawn many times.
class TestPasswordGenerator : public QObject
{
    Q_OBJECT

private:
    static inline const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    static inline const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    static inline const QString Digits = QStringLiteral("0123456789");
    static inline const QString Symbols = QStringLiteral("!#$%&*+-=?@^_~");
    static inline const QString LookAlikes = QStringLiteral("0Oo1lI");

    static bool HasOneOf(const QString &password, const QString &characters)
    {
        return std::any_of(password.begin(), password.end(), [&](QChar c) { return characters.contains(c); });
    }

private slots:
    void LengthClassesAndNoLookAlikes()
    {
        QSet<QChar> seen;
        for (int i = 0; i < 3000; ++i) {
            const QString password = GeneratePassword();
            QCOMPARE(password.size(), 20);
            for (const QString &characters : {Upper, Lower, Digits, Symbols})
                QVERIFY2(HasOneOf(password, characters), qPrintable(password));
            QVERIFY2(!HasOneOf(password, LookAlikes), qPrintable(password));
            for (QChar c : password) {
                QVERIFY2((Upper + Lower + Digits + Symbols).contains(c), qPrintable(password));
                seen.insert(c);
            }
        }
        // Every allowed character turns up: 26 + 26 + 10 letters and digits, less the six
        // look-alikes, and the 14 symbols.
        QCOMPARE(seen.size(), 26 + 26 + 10 - 6 + 14);
    }

    void NoTwoTheSame()
    {
        QSet<QString> passwords;
        for (int i = 0; i < 20000; ++i)
            passwords.insert(GeneratePassword());
        QCOMPARE(passwords.size(), 20000);
    }
};

QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "TestPasswordGenerator.moc"
