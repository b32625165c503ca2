// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TitleSearch.h"

#include <QStringList>

#include <vector>

class QListWidget;

// The window's list of titles: the catalogue's lines in the order of TTitleSearch, the search
// that shows only the lines whose titles hold every word of a query, and the look-up of the
// titles it holds. A refill after Save or Delete changes only the lines that changed; the list
// then looks as if it had been filled anew. Each line shows its title, elided with the title as
// a tooltip when the list is too narrow for it.
class TPlacesList
{
public:
    explicit TPlacesList(QListWidget *list);

    // Shows the lines (list entries in file order) that the search lets through, none selected
    // and none current.
    void Fill(QStringList lines);
    // Whether a title, padded or cut to 80 characters as a list line holds it, is listed,
    // without regard to case.
    bool IsListed(QStringView title) const;
    // The record number of the first line, in file order, whose title is listed as that title;
    // -1 when none is.
    int ListedNumber(QStringView title) const;
    // The lines listed, in file order, whether the search shows them or not.
    const QStringList &Lines() const { return FLines; }

    // Shows the lines whose titles hold every word of the query (all for a blank one); the
    // selected line stays selected when it is still shown. Returns the count shown.
    int Search(QStringView query);
    // Selects the line of this record (none when it is not shown), as a pick leaves the list,
    // without reporting the change.
    void Select(int recNo);

private:
    void Rebuild(QStringList lines);
    bool Patch(const QStringList &lines);
    void Show();
    int FirstRowNotBefore(const QString &line) const;

    QListWidget *FList;
    TTitleSearch FSearch;
    QStringList FLines; // the lines listed, in file order; the items share their text
    QStringList FSorted; // the same lines in the list's order
    std::vector<QString> FFolded; // their titles folded for the search, in the list's order
    QStringList FWords; // the search's words; the list shows every line without them
    QStringList FShown; // the lines the list shows
    std::vector<size_t> FListedTitles; // the titles of the lines, case-folded and hashed, in order
    bool FFilled = false;
};
