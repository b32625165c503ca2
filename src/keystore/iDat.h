#pragma once

#include "SealedVault.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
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
    // executable's path with the extension ".dat".
    explicit TdmiDat(TPasswordPrompt *prompt, const QString &keyFile = QString());
    ~TdmiDat() override;

    // Leaves the master key in FMasterKey, creating the key file when it is missing; ends
    // the process with 9 when it cannot be created.
    void LoadMasterKey();
    bool CreateMasterKey();
    int RandomWord();

    bool DeriveKey(const QByteArray &password);
    QByteArray EncodeField(const QByteArray &text, int keyIndex) const;
    QByteArray DecodeField(const QByteArray &text, int keyIndex) const;
    static int PasswordSum(const QString &password);
    // No password is set exactly when seed + check value is 0 (added in 32 bits).
    static bool IsPasswordSet(int seed, int dimmer)
    {
        return static_cast<quint32>(seed) + static_cast<quint32>(dimmer) != 0;
    }

    // 1 when this call set a new password, else 0; ends the process on a cancelled dialog (2),
    // a wrong password (5), a key that cannot be derived (6) or a key file that cannot be made (9).
    int Unlock(int seed, int dimmer);
    int GetSeed() const { return FSeed; }
    int GetDimmer() const { return FDimmer; }

    const TKey &MasterKey() const { return FMasterKey; }
    const TKey &DerivedKey() const { return FDerivedKey; }
    const QString &KeyFile() const { return FKeyFile; }
    bool HasPassword() const { return FPassword != NoPassword; }

    // The sealed vault (in VaultKeeper.cpp). UnlockVault asks for the password when a sealed
    // file is first read; Unlock then takes that password. MakeVaultKey makes a key with a new
    // salt from the accepted password, for sealing the vault.
    const TVaultKey *VaultKey() const override { return FVaultKey.get(); }
    const TVaultKey &UnlockVault(const QString &fileName, const TSealedHeader &header) override;
    void MakeVaultKey();

    // What FPassword holds until a password is accepted; shorter than any acceptable one.
    static inline const QByteArray NoPassword = QByteArrayLiteral("\x01\x01\x01\x01\x01");

private:
    TKey FMasterKey{};
    TKey FDerivedKey{};
    TKey FScratch{};
    QByteArray FPassword = NoPassword;
    int FDimmer = 0;
    int FSeed = 0;
    QString FKeyFile;
    TPasswordPrompt *FPrompt;
    std::unique_ptr<TVaultKey> FVaultKey;
    QString FSealedFile; // the sealed file whose opening asked for the password
};

extern TdmiDat *dmiDat;
