// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <cstddef>

class QFile;

// The bytes of a whole file, read in one go, or made in one go to be written. A large one goes
// into memory of its own, advised for huge pages: where the first touch of every 4 KiB page is
// costly (as in a virtual machine), that spares most of what filling it costs. The memory is
// returned when the object goes.
//
// Secret bytes (a sealed vault's opened profile file) always get memory of their own, locked,
// left out of core dumps and wiped before it is returned (MapSecret), never the heap's.
class TFileBytes
{
public:
    enum TKind { Ordinary, Secret };

    explicit TFileBytes(TKind kind = Ordinary) : FKind(kind) {}
    ~TFileBytes();
    TFileBytes(TFileBytes &&other) noexcept;
    TFileBytes &operator=(TFileBytes &&other) noexcept;

    // Reads the open file from its position to its end; false on a read error.
    bool Read(QFile &file);
    // Room for size bytes, to be written through the pointer returned; Bytes() is then those bytes.
    char *Allocate(qsizetype size);
    // Keeps the first size bytes of those that Allocate made room for.
    void Truncate(qsizetype size);
    // The bytes. They may point into this object's memory: no copy may outlive it.
    const QByteArray &Bytes() const { return FBytes; }
    // Returns the memory at once; Bytes() is then empty.
    void Release();
    TKind Kind() const { return FKind; }

private:
    QByteArray FBytes;
    TKind FKind;
    void *FMapping = nullptr;
    std::size_t FMappingSize = 0;
};
