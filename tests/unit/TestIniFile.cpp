// SPDX-License-Identifier: GPL-3.0-or-later
#include "Exceptions.h"
#include "IniFile.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace TestSupport;

// The tests put exact bytes in a profile file, work on it through TIniFile and compare the bytes
// that come out. Reads see a change as soon as it is made, while the file on disk changes with
// UpdateFile; where a test wants to know what was really stored, it compares the file's bytes or
// reads through a new object.
class TestIniFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString Path() const { return FDir.filePath("profile.ini"); }

    // A file as a person might edit it: LF ends, odd case, a comment, repeated names, blanks.
    static QByteArray HandMade()
    {
        // The last line has no line end on purpose: a line added after it must first end it, and
        // deleting it must not take bytes of the line before. Several tests build their expected
        // bytes from this text, so a change here reaches them too.
        return "; my vault\n"
               "[_SETUP_]\n"
               "seed = 7\n"
               "Seed=99\n"
               "  Timer=  0x10  \n"
               "\n"
               "[Other]\n"
               "A=\"quoted\"\n"
               "[_setup_]\n"
               "Dimmer=5\n"
               "no equals sign\n"
               "[Item-0000]\r\n"
               "eT=Title\r\n"
               "eN=last";
    }

private slots:
    // Runs before each test function and each data row, so a test that writes no file first starts
    // from a missing one, which TIniFile reads as empty.
    void init() { QFile::remove(Path()); }

    // The defaults passed here differ from the stored values, so a default that comes back shows
    // that nothing was found.
    void ReadsHandMadeFile()
    {
        WriteBytes(Path(), HandMade());
        const TIniFile ini(Path());
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", -1), 7);        // first of two keys, case-blind
        QCOMPARE(ini.ReadInteger("_Setup_", "Timer", -1), 16);      // hexadecimal, blanks trimmed
        QCOMPARE(ini.ReadInteger("_Setup_", "Dimmer", -1), -1);     // second section of the name is not read
        QCOMPARE(ini.ReadString("other", "a", "x"), QStringLiteral("\"quoted\"")); // quotes stay
        QCOMPARE(ini.ReadString("Item-0000", "ET", "x"), QStringLiteral("Title"));
        QCOMPARE(ini.ReadString("Item-0000", "eN", "x"), QStringLiteral("last"));
        QCOMPARE(ini.ReadString("Item-0001", "eT", "QQQQQ"), QStringLiteral("QQQQQ"));
        QCOMPARE(ini.ReadString("Other", "no equals sign", "d"), QStringLiteral("d"));
    }

    // A look-up finds its section by a search of the bytes until the object has looked up more
    // sections than a pick needs; after that through an index of every section. Both ways read
    // the same value from the same odd file.
    void SearchAndIndexReadTheSame_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("ident");
        QTest::addColumn<QString>("expected"); // "-" when missing
        QTest::newRow("blanks inside the brackets")
            << QByteArray("[ Item-0001 ]\r\neT=a\r\n") << "Item-0001" << "eT" << "a";
        QTest::newRow("first of two names in other case")
            << QByteArray("[item-0001]\r\neT=first\r\n[Item-0001]\r\neT=second\r\n") << "ITEM-0001" << "eT" << "first";
        QTest::newRow("second section of the name is not read")
            << QByteArray("[item-0001]\r\neA=1\r\n[Item-0001]\r\neT=second\r\n") << "Item-0001" << "eT" << "-";
        // Without a closing bracket the name runs to the end of the line.
        QTest::newRow("no closing bracket") << QByteArray("[x\r\nk=v\r\n") << "x" << "k" << "v";
        QTest::newRow("blanks around the header") << QByteArray("k=0\n  [a]  \nk=v\n") << "a" << "k" << "v";
        // Control bytes before the bracket are skipped like blanks.
        QTest::newRow("tab and control byte before the header") << QByteArray("\t\x01[a]\nk=v\n") << "a" << "k" << "v";
        // The name ends at the first closing bracket, so the second one is part of the ignored
        // rest.
        QTest::newRow("text after the bracket") << QByteArray("[a] note]\nk=v\n") << "a" << "k" << "v";
        QTest::newRow("bracket inside a value") << QByteArray("[a]\nk=[b]\nm=2\n[b]\nm=3\n") << "a" << "m" << "2";
        // The line starts with x, so it opens no section. Taken for a header it would give m=2 for
        // section b, where the real header gives 3.
        QTest::newRow("bracket later in a line") << QByteArray("[a]\nx [b]\nm=2\n[b]\nm=3\n") << "b" << "m" << "3";
        // An indented header still ends the section before it, so k belongs to b and is missing
        // from a.
        QTest::newRow("section ends at the next header")
            << QByteArray("[a]\r\n  [b]\r\nk=v\r\n") << "a" << "k" << "-";
        QTest::newRow("header on the last line without line end") << QByteArray("[a]\nk=1\n[b]") << "a" << "k" << "1";
        QTest::newRow("empty last section") << QByteArray("[a]\nk=1\n[b]") << "b" << "k" << "-";
        // A line ends at a line feed. With none in the file, all of it is one line whose header
        // names a, and b does not exist.
        QTest::newRow("carriage returns alone end no line")
            << QByteArray("[a]\rk=v\r[b]\rk=w\r") << "b" << "k" << "-";
        QTest::newRow("carriage return inside a value") << QByteArray("[a]\nk=v\rm=w\r\n") << "a" << "k" << "v\rm=w";
        // Lines ahead of the first header belong to no section, not even to the one with the empty
        // name: k=0 must not be found there.
        QTest::newRow("text before the first header") << QByteArray("k=0\n[]\nj=1\n") << "" << "k" << "-";
        QTest::newRow("empty name") << QByteArray("k=0\n[]\nk=1\n") << "" << "k" << "1";
        // The bytes are a small e with acute, the section asked for has the capital. Case is
        // ignored for ASCII letters alone, so the two are different names.
        QTest::newRow("case beyond ASCII counts") << QByteArray("[\xC3\xA9]\nk=1\n") << "\u00c9" << "k" << "-";
        QTest::newRow("name beyond ASCII") << QByteArray("[\xC3\xA9]\nk=1\n") << "\u00e9" << "k" << "1";
        QTest::newRow("UTF-8 mark before the header") << QByteArray("\xEF\xBB\xBF[a]\nk=v\n") << "a" << "k" << "v";
    }
    void SearchAndIndexReadTheSame()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, ident);
        QFETCH(QString, expected);
        WriteBytes(Path(), file);
        const TIniFile searched(Path());
        // The first look-up of a new object, so it takes the search through the bytes.
        QCOMPARE(searched.ReadString(section, ident, "-"), expected);
        const TIniFile indexed(Path());
        // Eight look-ups of missing sections push this object past the count at which it changes
        // to the index. Should that count ever be raised beyond them, the test would still pass
        // but would compare the search with itself.
        for (const QString &other : QStringList{"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"})
            QCOMPARE(indexed.ReadString(other, "k", "-"), QStringLiteral("-"));
        QCOMPARE(indexed.ReadString(section, ident, "-"), expected);
        // The first object has looked up one section so far, so this repeats the search and shows
        // that the earlier look-up left nothing behind that changes the result.
        QCOMPARE(searched.ReadString(section, ident, "-"), expected);
    }

    // Sections are mostly looked up in file order; in any order, and after writes, a look-up
    // through the index finds the first section of the name.
    void LookUpsInAnyOrderFindTheFirstSection_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("written"); // a section given key "k" value "9" first, or empty
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("expected"); // of key "k", "-" when missing
        // The repeats ask for the section just found, once in other case, where a look-up that
        // only goes on from the last hit would miss it.
        QTest::newRow("in file order, each twice") << QByteArray("[a]\nk=1\n[b]\nk=2\n[c]\nk=3\n") << QString()
                                                   << QStringList{"a", "a", "b", "B", "c", "c"}
                                                   << QStringList{"1", "1", "2", "2", "3", "3"};
        QTest::newRow("out of order") << QByteArray("[c]\nk=3\n[a]\nk=1\n[b]\nk=2\n") << QString()
                                      << QStringList{"a", "c", "b", "a", "d", "b"}
                                      << QStringList{"1", "3", "2", "1", "-", "2"};
        // After x the next section in the file is B with k=2. A look-up that took the next match
        // in file order would return 2; the first section of the name holds 1.
        QTest::newRow("a repeated name right after")
            << QByteArray("[b]\nk=1\n[x]\nk=0\n[B]\nk=2\n[x]\nk=4\n") << QString()
            << QStringList{"x", "b", "b", "x"} << QStringList{"0", "1", "1", "0"};
        QTest::newRow("after a write") << QByteArray("[a]\nk=1\n[b]\nk=2\n") << QString("a")
                                       << QStringList{"a", "b", "a"} << QStringList{"9", "2", "9"};
        // A header line for this name would read back as s, since the first closing bracket ends a
        // name. Within the object the added section keeps its full name: "s]" gives 9 and s still
        // gives 1.
        QTest::newRow("an added name that reads as another")
            << QByteArray("[s]\nk=1\n") << QString("s]") << QStringList{"s]", "s", "s]"}
            << QStringList{"9", "1", "9"};
    }
    void LookUpsInAnyOrderFindTheFirstSection()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, written);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, expected);
        WriteBytes(Path(), file);
        TIniFile ini(Path());
        // The index is in use before the write below, so the write has to keep it in step with the
        // moved lines.
        for (const QString &other : QStringList{"o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"})
            QCOMPARE(ini.ReadString(other, "k", "-"), QStringLiteral("-"));
        if (!written.isEmpty())
            ini.WriteString(written, "k", "9");
        // The loop is bounded by the sections alone, so a row needs an expected value for each
        // section it names.
        for (qsizetype i = 0; i < sections.size(); ++i)
            QCOMPARE(ini.ReadString(sections[i], "k", "-"), expected[i]);
    }

    // 42 is the default the test passes, so a row that expects 42 says the text is not taken as a
    // number.
    void ReadInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("300000") << 300000;
        QTest::newRow("negative") << QByteArray("-12") << -12;
        QTest::newRow("hex") << QByteArray("0xff") << 255;
        QTest::newRow("letters") << QByteArray("abc") << 42;
        QTest::newRow("empty") << QByteArray("") << 42;
        // More than a 32-bit int can hold (2147483647). The default comes back, not a number cut
        // to its low bits.
        QTest::newRow("huge") << QByteArray("99999999999") << 42;
        // Of the two ways to mark a hexadecimal number, 0x is read and the dollar sign is not.
        QTest::newRow("dollar") << QByteArray("$10") << 42;
    }
    void ReadInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        WriteBytes(Path(), "[s]\r\nk=" + value + "\r\n");
        QCOMPARE(TIniFile(Path()).ReadInteger("s", "k", 42), expected);
    }

    void WriteKeepsEveryOtherLine()
    {
        WriteBytes(Path(), HandMade());
        TIniFile ini(Path());
        // The whole line is written anew: the blanks around the equals sign go and its line feed
        // becomes CR LF, while the second Seed stays as it was.
        ini.WriteInteger("_setup_", "SEED", 8);  // replaces the first Seed, keeps its spelling
        ini.WriteString("_Setup_", "NOTICE", "n"); // new key: after the last line of the section that is not blank
        ini.WriteString("item-0000", "eL", "link"); // after a last line without a line end
        ini.WriteString("Item-0001", "eT", "new"); // new section at the end
        ini.UpdateFile();
        // The full bytes are compared, so a changed line end or blank anywhere else fails the
        // test. Lines that were written end in CR LF, the others keep the ends they had.
        QCOMPARE(ReadBytes(Path()), QByteArray("; my vault\n"
                                               "[_SETUP_]\n"
                                               "seed=8\r\n"
                                               "Seed=99\n"
                                               "  Timer=  0x10  \n"
                                               "NOTICE=n\r\n"
                                               "\n"
                                               "[Other]\n"
                                               "A=\"quoted\"\n"
                                               "[_setup_]\n"
                                               "Dimmer=5\n"
                                               "no equals sign\n"
                                               "[Item-0000]\r\n"
                                               "eT=Title\r\n"
                                               "eN=last\r\n"
                                               "eL=link\r\n"
                                               "[Item-0001]\r\n"
                                               "eT=new\r\n"));
    }

    void DeleteKeyRemovesOnlyItsLine()
    {
        WriteBytes(Path(), HandMade());
        TIniFile ini(Path());
        ini.DeleteKey("_Setup_", "SEED");   // the first of the two goes; the second is read then
        ini.DeleteKey("Item-0000", "eN");   // the last line, without a line end
        ini.DeleteKey("Item-0000", "none"); // no such key: nothing happens
        ini.DeleteKey("Missing", "eT");
        // Read before UpdateFile, so the deletion has to show in memory first: with the line of 7
        // gone, the 99 of the second key is the first match.
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", 0), 99);
        ini.UpdateFile();
        // The CR LF of the title line before the deleted last line stays, so the file now ends
        // with a line end.
        QCOMPARE(ReadBytes(Path()), QByteArray(HandMade()).replace("seed = 7\n", "").replace("eN=last", ""));
    }

    // A section erased leaves every other byte; a later section of the name is read from then on,
    // and a section written again under the name goes to the end.
    void EraseSectionRemovesItsLinesOnly()
    {
        // Two sections whose names differ only in case, the first with an empty line at its end.
        // That empty line belongs to the section and goes with it.
        const QByteArray file = "[_Setup_]\r\nSeed=1\r\n[Draft]\r\neT=first\r\n\r\n[Item-0000]\r\neT=x\r\n"
                                "[draft]\r\neT=second\r\n";
        WriteBytes(Path(), file);
        TIniFile ini(Path());
        ini.EraseSection("DRAFT");
        ini.EraseSection("Missing");
        // Erasing took the first section of the name, so the second is now the first and is read.
        QCOMPARE(ini.ReadString("Draft", "eT", ""), QStringLiteral("second"));
        ini.EraseSection("Draft");
        // ReadBytes gives a result that tests false for a missing key, so no default has to be
        // told apart from a stored value.
        QVERIFY(!ini.ReadBytes("Draft", "eT"));
        ini.UpdateFile();
        QCOMPARE(ReadBytes(Path()), QByteArray("[_Setup_]\r\nSeed=1\r\n[Item-0000]\r\neT=x\r\n"));
        // A section is added at the end and then an earlier one is erased, so the new section
        // moves forward before it is stored. Its place must follow, or the wrong bytes would be
        // written.
        TIniFile again(Path());
        again.WriteString("Draft", "eT", "third");
        again.EraseSection("Item-0000");
        again.UpdateFile();
        QCOMPARE(ReadBytes(Path()), QByteArray("[_Setup_]\r\nSeed=1\r\n[Draft]\r\neT=third\r\n"));
    }

    void TrailingLineFeedIsWrittenRawAndReadsBackWithout()
    {
        TIniFile ini(Path());
        // The line feed in the value ends the line early, and the CR LF written after it becomes
        // an empty line of its own.
        ini.WriteString("s", "eN", "notes\n");
        // The same object already reads the value as it will read from the file, without the line
        // feed, so memory and file agree before UpdateFile.
        QCOMPARE(ini.ReadString("s", "eN", "x"), QStringLiteral("notes"));
        ini.UpdateFile();
        QCOMPARE(ReadBytes(Path()), QByteArray("[s]\r\neN=notes\n\r\n"));

        // Rewritten with a line feed again, the value keeps a single empty line after it;
        // rewritten without, the empty line stays; a new key goes before it.
        TIniFile again(Path());
        QCOMPARE(again.ReadString("s", "eN", "x"), QStringLiteral("notes"));
        // The old value's line and the empty line after it are in the file already. The new line
        // feed must reuse that empty line, or each rewrite would add one more.
        again.WriteString("s", "eN", "\n");
        again.UpdateFile();
        QCOMPARE(ReadBytes(Path()), QByteArray("[s]\r\neN=\n\r\n"));
        TIniFile plain(Path());
        plain.WriteString("s", "eN", "x");
        // The new key goes after the last line that is not blank, so the empty line left by the
        // old value stays at the end of the section.
        plain.WriteString("s", "eZ", "after");
        plain.UpdateFile();
        QCOMPARE(ReadBytes(Path()), QByteArray("[s]\r\neN=x\r\neZ=after\r\n\r\n"));
    }

    void ValuesHaveNoLengthCap()
    {
        const QString longValue(100000, u'A');
        TIniFile ini(Path());
        ini.WriteString("s", "k", longValue);
        ini.UpdateFile();
        // A new object reads the value, so all 100,000 characters have been through the file and
        // not just through memory.
        QCOMPARE(TIniFile(Path()).ReadString("s", "k", ""), longValue);
    }

    void NothingWrittenWithoutChanges()
    {
        WriteBytes(Path(), "[s]\nk=1\n");
        const QDateTime before = QFileInfo(Path()).lastModified();
        // Time has to pass, or a file rewritten at once could carry the same time stamp and the
        // test would pass although it was written.
        QTest::qWait(20);
        TIniFile ini(Path());
        ini.ReadString("s", "k", "");
        ini.UpdateFile();
        QCOMPARE(QFileInfo(Path()).lastModified(), before);
    }

    void FailedWriteKeepsOldFile()
    {
        // A file-size limit makes the write fail, for root too.
        const QString path = Path();
        WriteBytes(path, "[s]\r\nk=old\r\n");
        TIniFile ini(path);
        // The new value of 1000 characters is far beyond the limit of 100 bytes set below, while
        // the old file of 12 bytes is within it.
        ini.WriteString("s", "k", QString(1000, u'n'));
        {
            // The limit holds for the whole process, so it lives in a block of its own: it is
            // lifted at the end of the block, even when a failed check returns early.
            TFileSizeLimit limit(100);
            try {
                ini.UpdateFile();
                QFAIL("no error");
            } catch (const EIniFileException &e) {
                QCOMPARE(e.Message(), "Unable to write to " + path);
            }
        }
        QCOMPARE(ReadBytes(path), QByteArray("[s]\r\nk=old\r\n"));
        // Expects the profile file to be the only file in the folder, so a test before this one
        // must not leave another. Folders are not listed.
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), QStringList{"profile.ini"}); // no temporary left
    }

    void FolderInThePlaceOfTheFileIsAWriteError()
    {
        QVERIFY(QDir(FDir.path()).mkdir("folder.ini"));
        const QString path = FDir.filePath("folder.ini");
        // The constructor is inside the try block as well, because the error may come when the
        // folder is read or when it is written; either message will do.
        try {
            TIniFile ini(path);
            ini.WriteString("s", "k", "v");
            ini.UpdateFile();
            QFAIL("no error");
        } catch (const EIniFileException &e) {
            QVERIFY(e.Message() == "Unable to write to " + path || e.Message() == "Unable to read " + path);
        }
        QVERIFY(QFileInfo(path).isDir());
    }

    void NewFileIsPrivateAndExistingBecomesPrivate()
    {
        // With no umask the system takes no rights away, so a private file can only come from the
        // mode the writing code asks for. No check stands between here and the restoring call,
        // since a failed one would return and leave the mask at 0.
        const mode_t old = ::umask(0);
        TIniFile ini(Path());
        ini.WriteString("s", "k", "v");
        ini.UpdateFile();
        ::umask(old);
        // Qt keeps these rights in hexadecimal digits: 0x0777 picks user, group and other and
        // leaves out the separate owner digit. Read and write for the user make 0x0600, so the
        // group and other digits must be 0.
        QCOMPARE(QFileInfo(Path()).permissions() & 0x0777,
                 QFileDevice::ReadUser | QFileDevice::WriteUser);

        // As a file copied from a Windows disk arrives: readable, or writable, by everyone.
        for (const mode_t mode : {0644, 0777}) {
            QCOMPARE(::chmod(QFile::encodeName(Path()).constData(), mode), 0);
            TIniFile again(Path());
            again.WriteString("s", "k", "w");
            again.UpdateFile();
            QCOMPARE(QFileInfo(Path()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
    }

    void ByteOrderMarkKeepsItsEncoding_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::addColumn<bool>("utf16");
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF") << false;
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE") << true;
    }
    void ByteOrderMarkKeepsItsEncoding()
    {
        QFETCH(QByteArray, mark);
        QFETCH(bool, utf16);
        // Gives the bytes a file holds for a text: the mark, then the text in the encoding it
        // stands for. The encoder adds no mark by itself, so there is exactly one.
        const auto stored = [&](const QString &text) {
            return mark + (utf16 ? QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(text)) : text.toUtf8());
        };
        // The settings section right after the mark, lines that are not touched, text beyond ASCII.
        const QString text = QStringLiteral("[_Setup_]\r\nSeed=7\r\n; caf\u00e9 \u20ac \U0001F511\n"
                                            "[Item-0000]\r\neT=T\u00eftle\r\neN=last");
        // The key sign lies beyond 16 bits: two units in UTF-16, four bytes in UTF-8. It stands in
        // a line that is not touched and must come back unchanged.
        WriteBytes(Path(), stored(text));
        TIniFile ini(Path());
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", -1), 7);
        QCOMPARE(ini.ReadString("Item-0000", "eT", ""), QStringLiteral("T\u00eftle"));
        ini.WriteString("Item-0000", "eL", QStringLiteral("\u20ac link"));
        ini.WriteInteger("_setup_", "Seed", 8);
        ini.UpdateFile();
        // The added line and the line end put after "eN=last" must be in the file's own encoding
        // too. UTF-8 bytes in the UTF-16 file would fail here.
        QCOMPARE(ReadBytes(Path()), stored(QString(text).replace("Seed=7", "Seed=8") + "\r\neL=\u20ac link\r\n"));
        QCOMPARE(TIniFile(Path()).ReadString("Item-0000", "eL", ""), QStringLiteral("\u20ac link"));
    }

    void ByteOrderMarkOnlyAtTheStart()
    {
        // A mark later in the file is text; a file without one is written without one.
        const QByteArray bytes("[s]\r\nk=\xEF\xBB\xBFv\r\n");
        WriteBytes(Path(), bytes);
        TIniFile ini(Path());
        ini.WriteString("s", "n", "w");
        ini.UpdateFile();
        // The three mark bytes inside the value stay where they are, and none are put at the start
        // of the file.
        QCOMPARE(ReadBytes(Path()), bytes + "n=w\r\n");
    }

    // A file of 100,000 entries is read into memory of its own, not the heap's; it reads and
    // writes as a small one, with or without a byte-order mark.
    void LargeFileReadsAndWritesAsASmallOne_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("no mark") << QByteArray();
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF");
    }
    void LargeFileReadsAndWritesAsASmallOne()
    {
        QFETCH(QByteArray, mark);
        // Each filler line is 2 + 60 + 2 = 64 bytes, so 600,000 of them make 38,400,000 bytes. The
        // hand-made part comes after them, so its sections are found only by going through the
        // whole filler.
        const QByteArray filler = "[Filler]\r\n" + QByteArray("k=" + QByteArray(60, 'v') + "\r\n").repeated(600000);
        WriteBytes(Path(), mark + filler + HandMade());
        TIniFile ini(Path());
        QCOMPARE(ini.ReadString("filler", "K", ""), QString(60, u'v'));
        QCOMPARE(ini.ReadInteger("_Setup_", "Seed", -1), 7);
        QCOMPARE(ini.ReadString("Item-0000", "eN", "x"), QStringLiteral("last"));
        // Added after the very last line, which has no line end, so the file grows at its end.
        ini.WriteString("item-0000", "eL", "link");
        ini.UpdateFile();
        QCOMPARE(ReadBytes(Path()), mark + filler + HandMade() + "\r\neL=link\r\n");
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "TestIniFile.moc"
