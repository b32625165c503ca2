// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartOptions.h"

#include "Display.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

std::optional<int> HandleStartOptions(int argc, char *argv[], const QProcessEnvironment &environment)
{
    {
        // Only for reading the options: the application object that shows windows comes after it.
        QCoreApplication reader(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("hollyvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(HV_VERSION));
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Hollyvane, a small password keeper: one window with the titles of your entries and an "
                           "editor for one of them.\nThe same vault on the command line: hollyvane-cli --help."));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addHelpOption();
        parser.addVersionOption();
        parser.process(reader); // prints the help, the version or the error, and ends the run
    }
    if (!HasDisplay(environment)) {
        std::fputs("Hollyvane needs a graphical session, and none was found (DISPLAY and WAYLAND_DISPLAY are "
                   "not set).\n",
                   stderr);
        return 1;
    }
    return std::nullopt;
}
