// SPDX-License-Identifier: GPL-3.0-or-later
#include "VaultOpening.h"

#include "RecordStore.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Process.h"
#include "iDat.h"

void RefuseDamagedFile(const TCatalogue &plainScan, const QString &fileName)
{
    if (!plainScan.Enciphered)
        return;
    const QString damaged = QStringLiteral("The profile file %1 is damaged: its entries are enciphered but its "
                                           "settings hold no password.");
    MessageDlg(damaged.arg(fileName), TMsgDlgType::Error, mbOK, 0);
    ExitProcess(ExitProfileDamaged);
}

void WriteNewPassword(TIniFile &ini, TdmiDat &dat, int count, bool seal, int timeout, const QString &verifier)
{
    TRecordStore store(ini, dat, dat.GetSeed(), dat.GetDimmer());
    store.WriteSetup({dat.GetSeed(), dat.GetDimmer(), timeout}, false);
    if (!verifier.isEmpty())
        store.WriteVerifier(verifier);
    store.RekeyAll(count);
    if (seal) {
        dat.MakeVaultKey();
        ini.SetSealed(true);
    }
}
