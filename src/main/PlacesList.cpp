// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlacesList.h"

#include "RecordStore.h"
#include "TitleSearch.h"

#include <QListWidget>

#include <algorithm>
#include <array>
#include <limits>

namespace {

// Beyond this many lines that left or came, sorting the whole list anew is as quick.
constexpr qsizetype MaxPatchedLines = 64;

int RecordNumber(QStringView line)
{
    return TTitleSearch::RecordDigits(line).toInt();
}

// The title part of a list line (or a title as typed) folded to one case and hashed: the look-up
// behind the notice that a title is listed. Nothing folds to a space, so two padded titles fold
// alike exactly when their unpadded parts do.
size_t ListedTitleKey(QStringView line)
{
    const QStringView unpadded = TTitleSearch::Title(line);
    std::array<char16_t, Profile::ListTitleWidth> folded;
    const auto size = std::min<size_t>(size_t(unpadded.size()), folded.size());
    for (size_t i = 0; i < size; ++i) {
        const char16_t c = unpadded[qsizetype(i)].unicode();
        if (c < 0x80)
            folded[i] = c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
        else
            folded[i] = QChar::toCaseFolded(c);
    }
    return qHashBits(folded.data(), size * sizeof(char16_t));
}

} // namespace

TPlacesList::TPlacesList(QListWidget *list)
    : FList(list)
{
}

void TPlacesList::Fill(QStringList lines)
{
    const QSignalBlocker blocker(FList);
    const QLocale locale = TTitleSearch::UserLocale();
    if (FFilled && FSearch.Locale() == locale && Patch(lines)) {
        FList->selectionModel()->clear(); // as a refill leaves it; the list stays scrolled where it was
        return;
    }
    FSearch = TTitleSearch(locale);
    Rebuild(std::move(lines));
    FFilled = true;
}

bool TPlacesList::IsListed(QStringView title) const
{
    return std::binary_search(FListedTitles.begin(), FListedTitles.end(), ListedTitleKey(title));
}

void TPlacesList::Rebuild(QStringList lines)
{
    FList->clear();
    FLines.clear();
    FListedTitles.clear();
    FListedTitles.reserve(lines.size());
    for (const QString &line : std::as_const(lines))
        FListedTitles.push_back(ListedTitleKey(line));
    const std::vector<qsizetype> order = FSearch.SortOrder(lines);
    std::sort(FListedTitles.begin(), FListedTitles.end());
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const qsizetype index : order)
        sorted.append(lines.at(index));
    FList->addItems(sorted);
    FLines = std::move(lines);
}

// Takes out the lines that left and inserts those that came, each at its sorted place; false
// when so many changed that a rebuild is due, or the list is not as the last fill left it.
bool TPlacesList::Patch(const QStringList &lines)
{
    // Both lists are in file order, that is, by record number: one walk pairs the unchanged lines.
    QStringList shown, gone, came;
    shown.reserve(lines.size());
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < FLines.size() || j < lines.size()) {
        if (i < FLines.size() && j < lines.size() && FLines.at(i) == lines.at(j)) {
            shown.append(FLines.at(i++)); // the item's own text
            ++j;
            continue;
        }
        const int before = i < FLines.size() ? RecordNumber(FLines.at(i)) : std::numeric_limits<int>::max();
        const int after = j < lines.size() ? RecordNumber(lines.at(j)) : std::numeric_limits<int>::max();
        if (before <= after) {
            gone.append(FLines.at(i++));
        } else {
            came.append(lines.at(j));
            shown.append(lines.at(j++));
        }
        if (gone.size() + came.size() > MaxPatchedLines)
            return false;
    }
    for (const QString &line : gone) {
        const int row = FirstRowNotBefore(line);
        if (row == FList->count() || FList->item(row)->text() != line)
            return false;
        delete FList->takeItem(row);
        const auto listed = std::lower_bound(FListedTitles.begin(), FListedTitles.end(), ListedTitleKey(line));
        FListedTitles.erase(listed); // one of the equal keys: the line's own is among them
    }
    for (const QString &line : came) {
        FList->insertItem(FirstRowNotBefore(line), line);
        const size_t key = ListedTitleKey(line);
        FListedTitles.insert(std::upper_bound(FListedTitles.begin(), FListedTitles.end(), key), key);
    }
    FLines = std::move(shown);
    return true;
}

int TPlacesList::FirstRowNotBefore(const QString &line) const
{
    const QCollatorSortKey title = FSearch.SortKey(TTitleSearch::Title(line));
    int low = 0;
    int high = FList->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (FSearch.SortsBefore(FList->item(middle)->text(), title, TTitleSearch::RecordDigits(line)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
