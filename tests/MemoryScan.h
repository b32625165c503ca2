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

// How many times the probe's bytes stand in the readable memory of this process, or of the
// process pid (a child, which only root can read once it has hardened itself); -1 when that
// memory cannot be read.
inline int CopiesInMemory(const QByteArray &inverted, qint64 pid = 0)
{
    const QByteArray proc = pid ? "/proc/" + QByteArray::number(pid) : QByteArray("/proc/self");
    QFile maps(QString::fromLatin1(proc + "/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const int mem = open((proc + "/mem").constData(), O_RDONLY);
    if (mem < 0)
        return -1;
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
                if (buffer[i] != first || (!pid && at + i >= ownStart && at + i < ownStart + size))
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

// The inverted probe of the same text in UTF-16 (ASCII text: every byte followed by a zero).
inline QByteArray Widened(const QByteArray &inverted)
{
    QByteArray wide;
    for (const char c : inverted)
        wide.append(c).append(char(~0));
    return wide;
}

} // namespace MemoryScan
