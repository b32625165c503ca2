// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SealedVault.h"
#include "SecureMemory.h"
#include "Verifier.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

class TNewPasswordPrompt;
class TPasswordPrompt;

// The data module: the master key file, the derived key, the field cipher, the password
// check value and the unlock sequence. It holds all key material of a run, the vault key of a
// sealed profile file included.
class TdmiDat : public TVaultKeeper
{
public:
    using TKey = std::array<std::uint8_t, 256>;

    // prompt is the password dialog that Unlock shows, newPrompt the one in which it sets a new
    // password; keyFile defaults to the executable's name with the extension ".dat", in its data
    // folder.
    explicit TdmiDat(TPasswordPrompt *prompt, const QString &keyFile = QString(),
                     TNewPasswordPrompt *newPrompt = nullptr);
    ~TdmiDat() override;

    // Leaves the master key in FMasterKey; ends the process with 9 when the key file is
    // missing, not a file, empty or unreadable. It never makes a key file.
    void LoadMasterKey();
    // A new key file of 256 bytes from the system's random source; false when it cannot be written.
    bool CreateMasterKey();
    // A new key file for a new password. The one it replaces is kept beside it first, under the
    // first of the names .old, .old.1, .old.2 … that is free, unless one of them already holds
    // the same bytes: a kept key that differs may open another vault and is never overwritten.
    // False, with the key file as it was, when the old key cannot be kept or the new one written.
    bool ReplaceMasterKey();
    // Called once the entries are enciphered under the new key: the copy that ReplaceMasterKey
    // made goes, when it still holds the replaced key's bytes.
    void RemoveOldMasterKey();
    // Where the replaced key is kept: the n-th name of the series (0 is the .old file).
    QString OldKeyFile(int n = 0) const;

    bool DeriveKey(QByteArrayView password);
    QByteArray EncodeField(QByteArrayView text, int keyIndex) const;
    // The same into out, whose room is reused; text must not lie in out.
    void EncodeField(QByteArrayView text, int keyIndex, QByteArray &out) const;
    QByteArray DecodeField(QByteArrayView text, int keyIndex) const;
    // The same into out, in guarded memory: the deciphered text of an entry is a secret.
    void DecodeField(QByteArrayView text, int keyIndex, TSecretBuffer &out) const;
    static int PasswordSum(const QString &password);
    // No password is set exactly when seed + check value is 0 (added in 32 bits).
    static bool IsPasswordSet(int seed, int dimmer)
    {
        return static_cast<quint32>(seed) + static_cast<quint32>(dimmer) != 0;
    }
    // A new master password is 8 to 64 characters long, trimmed (a password set before keeps
    // working however long it is: DeriveKey takes any of 8 bytes or more).
    static constexpr int MinPasswordLength = 8;
    static constexpr int MaxPasswordLength = 64;
    static bool IsValidNewPassword(QByteArrayView password);
    // The Windows program takes passwords of at most this many characters.
    static constexpr int WindowsPasswordLength = 12;
    // The characters of the narrow (UTF-8) text: bytes that do not continue a character.
    static int CharacterCount(QByteArrayView password);

    // 1 when this call set a new password, else 0; ends the process on a cancelled dialog (2),
    // a third wrong password (5), a key that cannot be derived (6) or a key file that cannot be
    // read or made (9). verifier is the stored check of the password; it refuses what the check
    // value lets through. Without one for this key file the password is asked for twice.
    // sealsNewVault: a new password will seal the vault (it has no entries yet), as the offer to
    // set one says.
    int Unlock(int seed, int dimmer, const QString &verifier = QString(), bool sealsNewVault = false);
    int GetSeed() const { return FSeed; }
    int GetDimmer() const { return FDimmer; }
    // The verifier to store after this run's unlock: made for a new password, or because the
    // stored one was missing or made for another key file. Empty when the stored one stands.
    const QString &NewVerifier() const { return FNewVerifier; }

    // A short hash (16 hexadecimal digits) of the parts, keyed with a key made from the derived key:
    // it tells whether an entry's fields are still those its change mark was made for, and reveals
    // nothing of them to anyone without the password and the key file.
    QByteArray MarkHash(std::initializer_list<QByteArrayView> parts) const;
    // The stored verifier of another copy of the vault checked against the keys held.
    TVerifier::TVerdict CheckVerifier(const QString &verifier) const;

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
    // A vault key from the held password and key for a sealed file with this header (another
    // salt, as another machine's seal makes); nullptr without a password or when none can be made.
    std::unique_ptr<TVaultKey> DeriveVaultKey(const TSealedHeader &header) const;
    // Whether the key file still holds the key loaded at the unlock (another machine's change of
    // password replaces it).
    bool HoldsKeyFile() const;

    // The profile file that the password dialog names.
    void SetVaultFile(const QString &fileName) { FVaultFile = fileName; }

    // A wrong password gets "Bad Password" and another try, up to this many in all.
    static constexpr int PasswordTries = 3;

    // A change of password, in two steps around the write of the profile file (see
    // ChangeMasterPassword). WithNewPassword makes, beside this key store, one over the same key
    // file holding the new password and everything made from it: its derived key, a new seed,
    // its check value and verifier (NewVerifier), and for a sealed vault a new vault key (new
    // salt). Nothing of this key store changes; nullptr when the new password is not valid.
    // SwapPassword exchanges the password and those keys with other's: done before the write,
    // and once more to undo it when the write fails.
    std::unique_ptr<TdmiDat> WithNewPassword(QByteArrayView password, bool sealed) const;
    void SwapPassword(TdmiDat &other);
    // Wipes the password and every key, the vault key included, for a run that has read what it
    // needs and stays on (hollyvane-cli clip, waiting to clear the clipboard): nothing is read or
    // written with this key store afterwards.
    void Forget();

    // The first password of a vault that has none (a valid new one, trimmed), at the first start
    // or later from the window: a new key file (ReplaceMasterKey), a new seed, the check value,
    // the derived key and the verifier (NewVerifier). False, holding no password still, when the
    // key file cannot be replaced.
    bool TakeFirstPassword(std::unique_ptr<TSecureBytes> password);
    // The characters of the password held (0 without one).
    int PasswordCharacters() const { return FPassword ? CharacterCount(Password()) : 0; }

private:
    static TKey Copy(const TSecureBytes &key);
    // DecodeField's text: its size, and the text itself written at out.
    static qsizetype DecodedSize(QByteArrayView text, int keyIndex);
    void DecodeInto(QByteArrayView text, int keyIndex, char *out) const;
    // The derived key of the password from the master key already loaded; as DeriveKey.
    bool DeriveFromMasterKey(QByteArrayView password);
    // Writes FOldKey under the first free name of the series; false when it cannot be kept.
    bool KeepOldKey();
    // Whether the file at path is a regular file holding exactly FOldKey's bytes.
    bool HoldsOldKey(const QString &path) const;
    static constexpr int MaxKeptKeys = 1000;
    QByteArrayView Password() const;
    int HeldPasswordSum() const;
    int SetNewPassword(bool sealsNewVault);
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
    QString FVaultFile;
    bool FUnlocked = false;
    int FDimmer = 0;
    int FSeed = 0;
    QString FNewVerifier;
    QString FKeyFile;
    TPasswordPrompt *FPrompt;
    TNewPasswordPrompt *FNewPrompt;
    // The replaced key and the copy of it that this run made, until RemoveOldMasterKey.
    std::unique_ptr<TSecureBytes> FOldKey;
    QString FOldKeyCopy;
    std::unique_ptr<TVaultKey> FVaultKey;
    QString FSealedFile; // the sealed file whose opening asked for the password
};

extern TdmiDat *dmiDat;
