// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextArena.h"

#include "SecureMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The first block comes from the heap, which may reuse memory it already touched: most
// operations edit a few texts only. Those that edit many get blocks of their own, advised for
// huge pages.
constexpr qsizetype FirstBlockSize = qsizetype(256) << 10;
constexpr qsizetype MappedBlockSize = qsizetype(16) << 20;

} // namespace

TTextArena::~TTextArena()
{
    // Each block goes back the way it was obtained. The texts hold bare pointers into the blocks,
    // so none may be used after this.
    for (const TBlock &block : FBlocks) {
        switch (block.Memory) {
        case TMemory::Heap:
            delete[] block.Data;
            break;
        case TMemory::Mapped:
            munmap(block.Data, size_t(block.Size));
            break;
        case TMemory::Secret:
            UnmapSecret(block.Data, size_t(block.Size));
            break;
        }
    }
}

// Takes size bytes from the last block, or opens a new block when too little is left there; the
// rest of the old one then stays unused, as FUsed counts in the last block only. A first text of
// 300 KiB gets a block of just that size, and the next text opens one of 16 MiB.
char *TTextArena::Carve(qsizetype size)
{
    if (FBlocks.empty() || FBlocks.back().Size - FUsed < size) {
        TBlock block{nullptr, std::max(size, FBlocks.empty() ? FirstBlockSize : MappedBlockSize), TMemory::Heap};
        if (FSecret) {
            block.Data = static_cast<char *>(MapSecret(size_t(block.Size)));
            if (!block.Data)
                throw std::bad_alloc();
            block.Memory = TMemory::Secret;
        } else if (!FBlocks.empty()) {
            void *mapping
                = mmap(nullptr, size_t(block.Size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping != MAP_FAILED) {
                block.Data = static_cast<char *>(mapping);
                block.Memory = TMemory::Mapped;
            }
        }
        if (block.Memory != TMemory::Heap && block.Size >= MappedBlockSize)
            madvise(block.Data, size_t(block.Size), MADV_HUGEPAGE);
        // Reached without data by the first ordinary block and by one that could not be mapped; a
        // secret block has thrown by then rather than end up on the heap.
        if (!block.Data)
            block.Data = new char[size_t(block.Size)];
        FBlocks.push_back(block);
        FUsed = 0;
    }
    char *data = FBlocks.back().Data + FUsed;
    FUsed += size;
    return data;
}

TArenaText TTextArena::Copy(QByteArrayView bytes)
{
    TArenaText text{Carve(bytes.size()), bytes.size(), bytes.size()};
    if (!bytes.isEmpty())
        std::memcpy(text.Data, bytes.data(), size_t(bytes.size()));
    return text;
}

void TTextArena::Replace(TArenaText &text, qsizetype first, qsizetype last, QByteArrayView bytes)
{
    // Replacing 2 to 4 of "abcdef" by "XYZ" gives 6 - 2 + 3 = 7 bytes: "ef" moves to 5 and "XYZ"
    // goes to 2.
    const qsizetype size = text.Size - (last - first) + bytes.size();
    if (size > text.Capacity) {
        const TBlock &block = FBlocks.back();
        const bool carvedLast = text.Data + text.Capacity == block.Data + FUsed;
        if (carvedLast && block.Size - FUsed >= size - text.Capacity) {
            FUsed += size - text.Capacity; // grows where it lies
            text.Capacity = size;
        } else { // moves to the end, with room to grow there
            // Carve may add a block and so move the elements of FBlocks: block must not be used
            // after it.
            char *data = Carve(size);
            std::memcpy(data, text.Data, size_t(text.Size));
            text = {data, text.Size, size};
        }
    }
    // The tail moves first, or the new bytes could overwrite it; its old and new places may
    // overlap, hence memmove.
    std::memmove(text.Data + first + bytes.size(), text.Data + last, size_t(text.Size - last));
    if (!bytes.isEmpty())
        std::memcpy(text.Data + first, bytes.data(), size_t(bytes.size()));
    text.Size = size;
}
