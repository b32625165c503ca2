// Hollyvane: start-up, shutdown and the process exit codes.
//
// Exit codes: 0 the window was closed (or the password removed with Ctrl+G); 2 the password
// dialog was closed; 5 a wrong password; 6 no key could be derived from the password; 9 the
// master key file could not be created; 100 the idle timeout passed.
#include "Application.h"

#include "Dialogs.h"
#include "Exceptions.h"
#include "Main.h"
#include "Pass.h"
#include "Process.h"
#include "WindowLook.h"
#include "iDat.h"

int main(int argc, char *argv[])
{
    TApplication application(argc, argv);
    application.setWindowIcon(HollyvaneIcon());
    LoadFormFonts();
    try {
        frmMain = new TfrmMain;
        frmPass = new TfrmPass;
        dmiDat = new TdmiDat(frmPass);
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
