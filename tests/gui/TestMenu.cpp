// SPDX-License-Identifier: GPL-3.0-or-later
// The window's menu: every command with its key, the same command from the item as from the key,
// F10 and Alt alone opening it, and Ctrl+G, Ctrl+I and Ctrl+E wherever the focus is.
#include "GuiFixture.h"

#include "MenuButton.h"
#include "ProtectionIndicator.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>

// Key events as a test sends them: the type and the key, with Alt held.
using TKeyEvents = QList<QPair<QEvent::Type, int>>;

class TestMenu : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    static TMenuButton *Button() { return frmMain->findChild<TMenuButton *>(QStringLiteral("btnMenu")); }
    static QString Plain(const QString &text) { return QString(text).remove(u'&'); }
    static QAction *Item(const QString &text)
    {
        for (QAction *action : Button()->Menu()->actions())
            if (Plain(action->text()) == text)
                return action;
        return nullptr;
    }
    static QWidget *Widget(const QString &name) { return frmMain->findChild<QWidget *>(name); }

    // Opens the menu with F10 and clicks the item, as a person would.
    static void ClickItem(const QString &text)
    {
        if (!QApplication::focusWidget()) { // the window active again after a box
            frmMain->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmMain));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        QMenu *menu = Button()->Menu();
        QTRY_VERIFY(menu->isVisible());
        QAction *item = Item(text);
        QVERIFY2(item, qPrintable(text));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
    }

    // What a command may change: the window's state, the clipboard, the boxes shown.
    static QStringList State()
    {
        QStringList shown;
        const QString folder = QFileInfo(frmMain->FDataFile).absolutePath(); // each run's own
        for (const TShownDialog &dialog : DialogScript::TakeShown())
            shown.append(dialog.Kind + u':' + QString(dialog.Text).replace(folder, QStringLiteral("<folder>")));
        return {QString::number(frmMain->IsStayOnTop()),
                QString::number(TIniFile(frmMain->FDataFile).ReadInteger("_Setup_", "Timer", -1)),
                QString::number(frmMain->ePass->echoMode()),
                frmMain->eTitle->text(),
                frmMain->ePass->text(),
                QString::number(frmMain->Places->count()),
                frmMain->lblStatus->text(),
                frmMain->lblStat->text(),
                QGuiApplication::clipboard()->text(),
                QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                shown.join(u'|')};
    }

    // The window over two entries, the first picked, the focus in the list; a deletion first
    // when asked, for Ctrl+Z.
    void Prepare(bool deleteFirst)
    {
        F.reset();
        F = std::make_unique<TGuiFixture>();
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        frmMain->Places->setFocus();
        if (deleteFirst)
            QTest::keyClick(frmMain->Places, Qt::Key_Delete);
        QGuiApplication::clipboard()->clear();
        DialogScript::TakeShown();
    }

private slots:
    void cleanup() { F.reset(); }

    // Every command is in the menu with the key that runs it; the button sits at the top right,
    // clear of every control of the form at the window's smallest size.
    void EveryCommandWithItsKey()
    {
        Prepare(false);
        TMenuButton *button = Button();
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("Menu"));
        QCOMPARE(button->toolTip(), QStringLiteral("Menu (F10)"));
        QVERIFY(!button->icon().isNull());
        QCOMPARE(frmMain->size(), frmMain->minimumSize());
        QVERIFY(frmMain->rect().contains(button->geometry()));
        QVERIFY(button->geometry().left() > frmMain->eTitle->geometry().right());
        QVERIFY(button->geometry().top() < frmMain->Box->geometry().top());
        for (QWidget *control : frmMain->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            if (control != button && control->isVisible())
                QVERIFY2(!control->geometry().intersects(button->geometry()), qPrintable(control->objectName()));

        QStringList items;
        for (const QAction *action : button->Menu()->actions())
            items.append(action->isSeparator()
                             ? QStringLiteral("-")
                             : Plain(action->text()) + u' ' + action->shortcut().toString(QKeySequence::NativeText));
        QCOMPARE(items,
                 (QStringList {"New entry Ctrl+N",
                               "Save Ctrl+S",
                               "Delete Del",
                               "Undo delete Ctrl+Z",
                               "-",
                               "Search Ctrl+F",
                               "Copy user name Ctrl+B",
                               "Copy password Ctrl+C",
                               "Go To Site Ctrl+Shift+U",
                               "-",
                               "Show password Ctrl+H",
                               "New password Ctrl+D",
                               "New password options… Ctrl+Shift+D",
                               "-",
                               "Copy one-time code Ctrl+Shift+T",
                               "Say one-time code aloud Ctrl+Shift+O",
                               "Read a QR code from the screen Ctrl+Shift+Q",
                               "Paste a key ",
                               "Show as QR code ",
                               "Auto-type into the window below Ctrl+Shift+V",
                               "-",
                               "Change master password… Ctrl+G",
                               "Idle time… Ctrl+I",
                               "Seal vault… Ctrl+E",
                               "Password report… Ctrl+R",
                               "Stay on top Ctrl+T",
                               "-",
                               "About Hollyvane ",
                               "Quit "}));
    }

    // An item runs what its key runs: the same change to the window, the stored settings and the
    // clipboard, the same boxes.
    void ItemDoesWhatItsKeyDoes_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<bool>("deleteFirst");
        QTest::newRow("new entry") << "New entry" << (Qt::CTRL | Qt::Key_N) << false;
        QTest::newRow("copy password") << "Copy password" << (Qt::CTRL | Qt::Key_C) << false;
        QTest::newRow("show password") << "Show password" << (Qt::CTRL | Qt::Key_H) << false;
        QTest::newRow("stay on top") << "Stay on top" << (Qt::CTRL | Qt::Key_T) << false;
        QTest::newRow("undo delete") << "Undo delete" << (Qt::CTRL | Qt::Key_Z) << true;
        QTest::newRow("change master password") << "Change master password…" << (Qt::CTRL | Qt::Key_G) << false;
        QTest::newRow("idle time") << "Idle time…" << (Qt::CTRL | Qt::Key_I) << false;
        QTest::newRow("seal vault") << "Seal vault…" << (Qt::CTRL | Qt::Key_E) << false;
    }
    void ItemDoesWhatItsKeyDoes()
    {
        QFETCH(QString, item);
        QFETCH(QKeyCombination, key);
        QFETCH(bool, deleteFirst);
        QStringList after[2];
        for (int byMenu : {0, 1}) {
            Prepare(deleteFirst);
            const QStringList before = State();
            DialogScript::QueueAnswer(mrCancel); // a confirmation declined
            DialogScript::QueueInput(QStringLiteral("7"));
            if (byMenu)
                ClickItem(item);
            else
                QTest::keyClick(frmMain->Places, key.key(), key.keyboardModifiers());
            after[byMenu] = State();
            QVERIFY2(after[byMenu] != before, qPrintable(before.join(u'/')));
        }
        QCOMPARE(after[1], after[0]);
    }

    // F10 and Alt pressed alone open the menu, wherever the focus is; Alt with another key does
    // not. The items follow the window: Save as its button, the sealing both ways, the check of
    // Stay on top.
    void OpenedByF10AndAltFollowingTheWindow()
    {
        Prepare(false);
        QMenu *menu = Button()->Menu();
        QTest::keyClick(frmMain->eNotes, Qt::Key_F10);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QVERIFY(!Item("Save")->isEnabled());
        QVERIFY(Item("Stay on top")->isChecked());
        QVERIFY(Item("Seal vault…"));
        QVERIFY(!Item("Copy one-time code")->isEnabled()); // the entry has no key
        QVERIFY(!Item("Say one-time code aloud")->isEnabled());
        QVERIFY(!Item("Show as QR code")->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(Item("Save")->isEnabled()); // Ctrl+S stays with its button

        frmMain->eNotes->setPlainText("otpauth://totp/x?secret=GEZDGNBVGY3TQOJQ");
        QTest::keyClick(frmMain->eNotes, Qt::Key_F10);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(Item("Copy one-time code")->isEnabled());
        QVERIFY(Item("Say one-time code aloud")->isEnabled());
        QVERIFY(Item("Show as QR code")->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());

        QTest::keyClick(frmMain->Places, Qt::Key_S, Qt::AltModifier); // Alt down, S, Alt up
        QVERIFY(!menu->isVisible());

        frmMain->ToggleStayOnTop();
        frmMain->Protection->Show(TProtection::Sealed);
        QTest::keyClick(frmMain->eTitle, Qt::Key_Alt);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(!Item("Stay on top")->isChecked());
        QVERIFY(Item("Unseal vault…"));
        QTest::keyClick(menu, Qt::Key_Escape);
    }

    // With a screen reader the platform's bridge holds key presses back until the reader has seen
    // them, while a shortcut's key goes at once: the press of Alt comes after Alt+T has moved the
    // focus. The menu stays shut; Alt pressed alone, held back as well, still opens it.
    void AltHeldBackByAScreenReader_data()
    {
        QTest::addColumn<TKeyEvents>("events");
        QTest::addColumn<bool>("opens");
        const auto override = QEvent::ShortcutOverride;
        const auto press = QEvent::KeyPress;
        const auto release = QEvent::KeyRelease;
        QTest::newRow("Alt+T, the press of Alt held back") << TKeyEvents {{override, Qt::Key_Alt},
                                                                          {override, Qt::Key_T},
                                                                          {press, Qt::Key_Alt},
                                                                          {release, Qt::Key_T},
                                                                          {release, Qt::Key_Alt}}
                                                           << false;
        QTest::newRow("Alt+T, Alt seen first after T")
            << TKeyEvents {{override, Qt::Key_T}, {press, Qt::Key_Alt}, {release, Qt::Key_T}, {release, Qt::Key_Alt}}
            << false;
        QTest::newRow("Alt alone, held back")
            << TKeyEvents {{override, Qt::Key_Alt}, {press, Qt::Key_Alt}, {release, Qt::Key_Alt}} << true;
    }
    void AltHeldBackByAScreenReader()
    {
        QFETCH(TKeyEvents, events);
        QFETCH(bool, opens);
        Prepare(false);
        QMenu *menu = Button()->Menu();
        for (const auto &[type, key] : events) {
            const bool altLetGo = type == QEvent::KeyRelease && key == Qt::Key_Alt;
            QKeyEvent event(type, key, altLetGo ? Qt::NoModifier : Qt::AltModifier);
            QCoreApplication::sendEvent(frmMain->eTitle, &event);
        }
        QTest::qWait(50);
        QCOMPARE(menu->isVisible(), opens);
        if (opens)
            QTest::keyClick(menu, Qt::Key_Escape);
    }

    // Ctrl+G, Ctrl+I and Ctrl+E work wherever the focus is in the window, a text field's own use
    // of the key (Ctrl+E, its end of line) included; Shift or Alt held as well make no difference.
    void CtrlGIEFromAnywhere_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QKeyCombination>("key");
        QTest::addColumn<QString>("shown");
        const QString change = QStringLiteral("Confirm:Are you SURE you want to change your password?");
        const QString idle = QStringLiteral("Input:Enter New Timeout in Minutes\n1 - 100 minutes\n5");
        for (const char *focus : {"Places", "eNotes", "eLink", "eSearch"}) {
            QTest::addRow("G in %s", focus) << focus << (Qt::CTRL | Qt::Key_G) << change;
            QTest::addRow("I in %s", focus) << focus << (Qt::CTRL | Qt::Key_I) << idle;
            QTest::addRow("E in %s", focus)
                << focus << (Qt::CTRL | Qt::Key_E) << QStringLiteral("Confirm:Seal the vault?");
        }
        QTest::newRow("Shift+G in the list") << "Places" << (Qt::CTRL | Qt::SHIFT | Qt::Key_G) << change;
        QTest::newRow("Alt+I in the notes") << "eNotes" << (Qt::CTRL | Qt::ALT | Qt::Key_I) << idle;
    }
    void CtrlGIEFromAnywhere()
    {
        QFETCH(QString, focus);
        QFETCH(QKeyCombination, key);
        QFETCH(QString, shown);
        Prepare(false);
        QWidget *target = Widget(focus);
        target->setFocus();
        const QString notes = frmMain->eNotes->toPlainText();
        DialogScript::QueueAnswer(mrCancel);
        DialogScript::QueueInput(std::nullopt);
        QTest::keyClick(target, key.key(), key.keyboardModifiers());
        const QList<TShownDialog> boxes = DialogScript::TakeShown();
        QVERIFY(!boxes.isEmpty());
        QCOMPARE(boxes.first().Kind + u':' + boxes.first().Text.section(u'\n', 0, shown.count(u'\n')), shown);
        QCOMPARE(frmMain->eNotes->toPlainText(), notes); // nothing typed into the notes
        QCOMPARE(frmMain->FTimeout, 300000);
        QTest::keyClick(target, Qt::Key_Control, Qt::ControlModifier); // Ctrl alone does nothing
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // About Hollyvane names the version, the licence and the files' folder; Quit closes the window.
    void AboutAndQuit()
    {
        Prepare(false);
        QString text;
        QTimer::singleShot(0, [&text] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QStringLiteral("About Hollyvane"));
            text = box->text();
            box->accept();
        });
        Item("About Hollyvane")->trigger();
        QVERIFY2(text.contains(QStringLiteral(HV_VERSION)), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("GPL-3.0-or-later")));
        QVERIFY(text.contains(HomeShortened(QFileInfo(F->IniPath()).absolutePath())));

        ClickItem(QStringLiteral("Quit"));
        QTRY_VERIFY(!frmMain->isVisible());
    }
};

QTEST_MAIN(TestMenu)
#include "TestMenu.moc"
