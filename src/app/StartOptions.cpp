// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartOptions.h"

#include "Display.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Qt's own options, which the application object takes from the command line itself.
const QStringList QtOptions{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
    "title", "qwindowicon", "icon", "reverse", "session", "display", "name", "visual", "sync", "nograb", "dograb",
    "style", "stylesheet", "widgetcount", "qmljsdebugger", "testability"};

// The options given that are neither the program's nor Qt's, as typed.
QStringList UnknownOptions(const QCommandLineParser &parser, const QStringList &arguments)
{
    QStringList unknown;
    for (const QString &name : parser.unknownOptionNames()) {
        if (QtOptions.contains(name))
            continue;
        for (const QString &argument : arguments.mid(1)) {
            const QString typed = argument.section(u'=', 0, 0);
            const bool named = typed == QStringLiteral("-") + name || typed == QStringLiteral("--") + name;
            if (named && !unknown.contains(typed))
                unknown.append(typed);
        }
    }
    return unknown;
}

} // namespace

std::optional<int> HandleStartOptions(int argc, char *argv[], const QProcessEnvironment &environment)
{
    QStringList arguments;
    {
        // Only for reading the options: the application object that shows windows comes after it.
        QCoreApplication reader(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("hollyvane"));
        QCoreApplication::setApplicationVersion(QStringLiteral(HV_VERSION));
        arguments = QCoreApplication::arguments();
        QCommandLineParser parser;
        parser.setApplicationDescription(
            QStringLiteral("Hollyvane, a small password keeper: one window with the titles of your entries and an "
                           "editor for one of them.\nThe same vault on the command line: hollyvane-cli --help.\n"
                           "Qt's own options (-style, -stylesheet, -platform, -reverse ...) are passed to Qt; "
                           "other arguments are ignored."));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        const QCommandLineOption help = parser.addHelpOption();
        const QCommandLineOption version = parser.addVersionOption();
        parser.parse(arguments); // an unknown option is no error: a launcher may pass anything
        if (parser.isSet(help))
            parser.showHelp(0); // ends the run
        if (parser.isSet(version))
            parser.showVersion(); // ends the run
        if (const QStringList unknown = UnknownOptions(parser, arguments); !unknown.isEmpty())
            std::fprintf(stderr, "hollyvane: ignoring the unknown option%s %s\n", unknown.size() == 1 ? "" : "s",
                         qPrintable(unknown.join(QStringLiteral(", "))));
    }
    // Qt's -platform names a window system of its own choosing.
    if (!HasDisplay(environment) && !arguments.contains(QStringLiteral("-platform"))) {
        std::fputs("Hollyvane needs a graphical session, and none was found (DISPLAY and WAYLAND_DISPLAY are "
                   "not set).\n",
                   stderr);
        return 1;
    }
    return std::nullopt;
}
