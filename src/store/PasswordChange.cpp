// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordChange.h"

#include "RecordStore.h"

#include "IniFile.h"
#include "iDat.h"

// Prepares the new keys in a second TdmiDat, fills ini with the re-enciphered entries and setup,
// then saves once. ReencipherAll must come before the swap, because the store reads the entries
// through dat with the old keys. The file itself is written only by UpdateFile.
TPasswordChange ChangeMasterPassword(TIniFile &ini, TdmiDat &dat, QByteArrayView newPassword)
{
    const TSetup setup = TRecordStore::ReadSetup(ini);
    if (!TdmiDat::IsPasswordSet(setup.Seed, setup.Dimmer))
        return TPasswordChange::NoPassword;
    if (!TdmiDat::IsValidNewPassword(newPassword))
        return TPasswordChange::InvalidPassword;
    const std::unique_ptr<TdmiDat> next = dat.WithNewPassword(newPassword, ini.IsSealed());
    TRecordStore store(ini, dat, setup.Seed, setup.Dimmer);
    if (!store.ReencipherAll(*next, next->GetSeed(), next->GetDimmer()))
        return TPasswordChange::EntriesUnreadable;
    TRecordStore written(ini, *next, next->GetSeed(), next->GetDimmer());
    written.WriteSetup({next->GetSeed(), next->GetDimmer(), setup.Timeout}, false);
    written.WriteVerifier(next->NewVerifier());
    // A sealed file is sealed with the keeper's vault key as it is written: the new one.
    dat.SwapPassword(*next);
    try {
        ini.UpdateFile();
    } catch (...) {
        // After the first swap next holds the old password, so a second swap gives it back to dat.
        dat.SwapPassword(*next);
        throw;
    }
    return TPasswordChange::Changed;
}
