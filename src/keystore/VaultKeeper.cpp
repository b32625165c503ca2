// SPDX-License-Identifier: GPL-3.0-or-later
// The key store's part in the sealed vault: the vault key, made once per run.
#include "iDat.h"

#include "PasswordPrompt.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Process.h"
#include "SysUtils.h"

#include <QFile>

#include <sodium.h>

TdmiDat::~TdmiDat()
{
    if (SealedVault::Keeper() == this)
        SealedVault::SetKeeper(nullptr);
}

const TVaultKey &TdmiDat::UnlockVault(const QString &fileName, const TSealedHeader &header)
{
    // A new key file could never open the vault: none is made.
    if (!FileExists(FKeyFile)) {
        MessageDlg(QStringLiteral("The key file %1 is missing.").arg(FKeyFile), TMsgDlgType::Error, mbOK, 0);
        ExitProcess(9);
    }
    LoadMasterKey();
    FPrompt->SetVault(fileName, true);
    AskUntilAccepted([&] {
        FVaultKey = TVaultKey::Derive(TrimView(Password()), TKeyFileBytes(FMasterKey.data(), 256), header);
        if (!FVaultKey)
            AuthenticationError();
        if (FVaultKey->Opens(header))
            return QString();
        FVaultKey.reset();
        return SealedResultMessage(TSealedResult::BadPassword, fileName);
    });
    FSealedFile = fileName;
    return *FVaultKey;
}

void TdmiDat::MakeVaultKey()
{
    FVaultKey = TVaultKey::DeriveNew(TrimView(Password()), TKeyFileBytes(FMasterKey.data(), 256));
    if (!FVaultKey)
        throw Exception(QStringLiteral("Not enough memory to seal the vault"));
}

std::unique_ptr<TVaultKey> TdmiDat::DeriveVaultKey(const TSealedHeader &header) const
{
    if (!FPassword)
        return nullptr;
    return TVaultKey::Derive(TrimView(Password()), TKeyFileBytes(FMasterKey.data(), 256), header);
}

bool TdmiDat::HoldsKeyFile() const
{
    // Read unbuffered into guarded memory, as the key is loaded.
    QFile file(FKeyFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    TSecureBytes read(FMasterKey.size());
    const qint64 size = file.read(reinterpret_cast<char *>(read.data()), qint64(read.size()));
    return size == qint64(read.size()) && sodium_memcmp(read.data(), FMasterKey.data(), read.size()) == 0;
}
