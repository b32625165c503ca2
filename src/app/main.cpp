// SPDX-License-Identifier: GPL-3.0-or-later
// Hollyvane: start-up, shutdown and the process exit codes.
//
// Exit codes: 0 the window was closed (or the password removed with Ctrl+G); 2 the password
// dialog was closed; 3 another Hollyvane is using the same files; 4 the profile file is damaged
// (or sealed by a newer Hollyvane);
// 5 a wrong password three times; 6 no key could be derived from the password; 9 the master key file
// is missing or could not be read or created; 100 the idle timeout passed
// (or the screen locked); 128 + n the signal n (SIGTERM, SIGHUP, SIGINT) ended the run.
#include "Application.h"

#include "DataFolder.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "Hardening.h"
#include "InstanceChannel.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "NewPass.h"
#include "Pass.h"
#include "PlatformChoice.h"
#include "Process.h"
#include "SealedVault.h"
#include "SessionWatcher.h"
#include "SignalExit.h"
#include "WindowLook.h"
#include "WindowSettings.h"
#include "iDat.h"

#include <QLockFile>

namespace {

constexpr int AlreadyRunning = 3;

// Two processes on the same pair of files would each write from their own view of them: the
// files are held for the whole run. A lock left by a process that died is taken over. A second
// start asks the running one to come forward, and says that it runs only when it gets no answer.
void LockFiles(QLockFile &lock, const QString &dataFile)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        AddExitRoutine([&lock] { lock.unlock(); });
        return;
    }
    if (lock.error() != QLockFile::LockFailedError)
        return; // a folder that cannot hold the lock cannot be written either: the saves will say so
    if (!TInstanceChannel::AskToShow(dataFile))
        MessageDlg(QStringLiteral("Hollyvane is already running with %1").arg(dataFile), TMsgDlgType::Error, mbOK, 0);
    ExitProcess(AlreadyRunning);
}

} // namespace

int main(int argc, char *argv[])
{
    HardenProcess();
    const QByteArray platform = ChoosePlatform(QProcessEnvironment::systemEnvironment());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    TApplication application(argc, argv);
    UseMessageBoxes();
    InstallSignalExit();
    if (!platform.isEmpty())
        qunsetenv("QT_QPA_PLATFORM"); // what the program opens (the browser) makes its own choice
    application.setWindowIcon(HollyvaneIcon());
    application.setDesktopFileName(QStringLiteral("hollyvane"));
    LoadFormFonts();
    const QString dataFile = DataFilePath(QStringLiteral(".ini"));
    QLockFile lock(DataFilePath(QStringLiteral(".lock")));
    LockFiles(lock, dataFile);
    TInstanceChannel channel(dataFile);
    try {
        frmMain = new TfrmMain;
        frmPass = new TfrmPass;
        frmNewPass = new TfrmNewPass;
        dmiDat = new TdmiDat(frmPass, QString(), frmNewPass);
        SealedVault::SetKeeper(dmiDat);
        // A locked screen or a machine going to sleep ends the run as the idle timeout does.
        TSessionWatcher sessionWatcher([] { frmMain->Timer1Timer(); });
        if (!frmMain->Settings().RestoreGeometry())
            CentreOnScreen(frmMain);
        frmMain->show();
        QObject::connect(&channel, &TInstanceChannel::ShowRequested, frmMain, [] { BringForward(frmMain); });
        channel.Listen();
        application.exec();
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (...) {
        ShowException(QString());
    }
    RunExitRoutines();
    return 0;
}
