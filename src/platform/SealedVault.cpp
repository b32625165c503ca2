// SPDX-License-Identifier: GPL-3.0-or-later
#include "SealedVault.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Process.h"

namespace {

// Passes the profile file's bytes through the vault key of one registered keeper, and turns a
// failed opening into a message and exit or an exception. Open checks the header, has the keeper
// make the key if none exists yet, then decrypts into the caller's buffer; Seal needs a key
// already made. The keeper is not owned here and must be set before either call.
TVaultKeeper *TheKeeper = nullptr;

[[noreturn]] void Refuse(const QString &fileName, TSealedResult result, bool atStartUp)
{
    const QString message = SealedResultMessage(result, fileName);
    if (!atStartUp)
        throw EIniFileException(message);
    MessageDlg(message, TMsgDlgType::Error, mbOK, 0);
    ExitProcess(SealedResultExitCode(result));
}

} // namespace

void SealedVault::SetKeeper(TVaultKeeper *keeper)
{
    TheKeeper = keeper;
}

TVaultKeeper *SealedVault::Keeper()
{
    return TheKeeper;
}

void SealedVault::Open(const QString &fileName, QByteArrayView sealed, TFileBytes &legacy)
{
    if (!TheKeeper)
        throw EIniFileException(QStringLiteral("Unable to read %1").arg(fileName));
    // Read before UnlockVault makes a key; asked afterwards, a failed start-up would look like a
    // later read.
    const bool atStartUp = !TheKeeper->VaultKey();
    TSealedHeader header;
    TSealedResult result = ReadSealedHeader(sealed, header);
    // Header and tag take 91 + 16 = 107 bytes; a shorter file gives a negative size, which must
    // not reach Allocate.
    if (result == TSealedResult::Ok && TVaultKey::OpenedSize(sealed.size()) < 0)
        result = TSealedResult::Damaged;
    if (result == TSealedResult::Ok) {
        const TVaultKey &key = atStartUp ? TheKeeper->UnlockVault(fileName, header) : *TheKeeper->VaultKey();
        result = key.OpenInto(sealed, legacy.Allocate(TVaultKey::OpenedSize(sealed.size())));
    }
    if (result != TSealedResult::Ok) {
        // Refuse does not return, so the buffer is given up first.
        legacy.Release();
        Refuse(fileName, result, atStartUp);
    }
}

void SealedVault::Seal(const QString &fileName, QByteArrayView legacy, TFileBytes &sealed)
{
    const TVaultKey *key = TheKeeper ? TheKeeper->VaultKey() : nullptr;
    if (!key)
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName));
    key->SealInto(legacy, sealed.Allocate(TVaultKey::SealedSize(legacy.size())));
}
