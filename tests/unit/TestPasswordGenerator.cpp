// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordGenerator.h"

#include "GeneratorSettings.h"

#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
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
    // Each of these is also in one of the sets above, so those sets are wider than what the
    // generator may draw from.
    static inline const QString LookAlikes = QStringLiteral("0Oo1lI");

    // False for an empty password or an empty set.
    static bool HasOneOf(const QString &password, const QString &characters)
    {
        return std::any_of(password.begin(), password.end(), [&](QChar c) { return characters.contains(c); });
    }

private slots:
    void LengthClassesAndNoLookAlikes()
    {
        QSet<QChar> seen;
        // 3000 passwords of 20 make 60000 draws over 70 allowed characters, about 857 for each, so
        // a character that never turns up points to the generator and not to chance.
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

    // A passphrase: the number of words asked for, each from the list, joined by the separator.
    void Passphrases_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<QChar>("separator");
        QTest::newRow("fewest, hyphens") << 4 << QChar(u'-');
        QTest::newRow("most, blanks") << 10 << QChar(u' ');
        QTest::newRow("dots") << 6 << QChar(u'.');
    }
    void Passphrases()
    {
        QFETCH(int, words);
        QFETCH(QChar, separator);
        // None of these words holds a separator used in the rows, so splitting gives back exactly
        // the words drawn.
        const QStringList list{"acorn", "bucket", "cider", "dune"};
        QSet<QString> seen;
        // Even at four words a phrase this makes 800 draws from a list of four, enough for each
        // word to appear.
        for (int i = 0; i < 200; ++i) {
            const QStringList drawn = GeneratePassphrase(list, words, separator).split(separator);
            QCOMPARE(drawn.size(), words);
            for (const QString &word : drawn) {
                QVERIFY2(list.contains(word), qPrintable(word));
                seen.insert(word);
            }
        }
        QCOMPARE(seen.size(), list.size()); // every word turns up

        // From the real list, as the options ask.
        TGeneratorOptions options;
        // This switch makes GeneratePassword draw words instead of characters; the other options
        // keep their defaults.
        options.Passphrase = true;
        options.Words = words;
        options.Separator = separator;
        const QStringList drawn = GeneratePassword(options).split(separator);
        QCOMPARE(drawn.size(), words);
        for (const QString &word : drawn)
            QVERIFY2(WordList::Words().contains(word), qPrintable(word));
    }

    // The list file: the dice numbers and a tab before each word, or the words alone, LF or CRLF.
    void WordListFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("dice numbers") << QByteArray("11111\tabacus\n11112\tabdomen\n") << QStringList{"abacus", "abdomen"};
        // The blank line must not become an empty word, and the CR may not stay on the words.
        QTest::newRow("words alone, CRLF, a blank line") << QByteArray("acorn\r\n\r\nbucket\r\n")
                                                         << QStringList{"acorn", "bucket"};
        QTest::newRow("empty") << QByteArray() << QStringList();
    }
    void WordListFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, words);
        QTemporaryDir dir;
        QFile file(dir.filePath("list.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        // Closed first, so that everything is on disk when the list is read.
        file.close();
        QCOMPARE(WordList::Read(file.fileName()), words);
        // A file that is not there gives an empty list, the same as an empty file.
        QVERIFY(WordList::Read(dir.filePath("missing.txt")).isEmpty());
    }

    // The EFF's long list as Debian packages it: 7776 different words, about 12.9 bits each.
    void DebiansWordList()
    {
        const QStringList &words = WordList::Words();
        // Five dice give 6^5 = 7776 numbers, one for each word. The set drops duplicates, so its
        // equal size below proves the words distinct.
        QCOMPARE(words.size(), 7776);
        QCOMPARE(QSet<QString>(words.begin(), words.end()).size(), 7776);
        QCOMPARE(words.first(), QStringLiteral("abacus"));
    }

    // Options from a file are held within bounds.
    void CheckedOptions_data()
    {
        QTest::addColumn<int>("words");
        QTest::addColumn<QChar>("separator");
        QTest::addColumn<int>("checkedWords");
        QTest::addColumn<QChar>("checkedSeparator");
        QTest::newRow("within") << 7 << QChar(u'_') << 7 << QChar(u'_');
        // Word counts are moved to the nearer bound, 2 to 4 and 11 to 10. A letter or a null
        // character as separator becomes a hyphen.
        QTest::newRow("too few, a letter") << 2 << QChar(u'x') << 4 << QChar(u'-');
        QTest::newRow("too many, none") << 11 << QChar() << 10 << QChar(u'-');
    }
    void CheckedOptions()
    {
        QFETCH(int, words);
        QFETCH(QChar, separator);
        TGeneratorOptions options;
        options.Words = words;
        options.Separator = separator;
        QTEST(options.Checked().Words, "checkedWords");
        QTEST(options.Checked().Separator, "checkedSeparator");
    }

    // The settings file keeps the passphrase's options, a blank separator too, for the window
    // and hollyvane-cli alike.
    void SettingsKeepThePassphrase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("hollyvane.conf");
        TGeneratorOptions options;
        options.Passphrase = true;
        options.Words = 8;
        options.Separator = u' ';
        {
            // The writing object ends with the block, which saves its changes before a second
            // object reads the path.
            QSettings settings(path, QSettings::IniFormat);
            GeneratorSettings::Write(settings, options);
        }
        const TGeneratorOptions read = GeneratorSettings::Read(QSettings(path, QSettings::IniFormat));
        QVERIFY(read.Passphrase);
        QCOMPARE(read.Words, 8);
        QCOMPARE(read.Separator, QChar(u' '));
        // The length belongs to the other kind of password, but it must survive the round trip
        // too.
        QCOMPARE(read.Length, options.Length);
        {
            // Puts in a value that Write could not produce, since a separator is a single
            // character. Reading must fall back to the hyphen.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue("Generator/Separator", "--");
        }
        QCOMPARE(GeneratorSettings::Read(QSettings(path, QSettings::IniFormat)).Separator, QChar(u'-'));
    }

    // The set keeps one copy of equal passwords, so its size reaches 20000 only when all differ.
    // With 20 characters out of 70, a repeat among so few draws is practically impossible for a
    // sound random source.
    void NoTwoTheSame()
    {
        QSet<QString> passwords;
        for (int i = 0; i < 20000; ++i)
            passwords.insert(GeneratePassword());
        QCOMPARE(passwords.size(), 20000);
    }
};

// Runs the tests under a core application, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPasswordGenerator)
#include "TestPasswordGenerator.moc"
