// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+G: the master password changed in place, in one store operation.
#include "Main.h"

#include "NewPass.h"
#include "ProtectionIndicator.h"
#include "WindowLook.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "PasswordChange.h"
#include "iDat.h"

#include <QLabel>

void TfrmMain::CtrlG()
{
    if (!TdmiDat::IsPasswordSet(FSeed, FDimmer))
        return;
    if (MessageDlg(QStringLiteral("Are you SURE you want to change your password?"), TMsgDlgType::Confirmation,
                   mbOK | mbCancel, 0)
        != mrOk)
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
    SetTextColour(lblStat, QColor(0, 128, 128));
    lblStat->setText(QStringLiteral("Password changed"));
}
