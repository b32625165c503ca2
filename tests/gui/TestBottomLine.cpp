// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says without a box: the idle end's countdown, messages that go once they are no
// longer true, the notes' counter, and a link that no program is there to open.
#include "GuiFixture.h"

#include "IdleWarning.h"
#include "SecretClipboard.h"
#include "Shell.h"
#include "WindowLayout.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QScopeGuard>
#include <QWheelEvent>

class TestBottomLine : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    QTemporaryDir FTools; // stand-ins for the desktop's programs that open links

    static QLabel *NotesCount() { return frmMain->findChild<QLabel *>(QStringLiteral("lblNotesCount")); }
    static TSecretClipboard *Clipboard() { return frmMain->findChild<TSecretClipboard *>(); }
    // A key pressed where the focus is, once the events already posted have run.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QCoreApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    static void Paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        frmMain->eNotes->setFocus();
        QTest::keyClick(frmMain->eNotes, Qt::Key_V, Qt::ControlModifier);
    }

    void WriteTool(const QString &path, const QByteArray &script)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        TestSupport::WriteBytes(path, "#!/bin/sh\n" + script);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup()
    {
        F.reset();
        QGuiApplication::clipboard()->clear();
    }

    // In the idle time's last 30 seconds the bottom line and the title count down; work keeps the
    // run alive and brings back what they showed.
    void IdleEndCountsDown_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("a key") << "key";
        QTest::newRow("a click") << "click";
        QTest::newRow("a wheel turn") << "wheel";
        QTest::newRow("a pick") << "pick";
    }
    void IdleEndCountsDown()
    {
        QFETCH(QString, work);
        F->ShowActive({"Bank account", "Mail account"});
        QTest::keyClicks(frmMain->eSearch, "bank");
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("1 of 2 entries"));
        frmMain->Timer1->start(TIdleWarning::LeadMs + 1000);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Hollyvane"));

        const QString warning = QStringLiteral("Hollyvane ends in 30 s — any key keeps it open");
        QTRY_COMPARE(frmMain->windowTitle(), warning);
        QCOMPARE(frmMain->lblStatus->text(), warning);
        if (work == "key") {
            QTest::keyClicks(frmMain->eTitle, "x");
        } else if (work == "click") {
            QTest::mouseClick(frmMain->eLink, Qt::LeftButton);
        } else if (work == "wheel") {
            QWidget *viewport = frmMain->Places->viewport();
            QWheelEvent wheel(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
        } else {
            TGuiFixture::Pick(0);
        }
        QTRY_COMPARE(frmMain->windowTitle(), QStringLiteral("Hollyvane"));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("1 of 2 entries"));
        QVERIFY(frmMain->Timer1->remainingTime() > TIdleWarning::LeadMs);
        QVERIFY(!F->Exit.Code);
    }

    // An idle time shorter than the warning counts down from its start, a second at a time; a
    // stopped timer warns of nothing.
    void ShortIdleTimeCountsEverySecond()
    {
        F->ShowActive({"Bank account"});
        frmMain->Timer1->start(4000);
        QTRY_COMPARE(frmMain->windowTitle(), TIdleWarning::Text(3));
        QCOMPARE(frmMain->lblStatus->text(), TIdleWarning::Text(3));
        QTRY_COMPARE(frmMain->windowTitle(), TIdleWarning::Text(2));
        frmMain->Timer1->stop();
        QTRY_COMPARE(frmMain->windowTitle(), QStringLiteral("Hollyvane"));
        QCOMPARE(frmMain->lblStatus->text(), QString());
    }

    // A command's message goes at the next key or click, or after 5 seconds; a copy's stays
    // while it is true and goes when the clipboard is emptied; under them the search's count
    // comes back.
    void MessagesGoWhenNoLongerTrue_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("end");
        const QString copied = QStringLiteral("Password copied; cleared in 30 seconds");
        const QString onTop = QStringLiteral("The window no longer stays on top");
        QTest::newRow("Ctrl+T, then a key") << "stay on top" << onTop << "key";
        QTest::newRow("Ctrl+T, then a click") << "stay on top" << onTop << "click";
        QTest::newRow("Ctrl+T, then time") << "stay on top" << onTop << "time";
        QTest::newRow("copy, then the clear") << "copy" << copied << "clear";
        QTest::newRow("copy, then another message") << "copy" << copied << "stay on top";
    }
    void MessagesGoWhenNoLongerTrue()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        QFETCH(QString, end);
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        QTest::keyClicks(frmMain->eSearch, "account");
        const QString count = QStringLiteral("2 of 2 entries");
        QCOMPARE(frmMain->lblStatus->text(), count);
        frmMain->eTitle->setFocus();
        QTimer *expiry = frmMain->lblStatus->findChild<QTimer *>();
        QVERIFY(expiry);
        QCOMPARE(expiry->interval(), TStatusLine::BriefMs);
        expiry->setInterval(300);
        Clipboard()->ClearTimer()->setInterval(300);

        Press(command == "copy" ? Qt::Key_C : Qt::Key_T);
        QCOMPARE(frmMain->lblStatus->text(), message);
        if (command == "copy") { // what is still true stays through keys and clicks
            Press(Qt::Key_End, Qt::NoModifier);
            QTest::mouseClick(frmMain->eLink, Qt::LeftButton);
            QCOMPARE(frmMain->lblStatus->text(), message);
        }
        if (end == "key") {
            Press(Qt::Key_End, Qt::NoModifier);
        } else if (end == "click") {
            QTest::mouseClick(frmMain->eLink, Qt::LeftButton);
        } else if (end == "stay on top") {
            Press(Qt::Key_T);
            QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("The window no longer stays on top"));
        }
        QTRY_COMPARE(frmMain->lblStatus->text(), count);
        if (end == "clear")
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // Under the notes, a count of their characters; a paste that does not fit says how much of it
    // was cut.
    void NotesCounterAndCutPaste_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("said");
        const QString none;
        QTest::newRow("fits exactly") << 0 << 0 << QString(300, u'a') << 300 << none;
        QTest::newRow("one over") << 0 << 0 << QString(301, u'a') << 300 << "1 pasted character was cut";
        QTest::newRow("line breaks count, CR dropped") << 290 << 0 << QString("a\r\nb\r\n").repeated(4) << 300
                                                       << "6 pasted characters were cut";
        QTest::newRow("over a selection") << 280 << 30 << QString(60, u'a') << 300 << "10 pasted characters were cut";
        QTest::newRow("into full notes") << 300 << 0 << "abc" << 300 << "3 pasted characters were cut";
    }
    void NotesCounterAndCutPaste()
    {
        QFETCH(int, before);
        QFETCH(int, selected);
        QFETCH(QString, pasted);
        QFETCH(int, after);
        QFETCH(QString, said);
        F->ShowActive({"Bank account"});
        QCOMPARE(NotesCount()->text(), QStringLiteral("0 / 300"));
        TGuiFixture::Pick(0);
        QCOMPARE(NotesCount()->text(), QStringLiteral("6 / 300")); // "note 0"
        frmMain->eNotes->setPlainText(QString(before, u'n'));
        QCOMPARE(NotesCount()->text(), QStringLiteral("%1 / 300").arg(before));
        QTextCursor cursor = frmMain->eNotes->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, selected);
        frmMain->eNotes->setTextCursor(cursor);

        Paste(pasted);
        QCOMPARE(frmMain->eNotes->Text().size(), after);
        QCOMPARE(NotesCount()->text(), QStringLiteral("%1 / 300").arg(after));
        QCOMPARE(frmMain->lblStatus->text(),
                 said.isEmpty() ? QString() : QStringLiteral("The notes hold 300 characters: ") + said);
    }

    // The counter lies under the notes, inside their box, at the smallest size, larger, and on a
    // small screen.
    void NotesCounterFits()
    {
        F->ShowActive({"Bank account"});
        TWindowLayout *layout = nullptr;
        for (QObject *child : frmMain->children())
            layout = layout ? layout : dynamic_cast<TWindowLayout *>(child);
        QVERIFY(layout);
        for (const QSize size : {QSize(624, 452), QSize(900, 700)}) {
            frmMain->resize(size);
            const QRect notes = frmMain->eNotes->geometry();
            const QRect count = NotesCount()->geometry();
            QVERIFY(count.top() > notes.bottom());
            QCOMPARE(count.left(), notes.left());
            QCOMPARE(count.width(), notes.width());
            QVERIFY(frmMain->Box->contentsRect().contains(count));
            QVERIFY(count.height() >= NotesCount()->sizeHint().height());
            QVERIFY(frmMain->eNotes->height() >= 70);
        }
        frmMain->resize(624, 452);
        layout->FitInto(QSize(640, 410));
        QVERIFY(frmMain->Box->contentsRect().contains(NotesCount()->geometry()));
        QVERIFY(frmMain->eNotes->height() >= 30);
    }

    // Go To Site on a desktop without a program for web links says so, and starts nothing. (The
    // link reaching a browser is seen end to end: this platform opens no links.)
    void GoToSiteWithoutABrowser_data()
    {
        QTest::addColumn<QString>("tools");
        QTest::newRow("no opener at all") << "empty";
        QTest::newRow("xdg-open without a handler") << "no handler";
    }
    void GoToSiteWithoutABrowser()
    {
        QFETCH(QString, tools);
        const QString record = FTools.filePath("opened");
        WriteTool(FTools.filePath("no handler/xdg-open"), "echo \"$1\" > '" + QFile::encodeName(record) + "'\n");
        WriteTool(FTools.filePath("no handler/xdg-mime"), "exit 0\n");
        QVERIFY(QDir().mkpath(FTools.filePath("empty")));
        const QByteArray path = qgetenv("PATH");
        const auto restore = qScopeGuard([&path] { qputenv("PATH", path); });
        qputenv("PATH", QFile::encodeName(FTools.filePath(tools)));
        qunsetenv("DEFAULT_BROWSER");
        qunsetenv("BROWSER");

        DialogScript::QueueAnswer(mrOk);
        frmMain->eLink->setText("bank.example/login");
        frmMain->btnGoClick();
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Error"));
        QCOMPARE(shown[0].Text, QStringLiteral("No web browser is set up to open links."));
        QVERIFY(!QFile::exists(record));
    }
};

QTEST_MAIN(TestBottomLine)
#include "TestBottomLine.moc"
