#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

class TPasswordPrompt;

// The data module: the master key file, the derived key, the field cipher, the password
// check value and the unlock sequence. It holds all key material of a run.
class TdmiDat
{
public:
    using TKey = std::array<std::uint8_t, 256>;

    // prompt is the password dialog that Unlock shows; keyFile defaults to the
    // executable's name with the extension ".dat", in its data folder.
    explicit TdmiDat(TPasswordPrompt *prompt, const QString &keyFile = QString());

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
    // a wrong password (5), a key that cannot be derived (6) or a key file that cannot be read
    // or made (9).
    int Unlock(int seed, int dimmer);
    int GetSeed() const { return FSeed; }
    int GetDimmer() const { return FDimmer; }

    const TKey &MasterKey() const { return FMasterKey; }
    const TKey &DerivedKey() const { return FDerivedKey; }
    const QString &KeyFile() const { return FKeyFile; }
    bool HasPassword() const { return FPassword != NoPassword; }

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
    bool FOldKeyKept = false;
};

extern TdmiDat *dmiDat;
