// SPDX-License-Identifier: GPL-3.0-or-later
// The password report's findings: breach lists searched in place (one sorted file, range files in
// a folder), read from end to end when out of order, refused when they are no breach list; reuse
// by keyed hash, weakness by zxcvbn, over the entries of a real profile file; no password left
// in memory.
#include "BreachList.h"
#include "IniFile.h"
#include "MemoryScan.h"
#include "PasswordReport.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

QByteArray Sha1(const QByteArray &password)
{
    return QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex().toUpper();
}

// A breached list: the hashes of the passwords and of some fillers, sorted; each line's count
// is its line number from 1. Crowded, the fillers' hashes all begin with eight zeros: a list far
// from the even spread of real hashes.
QByteArrayList SortedHashes(const QByteArrayList &passwords, bool crowded = false)
{
    QByteArrayList hashes;
    for (const QByteArray &password : passwords)
        hashes << Sha1(password);
    for (int i = 0; i < 300; ++i)
        hashes << (crowded ? "00000000" + Sha1("filler " + QByteArray::number(i)).mid(8)
                           : Sha1("filler " + QByteArray::number(i)));
    std::sort(hashes.begin(), hashes.end());
    return hashes;
}

qint64 TimesSeen(TBreachList &list, QByteArrayView password)
{
    return list.TimesSeen({password}).at(0);
}

// The count found by a search as in an ordered list; -1 when the lines met were out of order.
qint64 Search(QByteArrayView list, QByteArrayView key)
{
    return TBreachList::Search(list, key).value_or(-1);
}

// The lines of a list, HASH:COUNT with CRLF, in the order given.
QByteArray ListBytes(const QByteArrayList &hashes, const std::function<qint64(int i)> &count)
{
    QByteArray bytes;
    for (int i = 0; i < hashes.size(); ++i)
        bytes += hashes[i] + ':' + QByteArray::number(count(i)) + "\r\n";
    return bytes;
}

// The key between two neighbours of the list, not on it.
QByteArray Between(const QByteArray &low, const QByteArray &high)
{
    QByteArray key = low;
    key[39] = key[39] == 'F' ? 'F' : char(key[39] == '9' ? 'A' : key[39] + 1);
    return key > low && key < high ? key : QByteArray();
}

} // namespace

class TestPasswordReport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;

private slots:
    void BreachFile_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<bool>("finalLineEnd");
        QTest::addColumn<bool>("lowerCase");
        QTest::addColumn<bool>("crowded");
        QTest::newRow("LF") << QByteArray("\n") << true << false << false;
        QTest::newRow("CRLF") << QByteArray("\r\n") << true << false << false;
        QTest::newRow("CRLF, no line end after the last") << QByteArray("\r\n") << false << false << false;
        QTest::newRow("LF, lower-case hexadecimal") << QByteArray("\n") << true << true << false;
        QTest::newRow("LF, crowded in one corner of the range") << QByteArray("\n") << true << false << true;
    }
    void BreachFile()
    {
        QFETCH(QByteArray, lineEnd);
        QFETCH(bool, finalLineEnd);
        QFETCH(bool, lowerCase);
        QFETCH(bool, crowded);
        const QByteArrayList passwords{"password", "letmein", "Tr0ub4dor&3"};
        const QByteArrayList hashes = SortedHashes(passwords, crowded);
        QByteArray bytes;
        for (int i = 0; i < hashes.size(); ++i) {
            bytes += (lowerCase ? hashes[i].toLower() : hashes[i]) + ':' + QByteArray::number(i + 1);
            if (i + 1 < hashes.size() || finalLineEnd)
                bytes += lineEnd;
        }
        const QString path = FDir.filePath("list.txt");
        WriteBytes(path, bytes);
        TBreachList list(path);

        const std::vector<qint64> seen = list.TimesSeen({"password", "not on the list", "letmein", "Tr0ub4dor&3"});
        QCOMPARE(seen,
                 (std::vector<qint64> {hashes.indexOf(Sha1("password")) + 1, 0, hashes.indexOf(Sha1("letmein")) + 1,
                                       hashes.indexOf(Sha1("Tr0ub4dor&3")) + 1}));
        QVERIFY(list.Ordered());
        // Every line is found, the first and the last among them, and no key between two lines.
        for (int i = 0; i < hashes.size(); ++i) {
            QCOMPARE(Search(bytes, hashes[i]), i + 1);
            if (i + 1 < hashes.size() && !Between(hashes[i], hashes[i + 1]).isEmpty())
                QCOMPARE(Search(bytes, Between(hashes[i], hashes[i + 1])), 0);
        }
        QCOMPARE(Search(bytes, QByteArray(40, '0')), 0);
        QCOMPARE(Search(bytes, QByteArray(40, 'F')), 0);
        QCOMPARE(Search(bytes, hashes.first().left(39) + ':'), 0); // never a shorter key's line
    }

    void SmallAndUnreadableFiles()
    {
        const QString empty = FDir.filePath("empty.txt");
        WriteBytes(empty, {});
        QVERIFY_THROWS_EXCEPTION(EBreachList, TBreachList {empty}); // no breach list: never "0 breached"
        const QString one = FDir.filePath("one.txt");
        WriteBytes(one, Sha1("password") + ":9\r\n");
        TBreachList list(one);
        QCOMPARE(TimesSeen(list, "password"), 9);
        QCOMPARE(TimesSeen(list, "passwore"), 0);
        WriteBytes(one, Sha1("password") + ":99999999999999999999\n"); // a damaged count: the largest
        TBreachList damaged(one);
        QCOMPARE(TimesSeen(damaged, "password"), std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(EBreachList, TBreachList(FDir.filePath("missing.txt")));
    }

    // A list that looks ordered where it is sampled, but whose lines met by a look-up are not: it
    // is read from end to end, and every hash on it is found. Lines of one length put the samples
    // (the lines at each sixteenth) on every 20th line; the lines between two of them are reversed.
    void DisorderMetByALookUp()
    {
        QByteArrayList passwords;
        for (int i = 0; i < 320; ++i)
            passwords << "filler " + QByteArray::number(i);
        QByteArrayList hashes;
        for (const QByteArray &password : passwords)
            hashes << Sha1(password);
        std::sort(hashes.begin(), hashes.end());
        std::reverse(hashes.begin() + 21, hashes.begin() + 40);
        const QString path = FDir.filePath("disordered.txt");
        WriteBytes(path, ListBytes(hashes, [](int i) { return 1000 + i; }));
        TBreachList list(path);
        QVERIFY(list.Ordered());

        std::vector<QByteArrayView> views(passwords.begin(), passwords.end());
        const std::vector<qint64> seen = list.TimesSeen(views);
        QVERIFY(!list.Ordered());
        for (int i = 0; i < passwords.size(); ++i)
            QCOMPARE(seen[std::size_t(i)], 1000 + hashes.indexOf(Sha1(passwords[i])));
    }

    // A list in no order is read from end to end, with its own steps in the report's progress
    // before the passwords'; a stop asked for while it is read ends the reading.
    void ListReadFromEndToEnd()
    {
        QByteArrayList hashes;
        for (int i = 0; i < 30000; ++i) // 1.4 MB: two parts to read
            hashes << Sha1("filler " + QByteArray::number(i));
        hashes << Sha1("qwertyuiop") << Sha1("Tr0ub4dor&3");
        std::sort(hashes.begin(), hashes.end(), std::greater<>());
        const QString path = FDir.filePath("reversed.txt");
        WriteBytes(path, ListBytes(hashes, [](int i) { return i + 1; }));
        TBreachList list(path);
        QVERIFY(!list.Ordered());
        TPasswordSet set;
        set.Add(0, "Forum", QStringLiteral("qwertyuiop"));
        set.Add(1, "Shop", QStringLiteral("Tr0ub4dor&3"));

        QList<TReportProgress> steps;
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, &list, [&](const TReportProgress &p) {
            steps << p;
            return true;
        });
        QCOMPARE(findings.size(), 2);
        for (const TPasswordFindings &f : findings)
            QCOMPARE(f.TimesSeen, hashes.indexOf(Sha1(f.Title == "Forum" ? "qwertyuiop" : "Tr0ub4dor&3")) + 1);
        QCOMPARE(steps.size(), 4);
        QVERIFY(steps[0].ReadingList && steps[0].Done > 0 && steps[0].Done < 1000 && steps[0].Total == 1002);
        QVERIFY(steps[1].ReadingList && steps[1].Done == 1000);
        QVERIFY(!steps[3].ReadingList && steps[3].Done == 1002 && steps[3].Total == 1002);

        int calls = 0;
        QVERIFY(FindPasswordFindings(set, &list, [&](const TReportProgress &) { return ++calls < 1; }).isEmpty());
        QCOMPARE(calls, 1);
    }

    // A list that shrinks once it is opened (even to nothing) is an error, never a bus error.
    void ListChangedUnderASearch()
    {
        QByteArrayList hashes;
        for (int i = 0; i < 2000; ++i)
            hashes << Sha1("filler " + QByteArray::number(i));
        std::sort(hashes.begin(), hashes.end());
        const QString path = FDir.filePath("shrinking.txt");
        for (const qint64 size : {qint64(0), qint64(4096)}) {
            WriteBytes(path, ListBytes(hashes, [](int i) { return i + 1; }));
            TBreachList list(path);
            QVERIFY(QFile::resize(path, size));
            try {
                list.TimesSeen({"filler 7"});
                QFAIL("a list cut short was searched");
            } catch (const EBreachList &e) {
                QCOMPARE(e.Message(), "The breach list changed while it was read: " + path);
            }
        }
    }

    // Range files as the k-anonymity download keeps them: the 35 characters after the file's
    // name, and padding lines of count 0.
    void RangeFolder()
    {
        QDir folder(FDir.filePath("ranges"));
        QVERIFY(folder.mkpath("."));
        const QByteArray hash = Sha1("password");
        const QByteArray suffix = hash.mid(5);
        QByteArray before = suffix, after = suffix;
        before[0] = '0';
        after[0] = 'F';
        QVERIFY(before < suffix && suffix < after);
        WriteBytes(folder.filePath(hash.left(5) + ".txt"),
                   before + ":3\r\n" + suffix + ":9545824\r\n" + after + ":0\r\n");
        const QByteArray padded = Sha1("letmein");
        WriteBytes(folder.filePath(padded.left(5) + ".txt"), padded.mid(5) + ":0\n");

        TBreachList list(folder.path());
        QCOMPARE(list.TimesSeen({"password", "letmein", "a range not kept"}), (std::vector<qint64> {9545824, 0, 0}));

        // A range file out of order is read whole; one that is a named pipe is refused.
        WriteBytes(folder.filePath(hash.left(5) + ".txt"), after + ":0\r\n" + suffix + ":17\r\n" + before + ":3\r\n");
        QCOMPARE(TimesSeen(list, "password"), 17);
        const QByteArray piped = Sha1("dragon");
        QCOMPARE(mkfifo(QFile::encodeName(folder.filePath(piped.left(5) + ".txt")).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(EBreachList, list.TimesSeen({"dragon"}));
    }

    // The findings over a profile file's entries: reused, weak and breached, worst first.
    void FindingsOfAVault()
    {
        const QString keyPath = FDir.filePath("hollyvane.dat");
        WriteBytes(keyPath, CountingKey());
        TdmiDat dat(nullptr, keyPath);
        QVERIFY(dat.DeriveKey("password1"));
        TIniFile ini(FDir.filePath("hollyvane.ini"));
        TRecordStore store(ini, dat, 9, TdmiDat::PasswordSum(QStringLiteral("password1")));
        const QList<QStringList> entries{{"Bank", "kD8#rVw!2qLz@9xT"}, {"Forum", "qwertyuiop"},
                                         {"Mail", "kD8#rVw!2qLz@9xT"}, {"Shop", "Tr0ub4dor&3"},
                                         {"Strong and alone", "s7%Gm2^pXc!4vN8z"}, {"No password", ""},
                                         {"Work", "kD8#rVw!2qLz@9xT"}, {"Wiki", "Zürich-Möwe-Käse-Öl-17"}};
        for (int i = 0; i < entries.size(); ++i) {
            TRecord record{entries[i][0], {}, {}, entries[i][1], {}, 0};
            store.WriteRecord(RecordSection(i), record, true);
        }
        const QString listPath = FDir.filePath("breached.txt");
        QByteArray bytes;
        for (const QByteArray &hash : SortedHashes({"Tr0ub4dor&3", "qwertyuiop", "Zürich-Möwe-Käse-Öl-17"}))
            bytes += hash + (hash == Sha1("Tr0ub4dor&3") ? ":42\r\n" : ":1\r\n");
        WriteBytes(listPath, bytes);
        TBreachList breaches(listPath);

        const TPasswordSet set = TPasswordSet::Read(store, store.ScanCatalogue());
        QCOMPARE(set.Size(), 7);
        QCOMPARE(set.Password(7 - 1), QByteArrayView("Zürich-Möwe-Käse-Öl-17")); // UTF-8, as the list hashes it
        int done = 0;
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, &breaches, [&](const TReportProgress &p) {
            done = p.Done;
            return true;
        });
        QCOMPARE(done, 7);
        QStringList report;
        for (const TPasswordFindings &f : findings)
            report << f.Title + ": " + f.Details().join(" | ");
        QCOMPARE(report.size(), 6);
        QCOMPARE(report[0], QStringLiteral("Shop: breached: seen 42 times"));
        QCOMPARE(findings[0].RecNo, 3);
        QVERIFY2(report[1].startsWith("Forum: breached: seen once | weak: a common word or password, "), qPrintable(report[1]));
        QCOMPARE(report[2], QStringLiteral("Wiki: breached: seen once"));
        QCOMPARE(report.mid(3), QStringList({"Bank: reused: also in Mail, Work", "Mail: reused: also in Bank, Work",
                                             "Work: reused: also in Bank, Mail"}));
        QVERIFY(findings[1].Weak() && findings[1].CrackTime.endsWith("second"));

        // Without a list nothing is breached; a stop asked for leaves no findings.
        QCOMPARE(FindPasswordFindings(set, nullptr).size(), 4);
        QVERIFY(FindPasswordFindings(set, &breaches, [](const TReportProgress &p) { return p.Done < 3; }).isEmpty());
    }

    // Enough passwords to share them out among threads: every one examined once, in any order.
    void ManyPasswords()
    {
        TPasswordSet set;
        for (int i = 0; i < 500; ++i) // entries 2k and 2k+1 share a password from 400 on
            set.Add(i, QString::number(i), QStringLiteral("u7#Kq-%1!zR").arg(i < 400 ? i : i / 2 * 2));
        int calls = 0;
        bool inTurn = true;
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, nullptr, [&](const TReportProgress &p) {
            inTurn = inTurn && p.Done == ++calls && p.Total == 500;
            return true;
        });
        QVERIFY(inTurn);
        QCOMPARE(calls, 500);
        QCOMPARE(findings.size(), 100);
        for (const TPasswordFindings &f : findings) {
            QVERIFY(f.RecNo >= 400 && !f.Weak());
            QCOMPARE(f.AlsoIn, QStringList{QString::number(f.RecNo ^ 1)});
        }
        QVERIFY(FindPasswordFindings(set, nullptr, [](const TReportProgress &p) { return p.Done < 10; }).isEmpty());
    }

    // After a report made on a worker thread, as the window makes it, neither a password nor its
    // SHA-1 hash (which the breach list holds) is left in readable memory: SHA-1's blocks and
    // state on the worker's stack, the hash and the pages of the list read are wiped. The probes
    // are kept inverted (see MemoryScan): a password of random letters and its hash.
    void ReportLeavesNoPasswordInMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        const QByteArray password
            = QByteArray::fromHex("B08DAA929299888FBEC7C6C6CDCEB6CFA9B3969993B8A79B96CF9594CFC9AF96");
        const QByteArray hash = QByteArray::fromHex("4D8A261C0C7062539FFC856301595006B7BFAA8C");
        QByteArray upperHex, lowerHex;
        for (const char c : hash) {
            for (const int nibble : {uchar(~c) >> 4, uchar(~c) & 15}) {
                upperHex.append(char(~"0123456789ABCDEF"[nibble]));
                lowerHex.append(char(~"0123456789abcdef"[nibble]));
            }
        }
        // The list: the password's hash first (it begins with B2), then fillers from C on.
        const QString listPath = FDir.filePath("scanned.txt");
        {
            QByteArray bytes;
            bytes.reserve(64 * 1024);
            for (const char c : upperHex)
                bytes.append(char(~c));
            bytes.append(":77\r\n");
            QByteArrayList fillers;
            for (int i = 0; i < 1000; ++i)
                fillers << "C" + Sha1("filler " + QByteArray::number(i)).mid(1);
            std::sort(fillers.begin(), fillers.end());
            for (const QByteArray &filler : fillers)
                bytes.append(filler + ":1\r\n");
            const int file = ::open(QFile::encodeName(listPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QCOMPARE(::write(file, bytes.constData(), std::size_t(bytes.size())), ssize_t(bytes.size()));
            ::close(file);
            sodium_memzero(bytes.data(), std::size_t(bytes.size()));
        }
        qint64 seen = 0;
        std::thread worker([&] {
            TPasswordSet set;
            QString text(password.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < password.size(); ++i)
                text[i] = QChar(uchar(~password[i]));
            set.Add(0, "Entry", text);
            text.fill(QChar(0));
            TBreachList list(listPath);
            const QList<TPasswordFindings> findings = FindPasswordFindings(set, &list);
            seen = findings.value(0).TimesSeen;
        });
        worker.join();
        QCOMPARE(seen, 77);
        for (const QByteArray &probe : {password, MemoryScan::Widened(password), hash, upperHex, lowerHex})
            QCOMPARE(MemoryScan::CopiesInMemory(probe), 0);
    }

    void WeakReasons_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("reason");
        QTest::newRow("word") << QByteArray("sunshine") << "a common word or password";
        QTest::newRow("leet") << QByteArray("p@ssw0rd") << "a common word with symbols for letters";
        QTest::newRow("keyboard") << QByteArray("hjkl;'") << "a keyboard pattern";
        QTest::newRow("repeat") << QByteArray("kkkkkkkkkkkk") << "repeated characters";
        QTest::newRow("a part repeated") << QByteArray("x9x9x9x9x9") << "repeated characters";
        QTest::newRow("sequence") << QByteArray("abcdefgh") << "a sequence such as abc or 6543";
        QTest::newRow("date") << QByteArray("13.05.1987") << "a date or a year";
        QTest::newRow("short") << QByteArray("x7#Q") << "too short";
    }
    void WeakReasons()
    {
        QFETCH(QByteArray, password);
        QFETCH(QString, reason);
        TPasswordSet set;
        set.Add(0, "Entry", QString::fromUtf8(password));
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, nullptr);
        QCOMPARE(findings.size(), 1);
        QCOMPARE(findings[0].Reason, reason);
    }
};

QTEST_GUILESS_MAIN(TestPasswordReport)
#include "TestPasswordReport.moc"
