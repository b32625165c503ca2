// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <span>

// The check of the master password kept beside the check value in the settings: a salted hash
// of the derived key, together with a fingerprint of the master key it was made for. Unlike
// the check value, it tells a password with the same letters in another order from the right one.
class TVerifier
{
public:
    using TBytes = std::span<const std::uint8_t>;

    enum class TVerdict {
        Matches,
        DoesNotMatch,
        // Made for another master key, or no verifier at all: it can tell nothing.
        NotForThisKey,
    };

    // A new verifier, with a salt of its own, as text for the settings.
    static QString Make(TBytes derivedKey, TBytes masterKey);
    static TVerdict Check(const QString &stored, TBytes derivedKey, TBytes masterKey);
};
