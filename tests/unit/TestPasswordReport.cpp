// SPDX-License-Identifier: GPL-3.0-or-later
// The password report's findings: breach lists searched in place (one sorted file, range files in
// a folder), reuse by keyed hash, weakness by zxcvbn, over the entries of a real profile file.
#include "BreachList.h"
#include "IniFile.h"
#include "PasswordReport.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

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
        const TBreachList list(path);

        for (const QByteArray &password : passwords)
            QCOMPARE(list.TimesSeen(password), hashes.indexOf(Sha1(password)) + 1);
        QCOMPARE(list.TimesSeen("not on the list"), 0);
        // Every line is found, the first and the last among them, and no key between two lines.
        const QByteArrayView mapped(bytes);
        for (int i = 0; i < hashes.size(); ++i) {
            QCOMPARE(TBreachList::Search(mapped, hashes[i]), i + 1);
            if (i + 1 < hashes.size() && !Between(hashes[i], hashes[i + 1]).isEmpty())
                QCOMPARE(TBreachList::Search(mapped, Between(hashes[i], hashes[i + 1])), 0);
        }
        QCOMPARE(TBreachList::Search(mapped, QByteArray(40, '0')), 0);
        QCOMPARE(TBreachList::Search(mapped, QByteArray(40, 'F')), 0);
        QCOMPARE(TBreachList::Search(mapped, hashes.first().left(39) + ':'), 0); // never a shorter key's line
    }

    void SmallAndUnreadableFiles()
    {
        const QString empty = FDir.filePath("empty.txt");
        WriteBytes(empty, {});
        QCOMPARE(TBreachList(empty).TimesSeen("password"), 0);
        const QString one = FDir.filePath("one.txt");
        WriteBytes(one, Sha1("password") + ":9\r\n");
        QCOMPARE(TBreachList(one).TimesSeen("password"), 9);
        QCOMPARE(TBreachList(one).TimesSeen("passwore"), 0);
        WriteBytes(one, Sha1("password") + ":99999999999999999999\n"); // a damaged count: the largest
        QCOMPARE(TBreachList(one).TimesSeen("password"), std::numeric_limits<qint64>::max());
        QVERIFY_THROWS_EXCEPTION(EBreachList, TBreachList(FDir.filePath("missing.txt")));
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

        const TBreachList list(folder.path());
        QCOMPARE(list.TimesSeen("password"), 9545824);
        QCOMPARE(list.TimesSeen("letmein"), 0); // a padding line
        QCOMPARE(list.TimesSeen("a range not kept"), 0);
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
        const TBreachList breaches(listPath);

        const TPasswordSet set = TPasswordSet::Read(store, store.ScanCatalogue());
        QCOMPARE(set.Size(), 7);
        QCOMPARE(set.Password(7 - 1), QByteArrayView("Zürich-Möwe-Käse-Öl-17")); // UTF-8, as the list hashes it
        int done = 0;
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, &breaches, [&](int n) {
            done = n;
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
        QVERIFY(FindPasswordFindings(set, &breaches, [](int n) { return n < 3; }).isEmpty());
    }

    // Enough passwords to share them out among threads: every one examined once, in any order.
    void ManyPasswords()
    {
        TPasswordSet set;
        for (int i = 0; i < 500; ++i) // entries 2k and 2k+1 share a password from 400 on
            set.Add(i, QString::number(i), QStringLiteral("u7#Kq-%1!zR").arg(i < 400 ? i : i / 2 * 2));
        int calls = 0;
        bool inTurn = true;
        const QList<TPasswordFindings> findings = FindPasswordFindings(set, nullptr, [&](int done) {
            inTurn = inTurn && done == ++calls;
            return true;
        });
        QVERIFY(inTurn);
        QCOMPARE(calls, 500);
        QCOMPARE(findings.size(), 100);
        for (const TPasswordFindings &f : findings) {
            QVERIFY(f.RecNo >= 400 && !f.Weak());
            QCOMPARE(f.AlsoIn, QStringList{QString::number(f.RecNo ^ 1)});
        }
        QVERIFY(FindPasswordFindings(set, nullptr, [](int done) { return done < 10; }).isEmpty());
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
