// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>

#include <sodium.h>

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// What a test can see of secrets in this process's memory. A test holds the bytes it looks
// for inverted, so that its own copy is never found.
namespace MemoryScan {

// How many times the probe's bytes stand in this process's readable memory.
inline int CopiesInMemory(const QByteArray &inverted)
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const int mem = open("/proc/self/mem", O_RDONLY);
    constexpr std::size_t ChunkSize = 1 << 20;
    const std::size_t size = ChunkSize + std::size_t(inverted.size());
    auto *buffer = static_cast<std::uint8_t *>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto ownStart = quintptr(buffer);
    const auto first = std::uint8_t(~inverted[0]);
    int copies = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('r'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quintptr end = range[1].toULongLong(nullptr, 16);
        for (quintptr at = range[0].toULongLong(nullptr, 16); at < end; at += ChunkSize) {
            const ssize_t got = pread(mem, buffer, std::min<quintptr>(size, end - at), off_t(at));
            for (ssize_t i = 0; i + inverted.size() <= got && i < ssize_t(ChunkSize); ++i) {
                if (buffer[i] != first || (at + i >= ownStart && at + i < ownStart + size))
                    continue;
                qsizetype k = 1;
                while (k < inverted.size() && buffer[i + k] == std::uint8_t(~inverted[k]))
                    ++k;
                copies += k == inverted.size();
            }
        }
    }
    sodium_memzero(buffer, size);
    munmap(buffer, size);
    close(mem);
    return copies;
}

} // namespace MemoryScan
