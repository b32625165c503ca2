// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exceptions.h"
#include "SysUtils.h"

#include <QTemporaryDir>
#include <QTest>

// Checks the small text and file helpers with fixed inputs, mostly at the edges where a simpler
// version would go wrong. Qt Test runs a slot once for each row that the slot of the same name
// with _data supplies, and QFETCH takes the columns by name and type, so both must agree between
// the two. Some slots bear the name of the function they test, which is why those calls are
// written with a leading "::".
class TestSysUtils : public QObject
{
    Q_OBJECT

private slots:
    void ChangeFileExt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows") << "C:\\Tools\\app.exe" << "C:\\Tools\\app.ini";
        QTest::newRow("copy") << "C:\\Tools\\vault.exe" << "C:\\Tools\\vault.ini";
        // The dot belongs to a folder, so it starts no extension: the search must stop at the last
        // separator, be it a backslash or a slash, and .ini is added instead of replacing
        // "tools\app".
        QTest::newRow("dotted folder") << "C:\\my.tools\\app" << "C:\\my.tools\\app.ini";
        QTest::newRow("no extension") << "/opt/hollyvane/hollyvane" << "/opt/hollyvane/hollyvane.ini";
        QTest::newRow("dotted unix folder") << "/home/u/my.tools/hollyvane" << "/home/u/my.tools/hollyvane.ini";
        // Only the part from the last dot on is replaced.
        QTest::newRow("two dots") << "/x/app.tar.gz" << "/x/app.tar.ini";
        QTest::newRow("drive only") << "C:app" << "C:app.ini";
    }
    void ChangeFileExt()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // Without "::" the name would mean this slot, which takes no arguments, and the call would
        // not compile.
        QCOMPARE(::ChangeFileExt(path, QStringLiteral(".ini")), expected);
    }

    void TrimRemovesControlCharactersAndSpaces()
    {
        QCOMPARE(Trim(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
        // The length is given because the text starts with a zero byte, at which a plain C string
        // would end. The bytes 00, 1F and 20 go from the front and two blanks from the end; 7F is
        // above the blank and stays.
        QCOMPARE(Trim(QByteArray("\x00\x1f x\x7f \x20", 7)), QByteArray("x\x7f"));
        QCOMPARE(Trim(QStringLiteral("   ")), QString());
    }

    void IntToHex_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0") << 0 << "0000";
        QTest::newRow("10") << 10 << "000A";
        QTest::newRow("255") << 255 << "00FF";
        // Four is the least number of digits, not the most: 65536 is 0x10000 and keeps all five.
        QTest::newRow("65536") << 65536 << "10000";
    }
    void IntToHex()
    {
        QFETCH(int, value);
        QFETCH(QString, expected);
        QCOMPARE(::IntToHex(value, 4), expected);
    }

    void StrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("decimal") << "300000" << std::optional<int>(300000);
        QTest::newRow("negative") << "-5" << std::optional<int>(-5);
        QTest::newRow("blanks") << " 12 " << std::optional<int>(12);
        QTest::newRow("hex") << "0x1F" << std::optional<int>(31);
        // Hexadecimal text is taken as a 32-bit pattern, so all bits set is -1, while decimal text
        // must fit the signed range: 2147483648 below is refused.
        QTest::newRow("hex all bits") << "0xFFFFFFFF" << std::optional<int>(-1);
        // 0x80000000 has no positive int, but with the sign it is exactly -2147483648, the lowest
        // one.
        QTest::newRow("negative hex lowest") << "-0x80000000" << std::optional<int>(INT32_MIN);
        QTest::newRow("max") << "2147483647" << std::optional<int>(INT32_MAX);
        QTest::newRow("overflow") << "2147483648" << std::optional<int>();
        QTest::newRow("letters") << "abc" << std::optional<int>();
        QTest::newRow("empty") << "" << std::optional<int>();
        QTest::newRow("sign only") << "-" << std::optional<int>();
        QTest::newRow("trailing text") << "12a" << std::optional<int>();
        QTest::newRow("bare 0x") << "0x" << std::optional<int>();
    }
    void StrToInt()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<int>, expected);
        // The two functions must agree: where TryStrToInt gives no value, StrToInt throws.
        QCOMPARE(TryStrToInt(text), expected);
        if (expected) {
            QCOMPARE(::StrToInt(text), *expected);
        } else {
            try {
                ::StrToInt(text);
                // Reached only if the call above returned, so a missing exception fails the test
                // instead of passing unnoticed.
                QFAIL("no conversion error");
            } catch (const EConvertError &e) {
                // The message quotes the text as it was given; for the empty row that leaves two
                // quotes with nothing between them.
                QCOMPARE(e.Message(), QStringLiteral("'%1' is not a valid integer value").arg(text));
            }
        }
    }

    void FileExistsCountsFilesAndLinksToFiles()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("f");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QVERIFY(QFile::link(file, dir.filePath("link")));
        // A link can be made to a target that does not exist. FileExists follows it and answers
        // for the target, so this one counts as missing although the link itself is in the folder.
        QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("dangling")));
        QVERIFY(FileExists(file));
        QVERIFY(FileExists(dir.filePath("link")));
        QVERIFY(!FileExists(dir.filePath("folder")));
        QVERIFY(!FileExists(dir.filePath("dangling")));
        QVERIFY(!FileExists(dir.filePath("missing")));
    }

    void NarrowTextIsUtf8()
    {
        const QString text = QStringLiteral("caf\u00e9 \u20ac");
        // U+00E9 takes two bytes, C3 A9, and U+20AC takes three, E2 82 AC.
        QCOMPARE(ToNarrow(text), QByteArray("caf\xc3\xa9 \xe2\x82\xac"));
        QCOMPARE(ToWide(ToNarrow(text)), text);
        // A value that starts with U+FEFF keeps it: only the file's first bytes are a mark.
        const QString marked = QStringLiteral("\ufeffvalue \u20ac");
        QCOMPARE(ToWide(ToNarrow(marked)), marked);
    }

    void TextNotUtf8ReadsAsWindows1252_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // 80 can only continue a UTF-8 sequence, never start one, so the bytes are not UTF-8 and
        // are read one by one: 80 is the euro sign, 93 and 94 the quotes, 85 the ellipsis.
        QTest::newRow("euro and quotes") << QByteArray("\x80 \x93quoted\x94 \x85")
                                         << QStringLiteral("\u20ac \u201cquoted\u201d \u2026");
        QTest::newRow("letters of 0x8A to 0x9F") << QByteArray("\x8a\x8c\x8e\x9a\x9c\x9e\x9f")
                                               << QStringLiteral("\u0160\u0152\u017d\u0161\u0153\u017e\u0178");
        QTest::newRow("dashes, trade mark, tilde") << QByteArray("\x96\x97\x99\x98\x88\x83\x89")
                                                 << QStringLiteral("\u2013\u2014\u2122\u02dc\u02c6\u0192\u2030");
        // Windows-1252 gives these five bytes no character. Each becomes the code point of the
        // same number, so nothing is dropped or replaced by a question mark.
        QTest::newRow("unassigned bytes stay") << QByteArray("\x81\x8d\x8f\x90\x9d")
                                              << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
        // E9 would start a three-byte UTF-8 sequence, but a blank follows it, so this text too is
        // read byte by byte.
        QTest::newRow("above 0x9F as Latin-1") << QByteArray("Caf\xe9 \xa0\xff")
                                               << QStringLiteral("Caf\u00e9 \u00a0\u00ff");
    }
    void TextNotUtf8ReadsAsWindows1252()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ToWide(bytes), text);
        // The result is not the bytes that were read: a single 80 comes back as E2 82 AC.
        QCOMPARE(ToNarrow(ToWide(bytes)), text.toUtf8()); // written back as UTF-8
    }
};

QTEST_GUILESS_MAIN(TestSysUtils)
#include "TestSysUtils.moc"
