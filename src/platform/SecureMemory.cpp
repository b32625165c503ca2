// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecureMemory.h"

#include "Process.h"

#include <sodium.h>

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

namespace {

// The secrets still in memory: the exit codes end the process without running destructors,
// so an exit routine wipes them. Secrets are made and freed on any thread (the password report
// works in the background).
struct TLiveSecrets
{
    std::mutex Lock;
    std::unordered_set<TSecureBytes *> Bytes;
    std::unordered_map<void *, std::size_t> Mappings;
};

TLiveSecrets &Live()
{
    static TLiveSecrets live;
    static const bool wipedAtExit = [] {
        AddExitRoutine([] {
            const std::lock_guard lock(Live().Lock);
            for (TSecureBytes *bytes : Live().Bytes)
                bytes->Wipe();
            for (const auto &[data, size] : Live().Mappings)
                sodium_memzero(data, size);
        });
        return true;
    }();
    (void)wipedAtExit;
    return live;
}

} // namespace

void InitSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
}

TSecureBytes::TSecureBytes(std::size_t size) : FSize(size)
{
    InitSodium();
    FData = static_cast<std::uint8_t *>(sodium_malloc(size));
    if (!FData)
        throw std::bad_alloc();
    Wipe();
    const std::lock_guard lock(Live().Lock);
    Live().Bytes.insert(this);
}

TSecureBytes::~TSecureBytes()
{
    {
        const std::lock_guard lock(Live().Lock);
        Live().Bytes.erase(this);
    }
    sodium_free(FData); // wipes before it unmaps
}

void TSecureBytes::Wipe()
{
    sodium_memzero(FData, FSize);
}

TSecretBuffer::~TSecretBuffer() = default; // TSecureBytes wipes it

char *TSecretBuffer::Resize(qsizetype size)
{
    const std::size_t room = FRoom ? FRoom->size() : 0;
    if (std::size_t(size) > room) {
        // Powers of two from 256 on: room that libsodium hands out aligned, and few moves.
        auto grown = std::make_unique<TSecureBytes>(std::bit_ceil(std::max(std::size_t(size), std::size_t(256))));
        if (FSize > 0)
            std::memcpy(grown->data(), FRoom->data(), std::size_t(FSize));
        FRoom = std::move(grown);
    } else if (size < FSize) {
        sodium_memzero(Data() + size, std::size_t(FSize - size));
    }
    FSize = size;
    return Data();
}

void TSecretBuffer::Assign(QByteArrayView bytes)
{
    Clear();
    Append(bytes);
}

void TSecretBuffer::Append(QByteArrayView bytes)
{
    const qsizetype at = FSize;
    char *data = Resize(FSize + bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(data + at, bytes.data(), std::size_t(bytes.size()));
}

void TSecretBuffer::Clear()
{
    Resize(0);
}

void WipeText(QString &text)
{
    if (text.isDetached())
        sodium_memzero(text.data(), std::size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void *MapSecret(std::size_t size)
{
    void *data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return nullptr;
    madvise(data, size, MADV_DONTDUMP);
    mlock(data, size); // beyond the limit of locked memory it stays unlocked: the vault still opens
    const std::lock_guard lock(Live().Lock);
    Live().Mappings.emplace(data, size);
    return data;
}

void UnmapSecret(void *data, std::size_t size)
{
    {
        const std::lock_guard lock(Live().Lock);
        Live().Mappings.erase(data);
    }
    sodium_memzero(data, size);
    munlock(data, size);
    munmap(data, size);
}
