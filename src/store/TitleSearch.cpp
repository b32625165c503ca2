// SPDX-License-Identifier: GPL-3.0-or-later
#include "TitleSearch.h"

#include "RecordStore.h"

#include <algorithm>
#include <numeric>

// Orders and filters list entries, each split at character 80 into a title and the digits of its
// record number. Sorting compares collation keys made by one collator, which the constructor sets
// up; searching looks for words inside folded text instead. Find joins the two: it folds the
// query's words, walks the lines in sorted order and keeps those whose folded title holds every
// word. Matches compares its arguments as given, so its callers fold both sides first.
TTitleSearch::TTitleSearch()
    : TTitleSearch(UserLocale())
{
}

TTitleSearch::TTitleSearch(const QLocale &locale)
    : FCollator(locale)
{
    FCollator.setCaseSensitivity(Qt::CaseInsensitive);
    FCollator.setNumericMode(true);
}

QLocale TTitleSearch::UserLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

QStringView TTitleSearch::Title(QStringView line)
{
    QStringView title = line.left(Profile::ListTitleWidth);
    while (title.endsWith(u' '))
        title.chop(1);
    return title;
}

QStringView TTitleSearch::RecordDigits(QStringView line)
{
    return line.mid(Profile::ListTitleWidth);
}

QCollatorSortKey TTitleSearch::SortKey(QStringView title) const
{
    return FCollator.sortKey(QString::fromRawData(title.data(), title.size())); // no copy of the title
}

std::vector<qsizetype> TTitleSearch::SortOrder(const QStringList &lines) const
{
    std::vector<QCollatorSortKey> titles;
    titles.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        titles.push_back(SortKey(Title(line)));
    // The sort moves indexes, not keys (a key has no cheap move).
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byTitle = titles[size_t(a)].compare(titles[size_t(b)]);
        // Digits compare as text, so under equal titles record 10 comes before record 9.
        // SortsBefore applies the same rule; the two must change together, or a line placed by it
        // would break this order.
        return byTitle != 0 ? byTitle < 0 : RecordDigits(lines.at(a)) < RecordDigits(lines.at(b));
    });
    return order;
}

bool TTitleSearch::SortsBefore(QStringView line, const QCollatorSortKey &title, QStringView digits) const
{
    const int byTitle = SortKey(Title(line)).compare(title);
    return byTitle != 0 ? byTitle < 0 : RecordDigits(line) < digits;
}

QString TTitleSearch::Fold(QStringView text)
{
    // For ASCII, lower case and case folding give the same text, so results of this shortcut still
    // match those of the full path below.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toString().toLower(); // most titles: nothing to decompose
    // Compatibility decomposition splits a letter from its accents (and "ﬁ" into "fi"); the
    // accents, marks of their own then, are dropped.
    QString decomposed = text.toString().normalized(QString::NormalizationForm_KD);
    decomposed.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return decomposed.toCaseFolded();
}

QStringList TTitleSearch::Words(QStringView query)
{
    QStringList words;
    qsizetype start = -1;
    // The loop runs one step past the end so that the last word is closed like the others: "Bank
    // 14" yields "bank" at i = 4 and "14" at i = 7. The size test comes first, which keeps
    // query[i] in range.
    for (qsizetype i = 0; i <= query.size(); ++i) {
        const bool blank = i == query.size() || query[i].isSpace();
        if (!blank && start < 0) {
            start = i;
        } else if (blank && start >= 0) {
            words.append(Fold(query.mid(start, i - start)));
            start = -1;
        }
    }
    return words;
}

bool TTitleSearch::Matches(QStringView foldedTitle, const QStringList &words)
{
    return std::all_of(words.begin(), words.end(), [&](const QString &word) { return foldedTitle.contains(word); });
}

bool TTitleSearch::Matches(QStringView foldedTitle, QStringView foldedFields, const QStringList &words)
{
    return std::all_of(words.begin(), words.end(), [&](const QString &word) {
        // The two texts are searched separately, so a word cannot match across the end of one and
        // the start of the other.
        return foldedTitle.contains(word) || foldedFields.contains(word);
    });
}

QStringList TTitleSearch::Find(const QStringList &lines, QStringView query) const
{
    const QStringList words = Words(query);
    QStringList found;
    for (const qsizetype index : SortOrder(lines)) {
        if (Matches(Fold(Title(lines.at(index))), words))
            found.append(lines.at(index));
    }
    return found;
}
