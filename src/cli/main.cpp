// SPDX-License-Identifier: GPL-3.0-or-later
// hollyvane-cli: the vault of Hollyvane on the command line.
//
// Exit codes: 0 success; 1 a usage error (also an unknown entry, ls WORDS that match nothing,
// an unreadable CSV file, an export file that cannot be written, no display for clip); 2 no
// password was given; 3 the window runs with the same files; 4 the profile file is damaged, or
// the file given is no profile file; 5 a wrong password; 6 no key could be derived from the password;
// 7 the files are not in a private folder of the user, or their lock cannot be taken; 9 the
// master key file is missing or could not be read or created.
#include "ClipModule.h"
#include "CommandLine.h"
#include "Terminal.h"

#include "Display.h"
#include "Exceptions.h"
#include "Hardening.h"
#include "Process.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char *argv[])
{
    HardenProcess();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    std::unique_ptr<QCoreApplication> application;
    if (NeedsDisplay(arguments)) {
        if (!HasDisplay(QProcessEnvironment::systemEnvironment())) {
            Complain(QStringLiteral("clip needs a graphical session, and none was found (DISPLAY and WAYLAND_DISPLAY "
                                    "are not set)"));
            return 1;
        }
        try {
            application = ClipModule::MakeApplication(argc, argv);
        } catch (const Exception &e) {
            Complain(e.Message());
            return 1;
        }
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("hollyvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HV_VERSION));
    int code = 1;
    try {
        code = RunCommandLine(arguments);
    } catch (const Exception &e) {
        Complain(e.Message());
    }
    RunExitRoutines();
    return code;
}
