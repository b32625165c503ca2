// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file survives the process dying at any moment of a store operation: hv_crashdrill
// runs the window's operations on a file of a few thousand entries and is killed at random
// moments, many of them inside the write; afterwards the file is always one whole state.
#include "CrashDrill.h"

#include "Exceptions.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

#include <sys/resource.h>

using namespace TestSupport;
using namespace CrashDrill;

namespace {

constexpr int Seed = 9;
constexpr int Count = 3000;
constexpr int KillsPerKind = 50;
const QString Password = QStringLiteral("drill password");

// A few entries are deleted; save-delete's new entry takes the first of them.
bool IsDeleted(int recNo)
{
    return recNo % 500 == 123;
}
constexpr int FirstDeleted = 123;

// The entry that the generated file holds under recNo.
TRecord Original(int recNo)
{
    if (IsDeleted(recNo))
        return {Profile::DeletedMarker, {}, {}, {}, {}, 0};
    const QString n = QString::number(recNo);
    return {QStringLiteral("Entry %1 at Café Müller").arg(n),
            QStringLiteral("https://site%1.example/login").arg(n),
            QStringLiteral("user%1@example.com").arg(n),
            QStringLiteral("pässword-%1-%2").arg(n, n),
            QStringLiteral("First line of the notes of %1\nSecond line, with ümlauts\nThird and last line").arg(n),
            0};
}

bool Same(const TRecord &a, const TRecord &b)
{
    return a.Title == b.Title && a.Link == b.Link && a.Name == b.Name && a.Pass == b.Pass && a.Notes == b.Notes;
}

TVerifier::TBytes Bytes(const TdmiDat::TKey &key)
{
    return TVerifier::TBytes(key.data(), key.size());
}

QByteArray Sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Where a killed drill was, from its last line and the file it left: before its first write,
// between two writes, inside UpdateFile with the old file still in place, or after the rename
// but before it said so.
enum class TMoment { BeforeFirstWrite, BetweenWrites, InsideWrite, AfterRename };

struct TTally
{
    int Kills = 0;
    int Moments[4] = {};
    int Leftovers = 0;
};

} // namespace

// Also the keeper of the vault key that the sealed states of the file are read with.
class TestCrashSafety : public QObject, public TVaultKeeper
{
    Q_OBJECT

public:
    const TVaultKey *VaultKey() const override { return FVaultKey.get(); }
    const TVaultKey &UnlockVault(const QString &, const TSealedHeader &) override { return *FVaultKey; }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TdmiDat> FDat;
    std::unique_ptr<TdmiDat> FChangedDat; // the key of the password that change changes to
    int FDimmer = TdmiDat::PasswordSum(Password);
    QByteArray FInitial;
    std::unique_ptr<TVaultKey> FVaultKey;
    QByteArray FSealedInitial; // FInitial sealed, with low limits
    QRandomGenerator FRandom;

    QString Path() const { return FDir.filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }

    // Files in the folder besides the profile and the key file.
    QStringList Strays() const
    {
        QStringList strays
            = QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        strays.removeOne("hollyvane.ini");
        strays.removeOne("hollyvane.dat");
        return strays;
    }

    // The first fault of the profile file as it is now, or an empty text when it is whole: its
    // settings, its number of entries (expected), and every entry below it with its first values
    // or the one change that the drill of the kind makes to it.
    QString Fault(const QString &kind, int expected = Count) const
    {
        try {
            TIniFile ini(Path());
            const TSetup setup = TRecordStore::ReadSetup(ini);
            // A change leaves either password, with a seed of its own and the verifier of its key.
            const bool changed = kind == "change" && setup.Dimmer == TdmiDat::PasswordSum(ChangedPassword);
            const TdmiDat &dat = changed ? *FChangedDat : *FDat;
            const bool settings = kind == "change"
                ? (changed || setup.Dimmer == FDimmer) && setup.Seed >= 1 && setup.Seed <= 255
                      && TVerifier::Check(TRecordStore::ReadVerifier(ini), Bytes(dat.DerivedKey()),
                                          Bytes(dat.MasterKey()))
                             == TVerifier::TVerdict::Matches
                : setup.Seed == Seed && setup.Dimmer == FDimmer;
            if (!settings || setup.Timeout != Profile::DefaultTimeout)
                return QStringLiteral("settings %1 %2 %3").arg(setup.Seed).arg(setup.Dimmer).arg(setup.Timeout);
            TRecordStore store(ini, dat, setup.Seed, setup.Dimmer);
            const int count = store.ScanCatalogue().Count;
            if (count != expected)
                return QStringLiteral("%1 entries").arg(count);
            for (int i = 0; i < count; ++i) {
                const TRecord read = store.ReadRecord(RecordSection(i));
                TRecord rewritten = Original(i);
                rewritten.Notes = OtherOrder(rewritten.Notes);
                if (Same(read, Original(i)) || (kind == "save-delete" && i == FirstDeleted && Same(read, AddedEntry()))
                    || (kind == "rewrite" && Same(read, rewritten)))
                    continue;
                return QStringLiteral("entry %1 reads \"%2\" \"%3\"").arg(i).arg(read.Title, read.Notes);
            }
        } catch (const Exception &e) {
            return e.Message();
        }
        return {};
    }

    // Output lines of the drill until the n-th one that starts with prefix.
    static bool WaitForLine(QProcess &drill, QList<QByteArray> &lines, const QByteArray &prefix, int n)
    {
        const auto seen = [&] {
            return std::count_if(lines.cbegin(), lines.cend(),
                                 [&](const QByteArray &l) { return l.startsWith(prefix); });
        };
        while (seen() < n) {
            if (!drill.canReadLine() && !drill.waitForReadyRead(10000))
                return false;
            while (drill.canReadLine())
                lines.append(drill.readLine().trimmed());
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FDir.isValid());
        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("timing seed %u", seed);
        FRandom.seed(seed);

        WriteBytes(KeyPath(), CountingKey());
        FDat = std::make_unique<TdmiDat>(nullptr, KeyPath());
        QVERIFY(FDat->DeriveKey(Password.toUtf8()));
        FChangedDat = std::make_unique<TdmiDat>(nullptr, KeyPath());
        QVERIFY(FChangedDat->DeriveKey(ChangedPassword.toUtf8()));
        // The file as the window would leave it: settings and every entry enciphered, in one write.
        {
            TIniFile ini(Path());
            TRecordStore store(ini, *FDat, Seed, FDimmer);
            store.WriteSetup({Seed, FDimmer, Profile::DefaultTimeout}, true);
            for (int i = 0; i < Count; ++i) {
                TRecord record = Original(i);
                if (IsDeleted(i))
                    store.DeleteRecord(RecordSection(i)); // as the window deletes
                else
                    store.WriteRecord(RecordSection(i), record, true);
            }
            ini.UpdateFile();
        }
        FInitial = ReadBytes(Path());
        FVaultKey = TVaultKey::DeriveNew(Trim(ToNarrow(Password)), TKeyFileBytes(FDat->MasterKey().data(), 256), 1, 8);
        FSealedInitial = FVaultKey->Seal(FInitial);
        SealedVault::SetKeeper(this);
        qInfo("profile file of %d entries, %lld bytes", Count, FInitial.size());
        QCOMPARE(Fault("rewrite"), QString());
    }

    void init()
    {
        WriteBytes(Path(), FInitial);
        QCOMPARE(Strays(), QStringList());
    }

    void KilledAtRandomMoments_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("sealed");
        for (const char *kind : {"save-delete", "rewrite", "change"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow("save-delete, sealed") << "save-delete" << true;
        QTest::newRow("seal-unseal") << "seal-unseal" << true;
    }
    void KilledAtRandomMoments()
    {
        QFETCH(QString, kind);
        QFETCH(bool, sealed);
        const QByteArray initial = sealed ? FSealedInitial : FInitial;
        const QByteArray initialHash = Sha256(initial);
        QElapsedTimer clock;
        clock.start();
        TTally tally;
        for (int round = 0; round < KillsPerKind; ++round) {
            WriteBytes(Path(), initial);
            QProcess drill;
            drill.start(HV_CRASHDRILL, {Path(), KeyPath(), Password, kind});
            QVERIFY(drill.waitForStarted());

            // A third of the kills at a moment after the start, a third some time after a
            // commit, a third a few milliseconds after a write began: most of those inside it.
            QList<QByteArray> lines;
            const int way = FRandom.bounded(3);
            if (way == 1)
                QVERIFY2(WaitForLine(drill, lines, "committed", 1 + FRandom.bounded(2)), drill.readAllStandardError());
            else if (way == 2)
                QVERIFY2(WaitForLine(drill, lines, "writing", 1 + FRandom.bounded(2)), drill.readAllStandardError());
            const int maxDelayUs[] = {80000, 50000, 6000};
            const int delayUs = FRandom.bounded(maxDelayUs[way]);
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
            drill.kill();
            QVERIFY(drill.waitForFinished());
            QVERIFY2(drill.exitStatus() == QProcess::CrashExit, drill.readAllStandardError());
            for (const QByteArray &line : drill.readAllStandardOutput().split('\n'))
                if (!line.isEmpty())
                    lines.append(line);

            // The file is the last committed state, or, when a write was under way, the state
            // being written; either way whole.
            QByteArray last = initialHash;
            for (const QByteArray &line : lines)
                if (line.startsWith("committed "))
                    last = line.split(' ').value(2);
            const QByteArray bytes = ReadBytes(Path());
            const QByteArray now = Sha256(bytes);
            const bool writing = !lines.isEmpty() && lines.last().startsWith("writing ");
            TMoment moment = lines.isEmpty() ? TMoment::BeforeFirstWrite : TMoment::BetweenWrites;
            if (writing)
                moment = now == last ? TMoment::InsideWrite : TMoment::AfterRename;
            const QString trail = QString::fromLatin1(lines.join(" | "));
            QVERIFY2(now == last || writing, qPrintable("a state that was never written, after " + trail));
            const QString fault = now == initialHash ? QString() : Fault(kind);
            // A sealed vault stays sealed through its saves; unsealed, it is the legacy file it was.
            const bool sealedNow = bytes.startsWith("Hollyvane sealed profile 1\n");
            QVERIFY2(sealedNow == sealed || (kind == "seal-unseal" && bytes == FInitial), qPrintable(trail));
            const qint64 size = QFileInfo(Path()).size();
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QStringLiteral("%1 (%2 bytes), after %3").arg(fault).arg(size).arg(trail)));

            // A temporary file left by the killed write is acceptable, under a name that no run
            // reads; the next round starts without it.
            for (const QString &stray : Strays()) {
                QVERIFY2(stray.startsWith("hollyvane.ini."), qPrintable(stray));
                qInfo("left behind: %s (%lld bytes)", qPrintable(stray), QFileInfo(FDir.filePath(stray)).size());
                QVERIFY(QFile::remove(FDir.filePath(stray)));
                ++tally.Leftovers;
            }
            ++tally.Kills;
            ++tally.Moments[int(moment)];
        }
        qInfo("%s: %d kills survived in %lld ms: %d before the first write, %d between writes, %d inside "
              "UpdateFile before the rename, %d after the rename; %d temporary files left behind",
              qPrintable(kind), tally.Kills, clock.elapsed(), tally.Moments[0], tally.Moments[1], tally.Moments[2],
              tally.Moments[3], tally.Leftovers);
    }

    // The change on a large file, read every 5 ms by another process's view of the folder: no
    // user name or password ever stands in the file in plain text, and whatever the moment, the
    // file opens with one password or the other.
    void ChangeNeverShowsPlainText()
    {
        constexpr int LargeCount = 20000;
        {
            TIniFile ini(Path());
            TRecordStore store(ini, *FDat, Seed, FDimmer);
            for (int i = Count; i < LargeCount; ++i) {
                TRecord record = Original(i);
                if (IsDeleted(i))
                    store.DeleteRecord(RecordSection(i));
                else
                    store.WriteRecord(RecordSection(i), record, true);
            }
            ini.UpdateFile();
        }
        QProcess drill;
        drill.start(HV_CRASHDRILL, {Path(), KeyPath(), Password, "change"});
        QVERIFY(drill.waitForStarted());
        int reads = 0;
        int changes = 0;
        while (changes < 4) {
            const QByteArray bytes = ReadBytes(Path());
            QVERIFY2(!bytes.contains("@example.com") && !bytes.contains("p\xc3\xa4ssword-"),
                     "an entry in plain text");
            ++reads;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (drill.waitForReadyRead(0))
                changes += int(drill.readAllStandardOutput().count("committed"));
            QVERIFY2(drill.state() == QProcess::Running, drill.readAllStandardError());
        }
        drill.kill();
        QVERIFY(drill.waitForFinished());
        qInfo("%d changes of %d entries, the file read %d times", changes, LargeCount, reads);
        QCOMPARE(Fault("change", LargeCount), QString());
    }

    // A file-size limit below the file's size makes every write of it fail. With the limit's
    // signal ignored the drill reports the store's error; with it in force the signal ends the
    // drill inside the write. The file keeps its bytes either way.
    void WriteBeyondTheSizeLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("signalIgnored");
        for (const char *kind : {"save-delete", "rewrite", "change"}) {
            QTest::addRow("%s, error reported", kind) << QString::fromLatin1(kind) << true;
            QTest::addRow("%s, ended by SIGXFSZ", kind) << QString::fromLatin1(kind) << false;
        }
    }
    void WriteBeyondTheSizeLimit()
    {
        QFETCH(QString, kind);
        QFETCH(bool, signalIgnored);
        const rlim_t limit = rlim_t(FInitial.size() / 2);
        QProcess drill;
        drill.setChildProcessModifier([limit, signalIgnored] {
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            rlimit size{};
            getrlimit(RLIMIT_FSIZE, &size);
            size.rlim_cur = limit;
            setrlimit(RLIMIT_FSIZE, &size);
            std::signal(SIGXFSZ, signalIgnored ? SIG_IGN : SIG_DFL);
        });
        drill.start(HV_CRASHDRILL, {Path(), KeyPath(), Password, kind});
        QVERIFY(drill.waitForFinished(30000));
        const QByteArray out = drill.readAllStandardOutput();
        const QByteArray err = drill.readAllStandardError();
        QCOMPARE(out, QByteArray("writing 1\n"));
        if (signalIgnored) {
            QCOMPARE(drill.exitStatus(), QProcess::NormalExit);
            QCOMPARE(drill.exitCode(), int(ExitStoreError));
            QCOMPARE(QString::fromLocal8Bit(err), QStringLiteral("Unable to write to %1\n").arg(Path()));
        } else {
            QCOMPARE(drill.exitStatus(), QProcess::CrashExit);
            QCOMPARE(err, QByteArray());
        }
        QVERIFY(ReadBytes(Path()) == FInitial);
        const QStringList strays = Strays();
        if (!strays.isEmpty())
            qInfo("left behind: %s", qPrintable(strays.join(", ")));
        if (signalIgnored)
            QCOMPARE(strays, QStringList());
        for (const QString &stray : strays)
            QFile::remove(FDir.filePath(stray));
    }
};

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "TestCrashSafety.moc"
