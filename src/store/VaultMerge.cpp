// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultMerge.h"

#include "RecordStore.h"

#include "IniFile.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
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

QString FieldsOf(const TRecord &r)
{
    return QStringList{Trim(r.Title), r.Link, r.Name, r.Pass, r.Notes}.join(QChar(0));
}

bool IsDeleted(const TRecord &r)
{
    return Trim(r.Title) == Profile::DeletedMarker;
}

// The entries below the catalogue's end, by record number; deleted ones included.
QList<TRecord> Entries(const TRecordStore &store)
{
    QList<TRecord> entries;
    const int count = store.ScanCatalogue().Count;
    for (int n = 0; n < count; ++n)
        entries.append(store.ReadRecord(RecordSection(n)));
    return entries;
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

TMergeReport MergeVault(TIniFile &ini, const TdmiDat &dat, const QString &copy, const QString &name,
                        const QDate &date)
{
    const QString refusal = QStringLiteral("%1 cannot be merged: it does not open with this password.").arg(name);
    const std::unique_ptr<TIniFile> copyIni = ReadCopy(dat, copy, refusal);
    // Under another password (another seed or check value) every entry is enciphered otherwise.
    const TSetup setup = TRecordStore::ReadSetup(ini);
    const TSetup copySetup = TRecordStore::ReadSetup(*copyIni);
    const auto isSetup = [](const QByteArray &name) { return name.compare("_Setup_", Qt::CaseInsensitive) == 0; };
    const QList<QByteArray> sections = copyIni->SectionNames();
    if (copySetup.Seed != setup.Seed || copySetup.Dimmer != setup.Dimmer
        || std::none_of(sections.begin(), sections.end(), isSetup))
        throw EMergeRefused(refusal);
    TRecordStore store(ini, dat, setup.Seed, setup.Dimmer);
    const QList<TRecord> ours = Entries(store);
    const QList<TRecord> theirs = Entries(TRecordStore(*copyIni, dat, setup.Seed, setup.Dimmer));

    QSet<QString> held;
    for (const TRecord &r : ours)
        if (!IsDeleted(r))
            held.insert(FieldsOf(r));
    TMergeReport report;
    QList<TRecord> added; // to go under free record numbers, once the deleted ones are back
    for (qsizetype n = 0; n < theirs.size(); ++n) {
        TRecord record = theirs.at(n);
        TRecord doubled = record;
        doubled.Title = QStringLiteral("%1 (conflict %2)").arg(Trim(record.Title), date.toString(Qt::ISODate));
        if (IsDeleted(record) || held.contains(FieldsOf(record)) || held.contains(FieldsOf(doubled)))
            continue;
        held.insert(FieldsOf(record));
        if (n < ours.size() && IsDeleted(ours.at(n))) { // deleted here, still living there: back in its place
            store.WriteRecord(RecordSection(int(n)), record, true);
            report.Added.append(Trim(record.Title));
            continue;
        }
        // The same title under the same number is one entry changed on both sides; another is a new
        // entry that took the number here too.
        if (n < ours.size() && Trim(ours.at(n).Title).compare(Trim(record.Title), Qt::CaseInsensitive) == 0) {
            report.Doubled.append(doubled.Title);
            added.append(doubled);
        } else {
            report.Added.append(Trim(record.Title));
            added.append(record);
        }
    }
    int free = 0;
    for (TRecord &record : added) {
        free = store.NextRecordNumber(free);
        store.WriteRecord(RecordSection(free), record, true);
    }
    return report;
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
                               const QString &name)
{
    TIniFile ini(profile);
    const TMergeReport report = MergeVault(ini, dat, copy.Path, name, copy.Date);
    ini.UpdateFile();
    PutAside(copy.Path);
    return report;
}
