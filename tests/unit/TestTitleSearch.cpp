// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecordStore.h"
#include "TitleSearch.h"

#include <QTest>

// Checks how TTitleSearch sorts and searches the lines of the entry list. Lines builds such lines
// from plain titles with ListEntry, and Titles cuts results back to titles, so a row shows only
// what a person reads. Find with an empty query returns the whole list sorted, which is how the
// sort rows run; SortOrder and SortsBefore are then held against one another. The matching rules
// are tried on Fold and Words alone, without a list or a locale. The tests share no state, so
// their order does not matter.
class TestTitleSearch : public QObject
{
    Q_OBJECT

private:
    // The position of a title becomes its record number: titles.at(3) is record 3, and an index
    // into the lines is a record number too.
    static QStringList Lines(const QStringList &titles)
    {
        QStringList lines;
        for (qsizetype i = 0; i < titles.size(); ++i)
            lines.append(ListEntry(titles.at(i), int(i)));
        return lines;
    }

    static QStringList Titles(const QStringList &lines)
    {
        QStringList titles;
        for (const QString &line : lines)
            titles.append(TTitleSearch::Title(line).toString());
        return titles;
    }

private slots:
    // Numbers by value, case and the locale's alphabet as a person sorts; equal titles by record number.
    void SortOrder_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("sorted");
        // Compared as text the order would be 105, 14, 2, because the character 1 comes before 2.
        // The digits have to count as one number.
        QTest::newRow("numbers by value") << "en_GB" << QStringList{"Bank 105", "Bank 14", "Bank 2"}
                                          << QStringList{"Bank 2", "Bank 14", "Bank 105"};
        QTest::newRow("without regard to case") << "en_GB" << QStringList{"bank b", "Bank a", "BANK C"}
                                                << QStringList{"Bank a", "bank b", "BANK C"};
        // By character code É lies beyond Z. Taken as an E, it leaves the decision to the second
        // letter, and c comes before g.
        QTest::newRow("accented letters with their base letter")
            << "en_GB" << QStringList{"Zoo", QString::fromUtf8("Éclair"), "Egg"}
            << QStringList{QString::fromUtf8("Éclair"), "Egg", "Zoo"};
        // Swedish puts Ä after Z; in English Ärende would stand between Alfa and Zeta.
        QTest::newRow("the locale's alphabet") << "sv_SE" << QStringList{QString::fromUtf8("Ärende"), "Zeta", "Alfa"}
                                               << QStringList{"Alfa", "Zeta", QString::fromUtf8("Ärende")};
        QTest::newRow("the C locale sorts as English") << "C" << QStringList{"b 10", "B 9", "a"}
                                                       << QStringList{"a", "B 9", "b 10"};
    }
    void SortOrder()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, sorted);
        const QLocale wanted(locale);
        // The C locale has no human alphabet to sort by, so English takes its place before the
        // search is made.
        const TTitleSearch search(wanted.language() == QLocale::C ? QLocale(QLocale::English) : wanted);
        QCOMPARE(Titles(search.Find(Lines(titles), u"")), sorted);
    }

    void EqualTitlesSortByRecordNumber()
    {
        const QStringList lines{ListEntry("Same", 12), ListEntry("same", 3), ListEntry("Same", 100)};
        QCOMPARE(TTitleSearch(QLocale(QLocale::English)).Find(lines, u""),
                 QStringList({lines.at(2), lines.at(0), lines.at(1)})); // "100" < "12" < "3", as listed before
    }

    // SortOrder gives indexes into the lines, while SortsBefore compares a line with a key and
    // digits taken from another one. Both have to agree, also for "bank 14" and "Bank 14", where
    // the titles are equal and the digits "1" and "2" decide.
    void SortsBeforeAgreesWithSortOrder()
    {
        const TTitleSearch search(QLocale(QLocale::English));
        const QStringList lines = Lines({"Bank 105", "bank 14", "Bank 14", QString::fromUtf8("Ünicode"), "apple"});
        const std::vector<qsizetype> order = search.SortOrder(lines);
        // Written as i + 1 < size because size() - 1 would wrap around for an empty order.
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            const QString &next = lines.at(order[i + 1]);
            QVERIFY(search.SortsBefore(lines.at(order[i]), search.SortKey(TTitleSearch::Title(next)),
                                       TTitleSearch::RecordDigits(next)));
        }
    }

    // Every word of the query, anywhere in the title, in any order, without case and accents.
    void Matches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty query") << "Anything" << "" << true;
        // Blanks hold no word, and where no word is asked for, none can be missing.
        QTest::newRow("blank query") << "Anything" << " \t " << true;
        QTest::newRow("words in another order") << "Site number 003" << "number 3" << true;
        QTest::newRow("inside a word") << "Mailbox at work" << "ILBO" << true;
        QTest::newRow("one word missing") << "Site number 003" << "number 4" << false;
        QTest::newRow("accent in the title") << QString::fromUtf8("Café Crème") << "creme cafe" << true;
        QTest::newRow("accent in the query") << "Cafe Creme" << QString::fromUtf8("CRÈME") << true;
        QTest::newRow("capital beyond ASCII") << QString::fromUtf8("Ölfeld") << QString::fromUtf8("öl") << true;
        // The title begins with one character, ﬁ, which folding takes apart into f and i.
        QTest::newRow("ligature") << QString::fromUtf8("ﬁnance") << "fin" << true;
        QTest::newRow("tabs and spaces between words") << "Bank of Trust" << "  trust\tbank " << true;
        // The space stays in the folded title, so a query word cannot reach across it.
        QTest::newRow("a word spanning two words") << "Bank of Trust" << "oftrust" << false;
        QTest::newRow("the same word twice") << "Bank" << "bank bank" << true;
    }
    void Matches()
    {
        QFETCH(QString, title);
        QFETCH(QString, query);
        QFETCH(bool, matches);
        QCOMPARE(TTitleSearch::Matches(TTitleSearch::Fold(title), TTitleSearch::Words(query)), matches);
    }

    // The search looks at the title only: not the padding, not the record number.
    void FindLooksAtTitlesOnly()
    {
        const QStringList lines = Lines({"Bank 2", "Shop", "Bank 10", "Mail"});
        const TTitleSearch search(QLocale(QLocale::English));
        QCOMPARE(Titles(search.Find(lines, u"bank")), QStringList({"Bank 2", "Bank 10"}));
        QCOMPARE(search.Find(lines, u"3"), QStringList()); // the record number of "Mail"
        // "Shop" has the p and is record 1, but no title holds both a p and a 1.
        QCOMPARE(search.Find(lines, u"p 1"), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestTitleSearch)
#include "TestTitleSearch.moc"
