// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

#include <memory>
#include <vector>

// A text edited in place, its bytes carved from a TTextArena.
struct TArenaText
{
    char *Data = nullptr;
    qsizetype Size = 0;
    qsizetype Capacity = 0;

    QByteArrayView View() const { return {Data, Size}; }
};

// Memory for many small texts that are edited until the arena goes: the texts are carved one
// after another from a few large blocks, and the text carved last grows where it lies. Where
// the first touch of every 4 KiB page is costly (as in a virtual machine), a large block is
// advised for huge pages, which spares most of that; a malloc per text would touch fresh pages
// all the same. The memory is returned when the arena goes.
//
// A secret arena (the written sections of a sealed vault) takes every block from memory of its
// own, locked, left out of core dumps and wiped before it is returned (MapSecret).
class TTextArena
{
public:
    TTextArena() = default;
    ~TTextArena();
    // Blocks carved from now on are secret (or not).
    void SetSecret(bool secret) { FSecret = secret; }
    TTextArena(const TTextArena &) = delete;
    TTextArena &operator=(const TTextArena &) = delete;

    // A new text holding a copy of bytes.
    TArenaText Copy(QByteArrayView bytes);
    // Replaces text's bytes from first to last with bytes, which must not lie in text.
    void Replace(TArenaText &text, qsizetype first, qsizetype last, QByteArrayView bytes);

private:
    enum class TMemory { Heap, Mapped, Secret };
    struct TBlock
    {
        char *Data;
        qsizetype Size;
        TMemory Memory;
    };
    char *Carve(qsizetype size);

    std::vector<TBlock> FBlocks;
    qsizetype FUsed = 0; // of the last block
    bool FSecret = false;
};
