// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCollator>
#include <QStringList>

#include <vector>

// How titles are ordered and found, the same for the window's list and for hollyvane-cli.
//
// Order: natural (a run of digits sorts by its value, so "Bank 14" comes before "Bank 105"),
// without regard to case, in the user's locale (English's for the C locale, which has no
// alphabet of its own). Equal titles sort by the digits of their record numbers.
//
// Search: a title matches a query when every word of the query is somewhere in it, in any
// order, without regard to case or accents ("number 3" finds "Site number 003"); the window's
// search also looks in the link, user name and notes. Titles are folded once (Fold) and matched
// many times (Matches), so filtering a long list stays cheap.
//
// Both work on list entries as the catalogue scan makes them: the title padded or cut to 80
// characters, then the record number.
class TTitleSearch
{
public:
    TTitleSearch(); // the user's locale
    explicit TTitleSearch(const QLocale &locale);

    static QLocale UserLocale();
    QLocale Locale() const { return FCollator.locale(); }

    // The title part of a list entry without its padding, and its record number's digits.
    static QStringView Title(QStringView line);
    static QStringView RecordDigits(QStringView line);

    // The collation key of a title (without padding).
    QCollatorSortKey SortKey(QStringView title) const;
    // The indexes of the lines in their sorted order.
    std::vector<qsizetype> SortOrder(const QStringList &lines) const;
    // Whether a line sorts before the line with this title key and these record digits.
    bool SortsBefore(QStringView line, const QCollatorSortKey &title, QStringView digits) const;

    // A text without case and accents, as titles and query words are compared.
    static QString Fold(QStringView text);
    // The folded words of a query; none for a blank query, which every title matches.
    static QStringList Words(QStringView query);
    static bool Matches(QStringView foldedTitle, const QStringList &words);
    // Whether every word is in the folded title or in the entry's other folded fields, each word
    // in either (TEntryText::Text).
    static bool Matches(QStringView foldedTitle, QStringView foldedFields, const QStringList &words);

    // The lines that match the query, in sorted order (what `hollyvane-cli ls WORDS` lists).
    QStringList Find(const QStringList &lines, QStringView query) const;

private:
    QCollator FCollator;
};
