// SPDX-License-Identifier: GPL-3.0-or-later
// The field cipher on arbitrary text: deciphering never reads outside the text or the key,
// and enciphering then deciphering gives back the trimmed text for every key index.

#include "FuzzKey.h"
#include "SysUtils.h"

#include <cstring>

using namespace FuzzSupport;

namespace {

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const TdmiDat &dat = FuzzDat();

    // Any text at the key index of the first byte.
    const int keyIndex = data[0];
    const QByteArray text = Bytes(data + 1, size - 1);
    const QByteArray trimmed = Trim(text);
    const QByteArray decoded = dat.DecodeField(text, keyIndex);
    Require(decoded.size() == (keyIndex == 0 ? trimmed.size() : trimmed.size() / 2));
    if (keyIndex == 0)
        Require(decoded == trimmed);

    // Any key index of 32 bits: the first four bytes, the text after them.
    if (size < 4)
        return 0;
    std::uint32_t bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    const int key = static_cast<int>(bits);
    const QByteArray plain = Bytes(data + 4, size - 4);
    const QByteArray plainTrimmed = Trim(plain);
    const QByteArray encoded = dat.EncodeField(plain, key);
    if ((key & 0xFF) == 0) {
        Require(encoded == plainTrimmed);
    } else {
        Require(encoded.size() == 2 * plainTrimmed.size());
        for (const char c : encoded)
            Require(IsUpperHex(c));
    }
    Require(dat.DecodeField(encoded, key) == plainTrimmed);
    return 0;
}
