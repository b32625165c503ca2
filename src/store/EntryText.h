// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureMemory.h"

#include <QByteArrayView>
#include <QStringView>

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

    TSecretBuffer FText; // UTF-16
    TSecretBuffer FWide; // a field that is not ASCII, widened before it is folded
    // Where each entry's text begins, in UTF-16 units, by record number; one more for the end.
    std::vector<qsizetype> FStarts{0};
};
