// SPDX-License-Identifier: GPL-3.0-or-later
#include "iDat.h"

#include "NewPasswordPrompt.h"
#include "PasswordPrompt.h"
#include "Verifier.h"

#include "DataFolder.h"
#include "Dialogs.h"
#include "Process.h"
#include "SecureMemory.h"
#include "SysUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>

#include <sodium.h>

#include <algorithm>
#include <array>

TdmiDat *dmiDat = nullptr;

namespace {

// Writes a file whole or not at all, readable and writable by its owner only: a temporary file
// beside it, flushed to the disk, renamed over it while the data folder is still the one checked.
bool WritePrivateFile(const QString &path, const char *data, qint64 size)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const bool written = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                         && file.write(data, size) == size && SyncFileToDisk(file.handle())
                         && IsPreparedFolderInPlace(path) && file.commit();
    if (written)
        SyncFolderOf(path);
    return written;
}

[[noreturn]] void KeyFileFailure(const QString &message)
{
    MessageDlg(message, TMsgDlgType::Error, mbOK, 0);
    ExitProcess(9);
}

} // namespace

TdmiDat::TdmiDat(TPasswordPrompt *prompt, const QString &keyFile, TNewPasswordPrompt *newPrompt)
    : FKeyFile(keyFile.isEmpty() ? DataFilePath(QStringLiteral(".dat")) : keyFile), FPrompt(prompt),
      FNewPrompt(newPrompt)
{
}

bool TdmiDat::CreateMasterKey()
{
    InitSodium();
    randombytes_buf(FScratch.data(), FScratch.size());
    return WritePrivateFile(FKeyFile, reinterpret_cast<const char *>(FScratch.data()), qint64(FScratch.size()));
}

QString TdmiDat::OldKeyFile(int n) const
{
    return FKeyFile + QStringLiteral(".old") + (n == 0 ? QString() : QStringLiteral(".%1").arg(n));
}

bool TdmiDat::HoldsOldKey(const QString &path) const
{
    QFile file(path);
    if (!FOldKey || QFileInfo(path).isSymLink() || !FileExists(path) || file.size() != qint64(FOldKey->size())
        || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    TSecureBytes bytes(FOldKey->size());
    return file.read(reinterpret_cast<char *>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size())
           && sodium_memcmp(bytes.data(), FOldKey->data(), bytes.size()) == 0;
}

bool TdmiDat::ReplaceMasterKey()
{
    if (FileExists(FKeyFile)) {
        QFile old(FKeyFile);
        if (!old.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        QByteArray bytes = old.readAll();
        const bool read = old.error() == QFileDevice::NoError;
        FOldKey = std::make_unique<TSecureBytes>(std::size_t(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), FOldKey->data());
        sodium_memzero(bytes.data(), size_t(bytes.size()));
        if (!read || !KeepOldKey())
            return false;
    }
    return CreateMasterKey();
}

bool TdmiDat::KeepOldKey()
{
    for (int n = 0; n < MaxKeptKeys; ++n) {
        const QString path = OldKeyFile(n);
        if (HoldsOldKey(path))
            return true; // kept already, by an earlier run: it stays
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            continue;
        if (!WritePrivateFile(path, reinterpret_cast<const char *>(FOldKey->data()), qint64(FOldKey->size())))
            return false;
        FOldKeyCopy = path;
        return true;
    }
    return false;
}

void TdmiDat::RemoveOldMasterKey()
{
    if (!FOldKeyCopy.isEmpty() && HoldsOldKey(FOldKeyCopy))
        QFile::remove(FOldKeyCopy);
    FOldKeyCopy.clear();
    FOldKey.reset();
}

void TdmiDat::LoadMasterKey()
{
    // The key that enciphered the entries cannot be made anew: without it nothing is made.
    const QFileInfo info(FKeyFile);
    if (!info.exists())
        KeyFileFailure(QStringLiteral("The key file %1 is missing.").arg(FKeyFile));
    // Unbuffered: the key goes straight into guarded memory, with no copy in a read buffer.
    QFile file(FKeyFile);
    if (!info.isFile() || info.size() == 0 || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        || !IsInPreparedFolder(file.handle(), FKeyFile))
        KeyFileFailure(QStringLiteral("The key file %1 cannot be read.").arg(FKeyFile));
    // A key file copied from another disk may arrive readable by everyone.
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (info.permissions() & others)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A short file overwrites the start of the scratch buffer only; bytes after 256 are ignored.
    file.read(reinterpret_cast<char *>(FScratch.data()), qint64(FScratch.size()));
    std::copy(FScratch.data(), FScratch.data() + FScratch.size(), FMasterKey.data());
}

bool TdmiDat::DeriveKey(QByteArrayView password)
{
    LoadMasterKey();
    return DeriveFromMasterKey(password);
}

bool TdmiDat::DeriveFromMasterKey(QByteArrayView password)
{
    // Trimmed as a view: the password is not copied.
    const QByteArrayView p = TrimView(password);
    const qsizetype n = p.size();
    if (n < 8)
        return false;
    int s = 1;
    for (const char c : p)
        s ^= static_cast<std::uint8_t>(c);
    int j = s;
    for (int k = 0; k < 256; ++k) {
        j = (j + 1) & 0xFF;
        FDerivedKey[j] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(p[k % n]) ^ k ^ FMasterKey[j]);
    }
    return true;
}

QByteArray TdmiDat::EncodeField(QByteArrayView text, int keyIndex) const
{
    QByteArray out;
    EncodeField(text, keyIndex, out);
    return out;
}

void TdmiDat::EncodeField(QByteArrayView text, int keyIndex, QByteArray &out) const
{
    const QByteArrayView t = TrimView(text);
    // Key indexes are taken modulo 256: a hand-edited key byte or seed never reads outside the key.
    int j = keyIndex & 0xFF;
    out.resize(0);
    if (t.isEmpty() || j == 0) {
        out.append(t);
        return;
    }
    static const char digits[] = "0123456789ABCDEF";
    out.resize(t.size() * 2);
    char *o = out.data();
    const std::uint8_t *key = FDerivedKey.data();
    for (const char c : t) {
        const std::uint8_t x = static_cast<std::uint8_t>(c) ^ key[j];
        *o++ = digits[x >> 4];
        *o++ = digits[x & 0xF];
        j = (j + 1) & 0xFF;
    }
}

namespace {

// The value of every byte as a hexadecimal digit, -1 for those that are not one.
constexpr std::array<std::int8_t, 256> HexValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int i = 0; i < 10; ++i)
        values['0' + i] = std::int8_t(i);
    for (int i = 0; i < 6; ++i) {
        values['a' + i] = std::int8_t(10 + i);
        values['A' + i] = std::int8_t(10 + i);
    }
    return values;
}();

int HexValue(char c)
{
    return HexValues[static_cast<unsigned char>(c)];
}

// One pair read the way "%x" reads a hexadecimal number: leading blanks and a sign are
// allowed, the digits stop at the first character that is not one. A pair without a digit
// reads as 0.
std::uint8_t ScanHexPair(const char *pair, qsizetype length)
{
    qsizetype i = 0;
    while (i < length && (pair[i] == ' ' || (pair[i] >= '\t' && pair[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < length && (pair[i] == '+' || pair[i] == '-'))
        negative = pair[i++] == '-';
    unsigned value = 0;
    for (; i < length && HexValue(pair[i]) >= 0; ++i)
        value = value * 16 + unsigned(HexValue(pair[i]));
    return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

} // namespace

QByteArray TdmiDat::DecodeField(QByteArrayView text, int keyIndex) const
{
    QByteArray out(DecodedSize(text, keyIndex), Qt::Uninitialized);
    DecodeInto(text, keyIndex, out.data());
    return out;
}

void TdmiDat::DecodeField(QByteArrayView text, int keyIndex, TSecretBuffer &out) const
{
    DecodeInto(text, keyIndex, out.Resize(DecodedSize(text, keyIndex)));
}

qsizetype TdmiDat::DecodedSize(QByteArrayView text, int keyIndex)
{
    const QByteArrayView t = TrimView(text);
    // Every whole pair is deciphered, however long the text; a single last digit is dropped.
    return t.isEmpty() || (keyIndex & 0xFF) == 0 ? t.size() : t.size() / 2;
}

void TdmiDat::DecodeInto(QByteArrayView text, int keyIndex, char *out) const
{
    const QByteArrayView t = TrimView(text);
    int j = keyIndex & 0xFF;
    if (t.isEmpty() || j == 0) {
        std::copy(t.begin(), t.end(), out);
        return;
    }
    const qsizetype size = t.size() / 2;
    const std::uint8_t *key = FDerivedKey.data();
    const char *pair = t.data();
    for (qsizetype i = 0; i < size; ++i, pair += 2) {
        const int high = HexValue(pair[0]);
        const int low = HexValue(pair[1]);
        // Two digits, as this program writes them; anything else is read the slow way.
        const std::uint8_t byte = high >= 0 && low >= 0 ? std::uint8_t(high << 4 | low) : ScanHexPair(pair, 2);
        out[i] = static_cast<char>(byte ^ key[j]);
        j = (j + 1) & 0xFF;
    }
}

int TdmiDat::CharacterCount(QByteArrayView password)
{
    return int(std::count_if(password.begin(), password.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool TdmiDat::IsValidNewPassword(QByteArrayView password)
{
    const QByteArrayView p = TrimView(password);
    return p.size() >= MinPasswordLength && CharacterCount(p) <= MaxPasswordLength;
}

int TdmiDat::PasswordSum(const QString &password)
{
    int sum = 0;
    for (const QChar c : password)
        sum += c.unicode() & 0xFF;
    return sum;
}

TdmiDat::TKey TdmiDat::Copy(const TSecureBytes &key)
{
    TKey copy;
    std::copy(key.data(), key.data() + key.size(), copy.begin());
    return copy;
}

QByteArrayView TdmiDat::Password() const
{
    return QByteArrayView(reinterpret_cast<const char *>(FPassword->data()), qsizetype(FPassword->size()));
}

int TdmiDat::HeldPasswordSum() const
{
    // The wide copy is wiped before it is freed.
    QString wide = ToWide(Password());
    const int sum = PasswordSum(wide);
    std::fill(wide.begin(), wide.end(), QChar());
    return sum;
}

namespace {

const QString BadPassword = QStringLiteral("Bad Password");
const QString ConfirmHint
    = QStringLiteral("This vault has not been opened here before: type the password again to confirm it.");
const QString PasswordsDiffer = QStringLiteral("The two passwords differ.");
const QString NoPasswordText = QStringLiteral("No Password Detected\n\nDo you want to set one now?");
const QString NoPasswordSealsText
    = NoPasswordText + QStringLiteral("\n\nThe new vault will be sealed; Ctrl+E turns it back into the Windows format.");

bool SameBytes(const TSecureBytes &a, const TSecureBytes &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

int TdmiDat::Unlock(int seed, int dimmer, const QString &verifier, bool sealsNewVault)
{
    if (FUnlocked)
        return 0;
    FSeed = seed;
    FDimmer = dimmer;
    if (!IsPasswordSet(seed, dimmer)) {
        if (!FSealedFile.isEmpty()) {
            MessageDlg(SealedResultMessage(TSealedResult::Damaged, FSealedFile), TMsgDlgType::Error, mbOK, 0);
            ExitProcess(SealedResultExitCode(TSealedResult::Damaged));
        }
        return SetNewPassword(sealsNewVault);
    }
    if (FSealedFile.isEmpty()) {
        FPrompt->SetVault(FVaultFile, false);
        AskUntilAccepted([&] { return CheckPassword(verifier, true); });
    } else if (const QString failure = CheckPassword(verifier, false); !failure.isEmpty()) {
        // A sealed vault's password was typed, and checked, when its file was opened.
        MessageDlg(failure, TMsgDlgType::Error, mbOK, 0);
        ExitProcess(5);
    }
    FUnlocked = true;
    return 0;
}

int TdmiDat::SetNewPassword(bool sealsNewVault)
{
    if (MessageDlg(sealsNewVault ? NoPasswordSealsText : NoPasswordText, TMsgDlgType::Warning, mbYes | mbNo, 0)
        != mrYes)
        return 0;
    std::unique_ptr<TSecureBytes> password = FNewPrompt->AskNewPassword(!sealsNewVault);
    if (!password)
        ExitProcess(2);
    if (!TakeFirstPassword(std::move(password))) {
        MessageDlg(QStringLiteral("Unable to Create Master Key"), TMsgDlgType::Information, mbOK, 0);
        ExitProcess(9);
    }
    return 1;
}

void TdmiDat::AuthenticationError()
{
    MessageDlg(QStringLiteral("Authentication Error"), TMsgDlgType::Error, mbOK, 0);
    ExitProcess(6);
}

std::unique_ptr<TSecureBytes> TdmiDat::AskPassword(const QString &caption, int height, const QString &hint)
{
    FPrompt->SetCaption(caption);
    FPrompt->SetHint(hint);
    FPrompt->SetHeight(height);
    if (FPrompt->ShowModal() != mrOk)
        ExitProcess(2);
    return FPrompt->TakePassword();
}

void TdmiDat::AskUntilAccepted(const std::function<QString()> &check)
{
    for (int tried = 1;; ++tried) {
        FPrompt->SetPasswordChar(u'#');
        FPassword = AskPassword(QStringLiteral("Enter Password"), 72, QString());
        const QString failure = check();
        if (failure.isEmpty())
            return;
        FPassword.reset();
        MessageDlg(failure, TMsgDlgType::Error, mbOK, 0);
        if (tried == PasswordTries)
            ExitProcess(5);
    }
}

QString TdmiDat::CheckPassword(const QString &verifier, bool confirmFirstOpening)
{
    if (HeldPasswordSum() != FDimmer)
        return BadPassword;
    if (!DeriveKey(Password()))
        AuthenticationError();
    const TVerifier::TBytes derivedKey(FDerivedKey.data(), FDerivedKey.size());
    const TVerifier::TBytes masterKey(FMasterKey.data(), FMasterKey.size());
    switch (TVerifier::Check(verifier, derivedKey, masterKey)) {
    case TVerifier::TVerdict::Matches:
        return {};
    case TVerifier::TVerdict::DoesNotMatch:
        return BadPassword; // same letters in another order pass the check value, but not the verifier
    case TVerifier::TVerdict::NotForThisKey:
        break;
    }
    // Nothing here tells a password with the right letters in another order from the right one,
    // and the verifier made now holds for good: the password is typed twice first. A sealed
    // file's key check has already told them apart.
    if (confirmFirstOpening && !ConfirmPassword())
        return PasswordsDiffer;
    FNewVerifier = TVerifier::Make(derivedKey, masterKey);
    return {};
}

bool TdmiDat::ConfirmPassword()
{
    const std::unique_ptr<TSecureBytes> again = AskPassword(QStringLiteral("Confirm Password"), 127, ConfirmHint);
    return SameBytes(*again, *FPassword);
}

QByteArray TdmiDat::MarkHash(std::initializer_list<QByteArrayView> parts) const
{
    InitSodium();
    static constexpr char Label[] = "Hollyvane change mark";
    constexpr std::size_t HashSize = 8;
    std::array<unsigned char, crypto_generichash_KEYBYTES> key {};
    crypto_generichash(key.data(), key.size(), FDerivedKey.data(), FDerivedKey.size(),
                       reinterpret_cast<const unsigned char *>(Label), sizeof Label - 1);
    crypto_generichash_state state;
    crypto_generichash_init(&state, key.data(), key.size(), HashSize);
    for (const QByteArrayView part : parts) {
        // Each part after its length, so that no two lists of parts hash alike.
        const quint64 size = qToLittleEndian(quint64(part.size()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(&size), sizeof size);
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(part.data()), size_t(part.size()));
    }
    std::array<unsigned char, HashSize> hash {};
    crypto_generichash_final(&state, hash.data(), hash.size());
    sodium_memzero(&state, sizeof state);
    sodium_memzero(key.data(), key.size());
    return QByteArray(reinterpret_cast<const char *>(hash.data()), hash.size()).toHex().toUpper();
}

TVerifier::TVerdict TdmiDat::CheckVerifier(const QString &verifier) const
{
    return TVerifier::Check(verifier, TVerifier::TBytes(FDerivedKey.data(), FDerivedKey.size()),
                            TVerifier::TBytes(FMasterKey.data(), FMasterKey.size()));
}
