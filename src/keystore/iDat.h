// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SealedVault.h"
#include "SecureMemory.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TPasswordPrompt;

// The data module: the master key file, the derived key, the field cipher, the password
// check value and the unlock sequence. It holds all key material of a run, the vault key of a
// sealed profile file included.
class TdmiDat : public TVaultKeeper
{
public:
    using TKey = std::array<std::uint8_t, 256>;

    // prompt is the password dialog that Unlock shows; keyFile defaults to the
    // executable's name with the extension ".dat", in its data folder.
    explicit TdmiDat(TPasswordPrompt *prompt, const QString &keyFile = QString());
    ~TdmiDat() override;

    // Leaves the master key in FMasterKey; ends the process with 9 when the key file is
    // missing, not a file, empty or unreadable. It never makes a key file.
    void LoadMasterKey();
    // A new key file of 256 bytes from the system's random source; false when it cannot be written.
    bool CreateMasterKey();
    // A new key file for a new password; the one it replaces is kept beside it as the .old
    // file until RemoveOldMasterKey. False, with the key file as it was, when either cannot
    // be written.
    bool ReplaceMasterKey();
    // Called once the entries are enciphered under the new key: the old key goes.
    void RemoveOldMasterKey();
    QString OldKeyFile() const { return FKeyFile + QStringLiteral(".old"); }

    bool DeriveKey(QByteArrayView password);
    QByteArray EncodeField(QByteArrayView text, int keyIndex) const;
    // The same into out, whose room is reused; text must not lie in out.
    void EncodeField(QByteArrayView text, int keyIndex, QByteArray &out) const;
    QByteArray DecodeField(QByteArrayView text, int keyIndex) const;
    static int PasswordSum(const QString &password);
    // No password is set exactly when seed + check value is 0 (added in 32 bits).
    static bool IsPasswordSet(int seed, int dimmer)
    {
        return static_cast<quint32>(seed) + static_cast<quint32>(dimmer) != 0;
    }

    // 1 when this call set a new password, else 0; ends the process on a cancelled dialog (2),
    // a third wrong password (5), a key that cannot be derived (6) or a key file that cannot be
    // read or made (9). verifier is the stored check of the password; it refuses what the check
    // value lets through. Without one for this key file the password is asked for twice.
    int Unlock(int seed, int dimmer, const QString &verifier = QString());
    int GetSeed() const { return FSeed; }
    int GetDimmer() const { return FDimmer; }
    // The verifier to store after this run's unlock: made for a new password, or because the
    // stored one was missing or made for another key file. Empty when the stored one stands.
    const QString &NewVerifier() const { return FNewVerifier; }

    // Copies in ordinary memory, for tests.
    TKey MasterKey() const { return Copy(FMasterKey); }
    TKey DerivedKey() const { return Copy(FDerivedKey); }
    const QString &KeyFile() const { return FKeyFile; }
    bool HasPassword() const { return FPassword != nullptr; }

    // The sealed vault (in VaultKeeper.cpp). UnlockVault asks for the password when a sealed
    // file is first read; Unlock then takes that password. MakeVaultKey makes a key with a new
    // salt from the accepted password, for sealing the vault.
    const TVaultKey *VaultKey() const override { return FVaultKey.get(); }
    const TVaultKey &UnlockVault(const QString &fileName, const TSealedHeader &header) override;
    void MakeVaultKey();

    // A wrong password gets "Bad Password" and another try, up to this many in all.
    static constexpr int PasswordTries = 3;

private:
    static TKey Copy(const TSecureBytes &key);
    QByteArrayView Password() const;
    int HeldPasswordSum() const;
    int SetNewPassword();
    // No key could be made from the password: ends the process with 6.
    [[noreturn]] static void AuthenticationError();
    // Shows the password dialog; ends the process with 2 when it is closed.
    std::unique_ptr<TSecureBytes> AskPassword(const QString &caption, int height, const QString &hint);
    // Asks for the password until check, run with it held, says nothing against it: what it says
    // is shown, and the third time ends the process with 5.
    void AskUntilAccepted(const std::function<QString()> &check);
    // What is wrong with the held password for the settings' check value and this verifier;
    // empty when it opens the vault.
    QString CheckPassword(const QString &verifier, bool confirmFirstOpening);
    bool ConfirmPassword();

    // The key material lives in guarded memory, wiped when freed and at every exit code.
    TSecureBytes FMasterKey{256};
    TSecureBytes FDerivedKey{256};
    TSecureBytes FScratch{256};
    // None until a password is accepted.
    std::unique_ptr<TSecureBytes> FPassword;
    bool FUnlocked = false;
    int FDimmer = 0;
    int FSeed = 0;
    QString FNewVerifier;
    QString FKeyFile;
    TPasswordPrompt *FPrompt;
    bool FOldKeyKept = false;
    std::unique_ptr<TVaultKey> FVaultKey;
    QString FSealedFile; // the sealed file whose opening asked for the password
};

extern TdmiDat *dmiDat;
