// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"
#include "ScreenReader.h"

#include "IniFile.h"
#include "RecordStore.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QDir>
#include <QTest>
#include <QThread>

using namespace TestSupport;

// The program as a screen-reader user hears it: Orca runs on the virtual display, and what it
// speaks is read from its debug log.
class TestScreenReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TDesktop> FDesktop;
    std::unique_ptr<TScreenReader> FReader;
    std::unique_ptr<TProgram> FProgram;
    std::unique_ptr<QProcess> FForm;
    const QString FPassword = QStringLiteral("password8");
    const QStringList FTitles {"Bank account", "Mail account", "Shop account"};

    static constexpr QPoint FirstLine {60, 32};

    TDesktop &D() { return *FDesktop; }
    TScreenReader &R() { return *FReader; }
    TProgram &P() { return *FProgram; }

    // The entries, enciphered under the password, as the program writes them; the idle end after
    // this many milliseconds.
    void WriteVault(int timeoutMs = 300000)
    {
        WriteBytes(P().KeyPath(), CountingKey());
        TdmiDat cipher(nullptr, P().KeyPath());
        QVERIFY(cipher.DeriveKey(FPassword.toUtf8()));
        const int dimmer = TdmiDat::PasswordSum(FPassword);
        TIniFile ini(P().IniPath());
        TRecordStore store(ini, cipher, 9, dimmer);
        store.WriteSetup({9, dimmer, timeoutMs}, true);
        store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
        for (int i = 0; i < FTitles.size(); ++i) {
            TRecord record {FTitles[i], "", "user" + QString::number(i), "pass" + QString::number(i), "", 0};
            store.WriteRecord(RecordSection(i), record, true);
        }
        ini.UpdateFile();
    }

    // The program started on the vault and unlocked, its window heard; the window's id.
    QString StartUnlocked()
    {
        const qsizetype mark = R().Mark();
        P().Start();
        const QString prompt = D().WaitForWindow("Enter Password");
        [&] { QVERIFY2(!prompt.isEmpty(), "no password dialog"); }();
        D().Type(prompt, FPassword);
        D().Keys(prompt, {"Return"});
        const QString window = D().WaitForWindow("Hollyvane");
        [&] { QVERIFY2(!window.isEmpty(), "no main window"); }();
        [&] { QVERIFY2(R().WaitToHear(mark, "Title"), qPrintable(R().SpokenSince(mark).join(" | "))); }();
        return window;
    }

    // The program's windows on the screen, its menu's included.
    QStringList ProgramWindows()
    {
        QStringList windows;
        for (const QString &id : D().Run("xdotool", {"search", "--onlyvisible", "--classname", "^hollyvane$"})
                                     .split(u'\n', Qt::SkipEmptyParts))
            windows << id;
        return windows;
    }

    // Waits to hear the text after the mark; a failure shows what was heard.
    void Hear(qsizetype mark, const QString &text)
    {
        QVERIFY2(R().WaitToHear(mark, text),
                 qPrintable("not heard: " + text + "; heard: " + R().SpokenSince(mark).join(" | ")));
    }
    // What is heard from the mark on, once it has settled: nothing new for a while.
    QStringList Settled(qsizetype mark)
    {
        QStringList heard = R().SpokenSince(mark);
        for (int i = 0; i < 20; ++i) {
            QThread::msleep(400);
            const QStringList now = R().SpokenSince(mark);
            if (now == heard)
                break;
            heard = now;
        }
        return heard;
    }

private slots:
    void initTestCase()
    {
        FDesktop = std::make_unique<TDesktop>();
        QVERIFY2(FDesktop->IsRunning(), "Xvfb did not start");
        QVERIFY2(FDesktop->EnsureWindowManager(), "openbox did not start");
        FReader = std::make_unique<TScreenReader>(*FDesktop);
        QVERIFY2(FReader->IsRunning(), qPrintable(FReader->Error()));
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
        if (FForm) {
            FForm->kill();
            FForm->waitForFinished(3000);
            FForm.reset();
        }
        FProgram.reset();
        for (const QString &caption : D().VisibleCaptions())
            D().Close(caption);
    }
    void cleanupTestCase()
    {
        FReader.reset();
        FDesktop.reset();
    }

    // What the bottom line and the message under the title say is spoken wherever the focus is:
    // a copy, a search's count, an auto-type into another window, a deletion.
    void MessagesAreSpoken()
    {
        WriteVault();
        const QString window = StartUnlocked();
        D().Click(window, FirstLine.x(), FirstLine.y());
        qsizetype mark = R().Mark();
        D().Keys(window, {"ctrl+c"});
        Hear(mark, "Password copied; cleared in 30 seconds");

        mark = R().Mark();
        D().Keys(window, {"ctrl+f"});
        D().Type(window, "mail");
        Hear(mark, "1 of 3 entries");

        FForm = std::make_unique<QProcess>();
        QProcessEnvironment env = D().Environment();
        env.remove("QT_QPA_PLATFORM");
        FForm->setProcessEnvironment(env);
        FForm->start(LOGIN_FORM_EXE, {QDir(P().Folder()).filePath("../form.txt"), "Sign in"});
        const QString form = D().WaitForWindow("Sign in");
        QVERIFY(!form.isEmpty());
        D().Activate(form);
        D().Click(window, FirstLine.x(), FirstLine.y());
        mark = R().Mark();
        D().Keys(window, {"ctrl+shift+v"});
        Hear(mark, "Typed into “Sign in”");
    }

    // Orca hears of the focus only where it is: back from the idle time's box the password field
    // is spoken, and after Delete in the list the deletion, never a line of the list.
    void FocusIsWhereTheKeysGo()
    {
        WriteVault();
        const QString window = StartUnlocked();
        D().Click(window, FirstLine.x(), FirstLine.y());
        Settled(R().Mark());
        D().Keys(window, {"alt+p"});
        Settled(R().Mark());
        qsizetype mark = R().Mark();
        D().Keys(window, {"ctrl+i"});
        const QString box = D().WaitForWindow("Enter New Timeout in Minutes");
        QVERIFY(!box.isEmpty());
        D().Keys(box, {"Return"});
        Hear(mark, "Hollyvane ends after 5 idle minutes");
        QStringList heard = Settled(mark);
        for (const QString &title : FTitles)
            QVERIFY2(!heard.join(u' ').contains(title), qPrintable(heard.join(" | ")));
        QVERIFY2(heard.filter("Password").size() > 0, qPrintable(heard.join(" | ")));

        D().Click(window, FirstLine.x(), FirstLine.y());
        Settled(R().Mark());
        mark = R().Mark();
        D().Keys(window, {"Delete"});
        Hear(mark, "Deleted Bank account. Ctrl+Z brings it back.");
        heard = Settled(mark);
        for (const QString &title : FTitles.mid(1))
            QVERIFY2(!heard.join(u' ').contains(title), qPrintable(heard.join(" | ")));
    }

    // Alt+T with Orca running moves to the title, and no more: the menu, which Alt pressed alone
    // opens, stays shut.
    void AltLetterOnlyMoves()
    {
        WriteVault();
        const QString window = StartUnlocked();
        for (int i = 0; i < 8; ++i) {
            D().Keys(window, {"alt+l"});
            Settled(R().Mark());
            const qsizetype mark = R().Mark();
            D().Keys(window, {"alt+t"});
            Hear(mark, "Title");
            Settled(mark);
            QCOMPARE(ProgramWindows(), QStringList {window});
        }
    }

    // The idle end's countdown is spoken, wherever the focus is.
    void CountdownIsSpoken()
    {
        WriteVault(32000); // the countdown of the last 30 s begins 2 s after the last key
        const qsizetype mark = R().Mark();
        StartUnlocked();
        Hear(mark, "Hollyvane ends in");
    }
};

QTEST_MAIN(TestScreenReader)
#include "TestScreenReader.moc"
