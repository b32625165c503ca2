// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileBytes.h"

#include "SecureMemory.h"

#include <QFile>

#include <sodium.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// glibc serves an allocation of 32 MiB or more with fresh memory every time; a smaller file read
// with readAll lands in memory that the heap reuses, which costs less than a fresh mapping.
constexpr qsizetype ReadIntoOwnMemoryFrom = qsizetype(32) << 20;
// Room made to be filled (a sealed file opened or sealed) came fresh from the heap at every store
// operation all the same: from 2 MiB on, huge pages make it cheaper.
constexpr qsizetype AllocateOwnMemoryFrom = qsizetype(2) << 20;

} // namespace

TFileBytes::~TFileBytes()
{
    Release();
}

TFileBytes::TFileBytes(TFileBytes &&other) noexcept
    : FBytes(std::exchange(other.FBytes, {})), FKind(other.FKind), FMapping(std::exchange(other.FMapping, nullptr)),
      FMappingSize(std::exchange(other.FMappingSize, 0))
{
}

TFileBytes &TFileBytes::operator=(TFileBytes &&other) noexcept
{
    if (this != &other) {
        Release();
        FBytes = std::exchange(other.FBytes, {});
        FKind = other.FKind;
        FMapping = std::exchange(other.FMapping, nullptr);
        FMappingSize = std::exchange(other.FMappingSize, 0);
    }
    return *this;
}

char *TFileBytes::Allocate(qsizetype size)
{
    Release();
    void *mapping = nullptr;
    if (FKind == Secret) {
        mapping = MapSecret(std::max<std::size_t>(std::size_t(size), 1));
        if (!mapping)
            throw std::bad_alloc();
    } else if (size >= AllocateOwnMemoryFrom) {
        mapping = mmap(nullptr, std::size_t(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED)
            mapping = nullptr;
    }
    if (!mapping) {
        FBytes = QByteArray(size, Qt::Uninitialized);
        return FBytes.data();
    }
    FMapping = mapping;
    FMappingSize = std::max<std::size_t>(std::size_t(size), 1);
    if (size >= AllocateOwnMemoryFrom)
        madvise(mapping, FMappingSize, MADV_HUGEPAGE);
    FBytes = QByteArray::fromRawData(static_cast<const char *>(mapping), size);
    return static_cast<char *>(mapping);
}

void TFileBytes::Truncate(qsizetype size)
{
    if (FMapping)
        FBytes = QByteArray::fromRawData(static_cast<const char *>(FMapping), size);
    else
        FBytes.truncate(size);
}

bool TFileBytes::Read(QFile &file)
{
    Release();
    const qint64 expected = std::max<qint64>(file.size() - file.pos(), 0);
    if (FKind == Ordinary && expected < ReadIntoOwnMemoryFrom) { // readAll reuses the heap's memory best
        FBytes = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    // One byte more than expected tells a file that grew while it was read.
    char *data = Allocate(qsizetype(expected) + 1);
    qint64 used = 0;
    while (used <= expected) {
        const qint64 got = file.read(data + used, expected + 1 - used);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += got;
    }
    if (used <= expected) {
        Truncate(qsizetype(used));
        return true;
    }
    // The file grew while it was read: its bytes so far and the rest, in memory of the same kind.
    QByteArray rest = file.readAll();
    TFileBytes grown(FKind);
    char *to = grown.Allocate(qsizetype(used) + rest.size());
    std::memcpy(to, data, std::size_t(used));
    std::memcpy(to + used, rest.constData(), std::size_t(rest.size()));
    if (FKind == Secret)
        sodium_memzero(rest.data(), std::size_t(rest.size()));
    *this = std::move(grown);
    return file.error() == QFileDevice::NoError;
}

void TFileBytes::Release()
{
    FBytes.clear();
    if (FMapping && FKind == Secret)
        UnmapSecret(FMapping, FMappingSize);
    else if (FMapping)
        munmap(FMapping, FMappingSize);
    FMapping = nullptr;
    FMappingSize = 0;
}
