// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+G: the master password changed in place, in one store operation; in a vault without
// one, the first password set, every entry enciphered and the vault sealed in one write.
#include "Main.h"

#include "NewPass.h"
#include "PlacesList.h"
#include "ProtectionIndicator.h"
#include "StatusLine.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "PasswordChange.h"
#include "RecordStore.h"
#include "SysUtils.h"
#include "VaultOpening.h"
#include "iDat.h"

namespace {

const QString FirstPasswordText
    = QStringLiteral("This vault has no master password: its entries are stored as plain text.\n\n"
                     "Set one now? Every entry will be enciphered and the vault sealed; Ctrl+E turns it back "
                     "into the Windows format.");

} // namespace

void TfrmMain::CtrlG()
{
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer)) {
        SetFirstPassword();
        return;
    }
    // The question names the password it means, and the vault, as the password dialog does.
    const QString question
        = QStringLiteral("Are you SURE you want to change your password?\n\nThe master password of %1")
              .arg(VaultName(FDataFile));
    if (MessageDlg(question, TMsgDlgType::Confirmation, mbOK | mbCancel, 0) != mrOk)
        return;
    TIniFile ini(FDataFile);
    const std::unique_ptr<TSecureBytes> password = frmNewPass->AskNewPassword(!ini.IsSealed());
    if (!password)
        return;
    const TPasswordChange result = ChangeMasterPassword(
        ini, *dmiDat, QByteArrayView(reinterpret_cast<const char *>(password->data()), qsizetype(password->size())));
    if (result == TPasswordChange::EntriesUnreadable)
        MessageDlg(QStringLiteral("The password does not open every entry; nothing was changed."), TMsgDlgType::Error,
                   mbOK, 0);
    if (result != TPasswordChange::Changed)
        return;
    FSeed = dmiDat->GetSeed();
    FDimmer = dmiDat->GetDimmer();
    RestartIdleTimer(FTimeout);
    Protection->Show(TProtectionIndicator::ProtectionOf(true, ini.IsSealed()));
    lblStatus->ShowBriefly(QStringLiteral("Password changed"));
}

void TfrmMain::SetFirstPassword()
{
    if (MessageDlg(FirstPasswordText, TMsgDlgType::Confirmation, mbYes | mbNo, 0) != mrYes)
        return;
    std::unique_ptr<TSecureBytes> password = frmNewPass->AskNewPassword(false);
    if (!password)
        return;
    TIniFile ini(FDataFile);
    const int count = TRecordStore(ini, *dmiDat, FSeed, FDimmer).ScanCatalogue(FPlaces->Lines()).Count;
    if (!dmiDat->TakeFirstPassword(std::move(password))) {
        MessageDlg(QStringLiteral("Unable to Create Master Key"), TMsgDlgType::Error, mbOK, 0);
        return;
    }
    // When this write fails the window goes on without a password, and the next load writes it.
    WriteNewPassword(ini, *dmiDat, count, true, FTimeout, dmiDat->NewVerifier());
    ini.UpdateFile();
    if (count > 0) // a key beside a profile file without entries may be another one's
        dmiDat->RemoveOldMasterKey();
    FSeed = dmiDat->GetSeed();
    FDimmer = dmiDat->GetDimmer();
    RestartIdleTimer(FTimeout);
    Protection->Show(TProtection::Sealed);
    lblStatus->ShowBriefly(QStringLiteral("Password set"));
}
