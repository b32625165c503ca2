// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"
#include "RecordStore.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QTemporaryDir>
#include <QTest>

using namespace TestSupport;

// Exercises TRecordStore on ini files in a temporary directory, with one TdmiDat whose key is
// derived once and shared by the slots. A slot typically fills the file through Operation, Build
// or raw bytes, then checks the stored text or the record read back. The seed and dimmer given to
// the store select the mode: 0 and 0 keep fields plain, Seed and FDimmer encipher them. Titles are
// then enciphered under the seed, the other fields under the entry's key byte eA XORed with a
// constant per field: 0xA5 for eL, 0x5A for eU, 0xAA for eP, 0x55 for eN.
class TestRecordStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    std::unique_ptr<TdmiDat> FDat;
    const QByteArray FPassword = "password1";
    // Must be taken from the same text as FPassword: the key in FDat is derived from one, the
    // dimmer handed to the store from the other.
    int FDimmer = TdmiDat::PasswordSum(QStringLiteral("password1"));
    static constexpr int Seed = 9;

    QString Path() const { return FDir.filePath("hollyvane.ini"); }

    // One store operation: read the file, run the work, write the file.
    template<typename Work>
    void Operation(int seed, int dimmer, Work work)
    {
        // The store works on this object, not on the disk, so both live for one call and the next
        // Operation starts from what was really written.
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, seed, dimmer);
        work(store);
        ini.UpdateFile();
    }

    // Plain entries with the given titles: "$$DELETED$$" stores a deletion, "QQQQQ" a title that
    // only an editor can write, an empty title leaves the section out.
    void Build(const QStringList &titles)
    {
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, 0, 0);
        store.WriteSetup({}, true);
        for (int i = 0; i < titles.size(); ++i) {
            // The section number is the index in titles, so an empty title leaves a gap in the
            // numbering instead of moving later entries up.
            const QString section = RecordSection(i);
            if (titles[i] == Profile::DeletedMarker) {
                store.DeleteRecord(section);
            } else if (titles[i] == Profile::EndMarker) {
                // Written straight into the ini, because WriteRecord throws EReservedTitle for
                // this title.
                ini.WriteString(section, "eA", "0");
                ini.WriteString(section, "eT", titles[i]);
            } else if (!titles[i].isEmpty()) {
                // The link carries the index, "link3" for entry 3, so a later check can tell
                // whether fields were mixed up between entries. The notes have two lines to
                // exercise the $$CR$$ form.
                TRecord r{titles[i], "link" + QString::number(i), "name", "pass", "line 1\nline 2", 0};
                store.WriteRecord(section, r, true);
            }
        }
        ini.UpdateFile();
    }

    // Parses the file again at each call, so a check made through it sees what reached the disk
    // and not what a store still holds in memory.
    TIniFile Ini() const { return TIniFile(Path()); }

private slots:
    // Runs once before the other slots. The key file has to be there before TdmiDat is built on
    // its path, and if the key cannot be derived Qt Test skips the remaining slots.
    void initTestCase()
    {
        WriteBytes(FDir.filePath("hollyvane.dat"), CountingKey());
        FDat = std::make_unique<TdmiDat>(nullptr, FDir.filePath("hollyvane.dat"));
        QVERIFY(FDat->DeriveKey(FPassword));
    }
    // Called before each slot and each data row, so no entries carry over. The key file stays, as
    // FDat is shared. On the first call there is nothing to remove and the false result is
    // ignored.
    void init() { QFile::remove(Path()); }

    // Follows one file through setup, two new entries, a rewrite and a deletion, each in its own
    // Operation, so the text also survives being parsed and written again between the steps.
    void FileBuiltByASequenceOfWrites()
    {
        Operation(0, 0, [](TRecordStore &s) { s.WriteSetup({0, 0, 300000}, true); });
        Operation(0, 0, [](TRecordStore &s) {
            TRecord r{" Bank account ", "https://bank.example ", "me", "pw", "a\n\n b ", 0};
            s.WriteRecord(RecordSection(s.NextRecordNumber()), r, true);
        });
        Operation(0, 0, [](TRecordStore &s) {
            TRecord r{"Second entry", {}, {}, {}, {}, 0};
            s.WriteRecord(RecordSection(s.NextRecordNumber()), r, true);
        });
        // A rewrite passes the record as read back, with a new title; the last argument is false
        // because the section exists already.
        Operation(0, 0, [](TRecordStore &s) {
            TRecord r = s.ReadRecord(RecordSection(0));
            r.Title = "Bank account 2";
            s.WriteRecord(RecordSection(0), r, false);
        });
        Operation(0, 0, [](TRecordStore &s) { s.DeleteRecord(RecordSection(1)); });
        // Compared byte for byte, line ends included. The notes "a\n\n b " lose the blank line and
        // the outer spaces and become a$$CR$$b. The deleted entry keeps its section with empty
        // fields, so its number stays occupied. A section written with true ends its last value in
        // a bare line feed, which leaves a blank line before the next section.
        QCOMPARE(ReadBytes(Path()), QByteArray("[_Setup_]\r\n"
                                               "Seed=0\r\n"
                                               "Dimmer=0\r\n"
                                               "Timer=300000\r\n"
                                               "NOTICE=DO NOT TAMPER WITH THIS DATABLOCK !!!!\n\r\n"
                                               "[Item-0000]\r\n"
                                               "eA=0\r\n"
                                               "eT=Bank account 2\r\n"
                                               "eL=https://bank.example\r\n"
                                               "eU=me\r\n"
                                               "eP=pw\r\n"
                                               "eN=a$$CR$$b\r\n"
                                               "\r\n"
                                               "[Item-0001]\r\n"
                                               "eA=0\r\n"
                                               "eT=$$DELETED$$\r\n"
                                               "eL=\r\n"
                                               "eU=\r\n"
                                               "eP=\r\n"
                                               "eN=\n\r\n"));
        // With false the settings are replaced where they stand and NOTICE gets no extra line
        // feed; the blank line already in the file still separates it from the first entry.
        Operation(0, 0, [](TRecordStore &s) { s.WriteSetup({12, 34, 60000}, false); });
        QVERIFY(ReadBytes(Path()).startsWith("[_Setup_]\r\nSeed=12\r\nDimmer=34\r\nTimer=60000\r\n"
                                             "NOTICE=DO NOT TAMPER WITH THIS DATABLOCK !!!!\r\n\r\n[Item-0000]"));
        QCOMPARE(TRecordStore::ReadSetup(TIniFile(Path())).Timeout, 60000);
    }

    // A file with nothing but Seed still yields a full TSetup: the missing Dimmer reads as 0 and
    // the missing Timer as 300000.
    void SetupDefaults()
    {
        WriteBytes(Path(), "[_Setup_]\r\nSeed=3\r\n");
        const TSetup setup = TRecordStore::ReadSetup(TIniFile(Path()));
        QCOMPARE(setup.Seed, 3);
        QCOMPARE(setup.Dimmer, 0);
        QCOMPARE(setup.Timeout, 300000);
    }

    // Blank lines at the start and end are dropped and the remaining line is trimmed before
    // storing. A $$CR$$ typed by the user is not escaped, so it comes back as a line break, and
    // the spaces around it stay because reading does not trim the pieces.
    void NotesSplitAndJoin()
    {
        Operation(0, 0, [](TRecordStore &s) {
            TRecord r{"Title one", {}, {}, {}, "  \n x $$CR$$ y\n\n", 0};
            s.WriteRecord(RecordSection(0), r, false);
        });
        TIniFile ini(Path());
        QCOMPARE(ini.ReadString("Item-0000", "eN", "?"), QStringLiteral("x $$CR$$ y"));
        QCOMPARE(TRecordStore(ini, *FDat, 0, 0).ReadRecord(RecordSection(0)).Notes, QStringLiteral("x \n y"));
    }

    void NextRecordNumber_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("expected");
        const QString d = Profile::DeletedMarker;
        QTest::newRow("no entries") << QStringList{} << 0;
        // The lowest deleted number is reused: 2 and 3 are both free, 2 is expected. With no
        // deletion the result is one past the last entry, 5 for entries 0 to 4.
        QTest::newRow("first deleted is taken") << QStringList{"a", "b", d, d, "e"} << 2;
        QTest::newRow("none deleted") << QStringList{"a", "b", "c", "d", "e"} << 5;
    }
    void NextRecordNumber()
    {
        QFETCH(QStringList, titles);
        QFETCH(int, expected);
        Build(titles);
        TIniFile ini(Path());
        QCOMPARE(TRecordStore(ini, *FDat, 0, 0).NextRecordNumber(), expected);
    }

    // A line is the title padded or cut to 80 characters, followed by the record number. "Bank"
    // has 4 characters and so takes 76 spaces. The number is that of the section, not the position
    // in the list, which is why "Mail" after a deleted entry shows 2.
    void ScanCatalogue_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("count");
        const QString d = Profile::DeletedMarker;
        const QString longTitle = QString(100, u'x');
        QTest::newRow("empty") << QStringList{} << QStringList{} << 0;
        // Count is the number of sections walked, deleted ones included: three lines but a count
        // of 4.
        QTest::newRow("deleted skipped, counted") << QStringList{"Bank", d, "Mail", "Shop"}
                                                  << QStringList{"Bank" + QString(76, u' ') + "0",
                                                                 "Mail" + QString(76, u' ') + "2",
                                                                 "Shop" + QString(76, u' ') + "3"}
                                                  << 4;
        // Section 2 does not exist, so the scan stops there with a count of 2 and never reaches
        // "Shop" in section 3.
        QTest::newRow("a gap ends the scan") << QStringList{"Bank", "Mail", "", "Shop"}
                                             << QStringList{"Bank" + QString(76, u' ') + "0",
                                                            "Mail" + QString(76, u' ') + "1"}
                                             << 2;
        // Cutting 100 characters to 80 keeps the number at the same column as in the other lines.
        QTest::newRow("long title cut") << QStringList{longTitle} << QStringList{QString(80, u'x') + "0"} << 1;
        // The end marker stops the scan just as a gap does: it is neither listed nor counted, and
        // "Shop" behind it is not seen.
        QTest::newRow("end marker as a title") << QStringList{"Bank", "QQQQQ", "Shop"}
                                               << QStringList{"Bank" + QString(76, u' ') + "0"} << 1;
    }
    void ScanCatalogue()
    {
        QFETCH(QStringList, titles);
        QFETCH(QStringList, lines);
        QFETCH(int, count);
        Build(titles);
        TIniFile ini(Path());
        const TCatalogue catalogue = TRecordStore(ini, *FDat, 0, 0).ScanCatalogue();
        QCOMPARE(catalogue.Lines, lines);
        QCOMPARE(catalogue.Count, count);
    }

    // A scan given an earlier scan's lines lists the same, sharing the text of the lines that are equal.
    void ScanCatalogueAfterAnEarlierScan_data()
    {
        // The earlier lines are a hint and must not affect the result, whether they are outdated,
        // too few, too many or malformed.
        QTest::addColumn<QStringList>("previous");
        const auto line = [](const QString &title, int recNo) { return ListEntry(title, recNo); };
        QTest::newRow("none") << QStringList{};
        QTest::newRow("the same") << QStringList{line("Bank", 0), line("Mail", 2), line("Shop", 3)};
        QTest::newRow("a title changed") << QStringList{line("Bank", 0), line("Post", 2), line("Shop", 3)};
        QTest::newRow("an entry came") << QStringList{line("Bank", 0), line("Shop", 3)};
        QTest::newRow("an entry left") << QStringList{line("Bank", 0), line("Bin", 1), line("Mail", 2),
                                                      line("Shop", 3)};
        QTest::newRow("entries beyond the end") << QStringList{line("Bank", 0), line("Mail", 2), line("Shop", 3),
                                                               line("Shop", 4), line("Yard", 9)};
        // "Bank" without padding and the null text are too short to have a number at column 80;
        // the scan has to cope with them and still share the two proper lines.
        QTest::newRow("lines without a number") << QStringList{"Bank", line("Mail", 2), QString(), line("Shop", 3)};
    }
    void ScanCatalogueAfterAnEarlierScan()
    {
        QFETCH(QStringList, previous);
        Build({"Bank", Profile::DeletedMarker, "Mail", "Shop"});
        TIniFile ini(Path());
        const TRecordStore store(ini, *FDat, 0, 0);
        // The scan without earlier lines serves as the reference for the one that gets them.
        const TCatalogue expected = store.ScanCatalogue();
        const TCatalogue catalogue = store.ScanCatalogue(previous);
        QCOMPARE(catalogue.Lines, expected.Lines);
        QCOMPARE(catalogue.Count, expected.Count);
        for (const QString &listed : catalogue.Lines) {
            const auto same = std::find(previous.begin(), previous.end(), listed);
            // Compares addresses, not characters: equal pointers show that both strings share one
            // buffer. Comparing the strings would prove nothing here, since std::find has already
            // matched them by value. Lines not found in previous, such as "Mail" when it was
            // "Post" before, are left out.
            if (same != previous.end())
                QCOMPARE(listed.constData(), same->constData());
        }
    }

    void EncipheredStorage()
    {
        TRecord written{" Bank account ", "https://bank.example", "me", "secret", "a\nb", 0};
        Operation(Seed, FDimmer, [&](TRecordStore &s) { s.WriteRecord(RecordSection(0), written, true); });
        // WriteRecord takes the record by reference and leaves the key byte it chose in Key.
        const int key = written.Key;
        // 0 is the mark of a plain entry, so an enciphered one needs 1 to 255.
        QVERIFY(key >= 1 && key <= 255);
        // These four equal the field constants 0x55, 0x5A, 0xA5 and 0xAA. A key of 90, for
        // example, would give 90 ^ 0x5A = 0 for eU.
        QVERIFY(key != 85 && key != 90 && key != 165 && key != 170);

        const TIniFile ini = Ini();
        QCOMPARE(ini.ReadInteger("Item-0000", "eA", -1), key);
        // The title depends on the seed alone, not on eA, and it is trimmed before it is
        // enciphered.
        QCOMPARE(ini.ReadString("Item-0000", "eT", ""), QString::fromLatin1(FDat->EncodeField("Bank account", Seed)));
        QCOMPARE(ini.ReadString("Item-0000", "eU", ""), QString::fromLatin1(FDat->EncodeField("me", key ^ 0x5A)));
        // The notes are joined into one line first and enciphered afterwards, so the $$CR$$ marks
        // are not visible in the file.
        QCOMPARE(ini.ReadString("Item-0000", "eN", ""),
                 QString::fromLatin1(FDat->EncodeField("a$$CR$$b", key ^ 0x55)));

        TIniFile again(Path());
        const TRecord read = TRecordStore(again, *FDat, Seed, FDimmer).ReadRecord(RecordSection(0));
        QCOMPARE(read.Title, QStringLiteral("Bank account"));
        QCOMPARE(read.Link, written.Link);
        QCOMPARE(read.Pass, written.Pass);
        QCOMPARE(read.Notes, written.Notes);
        QCOMPARE(read.Key, key);
    }

    // Build stores eA=0. Reading such an entry with a password set returns its plain text along
    // with a new non-zero key, and the write then uses that very key, so the entry turns
    // enciphered the first time it is saved.
    void PlainEntryGetsAFreshKeyWhileAPasswordIsSet()
    {
        Build({"Plain entry"});
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, Seed, FDimmer);
        TRecord r = store.ReadRecord(RecordSection(0));
        QCOMPARE(r.Title, QStringLiteral("Plain entry"));
        QVERIFY(r.Key != 0 && r.Key != 85 && r.Key != 90 && r.Key != 165 && r.Key != 170);
        store.WriteRecord(RecordSection(0), r, false);
        QCOMPARE(ini.ReadInteger("Item-0000", "eA", 0), r.Key);
        QCOMPARE(ini.ReadString("Item-0000", "eP", ""), QString::fromLatin1(FDat->EncodeField("pass", r.Key ^ 0xAA)));
    }

    void NoPasswordStoresPlain()
    {
        // The key 77 brought in must not survive: a plain write resets it to 0 in the caller's
        // record and in eA.
        TRecord r{"Some title", "l", "n", "p", "", 77};
        // Neither number is 0, but they sum to 0, and the entry is still expected to be stored
        // plain.
        Operation(5, -5, [&](TRecordStore &s) { s.WriteRecord(RecordSection(0), r, false); });
        QCOMPARE(r.Key, 0);
        QCOMPARE(Ini().ReadInteger("Item-0000", "eA", -1), 0);
        QCOMPARE(Ini().ReadString("Item-0000", "eP", ""), QStringLiteral("p"));
    }

    void HandEditedKeyByteStaysInsideTheKey()
    {
        // eA 300 and Seed 265 are taken modulo 256 where they index the key.
        WriteBytes(Path(), "[Item-0000]\r\neA=300\r\neT=" + FDat->EncodeField("Title one", Seed) + "\r\neL="
                               + FDat->EncodeField("link", (300 ^ 0xA5) & 0xFF) + "\r\n");
        TIniFile ini(Path());
        // The link's index is 300 ^ 0xA5 = 393, and 393 & 0xFF = 137. For the title, 256 + 9 = 265
        // comes back to 9, the Seed it was enciphered with.
        const TRecord r = TRecordStore(ini, *FDat, 256 + Seed, FDimmer).ReadRecord(RecordSection(0));
        // The reduction applies to the index alone; the record reports eA as it stands in the
        // file.
        QCOMPARE(r.Key, 300);
        QCOMPARE(r.Title, QStringLiteral("Title one"));
        QCOMPARE(r.Link, QStringLiteral("link"));
    }

    // Values edited by hand: a title in the Windows code page, plain or enciphered, stray bytes
    // before the digits, key bytes that are not plain decimal. eT as it reads after the re-key
    // pass, and the title as it reads back after a change of password.
    void HandEditedValues_data()
    {
        QTest::addColumn<QByteArray>("keyByte");
        QTest::addColumn<QByteArray>("title");
        QTest::addColumn<QString>("listed");
        QTest::addColumn<int>("key"); // -1: a fresh one
        QTest::addColumn<QByteArray>("rekeyed");
        QTest::addColumn<QByteArray>("readBack");
        // "Bank" enciphered under Seed, two hexadecimal digits for each byte.
        const QByteArray bank = "F3C2CDCC";
        // A lone \xe9 is not valid UTF-8, so the title is read in the Windows code page. Storing
        // it again turns it into UTF-8, where each accented letter takes two bytes: 10 characters
        // become 12 bytes, or 24 digits.
        QTest::newRow("Windows-1252, plain") << QByteArray("0") << QByteArray("Caf\xe9 cr\xe8me")
                                             << QStringLiteral(u"Caf\u00e9 cr\u00e8me") << -1
                                             << QByteArray("F2C2C5641682D7B34339EEE6")
                                             << QByteArray("Caf\xc3\xa9 cr\xc3\xa8me");
        // Four bytes go in and five come out, because the accented letter grows from one byte to
        // two when it is enciphered again.
        QTest::newRow("Windows-1252, enciphered") << QByteArray("7") << QByteArray("F2C2C54E")
                                                  << QStringLiteral(u"Caf\u00e9") << 7 << QByteArray("F2C2C56416")
                                                  << QByteArray("Caf\xc3\xa9");
        // The literal is in two pieces because F is a hexadecimal digit and would otherwise be
        // taken into the \xe9 escape.
        QTest::newRow("stray byte before the digits") << QByteArray("7") << QByteArray("\xe9" "F3C2CDCC")
                                                      << QStringLiteral(u"\u00b1Pajs") << 7
                                                      << QByteArray("7312F3C6D5D1") << QByteArray("\xc2\xb1Pajs");
        QTest::newRow("key byte in blanks") << QByteArray(" 12 ") << bank << QStringLiteral("Bank") << 12 << bank
                                            << QByteArray("Bank");
        // The 0x prefix is understood, so this reads as 16; the $ form in the rows below is not.
        QTest::newRow("key byte in hexadecimal") << QByteArray("0x10") << bank << QStringLiteral("Bank") << 16 << bank
                                                 << QByteArray("Bank");
        QTest::newRow("negative key byte") << QByteArray("-5") << bank << QStringLiteral("Bank") << -5 << bank
                                           << QByteArray("Bank");
        // An eA that does not parse, or does not fit an int as with 99999999999, counts as 0. The
        // entry is then plain, so the eight digits of bank are themselves the title, and
        // enciphering them gives sixteen.
        for (const char *notANumber : {"$1F", "abc", "99999999999"})
            QTest::newRow(notANumber) << QByteArray(notANumber) << bank << QString::fromLatin1(bank) << -1
                                      << QByteArray("F790E095FCE6F782") << bank;
    }
    void HandEditedValues()
    {
        QFETCH(QByteArray, keyByte);
        QFETCH(QByteArray, title);
        QFETCH(QString, listed);
        QFETCH(int, key);
        QFETCH(QByteArray, rekeyed);
        QFETCH(QByteArray, readBack);
        const QByteArray file = "[Item-0000]\r\neA=" + keyByte + "\r\neT=" + title + "\r\n";
        // Reads the file anew on each call, which lets the same lambda be used after any later
        // Operation.
        const auto storedTitle = [this] { return ToNarrow(Ini().ReadString("Item-0000", "eT", "?")); };

        WriteBytes(Path(), file);
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, Seed, FDimmer);
        QCOMPARE(store.ScanCatalogue().Lines, QStringList{listed + QString(80 - listed.size(), u' ') + "0"});
        const TRecord read = store.ReadRecord(RecordSection(0));
        QCOMPARE(read.Title, listed);
        if (key >= 0)
            QCOMPARE(read.Key, key);

        Operation(Seed, FDimmer, [](TRecordStore &s) { s.RekeyAll(1); });
        // An exact value can be expected even where the entry gets a fresh key, since eT is
        // enciphered under the seed and FDat's key comes from fixed input.
        QCOMPARE(storedTitle(), rekeyed);
        // Re-enciphered under the same key, as a change of password reads and writes it.
        WriteBytes(Path(), file);
        // Starts from the hand-edited file again, so the result does not depend on the re-key pass
        // above. A failed QVERIFY returns from the lambda alone: the failure is recorded, but
        // Operation still writes the file.
        Operation(Seed, FDimmer, [this](TRecordStore &s) { QVERIFY(s.ReencipherAll(*FDat, Seed, FDimmer)); });
        // A new object is needed, because ini still holds the file as it was before both passes.
        TIniFile changed(Path());
        QCOMPARE(ToNarrow(TRecordStore(changed, *FDat, Seed, FDimmer).ReadRecord(RecordSection(0)).Title), readBack);
    }

    void RekeyThenReencipherEveryEntry()
    {
        const QString d = Profile::DeletedMarker;
        Build({"Entry zero", "Entry one", d, "Entry three", "Entry four"});

        // The entries begin plain, and this pass gives them their key bytes. The 5 matches the
        // number of sections Build wrote, the deleted one included.
        Operation(Seed, FDimmer, [](TRecordStore &s) { s.RekeyAll(5); });
        const TIniFile keyed = Ini();
        // Entry 2 is left out because it is deleted and is checked separately below.
        for (int i : {0, 1, 3, 4}) {
            const QString section = RecordSection(i);
            const int key = keyed.ReadInteger(section, "eA", 0);
            QVERIFY2(key != 0 && key != 85 && key != 90 && key != 165 && key != 170, qPrintable(section));
            // Deciphering with the key byte found in the file shows that eA and the fields were
            // written as a pair, and the number in the link that they belong to this section.
            QCOMPARE(FDat->DecodeField(keyed.ReadString(section, "eL", "").toLatin1(), key ^ 0xA5),
                     "link" + QByteArray::number(i));
            QCOMPARE(FDat->DecodeField(keyed.ReadString(section, "eN", "").toLatin1(), key ^ 0x55),
                     QByteArray("line 1$$CR$$line 2"));
        }
        // The deletion mark has to stay readable with eA=0, as it is what tells a free number from
        // a used one.
        QCOMPARE(keyed.ReadInteger("Item-0002", "eA", -1), 0);
        QCOMPARE(keyed.ReadString("Item-0002", "eT", ""), d);

        // Re-enciphered under the same key, every entry keeps its key byte and its bytes: no eN
        // value gained a line feed, the deleted entry stays plain.
        const QByteArray keyedFile = ReadBytes(Path());
        Operation(Seed, FDimmer, [this](TRecordStore &s) { QVERIFY(s.ReencipherAll(*FDat, Seed, FDimmer)); });
        QCOMPARE(ReadBytes(Path()), keyedFile);
    }

    // A reserved title raises before anything is written, also with a password set, where the
    // entry would otherwise go into the file plain.
    void ReservedTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("deleted marker") << Profile::DeletedMarker << true;
        // The title is trimmed before the comparison, so blanks and line breaks around the marker
        // do not disguise it; U+2028 in the next row counts as such a blank too.
        QTest::newRow("in blanks and a line break") << " \t$$DELETED$$\r\n" << true;
        QTest::newRow("after a line separator") << QStringLiteral(u"\u2028$$DELETED$$") << true;
        QTest::newRow("end marker") << Profile::EndMarker << true;
        // The match is case-sensitive and covers the whole title, so this row and the next are
        // ordinary titles.
        QTest::newRow("other case") << "$$deleted$$" << false;
        QTest::newRow("marker inside") << "$$DELETED$$ 2" << false;
    }
    void ReservedTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, reserved);
        QCOMPARE(IsReservedTitle(title), reserved);
        // Puts settings into the file first, so the comparison after a refused write has real
        // content to protect.
        Operation(Seed, FDimmer, [this](TRecordStore &s) { s.WriteSetup({Seed, FDimmer}, true); });
        const QByteArray before = ReadBytes(Path());
        TRecord r{title, "https://bank.example", "me", "plain-secret", "notes", 0};
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, Seed, FDimmer);
        if (reserved) {
            QVERIFY_THROWS_EXCEPTION(EReservedTitle, store.WriteRecord(RecordSection(0), r, true));
            // Writing out after the exception shows that the ini object was not changed either: a
            // field set before the throw would now appear in the file.
            ini.UpdateFile();
            QCOMPARE(ReadBytes(Path()), before);
        } else {
            store.WriteRecord(RecordSection(0), r, true);
            QCOMPARE(store.ReadRecord(RecordSection(0)).Title, Trim(title));
        }
    }

    // Control characters in every field, with and without a password: the one-line fields hold
    // them as spaces, the notes keep their lines, the file gains no line, and every entry
    // deciphers to text (what the password change requires).
    void ControlCharactersWrittenAsSpaces_data()
    {
        QTest::addColumn<bool>("enciphered");
        QTest::newRow("plain") << false;
        QTest::newRow("enciphered") << true;
    }
    void ControlCharactersWrittenAsSpaces()
    {
        QFETCH(bool, enciphered);
        const int seed = enciphered ? Seed : 0;
        const int dimmer = enciphered ? FDimmer : 0;
        // The password holds line breaks, a section header and an eT line. If the breaks were
        // kept, the file would gain a section Item-0002.
        TRecord r{"Bank\naccount\t1", QStringLiteral(u"https://caf\u00e9.example/\u2028\u0085x"), "me\x0b\x0c\x01\x7f!",
                  "pw2\n[Item-0002]\neT=Ghost entry injected", QStringLiteral(u"one\ttwo\r\nthree\x1b\n\u2029four"), 0};
        Operation(seed, dimmer, [&](TRecordStore &s) {
            s.WriteSetup({seed, dimmer}, true);
            s.WriteRecord(RecordSection(0), r, true);
        });
        const QByteArray file = ReadBytes(Path());
        // The 6 are the header, Seed, Dimmer, Timer, NOTICE and a blank line; the 8 are the
        // header, six fields and a blank line. This count matters because the scan would not
        // notice an added Item-0002: it stops at the missing Item-0001.
        QCOMPARE(file.count('\n'), 14); // the settings' 6 lines and the entry's 8, with the notes' own line feed
        // The plain text can be compared in full, whereas the enciphered one depends on a key byte
        // the store picks. Each control character becomes one space, so the four in the name leave
        // four.
        if (!enciphered)
            QVERIFY(file.endsWith("[Item-0000]\r\neA=0\r\neT=Bank account 1\r\neL=https://caf\xc3\xa9.example/  x\r\n"
                                  "eU=me    !\r\neP=pw2 [Item-0002] eT=Ghost entry injected\r\n"
                                  "eN=one two$$CR$$three$$CR$$four\n\r\n"));

        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, seed, dimmer);
        QCOMPARE(store.ScanCatalogue().Count, 1);
        const TRecord read = store.ReadRecord(RecordSection(0));
        QCOMPARE(read.Title, QStringLiteral("Bank account 1"));
        QCOMPARE(read.Link, QStringLiteral(u"https://caf\u00e9.example/  x"));
        QCOMPARE(read.Name, QStringLiteral("me    !"));
        QCOMPARE(read.Pass, QStringLiteral("pw2 [Item-0002] eT=Ghost entry injected"));
        QCOMPARE(read.Notes, QStringLiteral("one two\nthree\nfour"));
        QVERIFY(store.ReencipherAll(*FDat, seed, dimmer));
    }

    // A value that already holds a control character reads as it did.
    void ControlCharacterInTheFileReadsAsBefore()
    {
        const int key = 7;
        // The password is enciphered at 7 ^ 0xAA = 173. Its literal is split because the 2 would
        // otherwise be read as part of the \x0b escape.
        WriteBytes(Path(), "[Item-0000]\r\neA=7\r\neT=" + FDat->EncodeField("Title one", Seed) + "\r\neP="
                               + FDat->EncodeField("pw\x0b" "2", key ^ 0xAA) + "\r\n");
        TIniFile ini(Path());
        const TRecord read = TRecordStore(ini, *FDat, Seed, FDimmer).ReadRecord(RecordSection(0));
        // Control characters are replaced when a record is written, not when it is read, so the
        // stored value comes back unchanged.
        QCOMPARE(read.Pass, QStringLiteral("pw\x0b" "2"));
    }
};

QTEST_GUILESS_MAIN(TestRecordStore)
#include "TestRecordStore.moc"
