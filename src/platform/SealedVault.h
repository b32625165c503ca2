// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FileBytes.h"
#include "SealedProfile.h"

#include <QByteArray>
#include <QString>

// What the profile file needs of whoever holds the vault key of the run (the key store).
class TVaultKeeper
{
public:
    virtual ~TVaultKeeper() = default;
    // The vault key, nullptr while none is known.
    virtual const TVaultKey *VaultKey() const = 0;
    // Makes the vault key for a sealed file with this header, asking for the password: the
    // first time a sealed file is read. Ends the process when no key can be made.
    virtual const TVaultKey &UnlockVault(const QString &fileName, const TSealedHeader &header) = 0;
};

// The profile file's way to its sealed bytes, through the keeper that the program sets.
namespace SealedVault {

void SetKeeper(TVaultKeeper *keeper);
TVaultKeeper *Keeper();

// The legacy bytes inside the sealed bytes read from fileName, into legacy. A file that does not
// open ends the process with its message and exit code while the vault key is not yet known (the
// start-up); later it raises EIniFileException with that message.
void Open(const QString &fileName, QByteArrayView sealed, TFileBytes &legacy);

// The legacy bytes sealed with the vault key for writing to fileName, into sealed; raises
// EIniFileException when no vault key is known.
void Seal(const QString &fileName, QByteArrayView legacy, TFileBytes &sealed);

} // namespace SealedVault
