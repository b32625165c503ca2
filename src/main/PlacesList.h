// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "EntryText.h"
#include "TitleSearch.h"

#include <QStringList>

#include <memory>
#include <vector>

class QListWidget;

// The window's list of titles: the catalogue's lines in the order of TTitleSearch, the search
// that shows only the entries holding every word of a query in their title, link, user name or
// notes (those with every word in the title first), and the look-up of the titles it holds. A
// refill after Save or Delete changes only the lines that changed; the list then looks as if it
// had been filled anew. Each line shows its title, elided with the title as a tooltip when the
// list is too narrow for it.
class TPlacesList
{
public:
    explicit TPlacesList(QListWidget *list);

    // Shows the lines (list entries in file order) that the search lets through, none selected
    // and none current. fields are the entries' other fields the search looks in (none: titles only).
    void Fill(QStringList lines, std::unique_ptr<TEntryText> fields = {});
    // Whether a title, padded or cut to 80 characters as a list line holds it, is listed,
    // without regard to case.
    bool IsListed(QStringView title) const;
    // The record number of the first line, in file order, whose title is listed as that title;
    // -1 when none is.
    int ListedNumber(QStringView title) const;
    // The lines listed, in file order, whether the search shows them or not.
    const QStringList &Lines() const { return FLines; }

    // Shows the lines of the entries that hold every word of the query (all for a blank one): those
    // with every word in the title first, then the rest, each part in the list's order. The selected
    // line stays selected when it is still shown. Returns the count shown.
    int Search(QStringView query);
    // Selects the line of this record (none when it is not shown), as a pick leaves the list,
    // without reporting the change.
    void Select(int recNo);

private:
    // A line's title folded for the search, and its record number.
    struct TFolded
    {
        QString Title;
        int RecNo;
    };
    static TFolded Folded(const QString &line);
    void Rebuild(QStringList lines);
    bool Patch(const QStringList &lines);
    void Show(bool narrows = false);
    int FirstRowNotBefore(const QString &line) const;

    QListWidget *FList;
    TTitleSearch FSearch;
    QStringList FLines; // the lines listed, in file order; the items share their text
    QStringList FSorted; // the same lines in the list's order
    std::vector<TFolded> FFolded; // their titles folded for the search, in the list's order
    std::unique_ptr<TEntryText> FFields; // the other fields the search looks in
    QStringList FWords; // the search's words; the list shows every line without them
    QStringList FShown; // the lines the list shows
    std::vector<qsizetype> FMatched; // the rows of FSorted that match FWords, in order
    std::vector<size_t> FListedTitles; // the titles of the lines, case-folded and hashed, in order
    bool FFilled = false;
};
