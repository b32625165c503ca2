// SPDX-License-Identifier: GPL-3.0-or-later
// The key store's part in a new master password: the first one of a vault, with its new key
// file; a change of it, the new keys made aside, then exchanged with the held ones around the
// write of the profile file.
#include "iDat.h"

#include "Verifier.h"

#include "Exceptions.h"
#include "SysUtils.h"

#include <sodium.h>

#include <algorithm>
#include <utility>

bool TdmiDat::TakeFirstPassword(std::unique_ptr<TSecureBytes> password)
{
    if (!ReplaceMasterKey())
        return false;
    FPassword = std::move(password);
    InitSodium();
    FSeed = static_cast<int>(randombytes_uniform(255)) + 1;
    FDimmer = HeldPasswordSum();
    if (!DeriveKey(Password()))
        AuthenticationError();
    FNewVerifier = TVerifier::Make(TVerifier::TBytes(FDerivedKey.data(), FDerivedKey.size()),
                                   TVerifier::TBytes(FMasterKey.data(), FMasterKey.size()));
    FUnlocked = true;
    return true;
}

std::unique_ptr<TdmiDat> TdmiDat::WithNewPassword(QByteArrayView password, bool sealed) const
{
    const QByteArrayView p = TrimView(password);
    if (!IsValidNewPassword(p))
        return nullptr;
    auto next = std::make_unique<TdmiDat>(FPrompt, FKeyFile);
    // The key file stays: its bytes as this run loaded them.
    std::copy(FMasterKey.data(), FMasterKey.data() + FMasterKey.size(), next->FMasterKey.data());
    next->FPassword = std::make_unique<TSecureBytes>(std::size_t(p.size()));
    std::copy(p.begin(), p.end(), next->FPassword->data());
    next->DeriveFromMasterKey(p);
    InitSodium();
    next->FSeed = static_cast<int>(randombytes_uniform(255)) + 1;
    next->FDimmer = next->HeldPasswordSum();
    next->FNewVerifier = TVerifier::Make(TVerifier::TBytes(next->FDerivedKey.data(), next->FDerivedKey.size()),
                                         TVerifier::TBytes(FMasterKey.data(), FMasterKey.size()));
    if (sealed) {
        next->FVaultKey = TVaultKey::DeriveNew(p, TKeyFileBytes(FMasterKey.data(), 256));
        if (!next->FVaultKey)
            throw Exception(QStringLiteral("Not enough memory to seal the vault"));
    }
    next->FSealedFile = FSealedFile;
    return next;
}

void TdmiDat::SwapPassword(TdmiDat &other)
{
    std::swap(FPassword, other.FPassword);
    for (std::size_t i = 0; i < FDerivedKey.size(); ++i)
        std::swap(FDerivedKey[i], other.FDerivedKey[i]);
    std::swap(FSeed, other.FSeed);
    std::swap(FDimmer, other.FDimmer);
    std::swap(FNewVerifier, other.FNewVerifier);
    std::swap(FVaultKey, other.FVaultKey);
}

void TdmiDat::Forget()
{
    FPassword.reset();
    FMasterKey.Wipe();
    FDerivedKey.Wipe();
    FScratch.Wipe();
    FOldKey.reset();
    FVaultKey.reset();
}
