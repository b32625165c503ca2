// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/XKBlib.h>

using namespace TestSupport;

// Auto-type on a virtual display with a window manager: the real program types an entry into a
// small login form, which records what it got in a file when Return reaches it.
class TestAutoTypeEndToEnd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TDesktop> FDesktop;
    std::unique_ptr<TProgram> FProgram;
    std::vector<std::unique_ptr<QProcess>> FForms;
    const QString FPassword = QStringLiteral("password8");
    QString FLayouts = QStringLiteral("us"); // the display's keyboard layouts

    static constexpr QPoint FirstLine {60, 32};

    TDesktop &D() { return *FDesktop; }
    TProgram &P() { return *FProgram; }

    // The entries, enciphered under the password, with its verifier, as the program writes them.
    void WriteVault(const QList<TRecord> &records)
    {
        WriteBytes(P().KeyPath(), CountingKey());
        TdmiDat cipher(nullptr, P().KeyPath());
        QVERIFY(cipher.DeriveKey(FPassword.toUtf8()));
        const int dimmer = TdmiDat::PasswordSum(FPassword);
        TIniFile ini(P().IniPath());
        TRecordStore store(ini, cipher, 9, dimmer);
        store.WriteSetup({9, dimmer, 300000}, true);
        store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
        for (int i = 0; i < records.size(); ++i) {
            TRecord record = records[i];
            store.WriteRecord(RecordSection(i), record, true);
        }
        ini.UpdateFile();
    }

    // The program started on the vault, unlocked; its main window's id.
    QString StartUnlocked()
    {
        P().Start();
        const QString prompt = D().WaitForWindow("Enter Password");
        [&] { QVERIFY2(!prompt.isEmpty(), "no password dialog"); }();
        D().Type(prompt, FPassword);
        D().Keys(prompt, {"Return"});
        [&] { QVERIFY(D().WaitUntilGone("Enter Password")); }();
        const QString window = D().WaitForWindow("Hollyvane");
        [&] { QVERIFY2(!window.isEmpty(), "no main window"); }();
        return window;
    }

    // A login form with this title on the screen; its file is the folder's file named after it.
    // A popup kind ("managed", "override-redirect") has the form open a window that takes the
    // focus once the password is being typed (see LoginForm.cpp).
    QString StartForm(const QString &title, const QString &popup = {})
    {
        auto form = std::make_unique<QProcess>();
        QProcessEnvironment env = D().Environment();
        env.remove("QT_QPA_PLATFORM");
        form->setProcessEnvironment(env);
        form->setProcessChannelMode(QProcess::ForwardedChannels);
        form->start(LOGIN_FORM_EXE,
                    QStringList {FormFile(title), title} + (popup.isEmpty() ? QStringList() : QStringList {popup}));
        FForms.push_back(std::move(form));
        const QString id = D().WaitForWindow(title);
        [&] { QVERIFY2(!id.isEmpty(), qPrintable("no form " + title)); }();
        return id;
    }
    QString FormFile(const QString &title) const { return QDir(FProgram->Folder()).filePath("../" + title + ".txt"); }

    // What the form recorded: its file once it has ended of itself, else nothing.
    QByteArray Recorded(const QString &title, int timeoutMs = 10000)
    {
        QProcess &form = *FForms.back();
        if (!form.waitForFinished(timeoutMs) || form.exitCode() != 0)
            return {};
        return ReadBytes(FormFile(title));
    }

    // The settings file the program reads its window settings from, for this run.
    QString SettingsPath() const { return QDir(FProgram->Folder()).filePath("../../config/hollyvane/hollyvane.conf"); }
    void WriteSettings(const QByteArray &text)
    {
        QDir().mkpath(QFileInfo(SettingsPath()).path());
        WriteBytes(SettingsPath(), text);
    }

    // The display's keyboard: the layouts (setxkbmap's "us", "us,de") and the group in use.
    void SetKeyboard(const QString &layouts, int group)
    {
        if (std::exchange(FLayouts, layouts) != layouts)
            D().Run("setxkbmap", {"-layout", layouts});
        Display *display = XOpenDisplay(qPrintable(D().Display()));
        QVERIFY(display);
        XkbLockGroup(display, XkbUseCoreKbd, unsigned(group));
        XSync(display, False);
        XkbStateRec state;
        XkbGetState(display, XkbUseCoreKbd, &state);
        XCloseDisplay(display);
        QCOMPARE(int(state.group), group);
    }

private slots:
    void initTestCase()
    {
        FDesktop = std::make_unique<TDesktop>();
        QVERIFY2(FDesktop->IsRunning(), "Xvfb did not start");
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox did not start");
    }
    void init()
    {
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox stopped and did not start again");
        FProgram = std::make_unique<TProgram>(*FDesktop);
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            const QString shot = QDir::current().filePath(QString("e2e-%1.png").arg(QTest::currentTestFunction()));
            D().Screenshot(shot);
            qWarning("screenshot: %s; program output: %s", qPrintable(shot), qPrintable(P().Output()));
        }
        for (const auto &form : FForms) {
            form->kill();
            form->waitForFinished(3000);
        }
        FForms.clear();
        FProgram.reset();
        SetKeyboard("us", 0);
        for (const QString &caption : D().VisibleCaptions())
            D().Close(caption);
    }
    void cleanupTestCase() { FDesktop.reset(); }

    // Ctrl+Shift+V in the program types the picked entry into the window that was active before it.
    void TypesIntoTheWindowBefore_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<int>("slowest"); // milliseconds the typing takes at least
        QTest::newRow("user name, Tab, password, Enter") << "jane.doe"
                                                         << "s3cret-pw"
                                                         << "pin 1234" << QByteArray("jane.doe\ns3cret-pw\n") << 0;
        QTest::newRow("symbols and a letter the keyboard lacks")
            << QString::fromUtf8("zoë") << QString::fromUtf8("p@$$ w0rd!#%&*()_+{}|:\"<>?~é") << ""
            << QByteArray("zo\xc3\xab\np@$$ w0rd!#%&*()_+{}|:\"<>?~\xc3\xa9\n") << 0;
        QTest::newRow("a sequence of the entry's own, with a delay")
            << "jane"
            << "pw"
            << "first line\nautotype: {USERNAME}-x{TAB}{DELAY 1500}{PASSWORD}{SPACE}!{ENTER}"
            << QByteArray("jane-x\npw !\n") << 1500;
    }
    void TypesIntoTheWindowBefore()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, notes);
        QFETCH(QByteArray, recorded);
        QFETCH(int, slowest);
        WriteVault({{"Example Bank", "https://bank.example.com", name, password, notes, 0}});
        const QString window = StartUnlocked();
        const QString form = StartForm("Sign in");
        D().Activate(form);
        D().Click(window, FirstLine.x(), FirstLine.y()); // the entry picked, this window active
        QElapsedTimer typing;
        typing.start();
        D().Keys(window, {"ctrl+shift+v"});
        QCOMPARE(Recorded("Sign in"), recorded);
        QVERIFY2(typing.elapsed() >= slowest, qPrintable(QString::number(typing.elapsed())));
        // Nothing went through the clipboard.
        QVERIFY(D().Selection("clipboard").isEmpty());
    }

    // Ctrl+Alt+A in the form brings the program up with the entry whose title the form's title
    // holds, and Enter types it; with two entries for it, Enter types the one picked.
    void GlobalKeyFindsTheEntryByTheWindowTitle()
    {
        WriteVault({{"Example Bank", "", "jane.doe", "bank-pw", "", 0},
                    {"Mail account", "https://www.mail.example.net", "jane@mail", "mail-pw", "", 0},
                    {"Old mail", "mail.example.net/login", "old@mail", "old-pw", "", 0}});
        const QString window = StartUnlocked();
        const QString bank = StartForm("Log in - EXAMPLE BANK");
        D().Keys(bank, {"ctrl+alt+a"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        D().Keys(window, {"Return"}); // the one entry for it, picked
        QCOMPARE(Recorded("Log in - EXAMPLE BANK"), QByteArray("jane.doe\nbank-pw\n"));

        const QString mail = StartForm("Inbox - mail.example.net");
        D().Keys(mail, {"ctrl+alt+a"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        D().Keys(window, {"Down", "Return"}); // the second of the two, in the list's order
        QCOMPARE(Recorded("Inbox - mail.example.net"), QByteArray("old@mail\nold-pw\n"));
    }

    // The global key set in the settings is the one taken; Ctrl+Alt+A is then the form's own. As
    // the settings ask, the entry whose whole title the form's title holds is typed at once.
    void GlobalKeyFromTheSettings()
    {
        WriteVault({{"Example Bank", "", "jane.doe", "bank-pw", "", 0}});
        WriteSettings("[AutoType]\nGlobalKey=Ctrl+Alt+K\nKeyDelay=1\nTypeAtOnce=true\n");
        StartUnlocked();
        const QString bank = StartForm("Example Bank");
        D().Keys(bank, {"ctrl+alt+a"}); // not taken: the form's own, which types nothing
        D().Keys(bank, {"ctrl+alt+k"});
        QCOMPARE(Recorded("Example Bank"), QByteArray("jane.doe\nbank-pw\n"));
    }

    // A global key another program holds stays that program's: Hollyvane takes it in no state of
    // Num Lock and Caps Lock, and the key reaches the other program, not the form.
    void GlobalKeyHeldByAnotherProgram()
    {
        xcb_connection_t *other = xcb_connect(qPrintable(D().Display()), nullptr);
        const auto disconnect = qScopeGuard([other] { xcb_disconnect(other); });
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(other);
        xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, 'a');
        QVERIFY(codes);
        const xcb_keycode_t a = codes[0];
        std::free(codes);
        xcb_key_symbols_free(symbols);
        const uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
        const auto grab = [&](uint16_t locks) {
            xcb_generic_error_t *error = xcb_request_check(
                other,
                xcb_grab_key_checked(other, 1, root, ctrlAlt | locks, a, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            std::free(error);
            return error == nullptr;
        };
        QVERIFY(grab(0));

        WriteVault({{"Example Bank", "", "jane.doe", "bank-pw", "", 0}});
        const QString window = StartUnlocked();
        // Once Ctrl+Shift+V types, the program has tried the global key.
        D().Activate(StartForm("Sign in"));
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+v"});
        QCOMPARE(Recorded("Sign in"), QByteArray("jane.doe\nbank-pw\n"));
        for (const int locks : {int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2})
            QVERIFY2(grab(uint16_t(locks)), "the program kept a part of the key");

        const QString bank = StartForm("Example Bank");
        D().Keys(bank, {"ctrl+alt+a"});
        bool pressed = false;
        const QDeadlineTimer deadline(5000);
        while (!pressed && !deadline.hasExpired()) {
            xcb_generic_event_t *event = xcb_poll_for_event(other);
            pressed = event && (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
            if (!event)
                QThread::msleep(20);
        }
        QVERIFY(pressed);
        D().Keys(bank, {"Return"});
        QCOMPARE(Recorded("Example Bank"), QByteArray("\n\n"));
    }

    // A form whose title holds an entry's host name gets it only once Enter is pressed on it in
    // the program; one whose title holds the host only as the start of a longer one gets nothing.
    void TitleAloneTypesOnlyOnEnter()
    {
        WriteVault({{"Bank", "https://bank.example.com", "jane.doe", "bank-pw", "", 0}});
        const QString window = StartUnlocked();
        const QString forged = StartForm("Sign in - bank.example.com.evil.test");
        D().Keys(forged, {"ctrl+alt+a"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        const QString real = StartForm("Sign in - bank.example.com");
        D().Keys(real, {"ctrl+alt+a"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        QVERIFY(!QFileInfo::exists(FormFile("Sign in - bank.example.com.evil.test")));
        QVERIFY(!QFileInfo::exists(FormFile("Sign in - bank.example.com")));
        D().Keys(window, {"Return"});
        QCOMPARE(Recorded("Sign in - bank.example.com"), QByteArray("jane.doe\nbank-pw\n"));
        QVERIFY(!QFileInfo::exists(FormFile("Sign in - bank.example.com.evil.test")));
    }

    // The keyboard layout switched while the program runs, either way, or its group toggled:
    // every character arrives as typed, also those on AltGr and those the layout lacks.
    void LayoutSwitchedWhileRunning_data()
    {
        QTest::addColumn<QString>("startLayouts");
        QTest::addColumn<int>("startGroup");
        QTest::addColumn<QString>("layouts");
        QTest::addColumn<int>("group");
        QTest::newRow("us, then de") << "us" << 0 << "de" << 0;
        QTest::newRow("de, then us") << "de" << 0 << "us" << 0;
        QTest::newRow("us,de, its group toggled to de") << "us,de" << 0 << "us,de" << 1;
        QTest::newRow("de, then us,de on de, its second group") << "de" << 0 << "us,de" << 1;
    }
    void LayoutSwitchedWhileRunning()
    {
        QFETCH(QString, startLayouts);
        QFETCH(int, startGroup);
        QFETCH(QString, layouts);
        QFETCH(int, group);
        WriteVault({{"Example Bank", "", "Tr0ub4dor&3-plain", "{a}+^%~(b)[c]yz", "", 0}});
        SetKeyboard(startLayouts, startGroup);
        const QString window = StartUnlocked();
        const QString form = StartForm("Sign in");
        SetKeyboard(layouts, group);
        D().Activate(form);
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+v"});
        QCOMPARE(Recorded("Sign in"), QByteArray("Tr0ub4dor&3-plain\n{a}+^%~(b)[c]yz\n"));
    }

    // A window that takes the input focus while the password is typed, given it by the window
    // manager or taking it itself unknown to the window manager, gets nothing of it, nor the Enter.
    void WindowTakingTheFocusGetsNothing_data()
    {
        QTest::addColumn<QString>("popup");
        QTest::newRow("a window the window manager manages") << "managed";
        QTest::newRow("an override-redirect window") << "override-redirect";
    }
    void WindowTakingTheFocusGetsNothing()
    {
        QFETCH(QString, popup);
        // Long enough, and slow enough, to be typed still when the popup comes.
        const QString password = QString("s3cret-").repeated(12);
        WriteVault({{"Example Bank", "", "jane", password, "", 0}});
        WriteSettings("[AutoType]\nKeyDelay=20\n");
        const QString window = StartUnlocked();
        const QString form = StartForm("Sign in", popup);
        D().Activate(form);
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+v"});
        // The popup on the screen with the focus, or the form ended (the Enter went to it).
        QProcess &process = *FForms.back();
        const QString popupFile = FormFile("Sign in") + ".popup";
        QString popupWindow;
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning || QFileInfo::exists(popupFile)
                                     || !(popupWindow = D().WaitForWindow("Popup", 0)).isEmpty(),
                                 10000);
        if (!popupWindow.isEmpty()) {
            QTRY_COMPARE(D().Run("xdotool", {"getwindowfocus"}), popupWindow);
            // Its own text, then Return: an Enter of the program's would have ended it before.
            D().Run("xdotool", {"type", "ok"});
            D().Run("xdotool", {"key", "Return"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(popupFile), 10000);
        QTRY_COMPARE(ReadBytes(popupFile), QByteArray("ok\n"));
        QVERIFY(!QFileInfo::exists(FormFile("Sign in")));
    }

    // A form closed after the program was picked from it gets nothing; nothing goes elsewhere, the
    // program's editor included, which closes without a question about an edit.
    void ClosedWindowGetsNothing()
    {
        WriteVault({{"Example Bank", "", "jane.doe", "bank-pw", "", 0}});
        const QString window = StartUnlocked();
        StartForm("Other form");
        const QString form = StartForm("Sign in");
        D().Activate(form);
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Close("Sign in");
        QVERIFY(D().WaitUntilGone("Sign in"));
        D().Keys(window, {"ctrl+shift+v"});
        QCOMPARE(D().ActiveWindow(), window);
        QVERIFY(!QFileInfo::exists(FormFile("Sign in")));
        QVERIFY(!QFileInfo::exists(FormFile("Other form")));
        D().Close("Hollyvane");
        QCOMPARE(P().WaitForExit(), 0);
    }
};

QTEST_MAIN(TestAutoTypeEndToEnd)
#include "TestAutoTypeEndToEnd.moc"
