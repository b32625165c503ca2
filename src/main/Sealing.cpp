// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+E: sealing the vault and unsealing it again, each in one store operation.
#include "Main.h"

#include "ProtectionIndicator.h"
#include "StatusLine.h"
#include "WindowSettings.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "iDat.h"

#include <QScopeGuard>

namespace {

// Switches the vault between the sealed and the Windows format. CtrlE turns back without a master
// password, reads from the data file which way to go and asks the question for that direction.
// Only after OK does it make a key when sealing, write the file and bring the indicator and the
// status line up to date.
const QString SealText
    = QStringLiteral("Seal the vault?\n\n"
                     "The profile file will be kept inside modern encryption: copied off this computer, it reveals "
                     "nothing without your password and the key file, and any change to it is detected.\n\n"
                     "The Windows program cannot read a sealed file. Press Ctrl+E again to unseal it.");
const QString UnsealText
    = QStringLiteral("Unseal the vault?\n\n"
                     "The profile file will go back to the Windows program's format, whose encryption is much "
                     "weaker: anyone holding the profile file and the key file can read it.");
// Added to the unsealing question only for a password over the limit. One arg call fills both
// places, as it replaces every %1.
const QString LongPasswordText
    = QStringLiteral("\n\nThe Windows program will not open the vault with this password: its password box holds "
                     "%1 characters at most. Change it to one of 8 to %1 characters with Ctrl+G first.");
const QString NoPasswordText = QStringLiteral(
    "Set a master password first (Ctrl+G): only a vault with a password can be sealed.");

} // namespace

void TfrmMain::CtrlE()
{
    SetStayOnTop(false);
    // Runs on each way out, so the window gets its setting back after a refusal, a cancel or an
    // exception as well.
    const auto backOnTop = qScopeGuard([this] { SetStayOnTop(FSettings->StayOnTop()); });
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer) || !dmiDat->HasPassword()) {
        MessageDlg(NoPasswordText, TMsgDlgType::Information, mbOK, 0);
        return;
    }
    TIniFile ini(FDataFile);
    // The file decides the direction, not the state the indicator last showed.
    const bool seal = !ini.IsSealed();
    QString question = seal ? SealText : UnsealText;
    if (!seal && dmiDat->PasswordCharacters() > TdmiDat::WindowsPasswordLength)
        question += LongPasswordText.arg(TdmiDat::WindowsPasswordLength);
    // Unsealing weakens the vault: Enter keeps it sealed.
    if (MessageDlg(question, TMsgDlgType::Confirmation, mbOK | mbCancel, 0, seal ? mbOK : mbCancel) != mrOk)
        return;
    // Only sealing makes a key, and it does so before the file is updated as sealed.
    if (seal)
        dmiDat->MakeVaultKey();
    ini.SetSealed(seal);
    ini.UpdateFile();
    // An exception from the steps above skips this, so the indicator does not announce a change
    // that failed.
    Protection->Show(seal ? TProtection::Sealed : TProtection::WindowsFormat);
    lblStatus->ShowBriefly(seal ? QStringLiteral("Vault sealed")
                                : QStringLiteral("Vault unsealed: back in the Windows format"));
}
