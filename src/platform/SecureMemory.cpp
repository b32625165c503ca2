// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecureMemory.h"

#include "Process.h"

#include <sodium.h>

#include <new>
#include <stdexcept>
#include <unordered_set>

namespace {

// The buffers still alive: the exit codes end the process without running destructors.
std::unordered_set<TSecureBytes *> &Live()
{
    static std::unordered_set<TSecureBytes *> live;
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
    static const bool wipedAtExit = [] {
        AddExitRoutine([] {
            for (TSecureBytes *bytes : Live())
                bytes->Wipe();
        });
        return true;
    }();
    (void)wipedAtExit;
    FData = static_cast<std::uint8_t *>(sodium_malloc(size));
    if (!FData)
        throw std::bad_alloc();
    Wipe();
    Live().insert(this);
}

TSecureBytes::~TSecureBytes()
{
    Live().erase(this);
    sodium_free(FData); // wipes before it unmaps
}

void TSecureBytes::Wipe()
{
    sodium_memzero(FData, FSize);
}
