// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryText.h"

#include "SysUtils.h"
#include "TitleSearch.h"

#include <algorithm>
#include <cstring>

namespace {

// The usual size of a block; an entry larger than this gets a block of its own size.
constexpr std::size_t BlockSize = std::size_t(1) << 20;

} // namespace

// Folds the three fields into FEntry, with line breaks between them so that a term without one
// cannot match across two fields, then copies the result into a block. recNo must not be negative.
void TEntryText::Add(int recNo, QByteArrayView link, QByteArrayView name, QByteArrayView notes)
{
    FEntry.Clear();
    AppendFolded(link);
    *Grow(1) = u'\n';
    AppendFolded(name);
    *Grow(1) = u'\n';
    AppendFolded(notes);
    const auto bytes = std::size_t(FEntry.Size());
    // Blocks are never resized, so the views in FTexts stay valid as more entries come. FUsed
    // refers to the last block only; what is left of an earlier one stays unused.
    if (FBlocks.empty() || FBlocks.back()->size() - FUsed < bytes) {
        FBlocks.push_back(std::make_unique<TSecureBytes>(std::max(bytes, BlockSize)));
        FUsed = 0;
    }
    auto *text = reinterpret_cast<char16_t *>(FBlocks.back()->data() + FUsed);
    std::memcpy(text, FEntry.Data(), bytes);
    FUsed += bytes;
    FEntry.Clear();
    // Entries not listed before this one (deleted ones) hold no text.
    FTexts.resize(std::max(FTexts.size(), std::size_t(recNo) + 1));
    FTexts[std::size_t(recNo)] = QStringView(text, qsizetype(bytes / sizeof(char16_t)));
}

// The view points into a block, so it must not outlive this object.
QStringView TEntryText::Text(int recNo) const
{
    return recNo >= 0 && std::size_t(recNo) < FTexts.size() ? FTexts[std::size_t(recNo)] : QStringView();
}

void TEntryText::AppendFolded(QByteArrayView narrow)
{
    // Pure ASCII needs no widening buffer: each byte becomes one lower-case unit.
    if (std::all_of(narrow.begin(), narrow.end(), [](char c) { return uchar(c) < 0x80; })) {
        char16_t *out = Grow(narrow.size());
        for (const char c : narrow)
            *out++ = char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    // Character by character, so that no copy of the whole field is made in ordinary memory;
    // folding has no context, so this folds as TTitleSearch::Fold folds the whole text.
    const QStringView chars = ToWide(narrow, FWide);
    for (qsizetype i = 0; i < chars.size();) {
        // A surrogate pair is folded as one character; a high surrogate at the very end is taken
        // alone.
        const qsizetype length = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
        const QStringView one = chars.sliced(i, length);
        if (one[0].unicode() < 0x80) {
            *Grow(1) = one[0].toLower().unicode();
        } else {
            const QString folded = TTitleSearch::Fold(one);
            // Folding can change the length, so room is made for the folded size.
            std::copy(folded.utf16(), folded.utf16() + folded.size(), Grow(folded.size()));
        }
        i += length;
    }
    FWide.Clear();
}

// Appends room for units characters and returns its start. Fill it before the next call, as
// resizing may move the buffer.
char16_t *TEntryText::Grow(qsizetype units)
{
    const qsizetype at = FEntry.Size();
    return reinterpret_cast<char16_t *>(FEntry.Resize(at + units * qsizetype(sizeof(char16_t))) + at);
}
