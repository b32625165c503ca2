// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultFollower.h"

#include "DeleteUndo.h"
#include "Main.h"
#include "PlacesList.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "HandlerEdge.h"
#include "IniFile.h"
#include "RecordStore.h"
#include "SecureMemory.h"
#include "SysUtils.h"
#include "VaultMerge.h"
#include "iDat.h"

#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <sodium.h>

namespace {

// A sync tool writes a file in steps (a temporary file, a rename): the follow waits for the last.
constexpr int SettleMs = 250;

// Whether the file is sealed under a key other than the one held (or sealed while none is held):
// reading it would ask for the password as a first opening does.
bool SealedUnderAnotherKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray start = file.read(SealedProfile::HeaderSize);
    TSealedHeader header;
    return IsSealedProfile(start)
        && !(ReadSealedHeader(start, header) == TSealedResult::Ok && dmiDat->VaultKey()
             && dmiDat->VaultKey()->Opens(header));
}

// What the box after a merge says.
QString MergedText(const QString &name, const TMergeReport &report)
{
    QString text = QStringLiteral("Merged %1: %2.").arg(name, report.Counts());
    if (!report.Doubled.isEmpty())
        text += QStringLiteral(" The older version of an entry changed on both is kept beside the newer, its title "
                               "followed by its date and machine.");
    if (!report.Deleted.isEmpty())
        text += QStringLiteral(" Ctrl+Z brings back %1.").arg(report.Deleted.last());
    return text;
}

} // namespace

const QString TVaultFollower::ChangedElsewhere = QStringLiteral(
    "The vault was changed elsewhere and does not open with this password; nothing is saved until it is opened again.");
const QString TVaultFollower::EntryChanged
    = QStringLiteral("This entry was changed on another machine. Replace it with yours, or keep both?");
const QString TVaultFollower::CopyCaption = QStringLiteral("Conflict Copy Found");

TVaultFollower::TVaultFollower(TfrmMain *window)
    : QObject(window), FWindow(window), FWatcher(new QFileSystemWatcher(this)), FSettle(new QTimer(this))
{
    FSettle->setSingleShot(true);
    FSettle->setInterval(SettleMs);
    connect(FSettle, &QTimer::timeout, this, Guarded(this, &TVaultFollower::Follow));
    connect(FWatcher, &QFileSystemWatcher::fileChanged, FSettle, qOverload<>(&QTimer::start));
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, FSettle, qOverload<>(&QTimer::start));
    // After the window's own handlers: the entry it shows, as the file holds it.
    connect(window->Places, &QListWidget::itemSelectionChanged, this, Guarded(this, &TVaultFollower::TakePick));
    Arm();
    TakePick();
    QMetaObject::invokeMethod(this, Guarded(this, &TVaultFollower::OfferCopies), Qt::QueuedConnection);
}

void TVaultFollower::Arm()
{
    const QFileInfo profile(FWindow->FDataFile);
    for (const QString &path : {profile.absolutePath(), profile.absoluteFilePath(), dmiDat->KeyFile()})
        if (QFileInfo::exists(path) && !FWatcher->files().contains(path) && !FWatcher->directories().contains(path))
            FWatcher->addPath(path);
}

void TVaultFollower::Follow()
{
    Arm();
    if (FAsking)
        FSettle->start(); // once the box is answered
    if (FStale || FAsking || !QFileInfo::exists(FWindow->FDataFile))
        return; // a file on its way back is followed when it is there
    if (!StillOpens())
        return;
    Reload();
    OfferCopies();
}

bool TVaultFollower::StillOpens()
{
    if (!FStale) {
        try {
            if (SealedUnderAnotherKey(FWindow->FDataFile))
                throw EIniFileException(FWindow->FDataFile);
            const TIniFile ini(FWindow->FDataFile);
            const TSetup setup = TRecordStore::ReadSetup(ini);
            // Without a password the key file has no part in the entries.
            const bool keyed = TdmiDat::IsPasswordSet(dmiDat->GetSeed(), dmiDat->GetDimmer());
            FStale = (keyed && !dmiDat->HoldsKeyFile()) || setup.Seed != dmiDat->GetSeed()
                     || setup.Dimmer != dmiDat->GetDimmer();
        } catch (const EIniFileException &) {
            FStale = true;
        }
    }
    if (FStale)
        FWindow->ShowStatus(ChangedElsewhere);
    return !FStale;
}

void TVaultFollower::Reload()
{
    TfrmMain &w = *FWindow;
    // The idle timer goes on counting: a change from elsewhere is not the user's.
    const int idleLeft = w.Timer1->isActive() ? w.Timer1->remainingTime() : -1;
    w.FCount = w.LoadCatalogue();
    if (idleLeft >= 0)
        w.Timer1->start(std::max(idleLeft, 1));
    if (w.FIsNew)
        return;
    w.FPlaces->Select(w.FRecNo);
    if (w.btnSave->isEnabled())
        return; // the edit stays, on the entry as it was when picked
    if (StoredPick() == FPick)
        return;
    TIniFile ini(w.FDataFile);
    const TRecord record = TRecordStore(ini, *dmiDat, w.FSeed, w.FDimmer).ReadRecord(RecordSection(w.FRecNo));
    const bool gone = !ini.ReadBytes(ToNarrow(RecordSection(w.FRecNo)), "eT")
                      || Trim(record.Title) == Profile::DeletedMarker; // deleted on the other machine
    w.btnClearClick();
    if (!gone) {
        w.ShowRecord(record);
        w.btnDelete->setEnabled(true);
    }
    FPick = StoredPick();
}

QByteArray TVaultFollower::StoredPick() const
{
    if (FWindow->FIsNew)
        return {};
    TIniFile ini(FWindow->FDataFile);
    const QString section = RecordSection(FWindow->FRecNo);
    if (!ini.ReadBytes(ToNarrow(section), "eT"))
        return QByteArray(1, '\0'); // not in the file (any more)
    // Its fields as they read: an entry written again with the same fields (a new key byte) is the same.
    // Hashed from guarded memory with a state that is wiped, each field wiped once hashed: the
    // password and the notes' one-time code key leave no copy behind.
    TRecord r = TRecordStore(ini, *dmiDat, FWindow->FSeed, FWindow->FDimmer).ReadRecord(section);
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    TSecretBuffer narrow;
    for (QString *field : {&r.Title, &r.Link, &r.Name, &r.Pass, &r.Notes}) {
        const QByteArrayView bytes = ToNarrow(*field, narrow);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(""), 1); // its end
        WipeText(*field);
    }
    QByteArray hash(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(hash.data()), std::size_t(hash.size()));
    sodium_memzero(&state, sizeof state);
    return hash;
}

void TVaultFollower::TakePick()
{
    if (!FStale && !FWindow->btnSave->isEnabled())
        FPick = StoredPick();
}

bool TVaultFollower::MayWrite()
{
    if (FStale)
        FWindow->ShowStatus(ChangedElsewhere);
    return !FStale;
}

bool TVaultFollower::ApproveSave()
{
    if (!StillOpens())
        return false;
    if (FWindow->FIsNew || FPick.isEmpty() || StoredPick() == FPick)
        return true;
    switch (MessageDlg(EntryChanged, TMsgDlgType::Confirmation, mbReplace | mbKeepBoth | mbCancel, 0, mbCancel)) {
    case mrReplace:
        return true;
    case mrKeepBoth:
        KeepBoth();
        break;
    default:
        break;
    }
    return false;
}

// The edit stored as a new entry, under the next free number; the one on disk stays as it is.
void TVaultFollower::KeepBoth()
{
    TfrmMain &w = *FWindow;
    auto ini = std::make_unique<TIniFile>(w.FDataFile);
    w.FRecNo = w.NextRecordNumber(*ini);
    w.FIsNew = true;
    w.WriteRecord(*ini, RecordSection(w.FRecNo));
    w.LoadCatalogue(std::move(ini));
    w.FPlaces->Select(w.FRecNo);
    w.btnDelete->setEnabled(true);
}

void TVaultFollower::OfferCopies()
{
    if (FStale || FAsking)
        return;
    FAsking = true;
    const auto done = qScopeGuard([this] { FAsking = false; });
    for (const TConflictCopy &copy : FindConflictCopies(FWindow->FDataFile)) {
        if (FDeclined.contains(copy.Path))
            continue;
        const QString name = QFileInfo(copy.Path).fileName();
        const QString offer = QStringLiteral("%1 is a copy of the vault that %2 kept when two machines saved at "
                                             "once. Merge its entries into this vault?")
                                  .arg(name, copy.Tool);
        if (CaptionedMessageDlg(CopyCaption, offer, TMsgDlgType::Confirmation, mbYes | mbNo, mbYes) != mrYes) {
            FDeclined.insert(copy.Path); // asked again at the next start
            continue;
        }
        try {
            TDeleteUndo *const undo = FWindow->FDeleteUndo;
            const TMergeReport report = MergeConflictCopy(FWindow->FDataFile, *dmiDat, copy, name,
                                                          [undo](const TRecord &deleted) { undo->Keep(deleted); });
            Reload();
            FWindow->ShowStatus(QStringLiteral("Merged %1: %2").arg(name, report.Counts()));
            MessageDlg(MergedText(name, report), TMsgDlgType::Information, mbOK, 0);
        } catch (const EMergeRefused &refused) {
            FDeclined.insert(copy.Path);
            MessageDlg(refused.Message(), TMsgDlgType::Error, mbOK, 0);
        }
    }
}
