// SPDX-License-Identifier: GPL-3.0-or-later
// Three machines on one: three Syncthing instances share the vault's folder, and a driver makes
// a hundred random changes (add, edit, delete) with hollyvane-cli on each, with pauses
// shorter and longer than Syncthing's rescan, so that changes cross and conflict copies arise.
// Once the instances have settled, the copies are merged. Every change is accounted for, no
// entry is garbled, and the three vaults end equal.
#include "SyncthingGroup.h"
#include "cli/CliRun.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "VaultMerge.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using namespace TestSupport;

namespace {

const QString Password = QStringLiteral("password1");
constexpr int Seed = 9;
constexpr int Changes = 100;
constexpr int Machines = 3;
// Syncthing's rescan and watcher (see SyncthingGroup): 2 s, changes gathered for 1 s. No pause
// is shorter than a second: Syncthing names a conflict copy by the second it made it in, and a
// second copy of the same second takes the first one's place.
constexpr int ShortPauseMs = 1000;
constexpr int LongPauseMs = 2000;

// What the driver did to one entry, in the order it did it.
struct TChange
{
    int Machine = 0;
    QString Link; // the link written; empty for a deletion
    // For a deletion: whether the machine held the entry's last version when it deleted it.
    bool Informed = false;
};

} // namespace

class TestSyncSoak : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QStringList FFolders;

    QString IniPath(int machine) const { return FFolders[machine] + "/hollyvane.ini"; }
    QString ConfigHome(int machine) const { return FDir.filePath(QStringLiteral("config%1").arg(machine)); }

    TRun Cli(int machine, const QStringList &arguments)
    {
        return RunCli(IniPath(machine), arguments, Password.toUtf8() + "\n", ConfigHome(machine));
    }

    // Every living entry of the vault as title and link, in file order.
    QList<std::pair<QString, QString>> Entries(int machine)
    {
        TdmiDat cipher(nullptr, FFolders[machine] + "/hollyvane.dat");
        cipher.DeriveKey(Password.toUtf8());
        TIniFile ini(IniPath(machine));
        TRecordStore store(ini, cipher, Seed, TdmiDat::PasswordSum(Password));
        QList<std::pair<QString, QString>> entries;
        for (const TRecordStore::TEntryState &entry : store.EntryStates()) {
            if (entry.Deleted)
                continue;
            const TRecord r = store.ReadRecord(RecordSection(entry.RecNo));
            [&] { QVERIFY2(entry.IsText && r.Name == "user", qPrintable("garbled: " + r.Title)); }();
            entries.append({r.Title, r.Link});
        }
        return entries;
    }

    void WriteVault()
    {
        QVERIFY(QDir(FFolders[0]).mkpath(".stfolder")); // so that the first entries carry marks
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigHome(0)));
        WriteBytes(FFolders[0] + "/hollyvane.dat", CountingKey());
        TdmiDat cipher(nullptr, FFolders[0] + "/hollyvane.dat");
        QVERIFY(cipher.DeriveKey(Password.toUtf8()));
        TIniFile ini(IniPath(0));
        TRecordStore store(ini, cipher, Seed, TdmiDat::PasswordSum(Password));
        store.WriteSetup({Seed, TdmiDat::PasswordSum(Password), 300000}, true);
        store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
        ini.UpdateFile();
    }

    // The names, sizes and times of the files in every folder: unchanged for a while, the
    // instances have settled.
    QString FolderState() const
    {
        QString state;
        for (const QString &folder : FFolders)
            for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
                state += file.fileName() + QString::number(file.size())
                    + QString::number(file.lastModified().toMSecsSinceEpoch()) + u'\n';
        return state;
    }

    bool Settled(int quietMs)
    {
        QString state = FolderState();
        QElapsedTimer quiet;
        quiet.start();
        return TSyncthingGroup::WaitUntil(
            [&] {
                const QString now = FolderState();
                if (now != state) {
                    state = now;
                    quiet.restart();
                }
                return quiet.elapsed() >= quietMs;
            },
            60000);
    }

private slots:
    void ChangesOnThreeMachinesComeTogether()
    {
        if (!TSyncthingGroup::IsInstalled())
            QSKIP("syncthing is not installed (apt install syncthing): the real engine is not tested");
        for (int m = 0; m < Machines; ++m) {
            FFolders.append(FDir.filePath(QStringLiteral("machine%1").arg(m)));
            QVERIFY(QDir().mkpath(FFolders.last()));
        }
        WriteVault();
        TSyncthingGroup group(FFolders, -1); // every conflict copy kept
        QVERIFY2(group.Start(), qPrintable(group.Log()));
        const auto log = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning("%s", qPrintable(group.Log()));
        });
        QVERIFY2(group.WaitUntil([&] {
            return ReadBytes(IniPath(1)) == ReadBytes(IniPath(0)) && ReadBytes(IniPath(2)) == ReadBytes(IniPath(0))
                && QFile::exists(FFolders[2] + "/hollyvane.dat") && QFile::exists(FFolders[1] + "/hollyvane.dat");
        }),
                 "the vault did not reach the other machines");

        const quint32 seed = QRandomGenerator::global()->generate();
        qInfo("random seed %u", seed);
        QRandomGenerator random(seed);
        QHash<QString, QList<TChange>> changes; // by title
        int added = 0;
        for (int n = 0; n < Changes; ++n) {
            if (n > 0)
                QTest::qWait(random.bounded(2) ? ShortPauseMs + int(random.bounded(900))
                                               : LongPauseMs + int(random.bounded(800)));
            const int machine = int(random.bounded(Machines));
            QHash<QString, QString> held; // title -> link, of the entries under the titles the driver gave
            for (const auto &[title, link] : Entries(machine))
                if (changes.contains(title))
                    held.insert(title, link);
            const int kind = held.size() < 3 ? 0 : int(random.bounded(10));
            const QString link = QStringLiteral("https://example.com/%1").arg(n);
            if (kind < 4) {
                const QString title = QStringLiteral("Entry %1").arg(added++, 3, 10, QChar(u'0'));
                const TRun run = Cli(machine, {"add", title, "--link", link, "--user", "user", "--generate"});
                QVERIFY2(run.Code == 0, qPrintable(run.Err));
                changes[title].append({machine, link});
                continue;
            }
            const QString title = held.keys().at(random.bounded(int(held.size())));
            const bool deleting = kind >= 8;
            const TRun run = deleting ? Cli(machine, {"rm", title}) : Cli(machine, {"edit", title, "--link", link});
            if (run.Code != 0) // replaced by the sync since it was read: no change made
                continue;
            const bool informed = held.value(title) == changes[title].last().Link;
            changes[title].append({machine, deleting ? QString() : link, informed});
        }

        // Settled, the conflict copies are merged on one machine (the sync carries the result
        // and the copies' new names to the others), until none is left and the vaults agree.
        QElapsedTimer settling;
        settling.start();
        while (true) {
            QVERIFY2(Settled(4000), "the instances did not settle");
            const QList<TConflictCopy> copies = FindConflictCopies(IniPath(0));
            if (copies.isEmpty() && ReadBytes(IniPath(0)) == ReadBytes(IniPath(1))
                && ReadBytes(IniPath(0)) == ReadBytes(IniPath(2)))
                break;
            QVERIFY2(settling.elapsed() < 120000, "the vaults did not come together");
            for (const TConflictCopy &copy : copies) {
                const TRun run = Cli(0, {"merge", copy.Path});
                QVERIFY2(run.Code == 0, qPrintable(run.Err));
            }
        }

        // Every entry is one the driver wrote; the last version of each is there, unless the
        // machine that deleted it last held that version; nothing else is lost.
        const QList<std::pair<QString, QString>> entries = Entries(0);
        static const QRegularExpression titles(
            QStringLiteral("^(Entry \\d{3})(?: \\(conflict \\d{4}-\\d{2}-\\d{2}(?:, [A-Za-z0-9._-]+)?\\))?$"));
        QSet<std::pair<QString, QString>> found;
        for (const auto &[title, link] : entries) {
            const QString base = titles.match(title).captured(1);
            QVERIFY2(changes.contains(base), qPrintable("unknown entry: " + title));
            const auto &written = changes[base];
            QVERIFY2(std::any_of(written.begin(), written.end(), [&](const TChange &c) { return c.Link == link; }),
                     qPrintable("unknown version: " + title + " " + link));
            found.insert({base, link});
        }
        // What became of an entry, for a failure's message: the changes made, then what the vault holds.
        const auto story = [&](const QString &title) {
            QString told = title + ":";
            for (const TChange &change : changes[title])
                told += QStringLiteral(" %1@%2%3")
                            .arg(change.Link.isEmpty() ? "deleted" : change.Link)
                            .arg(change.Machine)
                            .arg(change.Informed ? "" : "?");
            for (const auto &[entry, link] : entries)
                if (entry.startsWith(title))
                    told += " | " + entry + " " + link;
            return told;
        };
        for (auto it = changes.begin(); it != changes.end(); ++it) {
            const TChange &last = it->last();
            if (!last.Link.isEmpty()) {
                QVERIFY2(found.contains({it.key(), last.Link}), qPrintable("lost: " + story(it.key())));
            } else if (last.Informed) {
                const QString deleted = it->at(it->size() - 2).Link;
                QVERIFY2(!entries.contains({it.key(), deleted}), qPrintable("not deleted: " + story(it.key())));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestSyncSoak)
#include "TestSyncSoak.moc"
