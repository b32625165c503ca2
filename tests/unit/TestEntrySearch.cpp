// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"
#include "MemoryScan.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "TitleSearch.h"
#include "iDat.h"

#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

using namespace TestSupport;

// The search over every field but the password: the catalogue scan deciphers the link, user name
// and notes of the listed entries in its one pass, and a query's words are looked for in them and
// in the title.
class TestEntrySearch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    std::unique_ptr<TdmiDat> FDat;
    static constexpr int Seed = 9;
    const int FDimmer = TdmiDat::PasswordSum(QStringLiteral("password1"));

    QString Path() const { return FDir.filePath("hollyvane.ini"); }

    // The record numbers of the listed entries that hold every word of the query.
    QList<int> Found(const QString &query) const
    {
        TIniFile ini(Path());
        const TCatalogue catalogue = TRecordStore(ini, *FDat, Seed, FDimmer).ScanCatalogue({}, true);
        const QStringList words = TTitleSearch::Words(query);
        QList<int> found;
        for (const QString &line : catalogue.Lines) {
            const int recNo = TTitleSearch::RecordDigits(line).toInt();
            if (TTitleSearch::Matches(TTitleSearch::Fold(TTitleSearch::Title(line)), catalogue.Fields->Text(recNo),
                                      words))
                found.append(recNo);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        WriteBytes(FDir.filePath("hollyvane.dat"), CountingKey());
        FDat = std::make_unique<TdmiDat>(nullptr, FDir.filePath("hollyvane.dat"));
        QVERIFY(FDat->DeriveKey("password1"));
        TIniFile ini(Path());
        TRecordStore store(ini, *FDat, Seed, FDimmer);
        store.WriteSetup({Seed, FDimmer, Profile::DefaultTimeout}, true);
        const QList<TRecord> entries{
            {"Bank", "https://bank.example", "jane@mail.example", "Secretpass1", "Branch: Zürich\nIBAN CH93", 0},
            {"Gone", "https://gone.example", "jane", "x", {}, 0},
            {"Mail", "https://mail.example/Login", "JANE", "jane-pw", {}, 0},
            {"Café Crème", {}, "Søren", "hunter2", "ﬁle cabinet", 0},
        };
        for (int i = 0; i < entries.size(); ++i) {
            TRecord entry = entries.at(i);
            store.WriteRecord(RecordSection(i), entry, true);
        }
        store.DeleteRecord(RecordSection(1));
        // An entry stored plain, as before a password was set.
        ini.WriteString(RecordSection(4), "eA", "0");
        ini.WriteString(RecordSection(4), "eT", "Plain note");
        ini.WriteString(RecordSection(4), "eN", "Door code$$CR$$under MAT");
        ini.UpdateFile();
    }

    // Each word in the title, link, user name or notes, without case or accents; never the password.
    void WordsInEveryFieldButThePassword_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("found");
        QTest::newRow("a user name, any case") << "jane" << QList<int>{0, 2};
        QTest::newRow("words in different fields") << "JANE bank" << QList<int>{0};
        QTest::newRow("a link") << "example/login" << QList<int>{2};
        QTest::newRow("notes without their accents") << "zurich" << QList<int>{0};
        QTest::newRow("an accented word") << "Zürich" << QList<int>{0};
        QTest::newRow("a letter of its own, not an accent") << "SØREN" << QList<int>{3};
        QTest::newRow("a title word and a notes word") << "cabinet creme" << QList<int>{3};
        QTest::newRow("a ligature folded") << "file" << QList<int>{3};
        QTest::newRow("the notes' lines of a plain entry") << "code under mat" << QList<int>{4};
        QTest::newRow("no word across two lines of the notes") << "codeunder" << QList<int>{};
        QTest::newRow("no word across two fields") << "examplejane" << QList<int>{};
        QTest::newRow("the stored line joiner is no text") << "$$cr$$" << QList<int>{};
        QTest::newRow("a password") << "secretpass1" << QList<int>{};
        QTest::newRow("a password with a user name") << "jane hunter2" << QList<int>{};
        QTest::newRow("a deleted entry's fields") << "gone.example" << QList<int>{};
        QTest::newRow("a word in no entry") << "jane zebra" << QList<int>{};
    }
    void WordsInEveryFieldButThePassword()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, found);
        QCOMPARE(Found(query), found);
    }

    // The fields are deciphered into guarded memory and folded there: once the catalogue and the
    // store are gone, no copy of a user name is left in readable memory, as written or as searched.
    void FieldsLeaveNoCopyInMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        QByteArray probe(32, Qt::Uninitialized); // lower-case: folded, it stays the same
        for (char &c : probe)
            c = char(~"abcdefghijklmnopqrstuvwxyz0123456789"[randombytes_uniform(36)]);
        const QString path = FDir.filePath("probe.ini");
        {
            constexpr int Key = 17;
            QByteArray name(probe.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < probe.size(); ++i)
                name[i] = char(~probe[i]);
            const QByteArray stored = FDat->EncodeField(name, Key ^ 0x5A);
            sodium_memzero(name.data(), size_t(name.size()));
            WriteBytes(path, "[_Setup_]\r\nSeed=9\r\nDimmer=" + QByteArray::number(FDimmer) + "\r\n[Item-0000]\r\neA="
                                 + QByteArray::number(Key) + "\r\neT=" + FDat->EncodeField("Entry", Seed)
                                 + "\r\neU=" + stored + "\r\n");
        }
        const QByteArray wide = MemoryScan::Widened(probe);
        {
            TIniFile ini(path);
            const TCatalogue catalogue = TRecordStore(ini, *FDat, Seed, FDimmer).ScanCatalogue({}, true);
            QCOMPARE(catalogue.Lines.size(), 1);
            QCOMPARE(MemoryScan::CopiesInMemory(wide), 1); // the search's own
            QCOMPARE(MemoryScan::CopiesInMemory(probe), 0); // the store's room went with the store
        }
        QCOMPARE(MemoryScan::CopiesInMemory(wide), 0);
    }
};

QTEST_GUILESS_MAIN(TestEntrySearch)
#include "TestEntrySearch.moc"
