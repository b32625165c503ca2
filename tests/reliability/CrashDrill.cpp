// SPDX-License-Identifier: GPL-3.0-or-later
// hv_crashdrill <profile> <key file> <password> <kind>: runs the window's store operations on a
// profile file, one after another, until it is killed. Kinds:
//   save-delete  save a new entry (under the number NextRecordNumber gives), then delete it
//   rewrite      read an entry, write it back with its notes' lines in the other order, entry after entry
//   change       change the password to CrashDrill::ChangedPassword, then back, as Ctrl+G does
//   seal-unseal  unseal the (sealed) file, then seal it again, as Ctrl+E does
// A sealed file is opened with the key that the password, the key file and its header make.
// Before each write of the file it prints "writing <n>", after it "committed <n> <sha256 of the
// file read back>", each line flushed. A store error is printed to stderr and ends the drill with 3.
#include "CrashDrill.h"

#include "Exceptions.h"
#include "IniFile.h"
#include "PasswordChange.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "iDat.h"

#include <QCryptographicHash>
#include <QFile>

#include <cstdio>
#include <type_traits>

namespace {

constexpr int Seed = 9;

using namespace CrashDrill;

// The vault key, made from the first sealed header the drill reads.
class TDrillKeeper : public TVaultKeeper
{
public:
    TDrillKeeper(const TdmiDat &dat, const QByteArray &password) : FDat(dat), FPassword(password) {}
    const TVaultKey *VaultKey() const override { return FKey.get(); }
    const TVaultKey &UnlockVault(const QString &fileName, const TSealedHeader &header) override
    {
        FKey = TVaultKey::Derive(FPassword, TKeyFileBytes(FDat.MasterKey().data(), 256), header);
        if (!FKey)
            throw Exception(QStringLiteral("No vault key for %1").arg(fileName));
        return *FKey;
    }

private:
    const TdmiDat &FDat;
    QByteArray FPassword;
    std::unique_ptr<TVaultKey> FKey;
};

class TDrill
{
public:
    TDrill(const QString &profile, const QString &keyFile, const QString &password)
        : FProfile(profile), FDat(nullptr, keyFile), FPassword(password), FDimmer(TdmiDat::PasswordSum(password)),
          FKeeper(FDat, Trim(ToNarrow(password)))
    {
        SealedVault::SetKeeper(&FKeeper);
    }

    bool Unlock() { return FDat.DeriveKey(ToNarrow(FPassword)); }

    [[noreturn]] void SaveDelete()
    {
        for (;;) {
            // btnSaveClick: the free number, the entry, the list again.
            const int recNo = Read([](TRecordStore &s) { return s.NextRecordNumber(); });
            TRecord added = AddedEntry();
            Write([&](TRecordStore &s) { s.WriteRecord(RecordSection(recNo), added, true); });
            ListEntries();
            // btnDeleteClick.
            Write([&](TRecordStore &s) { s.DeleteRecord(RecordSection(recNo)); });
            ListEntries();
        }
    }

    [[noreturn]] void Rewrite()
    {
        QList<int> numbers;
        for (const QString &line : Read([](TRecordStore &s) { return s.ScanCatalogue().Lines; }))
            numbers.append(StrToInt(line.mid(Profile::ListTitleWidth)));
        if (numbers.isEmpty())
            throw Exception(QStringLiteral("No entries to rewrite in %1").arg(FProfile));
        for (qsizetype i = 0;; i = (i + 1) % numbers.size()) {
            // PlacesClick, an edit of the notes, btnSaveClick.
            const QString section = RecordSection(numbers[i]);
            TRecord record = Read([&](TRecordStore &s) { return s.ReadRecord(section); });
            record.Notes = OtherOrder(record.Notes);
            Write([&](TRecordStore &s) { s.WriteRecord(section, record, false); });
            ListEntries();
        }
    }

    [[noreturn]] void Change()
    {
        for (bool toChanged = true;; toChanged = !toChanged) {
            const QByteArray next = ToNarrow(toChanged ? ChangedPassword : FPassword);
            Announced([&] {
                TIniFile ini(FProfile);
                if (ChangeMasterPassword(ini, FDat, next) != TPasswordChange::Changed)
                    throw Exception(QStringLiteral("The password of %1 was not changed").arg(FProfile));
            });
        }
    }

    [[noreturn]] void SealUnseal()
    {
        for (bool seal = false;; seal = !seal)
            Write([seal](TIniFile &ini) { ini.SetSealed(seal); });
    }

private:
    // One store operation that only reads the file.
    template<typename Work>
    std::invoke_result_t<Work, TRecordStore &> Read(Work work)
    {
        TIniFile ini(FProfile);
        TRecordStore store(ini, FDat, Seed, FDimmer);
        return work(store);
    }

    // One store operation that writes the file.
    template<typename Work>
    void Write(Work work)
    {
        TIniFile ini(FProfile);
        TRecordStore store(ini, FDat, Seed, FDimmer);
        if constexpr (std::is_invocable_v<Work, TIniFile &>)
            work(ini);
        else
            work(store);
        Announced([&] { ini.UpdateFile(); });
    }

    // A write of the file, announced before and after.
    template<typename Commit>
    void Announced(Commit commit)
    {
        ++FWrites;
        std::printf("writing %d\n", FWrites);
        std::fflush(stdout);
        commit();
        QFile file(FProfile);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        std::printf("committed %d %s\n", FWrites,
                    QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().constData());
        std::fflush(stdout);
    }

    // LoadCatalogue after a write: the settings and the list, read once.
    void ListEntries()
    {
        Read([](TRecordStore &s) { return s.ScanCatalogue().Count; });
    }

    QString FProfile;
    TdmiDat FDat;
    QString FPassword;
    int FDimmer;
    TDrillKeeper FKeeper;
    int FWrites = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: hv_crashdrill <profile> <key file> <password> save-delete|rewrite|change|seal-unseal\n");
        return ExitUsage;
    }
    const QString kind = QString::fromLocal8Bit(argv[4]);
    TDrill drill(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (!drill.Unlock()) {
        std::fprintf(stderr, "The password is too short\n");
        return ExitNoKey;
    }
    try {
        if (kind == QLatin1String("save-delete"))
            drill.SaveDelete();
        if (kind == QLatin1String("rewrite"))
            drill.Rewrite();
        if (kind == QLatin1String("change"))
            drill.Change();
        if (kind == QLatin1String("seal-unseal"))
            drill.SealUnseal();
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return ExitStoreError;
    }
    std::fprintf(stderr, "unknown kind %s\n", argv[4]);
    return ExitUsage;
}
