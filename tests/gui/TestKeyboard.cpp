// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "EditorIcons.h"
#include "GeneratorOptions.h"
#include "ProtectionIndicator.h"
#include "WindowLayout.h"
#include "WindowSettings.h"

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QToolTip>

// The window from the keyboard: the search, the shortcuts, the Tab order, the size and the
// settings kept per user.
class TestKeyboard : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // A key pressed where the focus is, as a person presses it; the window active again after a box.
    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        if (!QApplication::focusWidget()) {
            frmMain->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmMain));
        }
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    static QString AccessibleName(QWidget *widget)
    {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        return accessible ? accessible->text(QAccessible::Name) : QString();
    }

    // Answers the generator's options box, once it is open, with this length and classes.
    // previewed: where the password the box last previewed goes.
    static void AnswerOptions(int length, std::array<bool, 4> classes, QString *previewed = nullptr)
    {
        QTimer::singleShot(0, [=] {
            auto *box = dynamic_cast<TfrmGeneratorOptions *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->seLength->setValue(length);
            for (size_t i = 0; i < classes.size(); ++i)
                box->cbClasses[i]->setChecked(classes[i]);
            if (previewed)
                *previewed = box->lblPreview->text();
            box->Buttons->button(QDialogButtonBox::Ok)->click();
        });
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // Tab reaches every control in the editor's order, each with a name for screen readers.
    void TabWalksEveryControlWithAName()
    {
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        QTest::keyClicks(frmMain->eLink, "/x"); // Save enabled too
        frmMain->eTitle->setFocus();
        QStringList names;
        QWidget *focus = frmMain->eTitle;
        do {
            const QString name = AccessibleName(focus);
            QVERIFY2(!name.isEmpty(), qPrintable(focus->metaObject()->className()));
            names.append(name);
            Press(Qt::Key_Tab, Qt::NoModifier);
            focus = QApplication::focusWidget();
        } while (focus != frmMain->eTitle && names.size() < 30);
        QCOMPARE(names,
                 (QStringList {"Title", "Link", "User name", "Copy the user name", "Password", "Show the password",
                               "Generate a password", "Copy the password", "Notes", "Save", "Clear", "Delete",
                               "Go To Site", "Menu", "Search", "Entries"}));
    }

    // Every word, any order, without case and accents; Enter picks the first line shown.
    void SearchFiltersAndEnterPicks()
    {
        F->ShowActive({"Site number 003", "Bank 105", QString::fromUtf8("Café Crème"), "Bank 14", "Site number 3b"});
        QCOMPARE(TGuiFixture::ListTitles(),
                 (QStringList {"Bank 14", "Bank 105", QString::fromUtf8("Café Crème"), "Site number 003",
                               "Site number 3b"}));
        Press(Qt::Key_F);
        QCOMPARE(QApplication::focusWidget(), frmMain->eSearch);
        QTest::keyClicks(frmMain->eSearch, "3 NUMBER");
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Site number 003", "Site number 3b"}));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("2 of 5 entries"));
        Press(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), frmMain->Places);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Site number 003"));

        // The picked line stays selected while the search changes around it.
        Press(Qt::Key_F);
        QTest::keyClicks(frmMain->eSearch, "site");
        QCOMPARE(frmMain->Places->currentItem()->text().left(15), QStringLiteral("Site number 003"));
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "creme q");
        QCOMPARE(frmMain->Places->count(), 0);
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("No entry matches"));
        Press(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Site number 003")); // nothing to pick
        Press(Qt::Key_Backspace, Qt::NoModifier);
        QTest::keyClicks(frmMain->eSearch, "CAFE");
        QCOMPARE(frmMain->Places->count(), 1);

        // Down moves into the list; Escape brings the whole list back.
        Press(Qt::Key_Down, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), frmMain->Places);
        Press(Qt::Key_F);
        Press(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(frmMain->eSearch->text(), QString());
        QCOMPARE(frmMain->Places->count(), 5);
        QCOMPARE(frmMain->lblStatus->text(), QString());
    }

    // The search looks in the link, the user name and the notes too, never in the password: the
    // entries with every word in the title first, then the others. A Save or a Delete is searched
    // as stored. (Each entry of the fixture: link siteN.example, user name userN, password passN,
    // notes "note N".)
    void SearchLooksInEveryFieldButThePassword()
    {
        F->ShowActive({"Mail", "user2 notes", "Bank", "Shop"});
        Press(Qt::Key_F);
        QTest::keyClicks(frmMain->eSearch, "USER2");
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"user2 notes", "Bank"}));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("2 of 4 entries"));
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "pass3");
        QCOMPARE(frmMain->Places->count(), 0);
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "note site3");
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Shop"});

        // A new user name is found at once, the old one no more; a deleted entry is not found.
        Press(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Shop"));
        frmMain->eName->clear();
        QTest::keyClicks(frmMain->eName, "Zelda");
        Press(Qt::Key_S);
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "zelda");
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Shop"});
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "user3");
        QCOMPARE(frmMain->Places->count(), 0);
        frmMain->eSearch->clear();
        QTest::keyClicks(frmMain->eSearch, "zelda");
        Press(Qt::Key_Return, Qt::NoModifier);
        frmMain->btnDelete->click();
        QCOMPARE(frmMain->Places->count(), 0);
        QCOMPARE(frmMain->eSearch->toolTip(),
                 QStringLiteral("Every word typed must be in the title, link, user name or notes (Ctrl+F)"));
    }

    // Down from the search picks the first entry shown, as Enter does; in the list the Delete key
    // deletes the picked entry and Ctrl+D is the die's, as everywhere in the window.
    void ListKeys()
    {
        F->ShowActive({"Mail account", "Bank account", "Shop"});
        Press(Qt::Key_F);
        QTest::keyClicks(frmMain->eSearch, "account");
        Press(Qt::Key_Down, Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), frmMain->Places);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Bank account"));
        QVERIFY(frmMain->btnDelete->isEnabled());
        Press(Qt::Key_Delete, Qt::NoModifier);
        QCOMPARE(TGuiFixture::ListTitles(), QStringList{"Mail account"});
        QCOMPARE(frmMain->lblStat->text(), QStringLiteral("Deleted Bank account. Ctrl+Z brings it back."));
        frmMain->Places->setFocus();
        Press(Qt::Key_D);
        QCOMPARE(frmMain->ePass->text().size(), 20);
        QCOMPARE(frmMain->btnDelete->toolTip(), QStringLiteral("Delete the entry (Del in the list)"));
    }

    // A Save or a Delete under a search keeps the search and counts anew; the saved entry stays
    // highlighted, and Delete deletes it.
    void SaveUnderASearch()
    {
        F->ShowActive({"Bank 1", "Shop 1", "Bank 2"});
        Press(Qt::Key_F);
        QTest::keyClicks(frmMain->eSearch, "bank");
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("2 of 3 entries"));
        Press(Qt::Key_N);
        QCOMPARE(QApplication::focusWidget(), frmMain->eTitle);
        QTest::keyClicks(frmMain->eTitle, "Bank account new");
        Press(Qt::Key_S);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank 1", "Bank 2", "Bank account new"}));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("3 of 4 entries"));
        QCOMPARE(frmMain->Places->currentRow(), 2);
        QVERIFY(frmMain->Places->currentItem()->isSelected());
        QCOMPARE(frmMain->FRecNo, 3);
        QVERIFY(frmMain->btnDelete->isEnabled());
        TGuiFixture::Pick(0);
        frmMain->btnDelete->click();
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank 2", "Bank account new"}));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("2 of 3 entries"));
        frmMain->eSearch->clear();
        QCOMPARE(frmMain->Places->count(), 3);
    }

    // Enter from the search loads the entry it highlights, also when that line was highlighted
    // already: picked, then the editor cleared.
    void EnterFromTheSearchAfterClear()
    {
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(1);
        Press(Qt::Key_N);
        QCOMPARE(frmMain->eTitle->text(), QString());
        Press(Qt::Key_F);
        QTest::keyClicks(frmMain->eSearch, "Mail account");
        Press(Qt::Key_Return, Qt::NoModifier);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Mail account"));
        QVERIFY(frmMain->btnDelete->isEnabled());
    }

    // Alt+S, Alt+C and Alt+D of a disabled Save, Clear or Delete do nothing, wherever the focus
    // is: no letter typed, no button enabled. Enabled, Alt+D deletes the picked entry.
    void DisabledButtonsMnemonicsDoNothing_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *field : {"eTitle", "eLink", "eName", "ePass", "eNotes", "eSearch"})
            QTest::newRow(field) << field;
    }
    void DisabledButtonsMnemonicsDoNothing()
    {
        QFETCH(QString, field);
        F->ShowActive({"Bank account", "Mail account"});
        const QByteArray before = F->IniBytes();
        auto *widget = frmMain->findChild<QWidget *>(field);
        QVERIFY(widget);
        widget->setFocus();
        for (const Qt::Key key : {Qt::Key_S, Qt::Key_C, Qt::Key_D})
            Press(key, Qt::AltModifier);
        const auto text = [widget] {
            if (const auto *notes = qobject_cast<QPlainTextEdit *>(widget))
                return notes->toPlainText();
            return static_cast<QLineEdit *>(widget)->text();
        };
        QCOMPARE(text(), QString());
        QCOMPARE(QApplication::focusWidget(), widget);
        for (const QPushButton *button : {frmMain->btnSave, frmMain->btnClear, frmMain->btnDelete})
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QCOMPARE(TGuiFixture::ListTitles().size(), 2);
        QCOMPARE(F->IniBytes(), before);

        // An entry picked, and the focus back in the field: Delete is enabled and Alt+D deletes it.
        TGuiFixture::Pick(0);
        widget->setFocus();
        Press(Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(TGuiFixture::ListTitles(), QStringList{"Mail account"}); // the button pressed briefly first
    }

    // The copy keys: Ctrl+B the user name, Ctrl+C the password unless a text field has a selection.
    void CopyKeys()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        QClipboard *clipboard = QGuiApplication::clipboard();
        Press(Qt::Key_B);
        QCOMPARE(clipboard->text(), QStringLiteral("user0"));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("User name copied; cleared in 30 seconds"));
        frmMain->Places->setFocus();
        Press(Qt::Key_C);
        QCOMPARE(clipboard->text(), QStringLiteral("pass0"));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Password copied; cleared in 30 seconds"));
        frmMain->eLink->setFocus();
        frmMain->eLink->setSelection(0, 5);
        Press(Qt::Key_C);
        QCOMPARE(clipboard->text(), QStringLiteral("https"));
        frmMain->eNotes->setFocus();
        Press(Qt::Key_C);
        QCOMPARE(clipboard->text(), QStringLiteral("pass0"));
        QCOMPARE(frmMain->sbCopyName->toolTip(), QStringLiteral("Copy the user name (Ctrl+B)"));
        QCOMPARE(frmMain->sbCopyPass->toolTip(), QStringLiteral("Copy the password (Ctrl+C)"));
    }

    // Ctrl+H, Ctrl+D and Ctrl+Shift+D: the eye, the die and the die's options, kept per user.
    void PasswordKeysAndGeneratorOptions()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        Press(Qt::Key_H);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        Press(Qt::Key_H);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Password);
        const QString stored = frmMain->ePass->text();
        AnswerOptions(64, {false, false, true, false});
        Press(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(frmMain->ePass->text(), stored); // options only
        Press(Qt::Key_D);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        QVERIFY(QRegularExpression("^[2-9]{64}$").match(frmMain->ePass->text()).hasMatch());

        // A right-click on the die opens them too, and its OK puts the password previewed in the
        // field; a new window starts with them.
        QWidget *die = FieldButton(frmMain->ePass, frmMain->actGeneratePass);
        frmMain->actRevealPass->setChecked(false);
        QString previewed;
        AnswerOptions(12, {true, false, false, true}, &previewed);
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), die->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(die, &click);
        QCOMPARE(previewed.size(), 12);
        QCOMPARE(frmMain->ePass->text(), previewed);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        const TGeneratorOptions kept = TWindowSettings(frmMain).Generator();
        QCOMPARE(kept.Length, 12);
        QCOMPARE(kept.Classes, (std::array<bool, 4> {true, false, false, true}));
        QVERIFY(QRegularExpression("^[A-Z!#$%&*+=?@^_~-]{12}$").match(GeneratePassword(kept)).hasMatch());
    }

    // The options box takes no length beyond 12 to 64 and needs one class at least.
    void GeneratorOptionsBounds()
    {
        TfrmGeneratorOptions box(nullptr, {});
        QCOMPARE(box.seLength->value(), 20);
        box.seLength->setValue(5);
        QCOMPARE(box.seLength->value(), 12);
        box.seLength->setValue(100);
        QCOMPARE(box.seLength->value(), 64);
        for (QCheckBox *check : box.cbClasses)
            check->setChecked(false);
        QVERIFY(!box.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
        box.cbClasses[2]->setChecked(true);
        QVERIFY(box.Buttons->button(QDialogButtonBox::Ok)->isEnabled());
    }

    // Larger, the list and the notes grow and the rest keeps its size; the size, the place
    // and always-on-top come back in a new window.
    void WindowGrowsAndIsRemembered()
    {
        F->ShowActive({"Bank account"});
        QCOMPARE(frmMain->minimumSize(), QSize(624, 452));
        QCOMPARE(frmMain->size(), QSize(624, 452));
        QCOMPARE(frmMain->Places->geometry(), QRect(0, 24, 257, 410));
        const QRect notes = frmMain->eNotes->geometry();
        const QSize save = frmMain->btnSave->size();
        frmMain->resize(724, 552);
        QCOMPARE(frmMain->Places->geometry(), QRect(0, 24, 307, 510));
        QCOMPARE(frmMain->eNotes->geometry(), notes.adjusted(0, 0, 50, 100));
        QCOMPARE(frmMain->btnSave->size(), save);
        QCOMPARE(frmMain->btnGo->geometry().bottom() + 1, 534);

        Press(Qt::Key_T);
        QVERIFY(!frmMain->IsStayOnTop());
        frmMain->close();
        TfrmMain next(nullptr, F->IniPath());
        QVERIFY(TWindowSettings(&next).RestoreGeometry());
        QCOMPARE(next.size(), QSize(724, 552));
        QVERIFY(!next.IsStayOnTop());
        next.ToggleStayOnTop();
        QVERIFY(next.IsStayOnTop());
        QVERIFY(TWindowSettings(&next).StayOnTop());
        QVERIFY(TWindowSettings::FilePath().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")));
    }

    // On a screen with less room than the form (a large scale on a small screen), the window fits
    // it: the list and the notes give up height, and the buttons and the bottom line stay in view.
    void WindowFitsASmallScreen()
    {
        F->ShowActive({"Bank account"});
        TWindowLayout *layout = nullptr;
        for (QObject *child : frmMain->children())
            layout = layout ? layout : dynamic_cast<TWindowLayout *>(child);
        QVERIFY(layout);
        QVERIFY(layout->ScreenRoom().height() > 452); // the offscreen screen holds the form
        layout->FitInto(QSize(640, 410));
        QCOMPARE(frmMain->size(), QSize(624, 410));
        QVERIFY(frmMain->minimumHeight() <= 410);
        const QRect window = frmMain->rect();
        for (QWidget *bottom : {static_cast<QWidget *>(frmMain->lblStatus), static_cast<QWidget *>(frmMain->Protection)}) {
            QVERIFY(window.contains(bottom->geometry()));
            QVERIFY(bottom->geometry().top() >= frmMain->btnGo->geometry().bottom());
        }
        QVERIFY(frmMain->Box->geometry().bottom() < frmMain->btnSave->geometry().top());
        QVERIFY(frmMain->eNotes->height() >= 30);
        QVERIFY(window.contains(frmMain->Places->geometry()));
    }

    // At twice the scale on a 1280×800 screen the room is 640×400 less the title bar: the window
    // fits it, the buttons giving their height first, and the notes of an entry with a one-time code
    // keep three lines under the code.
    void NotesKeepThreeLinesAtDoubleScale()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        frmMain->eNotes->setPlainText("otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP\nline 1\nline 2\nline 3");
        TWindowLayout *layout = nullptr;
        for (QObject *child : frmMain->children())
            layout = layout ? layout : dynamic_cast<TWindowLayout *>(child);
        QVERIFY(layout);
        layout->FitInto(QSize(640, 400 - 24));
        QCOMPARE(frmMain->height(), 376);
        const QRect window = frmMain->rect();
        for (QWidget *control : std::initializer_list<QWidget *> {frmMain->lblStatus, frmMain->Protection,
                                                                  frmMain->btnGo, frmMain->Places, frmMain->Box})
            QVERIFY(window.contains(control->geometry()));
        QVERIFY(frmMain->btnGo->height() >= frmMain->btnSave->height());
        QVERIFY(frmMain->Box->geometry().bottom() < frmMain->btnSave->geometry().top());
        QVERIFY(frmMain->btnSave->geometry().bottom() < frmMain->btnGo->geometry().top());
        QPlainTextEdit *notes = frmMain->eNotes;
        const int textHeight = notes->viewport()->height() - 2 * int(notes->document()->documentMargin());
        QVERIFY2(textHeight >= 3 * notes->fontMetrics().lineSpacing(), qPrintable(QString::number(textHeight)));
    }

    // A title too long for the list is elided, with the whole title as its tooltip; a 20-character
    // password fits its field at the smallest size.
    void LongTitlesAndGeneratedPasswordsFit()
    {
        const QString longTitle = QStringLiteral("An uncommonly long title for a web site that will not fit");
        F->ShowActive({longTitle, "Short"});
        for (int row : {1, 0}) {
            QToolTip::hideText();
            QTRY_VERIFY(!QToolTip::isVisible());
            const QRect rect = frmMain->Places->visualItemRect(frmMain->Places->item(row));
            QHelpEvent help(QEvent::ToolTip, rect.center(), frmMain->Places->viewport()->mapToGlobal(rect.center()));
            QApplication::sendEvent(frmMain->Places->viewport(), &help);
            QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), row == 0 ? longTitle : QString());
        }

        QLineEdit *field = frmMain->ePass;
        for (int i = 0; i < 20; ++i) {
            frmMain->actGeneratePass->trigger();
            field->setCursorPosition(field->text().size());
            QVERIFY2(field->cursorPositionAt(QPoint(1, field->height() / 2)) == 0,
                     qPrintable(field->text())); // not scrolled
        }
    }
};

QTEST_MAIN(TestKeyboard)
#include "TestKeyboard.moc"
