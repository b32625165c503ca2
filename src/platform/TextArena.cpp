// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextArena.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace {

// The first block comes from the heap, which may reuse memory it already touched: most
// operations edit a few texts only. Those that edit many get blocks of their own, advised for
// huge pages.
constexpr qsizetype FirstBlockSize = qsizetype(256) << 10;
constexpr qsizetype MappedBlockSize = qsizetype(16) << 20;

} // namespace

TTextArena::~TTextArena()
{
    for (const TBlock &block : FBlocks) {
        if (block.Mapped)
            munmap(block.Data, size_t(block.Size));
        else
            delete[] block.Data;
    }
}

char *TTextArena::Carve(qsizetype size)
{
    if (FBlocks.empty() || FBlocks.back().Size - FUsed < size) {
        TBlock block{nullptr, std::max(size, FBlocks.empty() ? FirstBlockSize : MappedBlockSize), false};
        if (!FBlocks.empty()) {
            void *mapping
                = mmap(nullptr, size_t(block.Size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping != MAP_FAILED) {
                madvise(mapping, size_t(block.Size), MADV_HUGEPAGE);
                block.Data = static_cast<char *>(mapping);
                block.Mapped = true;
            }
        }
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
    const qsizetype size = text.Size - (last - first) + bytes.size();
    if (size > text.Capacity) {
        const TBlock &block = FBlocks.back();
        const bool carvedLast = text.Data + text.Capacity == block.Data + FUsed;
        if (carvedLast && block.Size - FUsed >= size - text.Capacity) {
            FUsed += size - text.Capacity; // grows where it lies
            text.Capacity = size;
        } else { // moves to the end, with room to grow there
            char *data = Carve(size);
            std::memcpy(data, text.Data, size_t(text.Size));
            text = {data, text.Size, size};
        }
    }
    std::memmove(text.Data + first + bytes.size(), text.Data + last, size_t(text.Size - last));
    if (!bytes.isEmpty())
        std::memcpy(text.Data + first, bytes.data(), size_t(bytes.size()));
    text.Size = size;
}
