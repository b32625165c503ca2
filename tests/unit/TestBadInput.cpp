// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "Exceptions.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace TestSupport;

// Hand-edited profile files and key files: each gets a defined result, none crashes or hangs,
// and rewriting an entry keeps every other line of the file as it was.
class TestBadInput : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Held by pointer because the module can be made only after the temporary folder has its key
    // file.
    std::unique_ptr<TdmiDat> FDat;
    QString Path() const { return FDir.filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }

private slots:
    // Qt Test runs this before any other slot, the _data slots included, so ProfileFiles_data can
    // already encipher titles with the derived key.
    void initTestCase()
    {
        WriteBytes(KeyPath(), CountingKey());
        FDat = std::make_unique<TdmiDat>(nullptr, KeyPath());
        QVERIFY(FDat->DeriveKey("password1"));
    }

    void ProfileFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("titles"); // the list, in file order
        // The number of entries found is checked apart from their titles; an entry with an empty
        // title still counts as one.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("passwordSet");
        QTest::addColumn<int>("timeout");

        // A non-zero seed and check value mark the profile as having a password. The check value
        // need not fit "password1" here, since the key was derived beforehand.
        const QByteArray setup = "[_Setup_]\r\nSeed=9\r\nDimmer=1\r\n";
        const QByteArray plain = "[_Setup_]\r\nSeed=0\r\nDimmer=0\r\n";
        // Titles are enciphered at key index 9, the Seed of the settings above. The rows keep that
        // index while eA varies, so a non-zero eA says that the title is enciphered but does not
        // choose its index.
        const auto enc = [&](const char *text) { return FDat->EncodeField(text, 9); };
        // The length is given because the bytes start with NULs, at which a plain C string would
        // end: two NULs, bin and the line end make 7.
        QTest::newRow("garbage and binary lines")
            << QByteArray("\x01\x02junk\xff\xfe\n" + plain + QByteArray("\0\0bin\r\n", 7)
                          + "[Item-0000]\r\neA=0\r\n=no key\r\neT=First title\r\nno equals sign\r\n")
            << QStringList{"First title"} << 1 << false << 300000;
        // Both lengths count the NUL: the file part has 28 bytes, the title 10 characters, 2
        // before the NUL and 7 after it.
        QTest::newRow("NUL inside a value") << plain + QByteArray("[Item-0000]\r\neT=Ti\0tle one\r\n", 28)
                                            << QStringList{QString::fromLatin1("Ti\0tle one", 10)} << 1 << false
                                            << 300000;
        // Names of sections and keys are compared without regard to case, and the first of several
        // equal ones wins, both for the key inside a section and for the section itself.
        QTest::newRow("odd case and repeats")
            << QByteArray(plain + "[ITEM-0000]\r\nET=First\r\net=Shadowed\r\n[item-0000]\r\neT=Second\r\n")
            << QStringList{"First"} << 1 << false << 300000;
        QTest::newRow("no settings section") << QByteArray("[Item-0000]\r\neT=Only one\r\n") << QStringList{"Only one"}
                                             << 1 << false << 300000;
        // -5 and 5 add up to 0, which counts as no password although neither value is 0.
        QTest::newRow("seed and check value cancel out") << QByteArray("[_Setup_]\r\nSeed=-5\r\nDimmer=5\r\n")
                                                         << QStringList{} << 0 << false << 300000;
        // The number does not fit an int, so the default of 300000 is used and not a cut-off
        // value.
        QTest::newRow("huge timer") << QByteArray(plain + "Timer=99999999999\r\n") << QStringList{} << 0 << false
                                    << 300000;
        QTest::newRow("hexadecimal timer") << QByteArray(plain + "Timer=0x10\r\n") << QStringList{} << 0 << false << 16;
        QTest::newRow("negative timer") << QByteArray(plain + "Timer=-1\r\n") << QStringList{} << 0 << false << -1;
        // eA=abc reads as 0, which marks the title as plain text even in a profile that has a
        // password.
        QTest::newRow("key byte not a number reads plain")
            << QByteArray(setup + "[Item-0000]\r\neA=abc\r\neT=Plain title\r\n") << QStringList{"Plain title"} << 1
            << true << 300000;
        QTest::newRow("negative and huge key bytes")
            << QByteArray(setup + "[Item-0000]\r\neA=-1\r\neT=" + enc("Minus one") + "\r\n[Item-0001]\r\neA=99999\r\neT="
                          + enc("Huge key") + "\r\n")
            << QStringList{"Minus one", "Huge key"} << 2 << true << 300000;
        // The extra A has no partner and is dropped, leaving "Odd". For the second title the
        // expected text comes from DecodeField itself, as it depends on the derived key; it is
        // trimmed because the listed titles are.
        QTest::newRow("odd length and not hexadecimal")
            << QByteArray(setup + "[Item-0000]\r\neA=7\r\neT=" + enc("Odd") + "A\r\n[Item-0001]\r\neA=7\r\neT="
                          + enc("zz").replace("7", "Z") + "\r\n")
            << QStringList{"Odd", QString::fromLatin1(FDat->DecodeField(enc("zz").replace("7", "Z"), 9)).trimmed()}
            << 2 << true << 300000;
        // A title deciphering to QQQQQ ends the list: neither it nor the entry after it is shown
        // or counted.
        QTest::newRow("title deciphering to the end marker")
            << QByteArray(setup + "[Item-0000]\r\neA=7\r\neT=" + enc("First") + "\r\n[Item-0001]\r\neA=7\r\neT="
                          + enc("QQQQQ") + "\r\n[Item-0002]\r\neA=7\r\neT=" + enc("Unreached") + "\r\n")
            << QStringList{"First"} << 1 << true << 300000;
        QTest::newRow("title deciphering to nothing") << QByteArray(setup + "[Item-0000]\r\neA=7\r\neT=\r\n")
                                                      << QStringList{""} << 1 << true << 300000;
        // The byte E9 followed by a blank is not valid UTF-8, so the text is read as Latin-1,
        // where E9 is the accented e.
        QTest::newRow("not UTF-8 reads as Latin-1") << QByteArray(plain + "[Item-0000]\r\neT=Caf\xe9 menu\r\n")
                                                    << QStringList{QString::fromUtf8("Caf\u00e9 menu")} << 1 << false
                                                    << 300000;
    }
    void ProfileFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, titles);
        QFETCH(int, count);
        QFETCH(bool, passwordSet);
        QFETCH(int, timeout);
        WriteBytes(Path(), file);

        TIniFile ini(Path());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        QCOMPARE(TdmiDat::IsPasswordSet(setup.Seed, setup.Dimmer), passwordSet);
        QCOMPARE(setup.Timeout, timeout);
        TRecordStore store(ini, *FDat, setup.Seed, setup.Dimmer);
        const TCatalogue catalogue = store.ScanCatalogue();
        QStringList listed;
        // The first 80 characters of a catalogue line hold the title, filled up with blanks; the
        // entry's number follows. Trimming gives back the bare title.
        for (const QString &line : catalogue.Lines)
            listed.append(Trim(line.left(80)));
        QCOMPARE(listed, titles);
        QCOMPARE(catalogue.Count, count);

        // Rewriting the first entry keeps every line of the file that is not one of its keys.
        if (count == 0)
            return;
        TRecord record = store.ReadRecord(RecordSection(0));
        store.WriteRecord(RecordSection(0), record, false);
        // The changes must be on disk before the next line, which compares the file's bytes and
        // not the values in memory.
        ini.UpdateFile();
        // Splitting at the line feed leaves the carriage return on each line, so a changed line
        // ending would fail the comparison as well.
        const QList<QByteArray> after = ReadBytes(Path()).split('\n');
        for (const QByteArray &line : file.split('\n')) {
            // A line without an equals sign is no entry key either, so junk lines have to survive
            // the rewrite unchanged.
            const QByteArray key = line.left(line.indexOf('=')).trimmed().toLower();
            const bool rewritten = QList<QByteArray>{"ea", "et", "el", "eu", "ep", "en"}.contains(key);
            QVERIFY2(rewritten || after.contains(line), line.constData());
        }
        // A second reader takes the title from the written file; the first one could answer from
        // what it holds in memory.
        TIniFile again(Path());
        QCOMPARE(TRecordStore(again, *FDat, setup.Seed, setup.Dimmer).ReadRecord(RecordSection(0)).Title,
                 Trim(OneLineText(record.Title))); // a NUL read as it stands is written as a space
    }

    void TenMegabyteLine()
    {
        const QByteArray title(10 * 1024 * 1024, 'x');
        WriteBytes(Path(), "[Item-0000]\r\neT=" + title + "\r\n");
        QElapsedTimer timer;
        // The clock starts after the file is written, so the limit covers reading and listing
        // alone. Work that grows with the square of the line's length would exceed it by far.
        timer.start();
        TIniFile ini(Path());
        const TCatalogue catalogue = TRecordStore(ini, *FDat, 0, 0).ScanCatalogue();
        // The title is cut to the 80 characters of its column, and the entry number 0 follows
        // directly.
        QCOMPARE(catalogue.Lines, QStringList{QString(80, u'x') + "0"});
        QVERIFY(timer.elapsed() < 5000);
    }

    void KeyFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("masterKey");
        // An empty expected key stands for a refusal; KeyFiles branches on it.
        QTest::newRow("empty: cannot be read") << QByteArray() << QByteArray();
        // A short file is filled up with zero bytes: 3 bytes read and 253 added make the 256 of a
        // master key. Of a longer file the first 256 count.
        QTest::newRow("short") << QByteArray("abc") << QByteArray("abc") + QByteArray(253, '\0');
        QTest::newRow("long") << CountingKey() + "tail" << CountingKey();
    }
    void KeyFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, masterKey);
        const QString path = FDir.filePath("k.dat");
        WriteBytes(path, bytes);
        TdmiDat dat(nullptr, path);
        if (masterKey.isEmpty()) {
            // While the recorder lives, ending the program becomes a TProcessExit exception with
            // its code kept, so the test itself goes on.
            TExitRecorder exit;
            DialogScript::Start();
            // The answer is queued beforehand because the message is shown inside LoadMasterKey,
            // with no user there to close it.
            DialogScript::QueueAnswer(mrOk);
            QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.LoadMasterKey());
            QCOMPARE(exit.Code, 9);
            QCOMPARE(DialogScript::TakeShown()[0].Text, "The key file " + path + " cannot be read.");
            DialogScript::Reset();
        } else {
            dat.LoadMasterKey();
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(dat.MasterKey().data()), 256), masterKey);
        }
        // Loading must leave the key file as it was, also when it is too short or too long: other
        // bytes would give another key, and the profile could no longer be read.
        QCOMPARE(ReadBytes(path), bytes);
    }

    void PipeInPlaceOfAFileDoesNotBlock()
    {
        const QString pipe = FDir.filePath("pipe");
        // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
        // blocking open would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        // The braces matter: TIniFile(pipe) as a statement would declare a new variable named pipe
        // instead of opening the file.
        QVERIFY_THROWS_EXCEPTION(EIniFileException, TIniFile{pipe});
        TdmiDat dat(nullptr, pipe);
        TExitRecorder exit;
        DialogScript::Start();
        DialogScript::QueueAnswer(mrOk);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.LoadMasterKey()); // the pipe is neither read nor replaced
        QCOMPARE(exit.Code, 9);
        DialogScript::Reset();
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &info), 0);
        // Still being a pipe shows that no regular key file was created under its name.
        QVERIFY(S_ISFIFO(info.st_mode));
    }
};

QTEST_GUILESS_MAIN(TestBadInput)
#include "TestBadInput.moc"
