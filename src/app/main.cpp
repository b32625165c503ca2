// Hollyvane: start-up, shutdown and the process exit codes.
//
// Exit codes: 0 the window was closed (or the password removed with Ctrl+G); 2 the password
// dialog was closed; 3 another Hollyvane is using the same files; 5 a wrong password; 6 no key
// could be derived from the password; 4 the sealed profile file is damaged or was made by a
// newer Hollyvane; 9 the master key file could not be created or read, or is missing beside a
// sealed profile file; 100 the idle timeout passed.
#include "Application.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Main.h"
#include "Pass.h"
#include "Process.h"
#include "SealedVault.h"
#include "SysUtils.h"
#include "WindowLook.h"
#include "iDat.h"

#include <QLockFile>

#include <csignal>

namespace {

constexpr int AlreadyRunning = 3;

// Two processes on the same pair of files would each write from their own view of them: the
// files are held for the whole run. A lock left by a process that died is taken over.
void LockFiles(QLockFile &lock)
{
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        AddExitRoutine([&lock] { lock.unlock(); });
        return;
    }
    if (lock.error() != QLockFile::LockFailedError)
        return; // a folder that cannot hold the lock cannot be written either: the saves will say so
    MessageDlg(QStringLiteral("Hollyvane is already running with %1").arg(ChangeFileExt(ExeName(), QStringLiteral(".ini"))),
               TMsgDlgType::Error, mbOK, 0);
    ExitProcess(AlreadyRunning);
}

} // namespace

int main(int argc, char *argv[])
{
    // A write past a file-size limit fails with an error the program reports, instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    TApplication application(argc, argv);
    application.setWindowIcon(HollyvaneIcon());
    application.setDesktopFileName(QStringLiteral("hollyvane"));
    LoadFormFonts();
    QLockFile lock(ChangeFileExt(ExeName(), QStringLiteral(".lock")));
    LockFiles(lock);
    try {
        frmMain = new TfrmMain;
        frmPass = new TfrmPass;
        dmiDat = new TdmiDat(frmPass);
        SealedVault::SetKeeper(dmiDat);
        CentreOnScreen(frmMain);
        frmMain->show();
        application.exec();
    } catch (const Exception &e) {
        ShowException(e.Message());
    } catch (...) {
        ShowException(QString());
    }
    RunExitRoutines();
    return 0;
}
