// SPDX-License-Identifier: GPL-3.0-or-later
// Hollyvane: start-up, shutdown and the process exit codes.
//
// Exit codes: 0 the window was closed (or the password removed with Ctrl+G); 2 the password
// dialog was closed; 3 another Hollyvane is using the same files; 4 the profile file is damaged
// (or sealed by a newer Hollyvane); 5 a wrong password three times; 6 no key could be derived
// from the password; 7 the data folder is not a private folder of the user, or the lock on the
// files cannot be taken; 9 the master key file is missing or could not be read or created; 100
// the idle timeout passed (or the screen locked); 128 + n the signal n (SIGTERM, SIGHUP, SIGINT)
// ended the run.
// --help and --version print and end with 0; a start without a graphical session ends with 1.
// Other options are Qt's or ignored.
#include "Application.h"

#include "DataFolder.h"
#include "Dialogs.h"
#include "Exceptions.h"
#include "FileLock.h"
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
#include "StartOptions.h"
#include "WindowLook.h"
#include "WindowSettings.h"
#include "iDat.h"

namespace {

constexpr int AlreadyRunning = 3;

[[noreturn]] void Refuse(const QString &message, int exitCode)
{
    MessageDlg(message, TMsgDlgType::Error, mbOK, 0);
    ExitProcess(exitCode);
}

// Two processes on the same pair of files would each write from their own view of them: the
// files are held for the whole run, and a lock left by a process that died is free. A second
// start asks the running one to come forward, and says that it runs only when it gets no answer.
// A lock that cannot be taken at all ends the start: it could not keep a second writer away.
void LockFiles(TFileLock &lock, const QString &lockFile, const QString &dataFile)
{
    switch (lock.TryLock()) {
    case TFileLock::TResult::Taken:
        AddExitRoutine([&lock] { lock.Unlock(); });
        return;
    case TFileLock::TResult::Busy:
        if (!TInstanceChannel::AskToShow(dataFile))
            Refuse(QStringLiteral("Hollyvane is already running with %1").arg(dataFile), AlreadyRunning);
        ExitProcess(AlreadyRunning);
    case TFileLock::TResult::Failed:
        Refuse(QStringLiteral("Unable to lock %1: %2").arg(lockFile, lock.ErrorString()), ExitFilesNotSafe);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    HardenProcess();
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (const std::optional<int> code = HandleStartOptions(argc, argv, environment))
        return *code;
    const QByteArray platform = ChoosePlatform(environment);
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
    if (const QString refused = PrepareDataFolder(); !refused.isEmpty())
        Refuse(refused, ExitFilesNotSafe);
    const QString dataFile = DataFilePath(QStringLiteral(".ini"));
    const QString lockFile = DataFilePath(QStringLiteral(".lock"));
    TFileLock lock(lockFile);
    LockFiles(lock, lockFile, dataFile);
    TInstanceChannel channel(dataFile);
    try {
        frmMain = new TfrmMain;
        frmPass = new TfrmPass;
        frmNewPass = new TfrmNewPass;
        dmiDat = new TdmiDat(frmPass, QString(), frmNewPass);
        dmiDat->SetVaultFile(dataFile);
        SealedVault::SetKeeper(dmiDat);
        // A locked screen or a machine going to sleep ends the run as the idle timeout does.
        TSessionWatcher sessionWatcher([] { frmMain->Timer1Timer(); });
        if (!frmMain->Settings().RestoreGeometry())
            CentreOnScreen(frmMain);
        frmMain->show();
        QObject::connect(&channel, &TInstanceChannel::ShowRequested, frmMain, [] { BringForward(frmMain); });
        if (!channel.Listen())
            qWarning("Hollyvane: a second start cannot reach this one (%s)", qPrintable(channel.ErrorString()));
        application.exec();
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (...) {
        ShowException(QString());
    }
    RunExitRoutines();
    return 0;
}
