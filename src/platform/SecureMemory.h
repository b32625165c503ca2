// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes kept in memory that is locked against swapping, fenced by inaccessible pages and
// wiped when freed (libsodium's guarded allocation). Every buffer still alive is also wiped
// when the process ends through its exit codes, where no destructor runs.
class TSecureBytes
{
public:
    explicit TSecureBytes(std::size_t size);
    ~TSecureBytes();
    TSecureBytes(const TSecureBytes &) = delete;
    TSecureBytes &operator=(const TSecureBytes &) = delete;

    std::uint8_t *data() { return FData; }
    const std::uint8_t *data() const { return FData; }
    std::size_t size() const { return FSize; }
    std::uint8_t &operator[](std::size_t i) { return FData[i]; }
    std::uint8_t operator[](std::size_t i) const { return FData[i]; }

    // Sets every byte to 0.
    void Wipe();

private:
    std::uint8_t *FData;
    std::size_t FSize;
};

// Makes libsodium ready for use; any number of calls. Throws std::runtime_error when the
// library cannot start (no source of random bytes).
void InitSodium();
