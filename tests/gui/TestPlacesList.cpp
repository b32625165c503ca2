// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include <QLabel>
#include <QScrollBar>

// Checks the window's list of titles, and the notice under a typed title, against the profile
// file. One test types titles that agree or differ around the 80th character and reads the notice.
// The other saves or deletes an entry, in some rows after the file was rewritten behind the
// window, then loads a second window from the same file and compares the two lists line by line.
// Titles() supplies the awkward entries, PickTitle() selects one as a user would, and Notices()
// asks both windows about the same titles.
class TestPlacesList : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // The position in this list is the entry's number. Number 4 is either marked as deleted, which
    // leaves a free number for a new entry, or holds an ordinary title. The others bring
    // duplicates, titles differing in capitals alone, a letter beyond ASCII and one title longer
    // than 80 characters.
    static QStringList Titles(bool withFreeNumber)
    {
        QStringList titles {"Bank account",
                            "mail account",
                            "Duplicate title",
                            "Shop account",
                            withFreeNumber ? Profile::DeletedMarker : QStringLiteral("Lost entry"),
                            "Zebra crossing",
                            "apple orchard",
                            "Mail Account",
                            QString::fromUtf8("Ünicode title"),
                            "Bank account",
                            "Duplicate title",
                            QString(90, u'L') + " cut off",
                            "short"};
        // Thirty more lines under seven names, since i % 7 gives entry 7 the name of entry 0
        // again. With the 13 above, the list has 43 lines.
        for (int i = 0; i < 30; ++i)
            titles.append(QStringLiteral("Filler entry %1").arg(i % 7));
        return titles;
    }

    static QStringList Lines(const QListWidget *list)
    {
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines.append(list->item(i)->text());
        return lines;
    }

    // The notice each title gets when typed.
    static QStringList Notices(TfrmMain *window, const QStringList &titles)
    {
        // The label is read straight after setText, so the notice has to be set while the title
        // box reports its change.
        QStringList notices;
        for (const QString &title : titles) {
            window->eTitle->setText(title);
            notices.append(window->lblStat->text());
        }
        return notices;
    }

    static void PickTitle(const QString &title)
    {
        // A list line pads its title with spaces, so the added space keeps a longer title with the
        // same start from matching. Of duplicates the first is taken. The match ignores case,
        // hence the comparison with the title box at the end.
        const QList<QListWidgetItem *> found = frmMain->Places->findItems(title + ' ', Qt::MatchStartsWith);
        QVERIFY(!found.isEmpty());
        frmMain->Places->scrollToItem(found.first());
        TGuiFixture::Pick(frmMain->Places->row(found.first()));
        QCOMPARE(frmMain->eTitle->text(), title);
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // A typed title is listed when its first 80 characters, padded, are a list line's title
    // without regard to case.
    void TypedTitleIsListed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("listed");
        QTest::newRow("other capitals") << "bANK ACCOUNT" << true;
        QTest::newRow("other capitals beyond ASCII") << QString::fromUtf8("ÜNICODE TITLE") << true;
        QTest::newRow("a capital folding to a small letter") << QString::fromUtf8("STRAẞE ACCOUNT") << true;
        // 12 letters and 70 spaces make 82 characters, so "tail" lies beyond the 80 that count and
        // the rest equals the padded title.
        QTest::newRow("spaces up to the 80th character") << "Bank account" + QString(70, u' ') + "tail" << true;
        QTest::newRow("the first 80 alike, the rest not") << QString(80, u'l') + " other end" << true;
        // One character inside the compared part: 79 letters agree and the 80th is x where the
        // listed title has L.
        QTest::newRow("the 80th character differs") << QString(79, u'L') + "x" << false;
        QTest::newRow("a listed title cut short") << "Bank accoun" << false;
        QTest::newRow("a listed title and more") << "Bank account x" << false;
    }
    void TypedTitleIsListed()
    {
        QFETCH(QString, typed);
        QFETCH(bool, listed);
        F->WriteProfile({"Bank account", QString::fromUtf8("Ünicode title"), QString::fromUtf8("Straße account"),
                         QString(90, u'L') + " cut off"});
        F->ShowUnlocked();
        frmMain->eTitle->setText(typed);
        QCOMPARE(frmMain->lblStat->text(),
                 listed ? QStringLiteral("*** Any Changes will Update this Link") : QString());
    }

    // After Save and Delete the list shows what a fresh load of the same file shows: the same lines
    // in the same order, nothing selected, and the same titles noticed as listed; it stays
    // scrolled where it was, as a refill of the list leaves it.
    void ListAfterSaveAndDeleteIsAsFreshlyLoaded_data()
    {
        QTest::addColumn<bool>("withFreeNumber");
        QTest::addColumn<QStringList>("behind"); // titles the file gets behind the window's back
        QTest::addColumn<QString>("picked"); // empty: a new entry
        QTest::addColumn<QString>("saved"); // empty: the picked entry is deleted

        QTest::newRow("new entry at the first free number") << true << QStringList() << ""
                                                            << "Duplicate title";
        QTest::newRow("new entry at the end") << false << QStringList() << ""
                                              << "BANK ACCOUNT";
        QTest::newRow("rewrite with a changed title") << false << QStringList() << "Shop account"
                                                      << "Apple Orchard";
        QTest::newRow("rewrite with the same title") << false << QStringList() << "Zebra crossing"
                                                     << "Zebra crossing";
        QTest::newRow("delete") << false << QStringList() << "Shop account"
                                << "";
        // Two entries bear this title. With one deleted, the other must still make the title count
        // as listed.
        QTest::newRow("duplicate title deleted") << false << QStringList() << "Duplicate title"
                                                 << "";
        QStringList renamed = Titles(false);
        renamed[1] = "Mail renamed elsewhere";
        QTest::newRow("a line changed behind the window") << false << renamed << "Zebra crossing"
                                                          << "Zebra crossing renamed";
        // 80 titles replace the 43 the window has loaded, so both the text of the lines and their
        // number are out of date when Save comes.
        QStringList replaced;
        for (int i = 0; i < 80; ++i)
            replaced.append(QStringLiteral("Written elsewhere %1").arg(i));
        QTest::newRow("every line changed behind the window") << false << replaced << ""
                                                              << "A new entry";
    }

    void ListAfterSaveAndDeleteIsAsFreshlyLoaded()
    {
        QFETCH(bool, withFreeNumber);
        QFETCH(QStringList, behind);
        QFETCH(QString, picked);
        QFETCH(QString, saved);

        F->WriteProfile(Titles(withFreeNumber));
        F->ShowUnlocked();
        if (picked.isEmpty())
            frmMain->btnClearClick();
        else
            PickTitle(picked);
        // Scrolled away from the top first, so that a list jumping back to its start would show in
        // the comparison with this value.
        frmMain->Places->scrollToBottom();
        const int scrolled = frmMain->Places->verticalScrollBar()->value();
        // Rewritten after the unlock and the pick and before Save or Delete: the window still
        // shows the old lines when it changes the new file.
        if (!behind.isEmpty())
            F->WriteProfile(behind);
        if (saved.isEmpty()) {
            QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        } else {
            frmMain->eTitle->setText(saved);
            // The link changes too, so the row that keeps its title still has something new to
            // write.
            frmMain->eLink->setText("https://changed.example");
            QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        }

        TfrmMain fresh(nullptr, F->IniPath());
        fresh.FCount = 0; // loaded once already: no second unlock
        fresh.LoadCatalogue();
        QCOMPARE(Lines(frmMain->Places), Lines(fresh.Places));
        QListWidget *list = frmMain->Places;
        if (saved.isEmpty()) {
            QCOMPARE(list->currentRow(), fresh.Places->currentRow());
            QCOMPARE(list->selectedItems().size(), 0);
            QCOMPARE(list->verticalScrollBar()->value(), scrolled); // as a refill leaves it
        } else { // the saved entry stays highlighted, in sight
            QCOMPARE(list->selectedItems(), {list->currentItem()});
            QCOMPARE(TGuiFixture::LineNumber(list->currentRow()), frmMain->FRecNo);
            QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->currentItem())));
        }

        // Old titles, titles from behind the window and the picked and saved ones together, so a
        // title that should have gone from the list is tried as well as one that should have come.
        QStringList typed = Titles(false) + behind + QStringList {picked, saved, "duplicate TITLE", "Lost entry"};
        typed.append(QString(80, u'l') + " other end");
        // Stands last because it types into the title boxes of both windows.
        QCOMPARE(Notices(frmMain, typed), Notices(&fresh, typed));
    }
};

QTEST_MAIN(TestPlacesList)
#include "TestPlacesList.moc"
