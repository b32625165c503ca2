// SPDX-License-Identifier: GPL-3.0-or-later
#include "Vault.h"

#include "Terminal.h"

#include "DataFolder.h"
#include "Dialogs.h"
#include "FileLock.h"
#include "IniFile.h"
#include "Process.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "TitleRule.h"
#include "TitleSearch.h"
#include "VaultOpening.h"
#include "iDat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Opens a profile file with its key file for one command and looks up entries by title or number.
// The constructor settles the path, turns away a foreign file and connects the terminal prompts;
// Open then unlocks FDat and leaves the seed and dimmer in FSetup, which Store passes to the
// record stores. Open therefore comes before Find, FindOne and WholeTitle, and a writing command
// calls LockForWriting before Open, which looks at FLock. Failures found here end the process
// through Fail.
constexpr int AlreadyRunning = 3;

[[noreturn]] void Fail(const QString &message, int code = 1)
{
    Complain(message);
    ExitProcess(code);
}

// The window's file of this extension: named after the window program, in its data folder.
QString WindowFile(const QString &ext)
{
    return QFileInfo(DataFilePath(ext)).dir().filePath(QStringLiteral("hollyvane") + ext);
}

// A file that is there, readable and no profile file: the run ends before it is read as one.
void RefuseOtherFile(const QString &path)
{
    QFile file(path);
    if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) && !IsProfileFile(file.readAll()))
        Fail(QStringLiteral("%1 is not a Hollyvane profile file.").arg(path), ExitProfileDamaged);
}

int ListedNumber(const QString &line)
{
    return StrToInt(TTitleSearch::RecordDigits(line).toString());
}

} // namespace

TVault::TVault(const QString &profile)
    : FProfile(profile.isEmpty() ? WindowFile(QStringLiteral(".ini")) : QFileInfo(profile).absoluteFilePath())
{
    // The window's files are taken only from a folder it would keep them in.
    if (profile.isEmpty())
        if (const QString refused = PrepareDataFolder(); !refused.isEmpty())
            Fail(refused, ExitFilesNotSafe);
    RefuseOtherFile(FProfile);
    SetDialogPresenter(&FPresenter);
    // FDat gets the addresses of both prompts; the class declares them before it, so they are
    // destroyed after it.
    FDat = std::make_unique<TdmiDat>(&FPrompt, KeyPath(), &FNewPrompt);
    SealedVault::SetKeeper(FDat.get());
}

TVault::~TVault()
{
    // Both registrations point into this object, so they are withdrawn here, before the members
    // are destroyed.
    SealedVault::SetKeeper(nullptr);
    SetDialogPresenter(nullptr);
}

QString TVault::KeyPath() const
{
    return ChangeFileExt(FProfile, QStringLiteral(".dat"));
}

bool TVault::HasPassword() const
{
    // Judged by the seed and dimmer FDat holds now, not by FSetup, which keeps what Open last put
    // there.
    return TdmiDat::IsPasswordSet(FDat->GetSeed(), FDat->GetDimmer());
}

void TVault::LockForWriting()
{
    // The lock lives until the exit routines have let it go, however the run ends.
    const QString lockFile = ChangeFileExt(FProfile, QStringLiteral(".lock"));
    FLock = std::make_shared<TFileLock>(lockFile);
    switch (FLock->TryLock()) {
    case TFileLock::TResult::Taken:
        AddExitRoutine([lock = FLock] { lock->Unlock(); });
        return;
    // Fail does not return, so this case cannot run on into the next.
    case TFileLock::TResult::Busy:
        Fail(QStringLiteral("Hollyvane is running with %1: close it first").arg(FProfile), AlreadyRunning);
    case TFileLock::TResult::Failed:
        Fail(QStringLiteral("Unable to lock %1: %2").arg(lockFile, FLock->ErrorString()), ExitFilesNotSafe);
    }
}

std::unique_ptr<TIniFile> TVault::Open(bool create)
{
    auto ini = std::make_unique<TIniFile>(FProfile);
    if (!FileExists(FProfile)) {
        if (!create)
            Fail(QStringLiteral("there is no vault at %1 (add an entry or import to make one)").arg(FProfile));
        // A new vault starts as the window starts one: the default timeout, then a new password.
        TRecordStore(*ini, *FDat, 0, 0).WriteSetup({}, true);
        FPresenter.AnswerYes = true;
    }
    // Read after WriteSetup, so a new vault takes the same path from here on as one that was
    // already there.
    FSetup = TRecordStore::ReadSetup(*ini);
    // Without a password the entries are plain: the scan shows first whether the offer of a new
    // password would go over enciphered entries.
    TCatalogue catalogue;
    if (!TdmiDat::IsPasswordSet(FSetup.Seed, FSetup.Dimmer))
        catalogue = Store(*ini).ScanCatalogue();
    RefuseDamagedFile(catalogue, FProfile);
    // With a password set the scan was skipped and the catalogue is empty, so the last argument is
    // then true whatever the file holds. A result of 1 means a new password was given.
    const bool newPassword
        = FDat->Unlock(FSetup.Seed, FSetup.Dimmer, TRecordStore::ReadVerifier(*ini), catalogue.Lines.isEmpty()) == 1;
    // Unlocking can give the vault a new seed and dimmer; Store reads them from FSetup, so they
    // are copied back before any later store is made.
    FSetup.Seed = FDat->GetSeed();
    FSetup.Dimmer = FDat->GetDimmer();
    FPasswordWasSet = newPassword;
    if (newPassword)
        WriteNewPassword(*ini, *FDat, catalogue.Count, catalogue.Lines.isEmpty(), FSetup.Timeout, FDat->NewVerifier());
    else if (!FDat->NewVerifier().isEmpty() && FLock)
        Store(*ini).WriteVerifier(FDat->NewVerifier()); // a file without a verifier gains one when this run writes
    // FLock is set only by LockForWriting, so a command that just reads does not print this.
    if (FLock && !HasPassword())
        Complain(QStringLiteral("This vault has no master password: entries are stored in plain text. "
                                "hollyvane-cli passwd sets one."));
    return ini;
}

TRecordStore TVault::Store(TIniFile &ini) const
{
    return TRecordStore(ini, *FDat, FSetup.Seed, FSetup.Dimmer);
}

QList<TFoundEntry> TVault::Find(TIniFile &ini, const TCatalogue &catalogue, const QString &title,
                                 bool withPassword) const
{
    const QString wanted = Trim(title);
    const QString listed = Trim(ListTitle(wanted));
    QList<TFoundEntry> found;
    const TRecordStore store = Store(ini);
    for (const QString &line : catalogue.Lines) {
        // The list line is compared first, which spares reading the records that cannot match. Two
        // long titles that agree in the listed part both pass here, and the whole title decides
        // below.
        if (Trim(line.left(Profile::ListTitleWidth)).compare(listed, Qt::CaseInsensitive) != 0)
            continue;
        const int recNo = ListedNumber(line);
        TRecord record = store.ReadRecord(RecordSection(recNo), withPassword);
        if (Trim(record.Title).compare(wanted, Qt::CaseInsensitive) == 0)
            found.append({recNo, std::move(record)});
    }
    return found;
}

TFoundEntry TVault::FindOne(TIniFile &ini, const QString &title, bool withPassword) const
{
    const TCatalogue catalogue = Store(ini).ScanCatalogue();
    // Nine digits at most keep toInt in range: 999999999 fits an int. "#12" is looked up as a
    // record number even if an entry has that title, while "#1234567890" is looked up as a title.
    static const QRegularExpression recordNumber(QStringLiteral("^#(\\d{1,9})$"));
    if (const QRegularExpressionMatch number = recordNumber.match(Trim(title)); number.hasMatch()) {
        const int recNo = number.captured(1).toInt();
        for (const QString &line : catalogue.Lines)
            if (ListedNumber(line) == recNo)
                return {recNo, Store(ini).ReadRecord(RecordSection(recNo), withPassword)};
        Fail(QStringLiteral("there is no entry #%1 ('hollyvane-cli ls --numbers' lists them)").arg(recNo));
    }
    const QList<TFoundEntry> found = Find(ini, catalogue, title, withPassword);
    if (found.isEmpty())
        Fail(QStringLiteral("no entry is titled \"%1\"").arg(Trim(title)));
    if (found.size() > 1) {
        QString list;
        for (const TFoundEntry &entry : found)
            list += QStringLiteral("\n  %1 (#%2)").arg(TitleRule::Shown(entry.Record.Title)).arg(entry.RecNo);
        // Title and list go in through one arg call, so a "%3" within the title is not replaced by
        // the list.
        Fail(QStringLiteral("%1 entries are titled \"%2\" (name one by its #number):%3")
                 .arg(found.size())
                 .arg(Trim(title), list));
    }
    return found.first();
}

QString TVault::WholeTitle(TIniFile &ini, const QString &line) const
{
    const QStringView listed = TTitleSearch::Title(line);
    // A title shorter than the list column is taken as whole without reading its record. One that
    // fills all 80 characters is read, because the line alone cannot show whether more follows.
    if (listed.size() < Profile::ListTitleWidth)
        return listed.toString();
    return Trim(Store(ini).ReadRecord(RecordSection(ListedNumber(line))).Title);
}
