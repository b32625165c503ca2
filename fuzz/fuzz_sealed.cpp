// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed profile file's reader on arbitrary bytes, with one key: the header and the opening
// come to a result without a crash, nothing but a sealed file opens, and what opens seals and
// opens again to the same bytes. The seed files are sealed under this key.

#include "FuzzSupport.h"
#include "SealedProfile.h"

#include <array>

using namespace FuzzSupport;

namespace {

const TVaultKey &Key()
{
    static const std::unique_ptr<TVaultKey> key = [] {
        std::array<std::uint8_t, 256> keyFile {};
        for (std::size_t i = 0; i < keyFile.size(); ++i)
            keyFile[i] = std::uint8_t(i);
        TSealedHeader header;
        header.OpsLimit = 1;
        header.MemLimitKiB = 8;
        for (std::size_t i = 0; i < header.Salt.size(); ++i)
            header.Salt[i] = std::uint8_t(i);
        return TVaultKey::Derive("fuzz password", keyFile, header);
    }();
    Require(key != nullptr);
    return *key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = Bytes(data, size);
    TSealedHeader header;
    const TSealedResult headerResult = ReadSealedHeader(bytes, header);
    QByteArray legacy;
    const TSealedResult result = Key().Open(bytes, legacy);
    Require(headerResult == TSealedResult::Ok || result == headerResult);
    if (result != TSealedResult::Ok) {
        Require(legacy.isEmpty());
        return 0;
    }
    Require(IsSealedProfile(bytes)
            && bytes.size() == SealedProfile::HeaderSize + legacy.size() + SealedProfile::TagSize);
    QByteArray again;
    Require(Key().Open(Key().Seal(legacy), again) == TSealedResult::Ok && again == legacy);
    return 0;
}
