#pragma once

#include <QByteArray>

#include <cstddef>

class QFile;

// The bytes of a whole file, read in one go. A large file goes into memory of its own, advised
// for huge pages: where the first touch of every 4 KiB page is costly (as in a virtual machine),
// that spares most of what reading it costs. The memory is returned when the object goes.
class TFileBytes
{
public:
    TFileBytes() = default;
    ~TFileBytes();
    TFileBytes(const TFileBytes &) = delete;
    TFileBytes &operator=(const TFileBytes &) = delete;

    // Reads the open file from its position to its end; false on a read error.
    bool Read(QFile &file);
    // The bytes read. They may point into this object's memory: no copy may outlive it.
    const QByteArray &Bytes() const { return FBytes; }
    // Returns the memory at once; Bytes() is then empty.
    void Release();

private:
    QByteArray FBytes;
    void *FMapping = nullptr;
    std::size_t FMappingSize = 0;
};
