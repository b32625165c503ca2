// SPDX-License-Identifier: GPL-3.0-or-later
#include "EntryText.h"

#include "SysUtils.h"
#include "TitleSearch.h"

#include <algorithm>

void TEntryText::Add(int recNo, QByteArrayView link, QByteArrayView name, QByteArrayView notes)
{
    // Entries not listed before this one (deleted ones) hold no text.
    const qsizetype end = FText.Size() / qsizetype(sizeof(char16_t));
    FStarts.resize(std::max(FStarts.size(), size_t(recNo) + 1), end);
    AppendFolded(link);
    *Grow(1) = u'\n';
    AppendFolded(name);
    *Grow(1) = u'\n';
    AppendFolded(notes);
    FStarts.push_back(FText.Size() / qsizetype(sizeof(char16_t)));
}

QStringView TEntryText::Text(int recNo) const
{
    if (recNo < 0 || size_t(recNo) + 1 >= FStarts.size())
        return {};
    const auto *text = reinterpret_cast<const char16_t *>(FText.Data());
    return QStringView(text + FStarts[size_t(recNo)], text + FStarts[size_t(recNo) + 1]);
}

void TEntryText::AppendFolded(QByteArrayView narrow)
{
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
        const qsizetype length = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
        const QStringView one = chars.sliced(i, length);
        if (one[0].unicode() < 0x80) {
            *Grow(1) = one[0].toLower().unicode();
        } else {
            const QString folded = TTitleSearch::Fold(one);
            std::copy(folded.utf16(), folded.utf16() + folded.size(), Grow(folded.size()));
        }
        i += length;
    }
    FWide.Clear();
}

char16_t *TEntryText::Grow(qsizetype units)
{
    const qsizetype at = FText.Size();
    return reinterpret_cast<char16_t *>(FText.Resize(at + units * qsizetype(sizeof(char16_t))) + at);
}
