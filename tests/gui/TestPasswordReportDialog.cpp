// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+R: "Password Report" over the window's vault, made in the background; its entries worst
// first; Enter and a double-click pick the entry in the window; the breach list kept in the
// window's settings, opened in the background (a named pipe never stops the window), read from
// end to end with a progress bar when it is not ordered by hash.
#include "GuiFixture.h"

#include "PasswordReportDialog.h"
#include "WindowSettings.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTreeWidget>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestPasswordReportDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // The fixture's entries with these passwords instead.
    void SetPasswords(const QStringList &passwords)
    {
        TdmiDat cipher(nullptr, F->KeyPath());
        QVERIFY(cipher.DeriveKey(TGuiFixture::Password));
        TIniFile ini(F->IniPath());
        TRecordStore store(ini, cipher, TGuiFixture::Seed, TGuiFixture::Dimmer());
        for (int i = 0; i < passwords.size(); ++i) {
            TRecord record = store.ReadRecord(RecordSection(i));
            record.Pass = passwords[i];
            store.WriteRecord(RecordSection(i), record, false);
        }
        ini.UpdateFile();
    }

    // A breach list with Tr0ub4dor&3 42 times and qwertyuiop once, ordered by hash or reversed.
    static QString BreachFile(const QDir &dir, bool reversed = false)
    {
        QByteArrayList lines;
        for (const auto &[password, count] : {std::pair("Tr0ub4dor&3", 42), {"qwertyuiop", 1}, {"123456", 99}})
            lines << QCryptographicHash::hash(password, QCryptographicHash::Sha1).toHex().toUpper() + ':'
                         + QByteArray::number(count);
        std::sort(lines.begin(), lines.end());
        if (reversed)
            std::reverse(lines.begin(), lines.end());
        const QString path = dir.filePath("breached.txt");
        TestSupport::WriteBytes(path, lines.join("\r\n") + "\r\n");
        return path;
    }

    static TfrmReport *Report() { return frmMain->findChild<TfrmReport *>(); }

    static QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < Report()->Findings->topLevelItemCount(); ++i)
            rows << Report()->Findings->topLevelItem(i)->text(0) + ": " + Report()->Findings->topLevelItem(i)->text(1);
        return rows;
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void ReportThenPick()
    {
        F->WriteProfile({"Bank account", "Forum account", "Mail account", "Shop account", "Wiki account"});
        SetPasswords({"kD8#rVw!2qLz@9xT", "qwertyuiop", "kD8#rVw!2qLz@9xT", "Tr0ub4dor&3", "s7%Gm2^pXc!4vN8z"});
        const QString list = BreachFile(QFileInfo(F->IniPath()).dir());
        QSettings(TWindowSettings::FilePath(), QSettings::IniFormat).setValue("Report/BreachList", list);
        F->ShowUnlocked();
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::keyClicks(frmMain->eSearch, "Bank"); // the search hides the entry picked below

        QTest::keyClick(frmMain->eTitle, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(Report() && Report()->isVisible());
        QCOMPARE(Report()->windowTitle(), QStringLiteral("Password Report"));
        QCOMPARE(Report()->eBreachList->text(), list); // chosen before, kept
        QCOMPARE(Report()->Progress->maximum(), 5);
        QTRY_VERIFY(!Report()->IsRunning() && Report()->Findings->topLevelItemCount() > 0);
        QCOMPARE(Rows().mid(0, 1), QStringList{"Shop account: breached: seen 42 times"});
        QVERIFY2(Rows().value(1).startsWith("Forum account: breached: seen once; weak: "), qPrintable(Rows().value(1)));
        QCOMPARE(Rows().mid(2), QStringList({"Bank account: reused: also in Mail account",
                                             "Mail account: reused: also in Bank account"}));
        QCOMPARE(Report()->lblSummary->text(), QStringLiteral("4 of 5 passwords to change: 1 weak, 2 reused, 2 breached."));
        QVERIFY(Report()->Progress->isHidden());

        // Enter picks the current entry in the window, the search emptied, the focus in the password.
        QTreeWidget *findings = Report()->Findings;
        findings->setCurrentItem(findings->topLevelItem(1));
        QTest::keyClick(findings, Qt::Key_Return);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Forum account"));
        QCOMPARE(frmMain->ePass->text(), QStringLiteral("qwertyuiop"));
        QCOMPARE(frmMain->eSearch->text(), QString());
        QCOMPARE(frmMain->FRecNo, 1);
        QCOMPARE(frmMain->focusWidget(), frmMain->ePass);
        QVERIFY(Report()->isVisible()); // ready for the next one
        // This screen has no room beside the window: the report, which covered the editor, is minimised.
        QVERIFY(Report()->isMinimized());

        // A double-click picks too; a click alone does not.
        const QRect mail = findings->visualItemRect(findings->topLevelItem(3));
        QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, mail.center()); // the double-click's first click
        QCOMPARE(frmMain->FRecNo, 1);
        QTest::mouseDClick(findings->viewport(), Qt::LeftButton, {}, mail.center());
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
        QCOMPARE(frmMain->FRecNo, 2);
        QTest::keyClick(frmMain->eTitle, Qt::Key_R, Qt::ControlModifier); // back, as it was
        QVERIFY(Report()->isVisible() && !Report()->isMinimized());
    }

    // Once the list fills, it holds the focus with no entry current: the first Down lands on the
    // first entry, the worst, and Enter picks it, as Enter alone does.
    void FirstDownLandsOnTheFirstEntry_data()
    {
        QTest::addColumn<bool>("down");
        QTest::newRow("Down, Enter") << true;
        QTest::newRow("Enter") << false;
    }
    void FirstDownLandsOnTheFirstEntry()
    {
        QFETCH(bool, down);
        F->WriteProfile({"Bank account", "Mail account", "Wiki account"});
        SetPasswords({"kD8#rVw!2qLz@9xT", "qwertyuiop", "kD8#rVw!2qLz@9xT"});
        F->ShowUnlocked();
        frmMain->show();
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::keyClick(frmMain->eTitle, Qt::Key_R, Qt::ControlModifier);
        QVERIFY(QTest::qWaitForWindowActive(Report()));
        QTRY_VERIFY(!Report()->IsRunning() && Report()->Findings->topLevelItemCount() == 3);
        QTreeWidget *findings = Report()->Findings;
        QCOMPARE(QApplication::focusWidget(), findings);
        if (down) {
            QTest::keyClick(findings, Qt::Key_Down);
            QCOMPARE(findings->currentItem(), findings->topLevelItem(0));
        }
        QTest::keyClick(findings, Qt::Key_Return);
        QCOMPARE(frmMain->eTitle->text(), findings->topLevelItem(0)->text(0));
    }

    void BreachListChanged()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        SetPasswords({"kD8#rVw!2qLz@9xT", "s7%Gm2^pXc!4vN8z"});
        F->ShowUnlocked();
        ShowPasswordReport(*frmMain);
        QTRY_VERIFY(!Report()->IsRunning() && !Report()->lblSummary->text().startsWith("Checking"));
        QCOMPARE(Report()->lblSummary->text(), QStringLiteral("Nothing to change in 2 passwords."));

        // Another list: the report is made again with it, and the settings keep it.
        const QString missing = QFileInfo(F->IniPath()).dir().filePath("missing.txt");
        Report()->eBreachList->setText(missing);
        emit Report()->eBreachList->editingFinished();
        QTRY_VERIFY(!Report()->IsRunning() && !Report()->lblSummary->text().startsWith("Checking"));
        QCOMPARE(Report()->lblSummary->text(),
                 "Unable to read " + missing + ". Nothing to change in 2 passwords, breaches not looked up.");
        QCOMPARE(QSettings(TWindowSettings::FilePath(), QSettings::IniFormat).value("Report/BreachList").toString(),
                 missing);
        QCOMPARE(Report()->Findings->topLevelItemCount(), 0);
    }

    // A named pipe kept as the breach list: Ctrl+R does not wait for a writer, on the window's
    // thread or any other, and says what is wrong. Should the window wait, the test opens the
    // pipe's other end to free it, and fails.
    void NamedPipeAsList()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        SetPasswords({"kD8#rVw!2qLz@9xT", "s7%Gm2^pXc!4vN8z"});
        const QString pipe = QFileInfo(F->IniPath()).dir().filePath("pipe");
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QSettings(TWindowSettings::FilePath(), QSettings::IniFormat).setValue("Report/BreachList", pipe);
        F->ShowUnlocked();
        std::atomic<bool> returned = false;
        std::atomic<bool> freed = false;
        std::thread watchdog([&] {
            for (int i = 0; i < 250 && !returned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const int writer = returned ? -1 : open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            freed = writer >= 0;
            if (writer >= 0)
                close(writer);
        });
        ShowPasswordReport(*frmMain);
        returned = true;
        watchdog.join();
        QVERIFY2(!freed, "the window waited for a writer of the pipe");
        QTRY_VERIFY(!Report()->IsRunning() && !Report()->lblSummary->text().startsWith("Checking"));
        QCOMPARE(Report()->lblSummary->text(),
                 pipe
                     + " is not a breach list: it is neither a file nor a folder. "
                       "Nothing to change in 2 passwords, breaches not looked up.");
    }

    // A list not ordered by hash is read from end to end: the progress bar counts the reading
    // too, and the summary says why it took long.
    void ListInNoOrder()
    {
        F->WriteProfile({"Forum account", "Shop account"});
        SetPasswords({"qwertyuiop", "Tr0ub4dor&3"});
        const QString list = BreachFile(QFileInfo(F->IniPath()).dir(), true);
        QSettings(TWindowSettings::FilePath(), QSettings::IniFormat).setValue("Report/BreachList", list);
        F->ShowUnlocked();
        ShowPasswordReport(*frmMain);
        QTRY_VERIFY(!Report()->IsRunning() && !Report()->lblSummary->text().startsWith("Checking"));
        QCOMPARE(Report()->Progress->maximum(), 1002);
        QCOMPARE(Rows().value(0), QStringLiteral("Shop account: breached: seen 42 times"));
        QVERIFY2(Report()->lblSummary->text().startsWith(
                     "2 of 2 passwords to change: 1 weak, 0 reused, 2 breached. " + list
                     + " is not ordered by hash, so it is read from end to end, which is slow."),
                 qPrintable(Report()->lblSummary->text()));
    }
};

QTEST_MAIN(TestPasswordReportDialog)
#include "TestPasswordReportDialog.moc"
