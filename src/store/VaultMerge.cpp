// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultMerge.h"

#include "RecordStore.h"

#include "IniFile.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// The vault key that opens the copy, for the copy's one read.
class TCopyKeeper final : public TVaultKeeper
{
public:
    TCopyKeeper(const TVaultKey *key, const QString &refusal) : FKey(key), FRefusal(refusal) {}
    const TVaultKey *VaultKey() const override { return FKey; }
    const TVaultKey &UnlockVault(const QString &, const TSealedHeader &) override { throw EMergeRefused(FRefusal); }

private:
    const TVaultKey *FKey;
    QString FRefusal;
};

// The copy read once: a sealed one with the held vault key, or with one made from the held
// password for its own salt (another machine sealed it anew).
std::unique_ptr<TIniFile> ReadCopy(const TdmiDat &dat, const QString &copy, const QString &refusal)
{
    QFile file(copy);
    if (!file.open(QIODevice::ReadOnly))
        throw EMergeRefused(QStringLiteral("Unable to read %1").arg(copy));
    const QByteArray start = file.read(SealedProfile::HeaderSize);
    file.close();
    std::unique_ptr<TVaultKey> derived;
    const TVaultKey *key = dat.VaultKey();
    TSealedHeader header;
    if (IsSealedProfile(start) && ReadSealedHeader(start, header) == TSealedResult::Ok
        && !(key && key->Opens(header))) {
        derived = dat.DeriveVaultKey(header);
        key = derived && derived->Opens(header) ? derived.get() : nullptr;
    }
    TVaultKeeper *const keeper = SealedVault::Keeper();
    TCopyKeeper copyKeeper(key, refusal);
    SealedVault::SetKeeper(&copyKeeper);
    const auto restore = qScopeGuard([keeper] { SealedVault::SetKeeper(keeper); });
    try {
        return std::make_unique<TIniFile>(copy);
    } catch (const EIniFileException &) {
        throw EMergeRefused(refusal);
    }
}

QDate DateIn(const QString &digits)
{
    return QDate::fromString(digits.size() == 8 ? digits : QString(digits).remove(u'-'), QStringLiteral("yyyyMMdd"));
}

} // namespace

std::optional<TConflictCopy> ConflictCopyOf(const QString &profile, const QString &path)
{
    const QFileInfo vault(profile);
    const QString base = QRegularExpression::escape(vault.completeBaseName());
    const QString ext = vault.suffix().isEmpty() ? QString() : QRegularExpression::escape(u'.' + vault.suffix());
    static const QString day = QStringLiteral("(\\d{4}-\\d{2}-\\d{2})");
    const struct
    {
        const char *Tool;
        QString Pattern;
    } tools[] = {
        {"Syncthing", base + QStringLiteral("\\.sync-conflict-(\\d{8})-\\d{6}-[A-Z0-9]{7}") + ext},
        {"Nextcloud", base + QStringLiteral(" \\(conflicted copy ") + day + QStringLiteral(" \\d{6}\\)") + ext},
        {"Dropbox", base + QStringLiteral(" \\(.+'s conflicted copy ") + day + QStringLiteral("(?: \\(\\d+\\))?\\)") + ext},
    };
    const QFileInfo info(path);
    if (info.absolutePath() != vault.absolutePath())
        return std::nullopt;
    for (const auto &tool : tools) {
        const QRegularExpressionMatch match
            = QRegularExpression(QRegularExpression::anchoredPattern(tool.Pattern)).match(info.fileName());
        if (match.hasMatch())
            return TConflictCopy{info.absoluteFilePath(), QString::fromLatin1(tool.Tool), DateIn(match.captured(1))};
    }
    return std::nullopt;
}

QList<TConflictCopy> FindConflictCopies(const QString &profile)
{
    const QFileInfo vault(profile);
    QList<TConflictCopy> copies;
    const QStringList names = QDir(vault.absolutePath()).entryList({vault.completeBaseName() + u'*'}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        if (const auto copy = ConflictCopyOf(profile, vault.absoluteDir().filePath(name)))
            copies.append(*copy);
    return copies;
}

QString TMergeReport::Counts() const
{
    return QStringLiteral("%1 added, %2 updated, %3 deleted, %4 changed on both machines")
        .arg(Added.size())
        .arg(Updated.size())
        .arg(Deleted.size())
        .arg(Doubled.size());
}

namespace {

// One side's version of an entry: living at a record number, or deleted.
struct TVersion
{
    TChangeMark Mark;
    int RecNo = -1; // -1: deleted
    bool Marked = false;
    bool Stale = false; // changed after its mark by a program that keeps none
    QByteArray Hash;
    QByteArray TitleHash;
    qint64 Time = 0; // of the change
    QDate Date; // for the title of a version kept beside another
};

// An entry deleted with this mark.
TVersion DeletedVersion(const TChangeMark &mark)
{
    TVersion version;
    version.Mark = mark;
    version.Marked = true;
    return version;
}

// Whether version a is b or a later version of it: every change counted in b's mark is counted in
// a's, and nothing unknown came after b's mark.
bool Holds(const TVersion &a, const TVersion &b)
{
    return !b.Stale && a.Mark.Counts(b.Mark);
}

// The versions of one side by entry id: each living entry, and the deleted ones with a mark.
struct TSide
{
    QList<TVersion> Living; // in file order
    QHash<QByteArray, qsizetype> ById;
    QHash<QByteArray, TVersion> Deleted;
    bool AllText = true;
};

TSide ReadSide(const TRecordStore &store, const QDateTime &fileTime, const QDate &date)
{
    TSide side;
    for (const TChangeMark &mark : store.DeletedMarks())
        side.Deleted.insert(mark.Id, DeletedVersion(mark));
    const QList<TRecordStore::TEntryState> entries = store.EntryStates();
    QSet<QByteArray> marked; // an id made from a record number yields to the same id in a mark
    for (const TRecordStore::TEntryState &entry : entries)
        if (entry.Marked && !entry.Deleted)
            marked.insert(entry.Mark.Id);
    for (const TRecordStore::TEntryState &entry : entries) {
        TVersion version;
        version.Mark = entry.Mark;
        version.RecNo = entry.Deleted ? -1 : entry.RecNo;
        version.Marked = entry.Marked;
        version.Stale = entry.Stale;
        version.Hash = entry.Hash;
        version.TitleHash = entry.TitleHash;
        const bool dated = entry.Marked && !entry.Stale;
        version.Time = dated ? entry.Mark.Time : fileTime.toMSecsSinceEpoch();
        version.Date = dated ? QDateTime::fromMSecsSinceEpoch(entry.Mark.Time).date() : date;
        if (!dated)
            version.Mark.Machine.clear();
        if (entry.Deleted) {
            // A mark on an entry that the Windows program deleted: deleted after that mark, a change
            // counted as this machine's.
            if (entry.Stale && !side.Deleted.contains(entry.Mark.Id)) {
                version.Mark.Add();
                version.Mark.Hash.clear();
                version.Stale = false;
                side.Deleted.insert(entry.Mark.Id, version);
            }
            continue;
        }
        side.AllText = side.AllText && entry.IsText;
        // A mark copied by hand onto another entry, or an entry without a mark at the number where
        // a marked one first stood.
        if (side.ById.contains(version.Mark.Id) || (!entry.Marked && marked.contains(version.Mark.Id)))
            version.Mark = TChangeMark {ChangeMarks::NewId()};
        side.ById.insert(version.Mark.Id, side.Living.size());
        side.Living.append(version);
    }
    return side;
}

// The mark a version is written with in the merged vault: one that counts the changes of both.
TChangeMark Joined(const TVersion &version, const TVersion &other)
{
    TChangeMark mark = version.Mark;
    mark.Join(other.Mark);
    if (version.Stale || !version.Marked)
        mark.Add(); // the unknown change, seen here
    return mark;
}

// The merge of their side into ours, written into ours' store.
class TMerge
{
public:
    TMerge(TRecordStore &ours, const TRecordStore &theirs, const TSide &ourSide, const TSide &theirSide,
           const std::function<void(const TRecord &)> &keep)
        : FOurs(ours)
        , FTheirs(theirs)
        , FOurSide(ourSide)
        , FTheirSide(theirSide)
        , FKeep(keep)
    {
        for (const TVersion &version : ourSide.Living)
            FHeld.insert(version.Hash);
    }

    TMergeReport Run()
    {
        for (const TVersion &theirs : FTheirSide.Living) {
            if (const auto living = FOurSide.ById.find(theirs.Mark.Id); living != FOurSide.ById.end())
                BothLiving(FOurSide.Living.at(*living), theirs);
            else if (const auto deleted = FOurSide.Deleted.find(theirs.Mark.Id); deleted != FOurSide.Deleted.end())
                DeletedHere(*deleted, theirs);
            else
                Add(theirs, theirs.Mark.Id);
        }
        for (const TVersion &deleted : FTheirSide.Deleted) {
            if (const auto living = FOurSide.ById.find(deleted.Mark.Id); living != FOurSide.ById.end())
                DeletedThere(FOurSide.Living.at(*living), deleted);
            else
                KeepDeleted(deleted);
        }
        if (!FReport.IsEmpty() || !FDeleted.isEmpty())
            WriteDeleted();
        return FReport;
    }

private:
    void BothLiving(const TVersion &ours, const TVersion &theirs)
    {
        // Equal marks stand for one version, which a hand-edited file may hold otherwise than it is written.
        const bool sameMarks
            = ours.Marked && theirs.Marked && !ours.Stale && !theirs.Stale && ours.Mark.Changes == theirs.Mark.Changes;
        if (ours.Hash == theirs.Hash || sameMarks)
            return;
        if (!ours.Marked && !theirs.Marked && ours.TitleHash != theirs.TitleHash) {
            Add(theirs, ChangeMarks::NewId()); // another entry that took the same number there
            return;
        }
        const bool oursHolds = Holds(ours, theirs);
        const bool theirsHolds = Holds(theirs, ours);
        if (oursHolds && !theirsHolds)
            return;
        if (theirsHolds && !oursHolds) {
            FReport.Updated.append(FTheirs.ReadTitle(theirs.RecNo));
            FOurs.CopyRecord(FTheirs, theirs.RecNo, ours.RecNo, Joined(theirs, ours));
            return;
        }
        // Changed on both sides: the newer under its title, the older beside it; unless the copy's
        // version is here already (an earlier merge kept it beside ours).
        if (FHeld.contains(theirs.Hash))
            return;
        const bool theirsNewer = theirs.Time > ours.Time;
        const TVersion &older = theirsNewer ? ours : theirs;
        const TRecordStore &olderStore = theirsNewer ? FOurs : FTheirs;
        QString suffix = QStringLiteral(" (conflict %1").arg(older.Date.toString(Qt::ISODate));
        if (!older.Mark.Machine.isEmpty())
            suffix += QStringLiteral(", ") + QString::fromLatin1(older.Mark.Machine);
        suffix += u')';
        TChangeMark beside {ChangeMarks::NewId()};
        beside.Add();
        FReport.Doubled.append(olderStore.ReadTitle(older.RecNo) + suffix);
        FFree = FOurs.NextRecordNumber(FFree);
        FOurs.CopyRecord(olderStore, older.RecNo, FFree, beside, ToNarrow(suffix));
        if (theirsNewer)
            FOurs.CopyRecord(FTheirs, theirs.RecNo, ours.RecNo, Joined(theirs, ours));
        else
            FOurs.WriteMark(ours.RecNo, Joined(ours, theirs));
    }

    void DeletedHere(const TVersion &deleted, const TVersion &theirs)
    {
        if (Holds(deleted, theirs))
            return;
        Add(theirs, theirs.Mark.Id, &deleted); // changed there after it was deleted here
    }

    void DeletedThere(const TVersion &ours, const TVersion &deleted)
    {
        if (!Holds(deleted, ours)) {
            FOurs.WriteMark(ours.RecNo, Joined(ours, deleted)); // changed here after it was deleted there
            return;
        }
        const QString section = RecordSection(ours.RecNo);
        if (FKeep)
            FKeep(FOurs.ReadRecord(section));
        FReport.Deleted.append(FOurs.ReadTitle(ours.RecNo));
        FOurs.DeleteRecord(section);
        FDeleted.append(deleted.Mark);
    }

    void KeepDeleted(const TVersion &deleted)
    {
        const auto known = FOurSide.Deleted.find(deleted.Mark.Id);
        if (known == FOurSide.Deleted.end() || !known->Mark.Counts(deleted.Mark))
            FDeleted.append(deleted.Mark);
    }

    void Add(const TVersion &theirs, const QByteArray &id, const TVersion *deletedHere = nullptr)
    {
        if (FHeld.contains(theirs.Hash)) // the same fields are here already, as another entry
            return;
        FHeld.insert(theirs.Hash);
        TChangeMark mark = deletedHere ? Joined(theirs, *deletedHere) : Joined(theirs, theirs);
        mark.Id = id;
        FReport.Added.append(FTheirs.ReadTitle(theirs.RecNo));
        FFree = FOurs.NextRecordNumber(FFree);
        FOurs.CopyRecord(FTheirs, theirs.RecNo, FFree, mark);
    }

    // Ours' list of deleted entries with theirs' and those the Windows program deleted here.
    void WriteDeleted()
    {
        QList<TChangeMark> marks = FOurs.DeletedMarks();
        for (const TVersion &version : FOurSide.Deleted)
            FDeleted.append(version.Mark);
        for (const TChangeMark &mark : std::as_const(FDeleted)) {
            const auto same
                = std::find_if(marks.begin(), marks.end(), [&](const TChangeMark &m) { return m.Id == mark.Id; });
            if (same == marks.end())
                marks.append(mark);
            else
                same->Join(mark);
        }
        for (TChangeMark &mark : marks)
            mark.Hash.clear();
        FOurs.WriteDeletedMarks(marks);
    }

    TRecordStore &FOurs;
    const TRecordStore &FTheirs;
    const TSide &FOurSide;
    const TSide &FTheirSide;
    const std::function<void(const TRecord &)> &FKeep;
    TMergeReport FReport;
    QList<TChangeMark> FDeleted; // to add to ours' list
    QSet<QByteArray> FHeld; // the hashes of the living entries here
    int FFree = 0;
};

} // namespace

TMergeReport MergeVault(TIniFile &ini, const TdmiDat &dat, const QString &copy, const QString &name, const QDate &date,
                        const std::function<void(const TRecord &)> &keep)
{
    const QString refusal = QStringLiteral("%1 cannot be merged: it does not open with this password.").arg(name);
    const QFileInfo copyInfo(copy);
    if (copyInfo.size() > LargestCopy)
        throw EMergeRefused(QStringLiteral("%1 cannot be merged: it is larger than 64 MiB.").arg(name));
    const std::unique_ptr<TIniFile> copyIni = ReadCopy(dat, copy, refusal);
    // Under another password (another seed or check value) every entry is enciphered otherwise;
    // under another key file with the same password, the verifier tells, or the entries do not
    // read as text.
    const TSetup setup = TRecordStore::ReadSetup(ini);
    const TSetup copySetup = TRecordStore::ReadSetup(*copyIni);
    const auto isSetup = [](const QByteArray &name) { return name.compare("_Setup_", Qt::CaseInsensitive) == 0; };
    const QList<QByteArray> sections = copyIni->SectionNames();
    const QString verifier = TRecordStore::ReadVerifier(*copyIni);
    if (copySetup.Seed != setup.Seed || copySetup.Dimmer != setup.Dimmer
        || std::none_of(sections.begin(), sections.end(), isSetup)
        || (!verifier.isEmpty() && dat.CheckVerifier(verifier) != TVerifier::TVerdict::Matches))
        throw EMergeRefused(refusal);
    TRecordStore store(ini, dat, setup.Seed, setup.Dimmer);
    const TRecordStore copyStore(*copyIni, dat, setup.Seed, setup.Dimmer);
    const TSide theirs = ReadSide(copyStore, copyInfo.lastModified(), date);
    if (!theirs.AllText)
        throw EMergeRefused(refusal);
    const QFileInfo vault(ini.FileName());
    const TSide ours = ReadSide(store, vault.lastModified(), vault.lastModified().date());
    store.KeepMarks();
    return TMerge(store, copyStore, ours, theirs, keep).Run();
}

QString PutAside(const QString &copy)
{
    QString merged = copy + QStringLiteral(".merged");
    for (int n = 1; QFileInfo::exists(merged); ++n)
        merged = copy + QStringLiteral(".merged.%1").arg(n);
    if (!QFile::rename(copy, merged))
        throw EMergeRefused(QStringLiteral("Unable to rename %1").arg(copy));
    return merged;
}

TMergeReport MergeConflictCopy(const QString &profile, const TdmiDat &dat, const TConflictCopy &copy,
                               const QString &name, const std::function<void(const TRecord &)> &keep)
{
    TIniFile ini(profile);
    const TMergeReport report = MergeVault(ini, dat, copy.Path, name, copy.Date, keep);
    ini.UpdateFile();
    PutAside(copy.Path);
    return report;
}
