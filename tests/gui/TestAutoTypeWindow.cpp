// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "AutoType.h"
#include "DesktopKeys.h"
#include "OneTimeCode.h"
#include "WindowSettings.h"

#include <QDateTime>
#include <QLabel>
#include <QSettings>

// A desktop of named windows, one of them active and with the input focus, that records what is
// typed into which.
class TFakeDesktop : public TDesktopKeys
{
public:
    QMap<TWindowId, QString> Titles; // the windows on the screen
    TWindowId Active = 0;
    QString Typed; // text as typed, keys as <Name>
    TWindowId TypedInto = 0; // the window the first key went to
    bool Activates = true; // whether the window manager lets a window be activated
    int FocusLeavesAfter = -1; // the focus goes elsewhere once this many characters are typed
    bool ActiveStays = false; // a window the window manager does not know takes the focus: none sees it
    bool FocusTaken = false;
    QList<int> Delays; // the delay asked for each key
    QSet<QKeySequence> HeldElsewhere;
    QKeySequence Grabbed;

    void MakeActive(TWindowId window)
    {
        Active = window;
        emit ActiveWindowChanged();
    }

    TWindowId ActiveWindow() const override { return Active; }
    QString WindowTitle(TWindowId window) const override { return Titles.value(window); }
    bool IsShown(TWindowId window) const override { return Titles.contains(window); }
    bool Activate(TWindowId window) override
    {
        if (Activates && IsShown(window))
            Active = window;
        return Active == window;
    }
    void ReleaseKeys() override { }
    bool TypeText(TWindowId window, const char *utf8, int delayMs) override
    {
        return Type(window, QString::fromUtf8(utf8), delayMs);
    }
    bool PressKey(TWindowId window, const QString &name, int delayMs) override
    {
        return Type(window, '<' + name + '>', delayMs);
    }
    bool GrabKey(const QKeySequence &key) override
    {
        Grabbed = HeldElsewhere.contains(key) ? QKeySequence() : key;
        return !Grabbed.isEmpty();
    }
    void ReleaseKey() override { Grabbed = {}; }

private:
    bool Type(TWindowId window, const QString &text, int delayMs)
    {
        if (window != Active || FocusTaken)
            return false;
        if (Typed.isEmpty())
            TypedInto = window;
        Typed += text;
        Delays.append(delayMs);
        if (Typed.size() == FocusLeavesAfter && ActiveStays)
            FocusTaken = true;
        else if (Typed.size() == FocusLeavesAfter)
            Active = 0;
        return true;
    }
};

// Auto-type in the window, over a desktop of its own: what is typed where, and what the bottom line says.
class TestAutoTypeWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    TFakeDesktop *FDesktop = nullptr;
    static constexpr TDesktopKeys::TWindowId Browser = 7001;
    static constexpr TDesktopKeys::TWindowId Mail = 7002;

    QString Status() const { return frmMain->lblStatus->text(); }

    // The window unlocked over the titles (entry i: user<i>, pass<i>, link site<i>.example), the
    // browser active before it.
    void Open(const QStringList &titles)
    {
        auto desktop = std::make_unique<TFakeDesktop>();
        FDesktop = desktop.get();
        FDesktop->Titles = {{Browser, "Example Bank - Browser"}, {Mail, "Inbox - Mail"}};
        frmMain->AutoType().UseDesktop(std::move(desktop));
        FDesktop->MakeActive(Browser);
        F->ShowActive(titles);
        FDesktop->Titles[frmMain->winId()] = "Hollyvane";
        FDesktop->MakeActive(frmMain->winId());
    }

    void SetNotes(const QString &notes) { frmMain->eNotes->setPlainText(notes); }

    static void PressCtrlShiftV() { QTest::keyClick(frmMain, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier); }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup()
    {
        F.reset();
        FDesktop = nullptr;
    }

    // Ctrl+Shift+V: the picked entry's sequence into the window active before this one, or nothing
    // and the reason.
    void TypesThePickedEntry_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("browserGone");
        QTest::addColumn<bool>("activates");
        QTest::addColumn<int>("focusLeavesAfter");
        QTest::addColumn<bool>("activeStays");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        const QString windowChanged = QStringLiteral("The window changed; nothing was typed.");
        QTest::newRow("the default sequence") << "" << false << true << -1 << false << "user0<Tab>pass0<Return>"
                                              << QString::fromUtf8("Typed into \u201cExample Bank - Browser\u201d");
        QTest::newRow("the notes' sequence")
            << "x\nautotype: {PASSWORD}{SPACE}{DELAY 0}{ENTER}" << false << true << -1 << false << "pass0 <Return>"
            << QString::fromUtf8("Typed into \u201cExample Bank - Browser\u201d");
        QTest::newRow("the window is gone") << "" << true << true << -1 << false << "" << windowChanged;
        QTest::newRow("the window does not come forward") << "" << false << false << -1 << false << "" << windowChanged;
        QTest::newRow("the focus moves while typing")
            << "" << false << true << 2 << false << "us" << QStringLiteral("The window changed; typing stopped.");
        QTest::newRow("a window takes the input focus, the active one stays")
            << "" << false << true << 10 << true << "user0<Tab>"
            << QStringLiteral("The window changed; typing stopped.");
        QTest::newRow("an unknown placeholder") << "autotype: {USERNAME}{URL}" << false << true << -1 << false << ""
                                                << QStringLiteral("Unknown auto-type placeholder {URL}.");
        QTest::newRow("a one-time code and nothing to make it")
            << "autotype: {TOTP}" << false << true << -1 << false << ""
            << QStringLiteral("This entry has no one-time code; nothing was typed.");
    }
    void TypesThePickedEntry()
    {
        QFETCH(QString, notes);
        QFETCH(bool, browserGone);
        QFETCH(bool, activates);
        QFETCH(int, focusLeavesAfter);
        QFETCH(bool, activeStays);
        QFETCH(QString, typed);
        QFETCH(QString, status);
        Open({"Example Bank"});
        F->Pick(0);
        if (!notes.isEmpty())
            SetNotes(notes);
        if (browserGone)
            FDesktop->Titles.remove(Browser);
        FDesktop->Activates = activates;
        FDesktop->FocusLeavesAfter = focusLeavesAfter;
        FDesktop->ActiveStays = activeStays;
        PressCtrlShiftV();
        QCOMPARE(FDesktop->Typed, typed);
        QCOMPARE(Status(), status);
        if (!typed.isEmpty())
            QCOMPARE(FDesktop->TypedInto, Browser);
    }

    // {TOTP} types the current code of the entry's key line (a day-long period, so the code
    // cannot turn over between typing and checking).
    void OneTimeCodeFromTheKeyLine()
    {
        Open({"Example Bank"});
        F->Pick(0);
        const QString key = QStringLiteral("otpauth://totp/Bank?secret=JBSWY3DPEHPK3PXP&period=86400");
        SetNotes("autotype: {USERNAME}{TAB}{TOTP}\n" + key);
        PressCtrlShiftV();
        QString error;
        const QString code = TOneTimeKey::Parse(key, error).Code(QDateTime::currentSecsSinceEpoch());
        QCOMPARE(code.size(), 6);
        QCOMPARE(FDesktop->Typed, "user0<Tab>" + code);
    }

    // Nothing goes into this program's own window, nor anywhere without a picked entry, nor
    // without X11.
    void TypesNothingWithoutATarget()
    {
        Open({"Example Bank"});
        PressCtrlShiftV();
        QCOMPARE(Status(), "Pick the entry to type first");
        F->Pick(0);
        frmMain->AutoType().UseDesktop(std::make_unique<TFakeDesktop>()); // nothing active but this window
        PressCtrlShiftV();
        QCOMPARE(Status(), "No window to type into: go to it, then back here; nothing was typed.");
        frmMain->AutoType().UseDesktop(nullptr);
        PressCtrlShiftV();
        QCOMPARE(Status(), "Auto-type needs an X11 session or an XWayland window");
    }

    // The global key in another window: one entry for its title is typed there; several come up
    // in the list alone, and Enter on the one picked types it there.
    void GlobalKeyPicksByTheWindowTitle()
    {
        Open({"Example Bank", "Mail one", "Mail two", "Other"});
        FDesktop->Titles[Mail] = "Inbox - site1.example - site2.example";
        frmMain->AutoType().Start();
        QCOMPARE(FDesktop->Grabbed, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));

        FDesktop->MakeActive(Browser);
        emit FDesktop->GlobalKeyPressed();
        QVERIFY(FDesktop->Typed.isEmpty());
        QCOMPARE(Status(),
                 QString::fromUtf8("The entry for \u201cExample Bank - Browser\u201d: press Enter to type it there"));
        QTest::keyClick(frmMain->Places, Qt::Key_Return);
        QCOMPARE(FDesktop->Typed, "user0<Tab>pass0<Return>");

        FDesktop->Typed.clear();
        FDesktop->MakeActive(Mail);
        emit FDesktop->GlobalKeyPressed();
        QVERIFY(FDesktop->Typed.isEmpty());
        QStringList shown;
        for (int row = 0; row < frmMain->Places->count(); ++row) {
            if (!frmMain->Places->isRowHidden(row))
                shown.append(frmMain->Places->item(row)->text().left(80).trimmed());
        }
        QCOMPARE(shown, (QStringList {"Mail one", "Mail two"}));
        QVERIFY(frmMain->Places->hasFocus());
        QCOMPARE(frmMain->eTitle->text(), "Mail one"); // the first picked
        QCOMPARE(FDesktop->Active, TDesktopKeys::TWindowId(frmMain->winId()));
        QTest::keyClick(frmMain->Places, Qt::Key_Down);
        QTest::keyClick(frmMain->Places, Qt::Key_Return);
        QCOMPARE(FDesktop->Typed, "user2<Tab>pass2<Return>");
        QCOMPARE(FDesktop->TypedInto, Mail);
        for (int row = 0; row < frmMain->Places->count(); ++row)
            QVERIFY(!frmMain->Places->isRowHidden(row)); // the whole list back

        // A pick left for another window ends: the whole list back, Ctrl+Shift+V to that window.
        emit FDesktop->GlobalKeyPressed();
        QVERIFY(frmMain->Places->isRowHidden(0));
        FDesktop->MakeActive(Browser);
        QVERIFY(!frmMain->Places->isRowHidden(0));
        FDesktop->MakeActive(frmMain->winId());
        FDesktop->Typed.clear();
        PressCtrlShiftV();
        QCOMPARE(FDesktop->TypedInto, Browser);
    }

    // The window's title alone never types at once, unless the settings ask and the entry's whole
    // title is in it; a host that is only the start of the title's host name is no match.
    void GlobalKeyTypesAtOnceWhenAsked_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("atOnce");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("status");
        const QString offered = QString::fromUtf8("The entry for \u201c%1\u201d: press Enter to type it there");
        QTest::newRow("the whole title, as the settings ask")
            << "Example Bank - Browser" << true << "user0<Tab>pass0<Return>"
            << QString::fromUtf8("Typed into \u201cExample Bank - Browser\u201d");
        QTest::newRow("the whole title, by default")
            << "Example Bank - Browser" << false << "" << offered.arg("Example Bank - Browser");
        QTest::newRow("the host alone") << "Sign in - site0.example" << true << ""
                                        << offered.arg("Sign in - site0.example");
        QTest::newRow("the host followed by other labels")
            << "Sign in - site0.example.evil.test" << true << ""
            << QString::fromUtf8("No entry for \u201cSign in - site0.example.evil.test\u201d: pick one and press Enter "
                                 "to type it there");
    }
    void GlobalKeyTypesAtOnceWhenAsked()
    {
        QFETCH(QString, window);
        QFETCH(bool, atOnce);
        QFETCH(QString, typed);
        QFETCH(QString, status);
        Open({"Example Bank", "Other"});
        TAutoTypeSettings settings;
        settings.TypeAtOnce = atOnce;
        frmMain->Settings().SetAutoType(settings);
        FDesktop->Titles[Browser] = window;
        FDesktop->MakeActive(Browser);
        emit FDesktop->GlobalKeyPressed();
        QCOMPARE(FDesktop->Typed, typed);
        QCOMPARE(Status(), status);
    }

    // While the password dialog asks, the global key types nothing.
    void GlobalKeyWhileLocked()
    {
        F->WriteProfile({"Example Bank"});
        auto desktop = std::make_unique<TFakeDesktop>();
        FDesktop = desktop.get();
        FDesktop->Titles = {{Browser, "Example Bank - Browser"}};
        frmMain->AutoType().UseDesktop(std::move(desktop));
        TGuiFixture::AnswerPasswordDialogWith([this] {
            FDesktop->MakeActive(Browser);
            emit FDesktop->GlobalKeyPressed();
            QTest::keyClicks(frmPass->ePW, QString::fromLatin1(TGuiFixture::Password));
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
        frmMain->show();
        QTRY_COMPARE(frmMain->FCount, 1);
        QVERIFY(FDesktop->Typed.isEmpty());
        QCOMPARE(Status(), "The vault is locked; nothing was typed.");
    }

    // The settings: off types nothing and takes no key; the key and the delay are the settings';
    // a key another program holds is said on the bottom line.
    void Settings()
    {
        Open({"Example Bank"});
        TAutoTypeSettings settings;
        settings.GlobalKey = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
        settings.KeyDelay = 25;
        frmMain->Settings().SetAutoType(settings);
        QSettings file(TWindowSettings::FilePath(), QSettings::IniFormat);
        QCOMPARE(file.value("AutoType/GlobalKey").toString(), "Ctrl+Alt+K");
        FDesktop->HeldElsewhere.insert(settings.GlobalKey);
        frmMain->AutoType().Start();
        QCOMPARE(Status(), "Ctrl+Alt+K is held by another program; the global auto-type key is off");
        F->Pick(0);
        PressCtrlShiftV();
        QCOMPARE(FDesktop->Delays, QList<int>(FDesktop->Delays.size(), 25));
        QVERIFY(!FDesktop->Delays.isEmpty());

        settings.Enabled = false;
        frmMain->Settings().SetAutoType(settings);
        FDesktop->HeldElsewhere.clear();
        FDesktop->Typed.clear();
        frmMain->AutoType().Start();
        QVERIFY(FDesktop->Grabbed.isEmpty());
        FDesktop->MakeActive(frmMain->winId());
        PressCtrlShiftV();
        QVERIFY(FDesktop->Typed.isEmpty());
        QCOMPARE(Status(), "Auto-type is off in the settings");
    }

    // Values in the file that do not read as a key or a delay read as the defaults.
    void SettingsFromTheFile_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QKeySequence>("globalKey");
        QTest::addColumn<int>("keyDelay");
        QTest::newRow("as written") << "Meta+F8"
                                    << "0" << QKeySequence(Qt::META | Qt::Key_F8) << 0;
        QTest::newRow("no global key") << ""
                                       << "1000" << QKeySequence() << 1000;
        QTest::newRow("nonsense") << "Ctrl+Nokey"
                                  << "fast" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A) << 10;
        QTest::newRow("two keys, a delay too long") << "Ctrl+A, B"
                                                    << "1001" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A) << 10;
    }
    void SettingsFromTheFile()
    {
        QFETCH(QString, key);
        QFETCH(QString, delay);
        QFETCH(QKeySequence, globalKey);
        QFETCH(int, keyDelay);
        {
            QSettings file(TWindowSettings::FilePath(), QSettings::IniFormat);
            file.setValue("AutoType/GlobalKey", key);
            file.setValue("AutoType/KeyDelay", delay);
        }
        TWindowSettings settings(frmMain);
        QCOMPARE(settings.AutoType().GlobalKey, globalKey);
        QCOMPARE(settings.AutoType().KeyDelay, keyDelay);
        QVERIFY(settings.AutoType().Enabled);
    }
};

QTEST_MAIN(TestAutoTypeWindow)
#include "TestAutoTypeWindow.moc"
