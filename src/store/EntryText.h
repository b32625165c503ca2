// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <QByteArrayView>
#include <QStringView>

#include <memory>
#include <vector>

// The link, user name and notes of the listed entries, folded as the search folds its words
// (TTitleSearch::Fold), for the search over every field but the password. They are secrets: the
// text lives in guarded memory, wiped when it goes (and at the program's exit codes).
class TEntryText
{
public:
    // The fields of entry recNo (narrow text, the notes' lines separated by "\n"), after every
    // entry added before it.
    void Add(int recNo, QByteArrayView link, QByteArrayView name, QByteArrayView notes);
    // The folded fields of the entry, one after another with a line feed between them (no word
    // of a query spans two); empty for an entry not added.
    QStringView Text(int recNo) const;

private:
    void AppendFolded(QByteArrayView narrow);
    char16_t *Grow(qsizetype units);

    // An entry's text is made here first, then copied into the blocks, which never move: a text
    // that grew by doubling would touch and wipe twice the memory, which in a virtual machine
    // costs more than the folding.
    TSecretBuffer FEntry; // UTF-16
    TSecretBuffer FWide; // a field that is not ASCII, widened before it is folded
    std::vector<std::unique_ptr<TSecureBytes>> FBlocks;
    std::size_t FUsed = 0; // of the last block
    std::vector<QStringView> FTexts; // by record number
};
