// SPDX-License-Identifier: GPL-3.0-or-later
#include "Verifier.h"

#include "SecureMemory.h"

#include <QByteArray>
#include <QStringList>

#include <sodium.h>

#include <array>
#include <cctype>
#include <cstring>

namespace {

// These sizes are part of the stored text: with libsodium's 32-byte salt and hash it is 64 + 1 +
// 32 + 1 + 64 = 162 characters. After a change of any of them, verifiers already stored give
// NotForThisKey.
constexpr std::size_t SaltSize = crypto_generichash_KEYBYTES;
constexpr std::size_t FingerprintSize = 16;
constexpr std::size_t CheckSize = crypto_generichash_BYTES;

// A hash keyed with the salt over a label and the bytes; the label keeps the two uses apart.
template<std::size_t Size>
std::array<std::uint8_t, Size> SaltedHash(const QByteArray &salt, const char *label, TVerifier::TBytes bytes)
{
    std::array<std::uint8_t, Size> out {};
    crypto_generichash_state state;
    crypto_generichash_init(&state, reinterpret_cast<const unsigned char *>(salt.constData()), size_t(salt.size()),
                            Size);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(label), std::strlen(label));
    crypto_generichash_update(&state, bytes.data(), bytes.size());
    crypto_generichash_final(&state, out.data(), Size);
    // The state has absorbed key bytes, so it is wiped from the stack before the return.
    sodium_memzero(&state, sizeof state);
    return out;
}

auto Fingerprint(const QByteArray &salt, TVerifier::TBytes masterKey)
{
    return SaltedHash<FingerprintSize>(salt, "Hollyvane master key", masterKey);
}

// A changed label here would make a right password give DoesNotMatch against verifiers already
// stored.
auto KeyCheck(const QByteArray &salt, TVerifier::TBytes derivedKey)
{
    return SaltedHash<CheckSize>(salt, "Hollyvane derived key", derivedKey);
}

template<std::size_t Size> QByteArray Hex(const std::array<std::uint8_t, Size> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), Size).toHex().toUpper();
}

template<std::size_t Size> bool Equal(const QByteArray &stored, const std::array<std::uint8_t, Size> &made)
{
    // The size is compared first, since sodium_memcmp reads Size bytes from both sides; its time
    // does not depend on where they differ.
    return stored.size() == qsizetype(Size) && sodium_memcmp(stored.constData(), made.data(), Size) == 0;
}

// The hexadecimal digits as bytes, or an empty array when they are not all digits.
QByteArray FromHex(const QString &text)
{
    // QByteArray::fromHex skips characters that are not digits, so a damaged text could still
    // decode; here one such character empties the result. Characters from 0x80 up are tested as
    // 'x', which is no digit and keeps isxdigit within its range.
    for (const QChar c : text)
        if (!std::isxdigit(c.unicode() < 0x80 ? c.unicode() : 'x'))
            return {};
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

// Two calls with the same keys give different texts because the salt is random: compare through
// Check, not as strings.
QString TVerifier::Make(TBytes derivedKey, TBytes masterKey)
{
    InitSodium();
    QByteArray salt(SaltSize, Qt::Uninitialized);
    randombytes_buf(salt.data(), SaltSize);
    return QString::fromLatin1(salt.toHex().toUpper() + ':' + Hex(Fingerprint(salt, masterKey)) + ':'
                               + Hex(KeyCheck(salt, derivedKey)));
}

TVerifier::TVerdict TVerifier::Check(const QString &stored, TBytes derivedKey, TBytes masterKey)
{
    InitSodium();
    const QStringList parts = stored.split(u':');
    // A text without colons splits into one part and ends here.
    if (parts.size() != 3)
        return TVerdict::NotForThisKey;
    const QByteArray salt = FromHex(parts[0]);
    const QByteArray fingerprint = FromHex(parts[1]);
    const QByteArray check = FromHex(parts[2]);
    // A verifier that is not whole can tell nothing, as if there were none.
    if (salt.size() != qsizetype(SaltSize) || check.size() != qsizetype(CheckSize)
        || !Equal(fingerprint, Fingerprint(salt, masterKey)))
        return TVerdict::NotForThisKey;
    // Reached only when the fingerprint fits this master key, so a mismatch here comes from the
    // derived key.
    return Equal(check, KeyCheck(salt, derivedKey)) ? TVerdict::Matches : TVerdict::DoesNotMatch;
}
