#include "PlacesList.h"

#include "RecordStore.h"

#include <QListWidget>

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>

namespace {

// Beyond this many lines that left or came, sorting the whole list anew is as quick.
constexpr qsizetype MaxPatchedLines = 64;

// The platform's list box order is alphabetical, without regard to case. The C locale has no
// alphabet of its own, so it takes English's.
QLocale ListLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

// The title part of a list line (or of a title as typed) without the padding: every title part
// has the same width, so the lines sort as their titles and the collator sees no padding.
QStringView UnpaddedTitle(QStringView line)
{
    QStringView title = line.left(Profile::ListTitleWidth);
    while (title.endsWith(u' '))
        title.chop(1);
    return title;
}

QStringView RecordDigits(QStringView line)
{
    return line.mid(Profile::ListTitleWidth);
}

int RecordNumber(QStringView line)
{
    return RecordDigits(line).toInt();
}

// The title part of a list line (or a title as typed) folded to one case and hashed: the look-up
// behind the notice that a title is listed. Nothing folds to a space, so two padded titles fold
// alike exactly when their unpadded parts do.
size_t ListedTitleKey(QStringView line)
{
    const QStringView unpadded = UnpaddedTitle(line);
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

// The collator's key of a title, without a copy of the title.
QCollatorSortKey TitleSortKey(const QCollator &collator, QStringView title)
{
    return collator.sortKey(QString::fromRawData(title.data(), title.size()));
}

} // namespace

TPlacesList::TPlacesList(QListWidget *list)
    : FList(list)
{
}

void TPlacesList::Fill(QStringList lines)
{
    const QSignalBlocker blocker(FList);
    const QLocale locale = ListLocale();
    if (FFilled && FCollator.locale() == locale && Patch(lines)) {
        FList->selectionModel()->clear(); // as a refill leaves it; the list stays scrolled where it was
        return;
    }
    FCollator.setLocale(locale);
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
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
    std::vector<QCollatorSortKey> titles;
    titles.reserve(lines.size());
    FListedTitles.reserve(lines.size());
    for (const QString &line : std::as_const(lines)) {
        titles.push_back(TitleSortKey(FCollator, UnpaddedTitle(line)));
        FListedTitles.push_back(ListedTitleKey(line));
    }
    // The sort moves indexes, not keys (a key has no cheap move). Equal titles sort as the
    // digits of their numbers.
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byTitle = titles[size_t(a)].compare(titles[size_t(b)]);
        return byTitle != 0 ? byTitle < 0 : RecordDigits(lines.at(a)) < RecordDigits(lines.at(b));
    });
    titles = {}; // the keys go before the items come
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

// The order of a rebuild: by the collator's keys of the titles, then by the number's digits.
bool TPlacesList::SortsBefore(const QString &line, const QCollatorSortKey &title, QStringView number) const
{
    const int byTitle = TitleSortKey(FCollator, UnpaddedTitle(line)).compare(title);
    return byTitle != 0 ? byTitle < 0 : RecordDigits(line) < number;
}

int TPlacesList::FirstRowNotBefore(const QString &line) const
{
    const QCollatorSortKey title = TitleSortKey(FCollator, UnpaddedTitle(line));
    int low = 0;
    int high = FList->count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (SortsBefore(FList->item(middle)->text(), title, RecordDigits(line)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
