// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlacesList.h"

#include "RecordStore.h"
#include "TitleRule.h"
#include "TitleSearch.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QToolTip>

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

// A line shows its title, without the padding and the record number ("(no title)" for a blank
// one); a title too long for the list is elided, and the whole title shows as its tooltip.
class TTitleDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override
    {
        const QStringView title = TTitleSearch::Title(value.toString());
        return title.isEmpty() ? TitleRule::NoTitle : title.toString();
    }

protected:
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QRect room = view->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, view);
        if (item.fontMetrics.horizontalAdvance(item.text) > room.width())
            QToolTip::showText(event->globalPos(), item.text, view, option.rect);
        else
            QToolTip::hideText();
        return true;
    }
};

// Screen readers name a line by its title alone, as the line shows it.
void NameByTitle(QListWidgetItem *item)
{
    item->setData(Qt::AccessibleTextRole, TTitleSearch::Title(item->text()).toString());
}

} // namespace

TPlacesList::TPlacesList(QListWidget *list)
    : FList(list)
{
    list->setItemDelegate(new TTitleDelegate(list));
}

void TPlacesList::Fill(QStringList lines, std::unique_ptr<TEntryText> fields)
{
    const QSignalBlocker blocker(FList);
    // As a refill leaves it, from the start: a current line taken out would pass its place on to
    // the next line, which the list would tell assistive technology of as focused.
    FList->selectionModel()->clear();
    FFields = std::move(fields);
    const QLocale locale = TTitleSearch::UserLocale();
    if (FFilled && FSearch.Locale() == locale && Patch(lines))
        return; // the list stays scrolled where it was
    FSearch = TTitleSearch(locale);
    Rebuild(std::move(lines));
    FFilled = true;
}

int TPlacesList::Search(QStringView query)
{
    QStringList words = TTitleSearch::Words(query);
    if (words != FWords) {
        const QList<QListWidgetItem *> selected = FList->selectedItems();
        const int picked = selected.isEmpty() ? -1 : RecordNumber(selected.first()->text());
        // Each word as long as before or longer (a letter typed): only the lines shown can still match.
        const bool narrows = !FWords.isEmpty() && std::all_of(FWords.begin(), FWords.end(), [&](const QString &old) {
            return std::any_of(words.begin(), words.end(), [&](const QString &word) { return word.contains(old); });
        });
        FWords = std::move(words);
        Show(narrows);
        Select(picked);
    }
    return FList->count();
}

void TPlacesList::Select(int recNo)
{
    const QSignalBlocker blocker(FList);
    const auto holds = [&](int row) { return RecordNumber(FList->item(row)->text()) == recNo; };
    int row = FList->currentRow();
    if (row < 0 || !holds(row)) { // a pick stands on its line already; a refilled list is searched
        row = 0;
        while (row < FList->count() && !holds(row))
            ++row;
    }
    if (row == FList->count()) {
        FList->selectionModel()->clear();
        return;
    }
    FList->setCurrentRow(row);
    FList->scrollToItem(FList->item(row));
}

// Fills the list with the lines that hold every word of the search, unless it shows them already;
// narrows: only the rows that matched the last words are looked at.
void TPlacesList::Show(bool narrows)
{
    QStringList shown;
    if (FWords.isEmpty()) {
        shown = FSorted;
    } else {
        QStringList others; // every word in the entry, not all in its title
        std::vector<qsizetype> matched;
        const auto match = [&](qsizetype row) {
            const TFolded &folded = FFolded[size_t(row)];
            if (TTitleSearch::Matches(folded.Title, FWords))
                shown.append(FSorted.at(row));
            else if (FFields && TTitleSearch::Matches(folded.Title, FFields->Text(folded.RecNo), FWords))
                others.append(FSorted.at(row));
            else
                return;
            matched.push_back(row);
        };
        if (narrows) {
            std::for_each(FMatched.begin(), FMatched.end(), match);
        } else {
            for (qsizetype row = 0; row < FSorted.size(); ++row)
                match(row);
        }
        shown.append(others);
        FMatched = std::move(matched);
    }
    if (shown == FShown && FList->count() == shown.size())
        return;
    const QSignalBlocker blocker(FList);
    FList->clear();
    FList->addItems(shown);
    const QSignalBlocker quiet(FList->model()); // the lines are new: no view has shown them yet
    for (int row = 0; row < FList->count(); ++row)
        NameByTitle(FList->item(row));
    FShown = std::move(shown);
}

bool TPlacesList::IsListed(QStringView title) const
{
    return std::binary_search(FListedTitles.begin(), FListedTitles.end(), ListedTitleKey(title));
}

int TPlacesList::ListedNumber(QStringView title) const
{
    if (!IsListed(title))
        return -1;
    const size_t key = ListedTitleKey(title);
    const auto line =
        std::find_if(FLines.begin(), FLines.end(), [key](const QString &l) { return ListedTitleKey(l) == key; });
    return line == FLines.end() ? -1 : RecordNumber(*line);
}

TPlacesList::TFolded TPlacesList::Folded(const QString &line)
{
    return {TTitleSearch::Fold(TTitleSearch::Title(line)), RecordNumber(line)};
}

void TPlacesList::Rebuild(QStringList lines)
{
    FLines.clear();
    FShown.clear();
    FSorted.clear();
    FFolded.clear();
    FListedTitles.clear();
    FListedTitles.reserve(lines.size());
    for (const QString &line : std::as_const(lines))
        FListedTitles.push_back(ListedTitleKey(line));
    std::sort(FListedTitles.begin(), FListedTitles.end());
    FSorted.reserve(lines.size());
    FFolded.reserve(size_t(lines.size()));
    for (const qsizetype index : FSearch.SortOrder(lines)) {
        FSorted.append(lines.at(index));
        FFolded.push_back(Folded(lines.at(index)));
    }
    FLines = std::move(lines);
    Show();
}

// Takes out the lines that left and inserts those that came, each at its sorted place (in the
// widget too while it shows every line); false when so many changed that a rebuild is due, or
// the list is not as the last fill left it.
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
    const bool showsAll = FWords.isEmpty();
    if (showsAll && FList->count() != FSorted.size())
        return false;
    for (const QString &line : gone) {
        const int row = FirstRowNotBefore(line);
        if (row == FSorted.size() || FSorted.at(row) != line)
            return false;
        FSorted.removeAt(row);
        FFolded.erase(FFolded.begin() + row);
        if (showsAll)
            delete FList->takeItem(row);
        const auto listed = std::lower_bound(FListedTitles.begin(), FListedTitles.end(), ListedTitleKey(line));
        FListedTitles.erase(listed); // one of the equal keys: the line's own is among them
    }
    for (const QString &line : came) {
        const int row = FirstRowNotBefore(line);
        FSorted.insert(row, line);
        FFolded.insert(FFolded.begin() + row, Folded(line));
        if (showsAll) {
            FList->insertItem(row, line);
            NameByTitle(FList->item(row));
        }
        const size_t key = ListedTitleKey(line);
        FListedTitles.insert(std::upper_bound(FListedTitles.begin(), FListedTitles.end(), key), key);
    }
    FLines = std::move(shown);
    if (showsAll)
        FShown = FSorted;
    else
        Show();
    return true;
}

int TPlacesList::FirstRowNotBefore(const QString &line) const
{
    const QCollatorSortKey title = FSearch.SortKey(TTitleSearch::Title(line));
    int low = 0;
    int high = int(FSorted.size());
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (FSearch.SortsBefore(FSorted.at(middle), title, TTitleSearch::RecordDigits(line)))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}
