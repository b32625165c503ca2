// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TitleSearch.h"

#include <QStringList>

#include <vector>

class QListWidget;

// The window's list of titles: the catalogue's lines in the order of TTitleSearch, and the
// look-up of the titles it shows. A refill after Save or Delete changes only the lines that
// changed; the list then looks as if it had been filled anew.
class TPlacesList
{
public:
    explicit TPlacesList(QListWidget *list);

    // Shows the lines (list entries in file order), none selected and none current.
    void Fill(QStringList lines);
    // Whether a title, padded or cut to 80 characters as a list line holds it, is listed,
    // without regard to case.
    bool IsListed(QStringView title) const;
    // The lines shown, in file order.
    const QStringList &Lines() const { return FLines; }

private:
    void Rebuild(QStringList lines);
    bool Patch(const QStringList &lines);
    int FirstRowNotBefore(const QString &line) const;

    QListWidget *FList;
    TTitleSearch FSearch;
    QStringList FLines; // the lines shown, in file order; the items share their text
    std::vector<size_t> FListedTitles; // the titles of the lines, case-folded and hashed, in order
    bool FFilled = false;
};
