/*
 * Saves or deletes one entry in a main window, then loads the same file into a second window and
 * compares the two. A data row gives the titles in the file, the titles that may replace them
 * while the first window is open, the entry picked and the title saved. The replacement has to
 * come before the click, so that Save or Delete meets a file that differs from the lines already
 * listed. The second window is built last because it must read what the first one wrote. Selection
 * and scroll position are checked on the first window alone.
 */
#include "GuiFixture.h"

#include <QLabel>
#include <QScrollBar>

// After Save and Delete the list shows what a fresh load of the same file shows: the same lines
// in the same order, nothing selected, and the same titles noticed as listed; it stays scrolled
// where it was, as a refill of the list leaves it.
class TestListRefresh : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // Gives 43 titles, 13 written out and 30 fillers. They include exact repeats, a repeat in
    // other capitals, one past 80 characters and one below 8, so that sorting, cutting and lookup
    // meet their edge cases. With the flag set, index 4 holds the deleted marker and its number is
    // free for a new entry.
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
        // The remainder leaves seven different fillers: 0 and 1 come five times, 2 to 6 four
        // times, so there are long runs of equal titles to keep in order.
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
        QStringList notices;
        // The status line is read straight after the text is set, so the notice must be worked out
        // at once. The last title stays in the editor.
        for (const QString &title : titles) {
            window->eTitle->setText(title);
            notices.append(window->lblStat->text());
        }
        return notices;
    }

    static void PickTitle(const QString &title)
    {
        // The added blank meets the padding after a title in its line, so a longer title that
        // merely begins the same way does not match. The match ignores case, and the last check
        // makes sure the intended entry was loaded.
        const QList<QListWidgetItem *> found = frmMain->Places->findItems(title + ' ', Qt::MatchStartsWith);
        QVERIFY(!found.isEmpty());
        frmMain->Places->scrollToItem(found.first());
        TGuiFixture::Pick(frmMain->Places->row(found.first()));
        QCOMPARE(frmMain->eTitle->text(), title);
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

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
        QTest::newRow("duplicate title deleted") << false << QStringList() << "Duplicate title"
                                                 << "";
        QStringList renamed = Titles(false);
        renamed[1] = "Mail renamed elsewhere";
        QTest::newRow("a line changed behind the window") << false << renamed << "Zebra crossing"
                                                          << "Zebra crossing renamed";
        QStringList replaced;
        // 80 titles replace 43 and share none with them, so no listed line is still right when the
        // new entry is saved.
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
        frmMain->Places->scrollToBottom();
        const int scrolled = frmMain->Places->verticalScrollBar()->value();
        if (!behind.isEmpty())
            F->WriteProfile(behind);
        if (saved.isEmpty()) {
            QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        } else {
            frmMain->eTitle->setText(saved);
            // In the row that keeps its title, setting the title changes nothing, so the new link
            // is what gives Save something to write.
            frmMain->eLink->setText("https://changed.example");
            QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        }

        TfrmMain fresh(nullptr, F->IniPath());
        fresh.FCount = 0; // loaded once already: no second unlock
        fresh.LoadCatalogue();
        QCOMPARE(Lines(frmMain->Places), Lines(fresh.Places));
        QCOMPARE(frmMain->Places->currentRow(), fresh.Places->currentRow());
        QCOMPARE(frmMain->Places->selectedItems().size(), 0);
        QCOMPARE(frmMain->Places->verticalScrollBar()->value(), scrolled); // as a refill leaves it

        // Titles from before and after the change are both typed, so a stale title still noticed
        // as listed shows up as well as a new one missed.
        QStringList typed = Titles(false) + behind + QStringList {picked, saved, "duplicate TITLE", "Lost entry"};
        // Agrees with the long stored title in its first 80 characters, capitals aside, and
        // differs only after them.
        typed.append(QString(80, u'l') + " other end");
        // Compared last, because typing the titles overwrites the editors of both windows.
        QCOMPARE(Notices(frmMain, typed), Notices(&fresh, typed));
    }
};

QTEST_MAIN(TestListRefresh)
#include "TestListRefresh.moc"
