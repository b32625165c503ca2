#include "FileBytes.h"

#include <QFile>

#include <sys/mman.h>

#include <algorithm>

namespace {

// glibc serves an allocation of 32 MiB or more with fresh memory every time; smaller ones come
// from memory that the heap reuses, which costs less than a fresh mapping.
constexpr qint64 OwnMemoryFrom = qint64(32) << 20;

} // namespace

TFileBytes::~TFileBytes()
{
    Release();
}

bool TFileBytes::Read(QFile &file)
{
    Release();
    const qint64 expected = file.size() - file.pos();
    void *mapping = MAP_FAILED;
    // One byte more than expected tells a file that grew while it was read.
    const std::size_t capacity = std::size_t(std::max<qint64>(expected, 0)) + 1;
    if (expected >= OwnMemoryFrom)
        mapping = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        FBytes = file.readAll();
        return file.error() == QFileDevice::NoError;
    }
    FMapping = mapping;
    FMappingSize = capacity;
    madvise(mapping, capacity, MADV_HUGEPAGE);
    char *data = static_cast<char *>(mapping);
    qint64 used = 0;
    while (used < qint64(capacity)) {
        const qint64 got = file.read(data + used, qint64(capacity) - used);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        used += got;
    }
    if (used < qint64(capacity)) {
        FBytes = QByteArray::fromRawData(data, used);
        return true;
    }
    QByteArray grown = QByteArray(data, used) + file.readAll();
    Release();
    FBytes = std::move(grown);
    return file.error() == QFileDevice::NoError;
}

void TFileBytes::Release()
{
    FBytes.clear();
    if (FMapping)
        munmap(FMapping, FMappingSize);
    FMapping = nullptr;
    FMappingSize = 0;
}
