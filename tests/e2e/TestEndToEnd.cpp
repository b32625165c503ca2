// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"
#include "TestBus.h"

#include "IniFile.h"
#include "OneTimeCode.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>
#include <vector>

using namespace TestSupport;

// The real program on a virtual display, driven as a person would: keys, clicks and the close box.
// Also the keeper of the vault key that the test reads a sealed vault with: the key of the
// password that ReadVault was given last.
class TestEndToEnd : public QObject, public TVaultKeeper
{
    Q_OBJECT

public:
    const TVaultKey *VaultKey() const override { return FVaultKey.get(); }
    const TVaultKey &UnlockVault(const QString &, const TSealedHeader &header) override
    {
        const QByteArray keyFile = ReadBytes(P().KeyPath()).leftJustified(256, '\0', true);
        FVaultKey = TVaultKey::Derive(FVaultPassword.toUtf8(),
                                      TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(keyFile.constData()), 256),
                                      header);
        return *FVaultKey;
    }

private:
    QString FVaultPassword;
    std::unique_ptr<TVaultKey> FVaultKey;

    std::unique_ptr<TDesktop> FDesktop;
    std::unique_ptr<TProgram> FProgram;
    const QString FPassword = QStringLiteral("password8");

    // Places in the main window's client area.
    static constexpr QPoint TitleField{340, 26};
    static constexpr QPoint LinkField{340, 70};
    static constexpr QPoint SaveButton{324, 305};
    static constexpr QPoint ClearButton{441, 305};
    static constexpr QPoint DeleteButton{558, 305};
    static constexpr QPoint FirstLine{60, 32};
    static constexpr QPoint PasswordField{420, 155};
    static constexpr QPoint PasswordEye{563, 155};
    static constexpr QPoint CopyPassword{588, 155};
    static constexpr QPoint NotesBox{440, 220};
    // The main window's caption while the idle end counts down.
    static inline const QString CountingDown = QStringLiteral("^Hollyvane ends in [0-9]+ s — any key keeps it open$");

    TDesktop &D() { return *FDesktop; }
    TProgram &P() { return *FProgram; }

    QString MainWindow()
    {
        const QString id = D().WaitForWindow("Hollyvane");
        [&] { QVERIFY2(!id.isEmpty(), "no main window"); }();
        return id;
    }

    void Answer(const QString &caption, const QStringList &keys)
    {
        const QString id = D().WaitForWindow(caption);
        QVERIFY2(!id.isEmpty(), qPrintable("no window " + caption));
        D().Keys(id, keys);
    }

    void TypeInto(const QString &caption, const QString &text)
    {
        const QString id = D().WaitForWindow(caption);
        QVERIFY2(!id.isEmpty(), qPrintable("no window " + caption));
        D().Type(id, text);
        D().Keys(id, {"Return"});
    }

    // The new password typed twice: into its field, then into Repeat.
    void TypeNewPassword(const QString &password)
    {
        const QString id = D().WaitForWindow("Enter New Password");
        QVERIFY2(!id.isEmpty(), "no window Enter New Password");
        D().Type(id, password);
        D().Keys(id, {"Tab"}); // to Repeat: the eye comes after it
        D().Type(id, password);
        D().Keys(id, {"Return"});
    }

    // The first start: the offer, Yes, a new password, the window.
    void SetNewPassword(const QString &password)
    {
        Answer("Warning", {"Return"});
        TypeNewPassword(password);
        QVERIFY(D().WaitUntilGone("Enter New Password"));
    }

    void Unlock(const QString &password)
    {
        TypeInto("Enter Password", password);
        QVERIFY(D().WaitUntilGone("Enter Password"));
    }

    QSize WindowSize(const QString &window) const
    {
        static const QRegularExpression geometry(QStringLiteral("Geometry: (\\d+)x(\\d+)"));
        const QRegularExpressionMatch match = geometry.match(FDesktop->Run("xdotool", {"getwindowgeometry", window}));
        return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
    }

    // The window's client area as it is on the screen now.
    QImage Grab(const QString &window)
    {
        const QString shot = QDir(P().Folder()).filePath("../window.png");
        D().Run("import", {"-window", window, shot});
        return QImage(shot);
    }
    // The right end of the window's bottom line, where the vault's protection is shown.
    QImage BottomLineEnd(const QString &window)
    {
        const QImage image = Grab(window);
        return image.copy(image.width() - 156, image.height() - 16, 156, 16);
    }
    // The bottom line's messages, left of the protection.
    QImage BottomLineStart(const QString &window)
    {
        const QImage image = Grab(window);
        return image.copy(4, image.height() - 16, image.width() - 4 - 160, 16);
    }
    // Where a window is on the screen: its client area, or with the window manager's frame.
    QRect Client(const QString &window)
    {
        const QString info = D().Run("xwininfo", {"-id", window});
        const auto number = [&](const QString &label) {
            return QRegularExpression(label + ":\\s+(-?\\d+)").match(info).captured(1).toInt();
        };
        return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                     number("Height"));
    }
    QRect Frame(const QString &window)
    {
        const QStringList extents
            = D().Run("xprop", {"-id", window, "_NET_FRAME_EXTENTS"}).section(u'=', 1).split(u',');
        return Client(window).marginsAdded(QMargins(extents.value(0).toInt(), extents.value(2).toInt(),
                                                    extents.value(1).toInt(), extents.value(3).toInt()));
    }

    // Nothing drawn: every pixel the same.
    static bool IsBlank(const QImage &image)
    {
        if (image.isNull())
            return true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != image.pixel(0, 0))
                    return false;
        return true;
    }

    // A dialog as it asks the window manager to show it: a dialog with a title and a close box,
    // without minimise or maximise (the Motif hints' functions and decorations); room for its whole
    // caption in openbox's title font beside the icon and the close box; its centre on the main
    // window's (when there is one).
    void CheckDialogFrame(const QString &dialog, const QString &caption, const QString &window = QString())
    {
        QVERIFY(D().Run("xprop", {"-id", dialog, "_NET_WM_WINDOW_TYPE"}).contains("_NET_WM_WINDOW_TYPE_DIALOG"));
        const QString actions = D().Run("xprop", {"-id", dialog, "_NET_WM_ALLOWED_ACTIONS"});
        QVERIFY2(actions.contains("_NET_WM_ACTION_CLOSE"), qPrintable(actions));
        // A dialog of a fixed size: openbox, which passes over the Motif hints' buttons, leaves
        // out the maximise button for it (its minimise button it puts on every dialog).
        QVERIFY2(!actions.contains("_NET_WM_ACTION_MAXIMIZE") && !actions.contains("_NET_WM_ACTION_RESIZE"),
                 qPrintable(caption + ": " + actions));
        const QStringList motif = D().Run("xprop", {"-id", dialog, "_MOTIF_WM_HINTS"}).section(u'=', 1).split(u',');
        QCOMPARE(motif.size(), 5);
        constexpr uint MinimiseFunction = 0x8, MaximiseFunction = 0x10, CloseFunction = 0x20;
        constexpr uint TitleDecoration = 0x8, MinimiseDecoration = 0x20, MaximiseDecoration = 0x40;
        const uint functions = motif[1].trimmed().toUInt(nullptr, 16);
        const uint decorations = motif[2].trimmed().toUInt(nullptr, 16);
        QVERIFY2((functions & CloseFunction) && !(functions & (MinimiseFunction | MaximiseFunction)),
                 qPrintable(caption + ": " + motif.join(u',')));
        QVERIFY2((decorations & TitleDecoration) && !(decorations & (MinimiseDecoration | MaximiseDecoration)),
                 qPrintable(caption + ": " + motif.join(u',')));
        const int text = D().Run("convert", {"-density", "96", "-font", "DejaVu-Sans-Bold", "-pointsize", "8",
                                             "label:" + caption, "-format", "%w", "info:"})
                             .toInt();
        QVERIFY(text > 0);
        constexpr int IconAndCloseBox = 56;
        QVERIFY2(WindowSize(dialog).width() >= text + IconAndCloseBox,
                 qPrintable(QStringLiteral("%1: %2 wide").arg(caption).arg(WindowSize(dialog).width())));
        if (window.isEmpty())
            return;
        const QRect outer = Geometry(window);
        const QRect inner = Geometry(dialog);
        QVERIFY2((outer.center() - inner.center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1 at %2,%3").arg(caption).arg(inner.center().x()).arg(inner.center().y())));
    }
    QRect Geometry(const QString &window) const
    {
        static const QRegularExpression position(QStringLiteral("Position: (\\d+),(\\d+)"));
        const QRegularExpressionMatch match = position.match(FDesktop->Run("xdotool", {"getwindowgeometry", window}));
        return QRect(QPoint(match.captured(1).toInt(), match.captured(2).toInt()), WindowSize(window));
    }

    void CloseMainWindow(int expected = 0)
    {
        D().Close("Hollyvane");
        QCOMPARE(P().WaitForExit(), expected);
    }

    // Entries written enciphered under the password (FPassword unless given), as the program
    // writes new entries, with the verifier of the password that it stores once it has opened
    // the file; a file of the Windows program has none.
    void WriteVault(const QStringList &titles, int timeout = 300000, QString password = QString(),
                    bool windowsProgram = false)
    {
        if (password.isEmpty())
            password = FPassword;
        WriteBytes(P().KeyPath(), CountingKey());
        TdmiDat cipher(nullptr, P().KeyPath());
        QVERIFY(cipher.DeriveKey(password.toUtf8()));
        TIniFile ini(P().IniPath());
        TRecordStore store(ini, cipher, 9, TdmiDat::PasswordSum(password));
        store.WriteSetup({9, TdmiDat::PasswordSum(password), timeout}, true);
        if (!windowsProgram)
            store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
        for (int i = 0; i < titles.size(); ++i) {
            TRecord r{titles[i], "https://example.com/" + QString::number(i), "user" + QString::number(i),
                      "pass" + QString::number(i), "first line\nsecond line", 0};
            store.WriteRecord(RecordSection(i), r, true);
        }
        ini.UpdateFile();
    }

    // Every entry below the count, deciphered with the password and the key file.
    QList<TRecord> ReadVault(const QString &password)
    {
        if (password != std::exchange(FVaultPassword, password))
            FVaultKey.reset();
        TdmiDat cipher(nullptr, P().KeyPath());
        cipher.DeriveKey(password.toUtf8());
        TIniFile ini(P().IniPath());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        TRecordStore store(ini, cipher, setup.Seed, setup.Dimmer);
        QList<TRecord> records;
        const int count = store.ScanCatalogue().Count;
        for (int i = 0; i < count; ++i)
            records.append(store.ReadRecord(RecordSection(i)));
        return records;
    }

private slots:
    void initTestCase()
    {
        FDesktop = std::make_unique<TDesktop>();
        QVERIFY2(FDesktop->IsRunning(), "Xvfb did not start");
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox did not start");
        SealedVault::SetKeeper(this);
    }
    void init()
    {
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox stopped and did not start again");
        FProgram = std::make_unique<TProgram>(*FDesktop);
        FVaultKey.reset();
    }
    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            const QString shot = QDir::current().filePath(QString("e2e-%1.png").arg(QTest::currentTestFunction()));
            D().Screenshot(shot);
            qWarning("screenshot: %s; program output: %s", qPrintable(shot), qPrintable(P().Output()));
        }
        FProgram.reset();
        for (const QString &caption : D().VisibleCaptions())
            D().Close(caption);
    }
    void cleanupTestCase() { FDesktop.reset(); }

    // The first start seals the new vault: the documented reader opens it with the passphrase.
    void FirstStartSealsTheVault()
    {
        const QString passphrase = QStringLiteral("tulip-harbour-violet-cobalt");
        P().Start({"a-file-from-the-launcher.txt"}); // bare words are ignored
        SetNewPassword(passphrase);
        MainWindow();
        // No core dump of the process that holds the keys.
        const QByteArray limits = ReadBytes(QString("/proc/%1/limits").arg(P().ProcessId(0)));
        QVERIFY2(QRegularExpression("Max core file size +0 +0 ").match(QString::fromLatin1(limits)).hasMatch(),
                 limits.constData());
        CloseMainWindow(0);
        QVERIFY(ReadBytes(P().IniPath()).startsWith("Hollyvane sealed profile 1\n"));
        QProcess reader;
        reader.start("/usr/bin/python3", {HV_SOURCE_DIR "/docs/read_sealed_profile.py", P().IniPath(), P().KeyPath()});
        reader.write(passphrase.toUtf8() + "\n");
        reader.closeWriteChannel();
        QVERIFY(reader.waitForFinished(60000));
        const QByteArray ini = reader.readAllStandardOutput();
        QVERIFY2(ini.startsWith("[_Setup_]\r\nSeed="), reader.readAllStandardError().constData());
        QVERIFY(ini.contains("\r\nDimmer=" + QByteArray::number(TdmiDat::PasswordSum(passphrase))
                             + "\r\nTimer=300000\r\nNOTICE=DO NOT TAMPER WITH THIS DATABLOCK !!!!\r\n"));
        QCOMPARE(ReadBytes(P().KeyPath()).size(), 256);
        QCOMPARE(QFileInfo(P().IniPath()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void EntrySurvivesARestartAndItsNumberIsReused()
    {
        P().Start();
        SetNewPassword(FPassword);
        const QString window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        D().Type(window, "Example bank");
        D().Keys(window, {"Tab"});
        D().Type(window, "https://bank.example.com");
        D().Keys(window, {"Tab"});
        D().Type(window, "jane.doe");
        D().Keys(window, {"Tab", "Tab"}); // past the user name's copy button
        D().Type(window, "s3cret-pw");
        D().Click(window, SaveButton.x(), SaveButton.y());
        CloseMainWindow(0);
        QList<TRecord> records = ReadVault(FPassword);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Title, QStringLiteral("Example bank"));
        QCOMPARE(records[0].Pass, QStringLiteral("s3cret-pw"));
        QVERIFY(!ReadBytes(P().IniPath()).contains("s3cret")); // stored enciphered

        // Again with the password: pick it, delete it, and a new entry takes number 0.
        P().Start();
        Unlock(FPassword);
        const QString again = MainWindow();
        D().Click(again, FirstLine.x(), FirstLine.y());
        D().Click(again, DeleteButton.x(), DeleteButton.y());
        QTRY_VERIFY(TIniFile(P().IniPath()).ReadString("Item-0000", "eT", "") == Profile::DeletedMarker);
        D().Click(again, TitleField.x(), TitleField.y());
        D().Type(again, "Example mail");
        D().Click(again, SaveButton.x(), SaveButton.y());
        CloseMainWindow(0);
        records = ReadVault(FPassword);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Title, QStringLiteral("Example mail"));
    }

    // Text with line breaks pasted through the clipboard into every one-line field of a vault
    // without a password: the entry stays one section, its fields on one line each, and once a
    // password is set every entry deciphers to text again, as a password change requires.
    void PastedLineBreaksStayOnOneLine()
    {
        P().Start();
        Answer("Warning", {"alt+n"}); // no password for now
        const QString window = MainWindow();
        D().SetClipboard("pw2\n[Item-0002]\r\neT=Ghost entry injected\tx");
        D().Click(window, TitleField.x(), TitleField.y());
        // The user name's copy button lies between the user name and the password.
        D().Keys(window, {"ctrl+v", "Tab", "ctrl+v", "Tab", "ctrl+v", "Tab", "Tab", "ctrl+v"});
        D().Click(window, SaveButton.x(), SaveButton.y());
        CloseMainWindow(0);
        const QString oneLine = QStringLiteral("pw2 [Item-0002]  eT=Ghost entry injected x");
        const QByteArray file = ReadBytes(P().IniPath());
        const QByteArray value = oneLine.toUtf8();
        QVERIFY2(file.endsWith("\r\n[Item-0000]\r\neA=0\r\neT=" + value + "\r\neL=" + value + "\r\neU=" + value
                               + "\r\neP=" + value + "\r\neN=\n\r\n"),
                 file.constData());
        QCOMPARE(file.count('['), 2 + 4);

        P().Start();
        SetNewPassword("new-password");
        MainWindow();
        CloseMainWindow(0);
        const QList<TRecord> records = ReadVault("new-password");
        QCOMPARE(records.size(), 1);
        for (const QString &field : {records[0].Title, records[0].Link, records[0].Name, records[0].Pass})
            QCOMPARE(field, oneLine);
        TdmiDat cipher(nullptr, P().KeyPath());
        QVERIFY(cipher.DeriveKey("new-password"));
        TIniFile ini(P().IniPath());
        const TSetup setup = TRecordStore::ReadSetup(ini);
        TRecordStore store(ini, cipher, setup.Seed, setup.Dimmer);
        QVERIFY(store.ReencipherAll(cipher, setup.Seed, setup.Dimmer)); // every entry deciphers to text
    }

    void ExitCodes_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::newRow("dialog closed") << "close" << 2;
        QTest::newRow("wrong password three times") << "wrong" << 5;
        QTest::newRow("two letters swapped three times") << "transposed" << 5;
        QTest::newRow("idle while the dialog waits") << "idle-dialog" << 100;
        QTest::newRow("SIGHUP while the dialog waits") << "sighup-dialog" << 128 + SIGHUP;
        QTest::newRow("SIGINT in the window") << "sigint-window" << 128 + SIGINT;
    }
    void ExitCodes()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        WriteVault({"Example bank"}, how.startsWith("idle") ? 2000 : 300000);
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        if (how == "close") {
            D().WaitForWindow("Enter Password");
            D().Close("Enter Password");
        } else if (how == "wrong" || how == "transposed") {
            for (int tried = 0; tried < TdmiDat::PasswordTries; ++tried) {
                TypeInto("Enter Password", how == "wrong" ? "password9" : "passwor8d");
                Answer("Error", {"Return"});
            }
        } else if (how == "sighup-dialog") {
            D().WaitForWindow("Enter Password");
            P().Signal(SIGHUP);
        } else if (how == "sigint-window") {
            Unlock(FPassword);
            MainWindow();
            P().Signal(SIGINT);
        }
        QCOMPARE(P().WaitForExit(8000), code);
        QCOMPARE(ReadBytes(P().IniPath()), before);
        QVERIFY(!QFile::exists(P().LockPath()));
    }

    // A file of the Windows program has no verifier: two letters swapped pass its check value,
    // so the first opening asks for the password twice, and only then writes the verifier.
    void FirstOpeningAsksForThePasswordTwice()
    {
        const QString right = QStringLiteral("s3cretPass");
        const QString transposed = QStringLiteral("s3cretPsas");
        QCOMPARE(TdmiDat::PasswordSum(transposed), TdmiDat::PasswordSum(right));
        WriteVault({"Example bank", "Example mail"}, 300000, right, true);
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        TypeInto("Enter Password", transposed);
        TypeInto("Confirm Password", right);
        Answer("Error", {"Return"}); // "The two passwords differ."
        TypeInto("Enter Password", right);
        TypeInto("Confirm Password", right);
        QVERIFY(D().WaitUntilGone("Confirm Password"));
        MainWindow();
        CloseMainWindow(0);

        // The verifier is the right password's, on a line of its own; the rest is as it was.
        const QString verifier = TRecordStore::ReadVerifier(TIniFile(P().IniPath()));
        const QByteArray line = "Verifier=" + verifier.toLatin1() + "\r\n";
        const QByteArray after = ReadBytes(P().IniPath());
        QVERIFY(after.contains(line));
        QCOMPARE(QByteArray(after).replace(line, ""), before);
        for (const QString &password : {right, transposed}) {
            TdmiDat cipher(nullptr, P().KeyPath());
            QVERIFY(cipher.DeriveKey(password.toUtf8()));
            QCOMPARE(TVerifier::Check(verifier, cipher.DerivedKey(), cipher.MasterKey()),
                     password == right ? TVerifier::TVerdict::Matches : TVerifier::TVerdict::DoesNotMatch);
        }

        // From now on the swapped letters are a wrong password: "Bad Password" and another try,
        // in which the right one is asked for once. Nothing is written.
        P().Start();
        TypeInto("Enter Password", transposed);
        Answer("Error", {"Return"}); // "Bad Password"
        Unlock(right);
        MainWindow();
        QVERIFY(!D().VisibleCaptions().contains("Confirm Password"));
        CloseMainWindow(0);
        QCOMPARE(ReadBytes(P().IniPath()), after);
    }

    // Typing is work: it keeps the run alive past the idle time, which ends the run once the
    // keys stop, without saving what was typed. An idle time this short is all in the last 30
    // seconds: the title counts it down throughout.
    void TypingKeepsTheRunAlive()
    {
        WriteVault({"Example bank"}, 6000);
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        Unlock(FPassword);
        const QString window = D().WaitForWindowMatching(CountingDown);
        QVERIFY(!window.isEmpty());
        D().Click(window, LinkField.x(), LinkField.y());
        QElapsedTimer typing;
        typing.start();
        while (typing.elapsed() < 10000)
            D().Type(window, "typing keeps it open ");
        QVERIFY(!D().WaitForWindowMatching(CountingDown).isEmpty());
        QElapsedTimer idle;
        idle.start();
        QCOMPARE(P().WaitForExit(10000), 100);
        QVERIFY2(idle.elapsed() > 4000, qPrintable(QString::number(idle.elapsed())));
        QCOMPARE(ReadBytes(P().IniPath()), before);
    }

    // In the idle time's last 30 seconds the title (the taskbar's text) counts down; a key keeps
    // the run alive and brings the title back.
    void IdleEndWarnsInTheTitle()
    {
        WriteVault({"Example bank"}, 34000);
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        QCOMPARE(D().WaitForWindow("Hollyvane ends in 30 s — any key keeps it open", 8000), window);
        D().Keys(window, {"End"});
        QCOMPARE(D().WaitForWindow("Hollyvane", 3000), window);
        QVERIFY(D().WaitForWindowMatching(CountingDown, 2000).isEmpty()); // 4 seconds to go before the next
        CloseMainWindow(0);
    }

    // The idle end keeps an unsaved edit as a draft in the vault, never in plain text; the next
    // start offers it after the unlock, and Yes puts it back into the editor for Save.
    void IdleEndKeepsTheEditForTheNextStart()
    {
        WriteVault({"Example bank"}, 6000);
        P().Start();
        Unlock(FPassword);
        QString window = D().WaitForWindowMatching(CountingDown);
        QVERIFY(!window.isEmpty());
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Click(window, LinkField.x(), LinkField.y());
        D().Keys(window, {"End"});
        D().Type(window, "/login");
        QCOMPARE(P().WaitForExit(15000), 100);
        const QByteArray kept = ReadBytes(P().IniPath());
        QVERIFY(kept.contains("\r\n[Hollyvane-Draft]\r\n"));
        QVERIFY(!kept.contains("login"));

        P().Start();
        Unlock(FPassword);
        const QString box = D().WaitForWindow("Confirm");
        QVERIFY2(!box.isEmpty(), "the draft was not offered");
        D().Keys(box, {"Return"}); // Yes, the default
        QVERIFY(D().WaitUntilGone("Confirm"));
        window = D().WaitForWindowMatching(CountingDown);
        D().Keys(window, {"ctrl+s"});
        QCOMPARE(P().WaitForExit(15000), 100);
        QCOMPARE(ReadVault(FPassword).value(0).Link, QStringLiteral("https://example.com/0/login"));
        QVERIFY(!ReadBytes(P().IniPath()).contains("[Hollyvane-Draft]")); // offered once, nothing left to keep
    }

    // At twice the scale on the 1280×800 screen (640×400 in the program's own pixels) the window's
    // frame lies inside the screen, its title bar and its bottom line in view.
    void DoubleScaleKeepsTheWindowOnTheScreen()
    {
        WriteVault({"Example bank"});
        P().SetEnvironment("QT_SCALE_FACTOR", "2");
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        QTRY_VERIFY2(QRect(0, 0, 1280, 800).contains(Frame(window)), qPrintable(QDebug::toString(Frame(window))));
        QVERIFY(Frame(window).height() > 700);
        CloseMainWindow(0);
    }

    // The password report opens beside the main window, not over its editor (the window's right
    // part, from the box of the user name on), and stays off it when Enter picks an entry.
    void ReportOpensBesideTheWindow()
    {
        WriteVault({"Example bank", "Mail account"}); // weak passwords: the report lists both
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Keys(window, {"ctrl+r"});
        const QString report = D().WaitForWindow("Password Report");
        QVERIFY2(!report.isEmpty(), "no report");
        const auto editor
            = [&] { return Frame(window).adjusted(274 + Client(window).x() - Frame(window).x(), 0, 0, 0); };
        QTRY_VERIFY2(!Frame(report).intersects(editor()),
                     qPrintable(QDebug::toString(Frame(report)) + " over " + QDebug::toString(editor())));
        QVERIFY(QRect(0, 0, 1280, 800).contains(Frame(report)));
        QTest::qWait(500); // the findings made: Enter takes the first
        D().Keys(report, {"Return"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        QVERIFY(!Frame(report).intersects(editor()));
        CloseMainWindow(0);
    }

    // A copy's message stays in the bottom line while the clipboard holds the copy, and goes with it.
    void CopyMessageGoesAtTheClear()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, FirstLine.x(), FirstLine.y());
        QTRY_VERIFY(IsBlank(BottomLineStart(window)));
        D().Keys(window, {"ctrl+c"});
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("pass0"));
        QTRY_VERIFY(!IsBlank(BottomLineStart(window)));
        QTRY_COMPARE_WITH_TIMEOUT(D().Selection("clipboard"), QString(), 35000);
        QTRY_VERIFY(IsBlank(BottomLineStart(window)));
        CloseMainWindow(0);
    }

    // Go To Site hands the link to the desktop's browser; without one a box says so, and the
    // window goes on.
    void GoToSiteWithOrWithoutABrowser_data()
    {
        QTest::addColumn<bool>("browser");
        QTest::newRow("$BROWSER") << true;
        QTest::newRow("none") << false;
    }
    void GoToSiteWithOrWithoutABrowser()
    {
        QFETCH(bool, browser);
        WriteVault({"Example bank"});
        const QString tools = QDir(P().Folder()).filePath("../tools");
        const QString record = tools + "/opened";
        QVERIFY(QDir().mkpath(tools));
        WriteBytes(tools + "/browser", "#!/bin/sh\necho \"$1\" > '" + QFile::encodeName(record) + "'\n");
        QVERIFY(QFile::setPermissions(tools + "/browser", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        {
            const auto restore = qScopeGuard([&path] {
                qputenv("PATH", path);
                qunsetenv("BROWSER");
            });
            qputenv("PATH", QFile::encodeName(tools)); // no xdg-open, no browser of the system's
            if (browser)
                qputenv("BROWSER", QFile::encodeName(tools + "/browser"));
            else
                qunsetenv("BROWSER");
            qunsetenv("DEFAULT_BROWSER");
            P().Start();
        }
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+u"});
        if (browser) {
            QTRY_COMPARE(ReadBytes(record), QByteArray("https://example.com/0\n"));
        } else {
            Answer("Error", {"Return"}); // "No web browser is set up to open links."
            QVERIFY(D().WaitUntilGone("Error"));
            QVERIFY(!QFile::exists(record));
        }
        CloseMainWindow(0);
    }

    // Closing over an edit asks; Escape keeps the window and the edit, which Save then stores.
    void ClosingAsksAboutAnUnsavedEdit()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        D().Type(window, "Example shop");
        D().Close("Hollyvane");
        Answer("Confirm", {"Escape"});
        QVERIFY(D().WaitUntilGone("Confirm"));
        QTest::qWait(300);
        QVERIFY(D().VisibleCaptions().contains("Hollyvane"));
        D().Close("Hollyvane");
        Answer("Confirm", {"alt+s"});
        QCOMPARE(P().WaitForExit(), 0);
        const QList<TRecord> records = ReadVault(FPassword);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[1].Title, QStringLiteral("Example shop"));
    }

    // Delete, then Ctrl+Z: the entry is back with every field. Then Clear, a listed title typed
    // and Save update that entry rather than adding a second one.
    void DeleteUndoneAndAListedTitleUpdated()
    {
        WriteVault({"Example bank", "Example mail"});
        const QList<TRecord> before = ReadVault(FPassword);
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Click(window, DeleteButton.x(), DeleteButton.y());
        QTRY_VERIFY(TIniFile(P().IniPath()).ReadString("Item-0000", "eT", "") == Profile::DeletedMarker);
        D().Keys(window, {"ctrl+z"});
        QTRY_COMPARE(ReadVault(FPassword).value(0).Title, QStringLiteral("Example bank"));

        D().Click(window, ClearButton.x(), ClearButton.y());
        D().Click(window, TitleField.x(), TitleField.y());
        D().Type(window, "Example mail");
        D().Keys(window, {"Tab"});
        D().Type(window, "https://mail.example.org");
        D().Click(window, SaveButton.x(), SaveButton.y());
        QTest::qWait(300);
        CloseMainWindow(0);

        const QList<TRecord> after = ReadVault(FPassword);
        QCOMPARE(after.size(), 2);
        for (const QString TRecord::*field : {&TRecord::Title, &TRecord::Link, &TRecord::Name, &TRecord::Pass,
                                               &TRecord::Notes})
            QCOMPARE(after[0].*field, before[0].*field);
        QCOMPARE(after[1].Title, QStringLiteral("Example mail"));
        QCOMPARE(after[1].Link, QStringLiteral("https://mail.example.org"));
        QCOMPARE(after[1].Name, QString());
    }

    // A copied and a selected password: the copy is marked and timed, the selection never
    // reaches the primary selection, and SIGTERM ends the run the ordinary way.
    void SigtermAfterACopyLeavesNoTrace()
    {
        WriteVault({"Example bank"});
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Click(window, CopyPassword.x(), CopyPassword.y());
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("pass0"));

        D().Click(window, PasswordEye.x(), PasswordEye.y()); // shown in clear
        D().Click(window, PasswordField.x(), PasswordField.y(), 2); // the word selected
        D().Click(window, PasswordField.x(), PasswordField.y(), 3); // the whole line
        QThread::msleep(300);
        QVERIFY(D().Selection("primary") != QStringLiteral("pass0"));
        QCOMPARE(D().Selection("clipboard"), QStringLiteral("pass0"));

        P().Signal(SIGTERM);
        QCOMPARE(P().WaitForExit(), 128 + SIGTERM);
        QCOMPARE(D().Selection("clipboard"), QString());
        QVERIFY(!QFile::exists(P().LockPath()));
        QCOMPARE(ReadBytes(P().IniPath()), before);
    }

    void OddVaultsComeThroughUnharmed_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::newRow("profile saved with a UTF-8 mark") << "mark";
        QTest::newRow("settings section lost") << "no-settings";
    }
    void OddVaultsComeThroughUnharmed()
    {
        QFETCH(QString, vault);
        WriteVault({"Example bank", "Example mail"});
        const QList<TRecord> before = ReadVault(FPassword);
        QByteArray profile = ReadBytes(P().IniPath());
        if (vault == "mark")
            profile.prepend("\xEF\xBB\xBF"); // as a text editor saves it
        else
            profile = profile.mid(profile.indexOf("[Item-0000]"));
        WriteBytes(P().IniPath(), profile);
        P().Start();
        if (vault == "mark") {
            Unlock(FPassword); // asked for the password, not offered a new one
            MainWindow();
            CloseMainWindow(0);
        } else {
            Answer("Error", {"Return"});
            QCOMPARE(P().WaitForExit(), 4);
        }
        QCOMPARE(ReadBytes(P().IniPath()), profile);
        QCOMPARE(ReadBytes(P().KeyPath()), CountingKey());
        QVERIFY(!QFile::exists(P().KeyPath() + ".old"));
        if (vault == "mark") {
            const QList<TRecord> after = ReadVault(FPassword);
            QCOMPARE(after.size(), before.size());
            for (qsizetype i = 0; i < after.size(); ++i) {
                QCOMPARE(after[i].Title, before[i].Title);
                QCOMPARE(after[i].Pass, before[i].Pass);
                QCOMPARE(after[i].Notes, before[i].Notes);
            }
        }
    }

    void FolderInPlaceOfTheKeyFileEndsWith9()
    {
        QVERIFY(QDir(P().Folder()).mkdir("hollyvane.dat"));
        P().Start();
        Answer("Warning", {"Return"});
        TypeNewPassword(FPassword);
        Answer("Information", {"Return"});
        QCOMPARE(P().WaitForExit(), 9);
    }

    // Ctrl+G changes the password in place: the window goes on, every entry reads as before with
    // the new password and never stands in the file in plain text; the old password is refused.
    void CtrlGChangesThePasswordInPlace()
    {
        WriteVault({"Example bank", "Example mail", "Example shop"});
        const QList<TRecord> before = ReadVault(FPassword);
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        D().Keys(window, {"ctrl+g"});
        Answer("Confirm", {"Return"});
        TypeNewPassword("new-password");
        QVERIFY(D().WaitUntilGone("Enter New Password"));
        QTRY_VERIFY(TRecordStore::ReadSetup(TIniFile(P().IniPath())).Dimmer == TdmiDat::PasswordSum("new-password"));
        QVERIFY(!ReadBytes(P().IniPath()).contains("user1"));
        CloseMainWindow(0);
        const QList<TRecord> after = ReadVault("new-password");
        QCOMPARE(after.size(), before.size());
        for (qsizetype i = 0; i < after.size(); ++i)
            QVERIFY(after[i].Title == before[i].Title && after[i].Name == before[i].Name
                    && after[i].Pass == before[i].Pass && after[i].Notes == before[i].Notes);
        QCOMPARE(ReadBytes(P().KeyPath()), CountingKey());

        // The old password gets "Bad Password" (the verifier tells it from the new one), the new
        // one opens the vault at the next try.
        P().Start();
        TypeInto("Enter Password", FPassword);
        Answer("Error", {"Return"});
        QVERIFY(D().WaitUntilGone("Error"));
        Unlock("new-password");
        MainWindow();
        CloseMainWindow(0);
    }

    void FailedWriteShowsTheErrorAndGoesOn()
    {
        WriteVault({"Example bank"});
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start({}, before.size() + 64);
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        D().Type(window, "Example entry that does not fit");
        D().Click(window, SaveButton.x(), SaveButton.y());
        // "Unable to write to <path>.", in a box captioned with the program's name, in front.
        QTRY_VERIFY(D().ActiveWindow() != window
                    && D().Run("xdotool", {"getwindowname", D().ActiveWindow()}) == QStringLiteral("Hollyvane"));
        D().Keys(D().ActiveWindow(), {"Return"});
        QTRY_COMPARE(D().ActiveWindow(), window);
        // The entry that could not be saved is asked about once more; Discard lets it go.
        D().Close("Hollyvane");
        Answer("Confirm", {"alt+d"});
        QCOMPARE(P().WaitForExit(), 0);
        QCOMPARE(ReadBytes(P().IniPath()), before);
    }

    void SecondInstanceEndsWith3()
    {
        WriteVault({"Example bank"});
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        QVERIFY(!D().WaitForWindow("Enter Password").isEmpty());
        // A first run that cannot answer (stopped here): the second one says that it runs.
        ::kill(pid_t(P().ProcessId(0)), SIGSTOP);
        P().Start();
        Answer("Error", {"Return"});
        QCOMPARE(P().WaitForExit(), 3);
        ::kill(pid_t(P().ProcessId(0)), SIGCONT);
        QCOMPARE(ReadBytes(P().IniPath()), before);
        D().Close("Enter Password");
        QVERIFY(D().WaitUntilGone("Enter Password"));

        // A lock left behind by a killed run is taken over.
        P().Start();
        QVERIFY(!D().WaitForWindow("Enter Password").isEmpty());
        P().Kill();
        P().Start();
        Unlock(FPassword);
        MainWindow();
        CloseMainWindow(0);
    }

    // The lock holds on a full disk (here a file-size limit: not even the process id can be
    // written), and a lock that cannot be taken at all ends the start with a message.
    void LockHoldsOrTheStartEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a full disk") << "full";
        QTest::newRow("a folder in place of the lock") << "folder";
    }
    void LockHoldsOrTheStartEnds()
    {
        QFETCH(QString, how);
        WriteVault({"Example bank"});
        const QByteArray before = ReadBytes(P().IniPath());
        if (how == "full") {
            P().Start({}, 1);
            QVERIFY(!D().WaitForWindow("Enter Password").isEmpty());
            P().Start({}, 1);
            QCOMPARE(P().WaitForExit(), 3);
            QCOMPARE(D().VisibleCaptions().count("Enter Password"), 1);
            D().Close("Enter Password");
            QVERIFY(D().WaitUntilGone("Enter Password"));
        } else {
            QVERIFY(QDir().mkdir(P().LockPath()));
            P().Start();
            const QString box = D().WaitForWindow("Error");
            QVERIFY(!box.isEmpty());
            D().Keys(box, {"Return"});
            QCOMPARE(P().WaitForExit(), 7);
            QVERIFY(D().VisibleCaptions().count("Enter Password") == 0);
        }
        QCOMPARE(ReadBytes(P().IniPath()), before);
    }

    // A second start brings the minimised window back, in front and active, and ends without a box.
    void SecondStartBringsTheFirstForward()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Run("xdotool", {"windowminimize", "--sync", window});
        QVERIFY(D().ActiveWindow() != window);
        P().Start();
        QCOMPARE(P().WaitForExit(), 3);
        QTRY_COMPARE(D().ActiveWindow(), window);
        QVERIFY(D().IsAbove(window));
        D().Close("Hollyvane");
        QVERIFY(D().WaitUntilGone("Hollyvane"));
    }

    // Arguments never stop the start, as a desktop launcher may pass any: Qt's own options reach
    // Qt (here the first window's size, a style and right to left), anything else is named in one
    // line and ignored.
    void ArgumentsDoNotStopTheStart()
    {
        WriteVault({"Example bank"});
        P().Start({"--anything", "-qwindowgeometry", "700x500", "-style", "fusion", "-reverse", "notes.txt"});
        Unlock(FPassword);
        const QString window = MainWindow();
        QTRY_VERIFY(D().Run("xdotool", {"getwindowgeometry", window}).contains("Geometry: 700x500"));
        CloseMainWindow(0);
        const QString output = P().Output();
        QVERIFY2(output.startsWith("hollyvane: ignoring the unknown option --anything\n"), qPrintable(output));
        QCOMPARE(output.count("ignoring"), 1);
    }

    // No click first: the title holds the focus after the unlock, so Ctrl+I works at once.
    void CtrlIStraightAfterTheUnlock()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        D().Keys(MainWindow(), {"ctrl+i"});
        Answer("Enter New Timeout in Minutes", {"Escape"});
        QVERIFY(D().WaitUntilGone("Enter New Timeout in Minutes"));
        CloseMainWindow(0);
    }

    void CtrlIStoresMinutes()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        QVERIFY(D().IsAbove(window));
        D().Click(window, TitleField.x(), TitleField.y());

        // Letters or a number out of range: a sentence in the program's words, and the box again.
        D().Keys(window, {"ctrl+i"});
        for (const QString minutes : {"ten", "0", "101", "3"}) {
            const QString box = D().WaitForWindow("Enter New Timeout in Minutes");
            QVERIFY(!box.isEmpty());
            D().Keys(box, {"ctrl+a"});
            D().Type(box, minutes);
            D().Keys(box, {"Return"});
            if (minutes != QStringLiteral("3")) {
                Answer("Information", {"Return"}); // "Type a number of minutes from 1 to 100."
                QVERIFY(D().WaitUntilGone("Information"));
            }
        }
        QTRY_COMPARE(TIniFile(P().IniPath()).ReadInteger("_Setup_", "Timer", -1), 180000);
        QVERIFY(D().WaitUntilGone("Enter New Timeout in Minutes"));
        QTRY_VERIFY(D().IsAbove(MainWindow()));
        // The same X window throughout, active again: Ctrl+T too changes it without making it anew.
        QCOMPARE(MainWindow(), window);
        QTRY_COMPARE(D().ActiveWindow(), window);
        D().Keys(window, {"ctrl+t"});
        QTRY_VERIFY(!D().IsAbove(window));
        QCOMPARE(MainWindow(), window);
        QCOMPARE(D().ActiveWindow(), window);
        CloseMainWindow(0);
    }

    void ScreenLockOrSleepEndsTheRun_data()
    {
        QTest::addColumn<QStringList>("sender");
        QTest::addColumn<bool>("ends");
        QTest::newRow("screen saver") << QStringList{"screensaver"} << true;
        QTest::newRow("GNOME screen saver") << QStringList{"gnome"} << true;
        QTest::newRow("session locked") << QStringList{"lock"} << true;
        QTest::newRow("going to sleep") << QStringList{"sleep"} << true;
        QTest::newRow("sent by another than the service") << QStringList{"gnome", "impostor"} << false;
    }
    void ScreenLockOrSleepEndsTheRun()
    {
        QFETCH(QStringList, sender);
        QFETCH(bool, ends);
        const TTestBus session;
        const TTestBus system;
        QVERIFY2(!session.Address().isEmpty() && !system.Address().isEmpty(), "dbus-daemon did not start");
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.Address().toLatin1());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", system.Address().toLatin1());
        const auto restore = qScopeGuard([] {
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        });
        QProcess service;
        service.start(BUS_SIGNAL_EXE, sender);
        QVERIFY(service.waitForReadyRead(5000));
        QCOMPARE(service.readLine().trimmed(), QByteArray("ready"));

        WriteVault({"Example bank"});
        const QByteArray before = ReadBytes(P().IniPath());
        P().Start();
        Unlock(FPassword);
        MainWindow();
        service.write("signal\n");
        QVERIFY(service.waitForBytesWritten(2000));
        if (ends) {
            QCOMPARE(P().WaitForExit(5000), 100);
            QCOMPARE(ReadBytes(P().IniPath()), before);
        } else {
            QTest::qWait(1000);
            CloseMainWindow(0);
        }
        service.closeWriteChannel();
        QVERIFY(service.waitForFinished(5000));
    }

    // Ctrl+E seals the vault; the next starts open it with the password alone, give a wrong one
    // another try, refuse a damaged file; Ctrl+E unseals it to the very bytes it had, once OK is
    // chosen over the default Cancel.
    void SealThenUnsealWithCtrlE()
    {
        WriteVault({"Example bank", "Example mail"});
        const QByteArray legacy = ReadBytes(P().IniPath());
        P().Start();
        Unlock(FPassword);
        QString window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        D().Keys(window, {"ctrl+e"});
        Answer("Confirm", {"Return"});
        QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(P().IniPath()).startsWith("Hollyvane sealed profile 1\n"), 20000);
        QTRY_VERIFY(D().IsAbove(MainWindow()));
        CloseMainWindow(0);
        const QByteArray sealed = ReadBytes(P().IniPath());

        P().Start();
        TypeInto("Enter Password", "password9");
        Answer("Error", {"Return"}); // "Bad Password", and another try
        Unlock(FPassword);
        MainWindow();
        CloseMainWindow(0);
        QCOMPARE(ReadBytes(P().IniPath()), sealed);

        QByteArray damaged = sealed;
        damaged[damaged.size() - 20] ^= 1;
        WriteBytes(P().IniPath(), damaged);
        P().Start();
        Unlock(FPassword);
        Answer("Error", {"Return"});
        QCOMPARE(P().WaitForExit(20000), 4);
        QCOMPARE(ReadBytes(P().IniPath()), damaged);

        WriteBytes(P().IniPath(), sealed);
        P().Start();
        Unlock(FPassword);
        window = MainWindow();
        D().Click(window, TitleField.x(), TitleField.y());
        // Unsealing weakens the vault: Enter answers Cancel, OK has to be chosen.
        D().Keys(window, {"ctrl+e"});
        Answer("Confirm", {"Return"});
        QVERIFY(D().WaitUntilGone("Confirm"));
        QCOMPARE(ReadBytes(P().IniPath()), sealed);
        D().Keys(window, {"ctrl+e"});
        Answer("Confirm", {"Tab", "space"});
        QTRY_COMPARE(ReadBytes(P().IniPath()), legacy);
        CloseMainWindow(0);
    }

    // A QR code on the screen (made by qrencode, shown by ImageMagick's display beside the window)
    // becomes the picked entry's key line with Ctrl+Shift+Q and is in the file after Ctrl+S;
    // Ctrl+Shift+T then puts the key's code on the clipboard.
    void OneTimeCodeFromAQrCodeOnTheScreen()
    {
        const QString uri = "otpauth://totp/Example:jane?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Example";
        const QString png = QDir(P().Folder()).filePath("../key.png");
        QCOMPARE(QProcess::execute("qrencode", {"-s", "4", "-o", png, uri}), 0);
        WriteVault({"Example account"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        QProcess viewer;
        viewer.setProcessEnvironment(D().Environment());
        viewer.start("display", {"-title", "Key to scan", "-geometry", "+1000+100", png}); // clear of the window
        const auto stopViewer = qScopeGuard([&] {
            viewer.kill();
            viewer.waitForFinished();
        });
        QVERIFY(!D().WaitForWindow("Key to scan").isEmpty());
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+q"});
        D().Keys(window, {"ctrl+s"});
        QTRY_COMPARE(ReadVault(FPassword).value(0).Notes, "first line\nsecond line\n" + uri);

        D().Keys(window, {"ctrl+shift+t"});
        QString error;
        const TOneTimeKey key = TOneTimeKey::Parse(uri, error);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QTRY_VERIFY(QStringList({key.Code(now), key.Code(now + 5)}).contains(D().Selection("clipboard")));
        CloseMainWindow();
    }

    // Two QR codes with keys on the screen (made by qrencode, shown by ImageMagick's display one
    // above the other): Ctrl+Shift+Q asks which, by issuer and account, and the one chosen is in
    // the file after Ctrl+S, secret and all.
    void TwoQrCodesOnTheScreenAsk()
    {
        const QStringList uris {"otpauth://totp/Example:jane?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Example",
                                "otpauth://totp/Mail:jim?secret=JBSWY3DPEHPK3PXP&issuer=Mail"};
        WriteVault({"Example account"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        std::vector<std::unique_ptr<QProcess>> viewers;
        const auto stopViewers = qScopeGuard([&] {
            for (const auto &viewer : viewers) {
                viewer->kill();
                viewer->waitForFinished();
            }
        });
        for (qsizetype i = 0; i < uris.size(); ++i) {
            const QString png = QDir(P().Folder()).filePath(QStringLiteral("../key%1.png").arg(i));
            QCOMPARE(QProcess::execute("qrencode", {"-s", "4", "-o", png, uris[i]}), 0);
            const QString title = QStringLiteral("Key %1 to scan").arg(i);
            viewers.push_back(std::make_unique<QProcess>());
            viewers.back()->setProcessEnvironment(D().Environment());
            viewers.back()->start("display",
                                  {"-title", title, "-geometry", QStringLiteral("+1000+%1").arg(40 + 380 * i), png});
            QVERIFY(!D().WaitForWindow(title).isEmpty());
        }
        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+shift+q"});
        Answer("Which one-time code key?", {"Down", "Return"});
        QVERIFY(D().WaitUntilGone("Which one-time code key?"));
        D().Keys(window, {"ctrl+s"});
        QTRY_COMPARE(ReadVault(FPassword).value(0).Notes, "first line\nsecond line\n" + uris[1]);
        CloseMainWindow();
    }

    // With Save, Clear and Delete disabled, Alt+S, Alt+C and Alt+D type nothing into the field
    // that has the focus; enabled, Alt+S saves.
    void DisabledButtonsMnemonicsTypeNothing()
    {
        WriteVault({"Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Keys(window, {"alt+s", "alt+c", "alt+d"}); // in the empty title
        D().Type(window, "Example shop");
        D().Keys(window, {"alt+d", "alt+l"});
        D().Type(window, "https://shop.example");
        D().Keys(window, {"alt+d", "alt+n", "alt+d", "alt+p", "alt+d"});
        D().Click(window, NotesBox.x(), NotesBox.y());
        D().Keys(window, {"alt+d", "alt+s"});
        QTRY_COMPARE(ReadVault(FPassword).size(), 2);
        const TRecord shop = ReadVault(FPassword).value(1);
        QCOMPARE(shop.Title, QStringLiteral("Example shop"));
        QCOMPARE(shop.Link, QStringLiteral("https://shop.example"));
        QVERIFY(shop.Name.isEmpty() && shop.Pass.isEmpty() && shop.Notes.isEmpty());
        CloseMainWindow(0);
    }

    // An entry whose title in the file is blank (a hand-edited file): picked, given a title and
    // saved in place; the other picked and deleted.
    void BlankTitlePickedRenamedAndDeleted()
    {
        WriteVault({"   ", "Example bank"});
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Click(window, FirstLine.x(), FirstLine.y()); // "(no title)" sorts first
        D().Click(window, TitleField.x(), TitleField.y());
        D().Type(window, "Recovered entry");
        D().Click(window, SaveButton.x(), SaveButton.y());
        QTRY_COMPARE(ReadVault(FPassword).value(0).Title, QStringLiteral("Recovered entry"));
        QCOMPARE(ReadVault(FPassword).value(0).Name, QStringLiteral("user0"));
        D().Click(window, FirstLine.x(), FirstLine.y()); // Example bank
        D().Click(window, DeleteButton.x(), DeleteButton.y());
        QTRY_VERIFY(TIniFile(P().IniPath()).ReadString("Item-0001", "eT", "") == Profile::DeletedMarker);
        CloseMainWindow(0);
        QCOMPARE(ReadVault(FPassword).value(0).Title, QStringLiteral("Recovered entry"));
    }

    // While the password is asked for, the bottom line shows nothing of the vault's protection,
    // also for a sealed vault; once the vault is open, it does.
    void ProtectionShownOnlyOnceOpen_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::newRow("Windows format") << false;
        QTest::newRow("sealed") << true;
    }
    void ProtectionShownOnlyOnceOpen()
    {
        QFETCH(bool, sealed);
        WriteVault({"Example bank"});
        if (sealed) {
            const QByteArray keyFile = CountingKey();
            const auto key = TVaultKey::DeriveNew(
                FPassword.toUtf8(), TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(keyFile.constData()), 256),
                1, 8);
            WriteBytes(P().IniPath(), key->Seal(ReadBytes(P().IniPath())));
        }
        P().Start();
        QVERIFY(!D().WaitForWindow("Enter Password").isEmpty());
        const QString window = MainWindow();
        QTRY_VERIFY(!IsBlank(Grab(window))); // the window drawn behind the dialog
        QVERIFY(IsBlank(BottomLineEnd(window)));
        Unlock(FPassword);
        QTRY_VERIFY(!IsBlank(BottomLineEnd(window)));
        CloseMainWindow(0);
    }

    // After No at the first start the entries are plain; Ctrl+E says to set a password first,
    // and Ctrl+G sets one: the entries enciphered and the vault sealed, opened at the next start.
    void CtrlGSetsAPasswordAfterNo()
    {
        P().Start();
        Answer("Warning", {"alt+n"}); // "No Password Detected": No
        const QString window = MainWindow();
        D().Type(window, "Example bank");
        D().Keys(window, {"alt+n"});
        D().Type(window, "jane.doe");
        D().Keys(window, {"ctrl+s"});
        QTRY_VERIFY(ReadBytes(P().IniPath()).contains("jane.doe")); // plain text
        D().Keys(window, {"alt+t", "ctrl+e"});
        Answer("Information", {"Return"}); // "Set a master password first (Ctrl+G …)"
        QVERIFY(D().WaitUntilGone("Information"));
        D().Keys(window, {"alt+t", "ctrl+g"});
        Answer("Confirm", {"Return"});
        TypeNewPassword(FPassword);
        QTRY_VERIFY_WITH_TIMEOUT(ReadBytes(P().IniPath()).startsWith("Hollyvane sealed profile 1\n"), 20000);
        CloseMainWindow(0);

        P().Start();
        Unlock(FPassword);
        MainWindow();
        CloseMainWindow(0);
        const QList<TRecord> records = ReadVault(FPassword);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].Title, QStringLiteral("Example bank"));
        QCOMPARE(records[0].Name, QStringLiteral("jane.doe"));
    }

    // The dialogs under a window manager, each with its close box alone and its whole caption,
    // centred on the window; the menu opened with F10 runs Change master password; Ctrl+G and
    // Ctrl+E work with the focus in the list and in a text field that has keys of its own.
    void DialogsAndTheMenu()
    {
        WriteVault({"Example bank"});
        P().Start();
        const QString pass = D().WaitForWindow("Enter Password");
        QVERIFY(!pass.isEmpty());
        CheckDialogFrame(pass, "Enter Password", MainWindow());
        Unlock(FPassword);
        const QString window = MainWindow();

        D().Keys(window, {"F10"});
        D().Run("xdotool", {"key", "--delay", "60", "h"}); // Change master password…, by its letter
        const QString confirm = D().WaitForWindow("Confirm");
        QVERIFY(!confirm.isEmpty());
        CheckDialogFrame(confirm, "Confirm", window);
        D().Keys(confirm, {"Return"});
        const QString newPassword = D().WaitForWindow("Enter New Password");
        QVERIFY(!newPassword.isEmpty());
        CheckDialogFrame(newPassword, "Enter New Password", window);
        D().Keys(newPassword, {"Escape"});
        QVERIFY(D().WaitUntilGone("Enter New Password"));

        D().Keys(window, {"ctrl+shift+d"});
        const QString options = D().WaitForWindow("Password Generator");
        QVERIFY(!options.isEmpty());
        CheckDialogFrame(options, "Password Generator", window);
        D().Keys(options, {"Escape"});
        QVERIFY(D().WaitUntilGone("Password Generator"));

        D().Click(window, FirstLine.x(), FirstLine.y());
        D().Keys(window, {"ctrl+i"});
        const QString idle = D().WaitForWindow("Enter New Timeout in Minutes");
        QVERIFY(!idle.isEmpty());
        CheckDialogFrame(idle, "Enter New Timeout in Minutes", window);
        D().Keys(idle, {"Escape"});
        QVERIFY(D().WaitUntilGone("Enter New Timeout in Minutes"));
        D().Click(window, LinkField.x(), LinkField.y());
        D().Keys(window, {"ctrl+e"});
        Answer("Confirm", {"Escape"});
        QVERIFY(D().WaitUntilGone("Confirm"));
        CloseMainWindow(0);
        QCOMPARE(TRecordStore::ReadSetup(TIniFile(P().IniPath())).Timeout, 300000);
    }

    // Among 401 entries: Ctrl+F, a word from the middle of a title and Enter pick it; Ctrl+B and
    // Ctrl+C copy its user name and password; Ctrl+S saves; maximised, the list shows more lines,
    // and the next start comes back at that size.
    void FoundCopiedAndSavedFromTheKeyboard()
    {
        QStringList titles;
        for (int i = 0; i < 401; ++i)
            titles.append(i == 287 ? QStringLiteral("Harbour office zanzibar pilots")
                                   : QStringLiteral("Account %1 at the example").arg(i));
        WriteVault(titles);
        P().Start();
        Unlock(FPassword);
        const QString window = MainWindow();
        D().Keys(window, {"ctrl+f"});
        D().Type(window, "ZANZIBAR");
        D().Keys(window, {"Return", "ctrl+b"});
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("user287"));
        D().Keys(window, {"ctrl+c"});
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("pass287"));
        D().Keys(window, {"alt+l", "End"});
        D().Type(window, "/new");
        D().Keys(window, {"ctrl+s"});
        QTRY_COMPARE(ReadVault(FPassword).value(287).Link, QStringLiteral("https://example.com/287/new"));

        // The search finds a user name; a password finds nothing, so Return picks nothing and the
        // entry picked before is still the one whose user name Ctrl+B copies.
        D().Keys(window, {"ctrl+f", "Escape"});
        D().Type(window, "USER123");
        D().Keys(window, {"Return", "ctrl+b"});
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("user123"));
        D().SetClipboard(QStringLiteral("before"));
        D().Keys(window, {"ctrl+f", "Escape"});
        D().Type(window, "pass42");
        D().Keys(window, {"Return", "ctrl+b"});
        QTRY_COMPARE(D().Selection("clipboard"), QStringLiteral("user123"));

        // A line far below the smallest window's list picks an entry once the window is maximised.
        D().Keys(window, {"ctrl+f", "Escape"});
        D().Run("wmctrl", {"-i", "-r", window, "-b", "add,maximized_vert,maximized_horz"});
        QTRY_VERIFY(WindowSize(window).height() > 600);
        const QSize maximised = WindowSize(window);
        D().Click(window, 60, maximised.height() - 60);
        D().Keys(window, {"ctrl+b"});
        QTRY_VERIFY(D().Selection("clipboard").startsWith("user"));
        QVERIFY(D().Selection("clipboard") != QStringLiteral("user287"));
        CloseMainWindow();

        P().Start();
        Unlock(FPassword);
        QTRY_COMPARE(WindowSize(MainWindow()), maximised);
        CloseMainWindow();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "TestEndToEnd.moc"
