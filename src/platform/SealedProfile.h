// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>

// The sealed profile file: the legacy profile file's bytes kept inside authenticated
// encryption (XChaCha20-Poly1305), under a vault key that the password and the key file make
// together (Argon2id, then BLAKE2b keyed with its output over the key file). Its layout:
// the line "Hollyvane sealed profile 1", the Argon2id operations and memory limits (KiB, 32
// bits each, little-endian), the salt, the key check, the nonce, then the cipher text with
// its tag; the 91 bytes before the cipher text are its associated data.
namespace SealedProfile {

inline constexpr QByteArrayView FirstLine = "Hollyvane sealed profile 1\n";
inline constexpr qsizetype HeaderSize = 91;
inline constexpr qsizetype TagSize = 16;
// The limits every seal of this program uses (libsodium's moderate level).
inline constexpr std::uint32_t WriteOpsLimit = 3;
inline constexpr std::uint32_t WriteMemLimitKiB = 262144;
// What a reader accepts: more would take hours or more memory than a desktop has.
inline constexpr std::uint32_t MaxOpsLimit = 100;
inline constexpr std::uint32_t MaxMemLimitKiB = 4u * 1024 * 1024;

} // namespace SealedProfile

// What reading a sealed file came to.
enum class TSealedResult { Ok, BadPassword, Damaged, Newer };

struct TSealedHeader
{
    std::uint32_t OpsLimit = 0;
    std::uint32_t MemLimitKiB = 0;
    std::array<std::uint8_t, 16> Salt {};
    std::array<std::uint8_t, 16> KeyCheck {};
    std::array<std::uint8_t, 24> Nonce {};
};

// The 256 bytes of the key file.
using TKeyFileBytes = std::span<const std::uint8_t, 256>;

// True when bytes are a sealed profile file, of this version or a later one, or one whose
// first line a few flipped bits have spoilt: such a file reads as damaged, never as a
// legacy file.
bool IsSealedProfile(QByteArrayView bytes);

// The header of a sealed file: Damaged when it is cut short, its first line is not one of a
// sealed file or its limits are 0 or beyond what a reader accepts, Newer when a later version
// wrote it.
TSealedResult ReadSealedHeader(QByteArrayView bytes, TSealedHeader &header);

// The text that tells the user what a result other than Ok means for the file at path, and
// the exit code that ends the start-up with it.
QString SealedResultMessage(TSealedResult result, const QString &path);
int SealedResultExitCode(TSealedResult result);

// A vault key with the salt and the limits it was derived under, kept in guarded memory.
class TVaultKey
{
public:
    // The key that opens files with this header; nullptr when the derivation fails (too
    // little memory).
    static std::unique_ptr<TVaultKey> Derive(QByteArrayView password, TKeyFileBytes keyFile,
                                             const TSealedHeader &header);
    // A key for sealing a vault anew: a new random salt, the given limits.
    static std::unique_ptr<TVaultKey> DeriveNew(QByteArrayView password, TKeyFileBytes keyFile,
                                                std::uint32_t opsLimit = SealedProfile::WriteOpsLimit,
                                                std::uint32_t memLimitKiB = SealedProfile::WriteMemLimitKiB);

    // The sizes of the sealed form of legacy bytes, and of the legacy bytes inside sealed ones
    // (negative when they are too few to hold any).
    static qsizetype SealedSize(qsizetype legacySize);
    static qsizetype OpenedSize(qsizetype sealedSize);

    // The legacy bytes sealed under this key with a new random nonce, into SealedSize bytes at out.
    void SealInto(QByteArrayView legacy, char *out) const;
    QByteArray Seal(QByteArrayView legacy) const;
    // The legacy bytes inside a sealed file, into OpenedSize bytes at out: BadPassword when the
    // header's key check is not this key's, Damaged or Newer as ReadSealedHeader says or when the
    // content does not open.
    TSealedResult OpenInto(QByteArrayView sealed, char *out) const;
    TSealedResult Open(QByteArrayView sealed, QByteArray &legacy) const;

    // True when this key passes the key check of a sealed file with this header.
    bool Opens(const TSealedHeader &header) const;
    const TSealedHeader &Header() const { return FHeader; }

private:
    TVaultKey() = default;
    bool Make(QByteArrayView password, TKeyFileBytes keyFile);

    TSecureBytes FKey {32};
    TSealedHeader FHeader; // the salt, the limits and the key check; the nonce unused
};
