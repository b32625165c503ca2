// SPDX-License-Identifier: GPL-3.0-or-later
#include "SealedProfile.h"

#include <sodium.h>

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Seals a profile's bytes under a key made from a password and a key file, and opens them again. A
// sealed file is a readable header (first line, two Argon2id limits, salt, key check, nonce), then
// the XChaCha20-Poly1305 ciphertext with its tag. To open one, ReadSealedHeader parses the header,
// Derive makes a TVaultKey from the salt and limits found there, and Open compares key checks
// before it decrypts. The key keeps its header, so each sealing repeats the salt and limits and
// changes the nonce.
constexpr QByteArrayView Magic = "Hollyvane sealed profile ";
// Goes into the key check of sealed files: if it changes, Opens refuses the existing ones.
constexpr QByteArrayView KeyCheckText = "hollyvane key check";
// A first line closer than this to the sealed file's is one whose bits were flipped.
constexpr int MaxFlippedBits = 8;
constexpr qsizetype MaxVersionDigits = 9;

qsizetype PutBytes(char *out, qsizetype at, const void *data, qsizetype size)
{
    std::memcpy(out + at, data, size_t(size));
    return at + size;
}

// Checks no bounds, and neither does TakeWord; ReadSealedHeader tests the length before it calls
// them.
template<std::size_t N> qsizetype TakeBytes(QByteArrayView in, qsizetype at, std::array<std::uint8_t, N> &to)
{
    std::memcpy(to.data(), in.data() + at, N);
    return at + qsizetype(N);
}

std::uint32_t TakeWord(QByteArrayView in, qsizetype at)
{
    return qFromLittleEndian<std::uint32_t>(in.data() + at);
}

// Newer when the version after the magic is a later one, Damaged when it is no version.
TSealedResult ReadVersion(QByteArrayView bytes)
{
    // Looks at ten bytes at most, nine digits and the line feed, so a longer version finds no line
    // end and is Damaged.
    const QByteArrayView rest
        = bytes.sliced(Magic.size()).first(std::min(bytes.size() - Magic.size(), MaxVersionDigits + 1));
    const qsizetype end = rest.indexOf('\n');
    if (end < 1)
        return TSealedResult::Damaged;
    const QByteArrayView version = rest.first(end);
    if (version == "1")
        return TSealedResult::Ok;
    const bool digits = std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; });
    // So "2" is Newer, while "0", "02" and "2x" are Damaged.
    return digits && version[0] != '0' ? TSealedResult::Newer : TSealedResult::Damaged;
}

// The limits are read before anything is authenticated. Without these bounds a damaged header
// could ask the key derivation for enormous memory or time.
bool LimitsAccepted(const TSealedHeader &header)
{
    const std::uint32_t minMemKiB = crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024;
    return header.OpsLimit >= crypto_pwhash_argon2id_OPSLIMIT_MIN && header.OpsLimit <= SealedProfile::MaxOpsLimit
        && header.MemLimitKiB >= minMemKiB && header.MemLimitKiB <= SealedProfile::MaxMemLimitKiB;
}

} // namespace

// Counts differing bits, not bytes: an 'h' for the 'H' is one flipped bit. A slightly damaged
// sealed file is thus still known as sealed, and ReadSealedHeader, which wants the exact magic,
// reports it as Damaged.
bool IsSealedProfile(QByteArrayView bytes)
{
    if (bytes.size() < Magic.size())
        return false;
    int flipped = 0;
    for (qsizetype i = 0; i < Magic.size(); ++i)
        flipped += std::popcount(static_cast<unsigned>(static_cast<std::uint8_t>(bytes[i] ^ Magic[i])));
    return flipped <= MaxFlippedBits;
}

TSealedResult ReadSealedHeader(QByteArrayView bytes, TSealedHeader &header)
{
    if (!IsSealedProfile(bytes) || !bytes.startsWith(Magic))
        return TSealedResult::Damaged;
    // The version is judged before the size, so a newer format with a shorter header is still
    // reported as Newer.
    if (const TSealedResult version = ReadVersion(bytes); version != TSealedResult::Ok)
        return version;
    if (bytes.size() < SealedProfile::HeaderSize)
        return TSealedResult::Damaged;
    qsizetype at = SealedProfile::FirstLine.size();
    header.OpsLimit = TakeWord(bytes, at);
    header.MemLimitKiB = TakeWord(bytes, at + 4);
    at = TakeBytes(bytes, at + 8, header.Salt);
    at = TakeBytes(bytes, at, header.KeyCheck);
    TakeBytes(bytes, at, header.Nonce);
    // The header is already filled in at this point, so its fields count only when the result is
    // Ok.
    return LimitsAccepted(header) ? TSealedResult::Ok : TSealedResult::Damaged;
}

QString SealedResultMessage(TSealedResult result, const QString &path)
{
    switch (result) {
    case TSealedResult::Ok:
        break;
    case TSealedResult::BadPassword:
        return QStringLiteral("Bad Password");
    case TSealedResult::Damaged:
        return QStringLiteral("The profile file %1 is damaged.").arg(path);
    case TSealedResult::Newer:
        return QStringLiteral("The profile file %1 was made by a newer Hollyvane.").arg(path);
    }
    return {};
}

// Everything but BadPassword gives 4, even Ok, so ask only after a failure.
int SealedResultExitCode(TSealedResult result)
{
    return result == TSealedResult::BadPassword ? 5 : 4;
}

// A key comes back for a wrong password too: Make replaces the copied key check with the one this
// password yields, and Opens tells whether the two agree. Null means that the derivation itself
// failed.
std::unique_ptr<TVaultKey> TVaultKey::Derive(QByteArrayView password, TKeyFileBytes keyFile,
                                             const TSealedHeader &header)
{
    std::unique_ptr<TVaultKey> key(new TVaultKey);
    key->FHeader = header;
    return key->Make(password, keyFile) ? std::move(key) : nullptr;
}

// Only the salt and limits are set here; Make fills in the key check and SealInto draws the nonce.
std::unique_ptr<TVaultKey> TVaultKey::DeriveNew(QByteArrayView password, TKeyFileBytes keyFile, std::uint32_t opsLimit,
                                                std::uint32_t memLimitKiB)
{
    InitSodium();
    TSealedHeader header;
    header.OpsLimit = opsLimit;
    header.MemLimitKiB = memLimitKiB;
    randombytes_buf(header.Salt.data(), header.Salt.size());
    return Derive(password, keyFile, header);
}

bool TVaultKey::Make(QByteArrayView password, TKeyFileBytes keyFile)
{
    TSecureBytes stretched(32);
    if (crypto_pwhash(stretched.data(), stretched.size(), password.data(), quint64(password.size()),
                      FHeader.Salt.data(), FHeader.OpsLimit, std::size_t(FHeader.MemLimitKiB) * 1024,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return false;
    // The stretched password keys a hash over the key file's bytes, so both are needed to get the
    // same FKey.
    crypto_generichash(FKey.data(), FKey.size(), keyFile.data(), keyFile.size(), stretched.data(), stretched.size());
    // A hash of a fixed text under FKey identifies the key without giving it away, so it can stand
    // in the readable header.
    crypto_generichash(FHeader.KeyCheck.data(), FHeader.KeyCheck.size(),
                       reinterpret_cast<const unsigned char *>(KeyCheckText.data()), std::size_t(KeyCheckText.size()),
                       FKey.data(), FKey.size());
    return true;
}

qsizetype TVaultKey::SealedSize(qsizetype legacySize)
{
    return SealedProfile::HeaderSize + legacySize + SealedProfile::TagSize;
}

qsizetype TVaultKey::OpenedSize(qsizetype sealedSize)
{
    return sealedSize - SealedProfile::HeaderSize - SealedProfile::TagSize;
}

// The caller provides SealedSize(legacy.size()) bytes at out. The header fields have to add up to
// HeaderSize, since OpenInto looks for the ciphertext there.
void TVaultKey::SealInto(QByteArrayView legacy, char *out) const
{
    TSealedHeader header = FHeader;
    // A new nonce for each sealing, as the same key seals again and again; a nonce used twice
    // would break the cipher's secrecy.
    randombytes_buf(header.Nonce.data(), header.Nonce.size());
    qsizetype at = PutBytes(out, 0, SealedProfile::FirstLine.data(), SealedProfile::FirstLine.size());
    const std::uint32_t limits[] = {qToLittleEndian(header.OpsLimit), qToLittleEndian(header.MemLimitKiB)};
    at = PutBytes(out, at, limits, sizeof limits);
    at = PutBytes(out, at, header.Salt.data(), qsizetype(header.Salt.size()));
    at = PutBytes(out, at, header.KeyCheck.data(), qsizetype(header.KeyCheck.size()));
    at = PutBytes(out, at, header.Nonce.data(), qsizetype(header.Nonce.size()));
    auto *cipher = reinterpret_cast<unsigned char *>(out);
    unsigned long long length = 0;
    // The header goes in as additional data: it stays readable, but a changed byte in it makes
    // decryption fail.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        cipher + at, &length, reinterpret_cast<const unsigned char *>(legacy.data()), quint64(legacy.size()), cipher,
        quint64(at), nullptr, header.Nonce.data(), FKey.data());
}

QByteArray TVaultKey::Seal(QByteArrayView legacy) const
{
    QByteArray sealed(SealedSize(legacy.size()), Qt::Uninitialized);
    SealInto(legacy, sealed.data());
    return sealed;
}

bool TVaultKey::Opens(const TSealedHeader &header) const
{
    return sodium_memcmp(header.KeyCheck.data(), FHeader.KeyCheck.data(), header.KeyCheck.size()) == 0;
}

// The caller provides room for OpenedSize(sealed.size()) bytes at out. Comparing the key checks
// first is what tells a wrong password from damage, as the decryption fails alike for both.
TSealedResult TVaultKey::OpenInto(QByteArrayView sealed, char *out) const
{
    TSealedHeader header;
    if (const TSealedResult result = ReadSealedHeader(sealed, header); result != TSealedResult::Ok)
        return result;
    if (!Opens(header))
        return TSealedResult::BadPassword;
    // Cut off inside the tag: the header is complete, but the length passed for the plain text
    // would be negative.
    if (OpenedSize(sealed.size()) < 0)
        return TSealedResult::Damaged;
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.data());
    unsigned long long length = 0;
    const int opened = crypto_aead_xchacha20poly1305_ietf_decrypt(
        reinterpret_cast<unsigned char *>(out), &length, nullptr, in + SealedProfile::HeaderSize,
        quint64(sealed.size() - SealedProfile::HeaderSize), in, quint64(SealedProfile::HeaderSize), header.Nonce.data(),
        FKey.data());
    return opened == 0 ? TSealedResult::Ok : TSealedResult::Damaged;
}

TSealedResult TVaultKey::Open(QByteArrayView sealed, QByteArray &legacy) const
{
    // Too short an input gives a negative size, taken as 0; OpenInto then returns before it writes
    // anything.
    QByteArray opened(std::max<qsizetype>(OpenedSize(sealed.size()), 0), Qt::Uninitialized);
    const TSealedResult result = OpenInto(sealed, opened.data());
    legacy = result == TSealedResult::Ok ? std::move(opened) : QByteArray();
    return result;
}
