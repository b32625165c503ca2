// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include "Command.h"
#include "Terminal.h"
#include "Vault.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Turns the program's arguments into the run of one command, in two parses. The global parser
// stops at the command's name and leaves the rest, options included, to a second parser that the
// chosen TCommand fills through Declare. Run then gets that parser and a TVault made from the
// global profile option. NeedsDisplay repeats the first parse without output or exit, so it can be
// asked before RunCommandLine.
QList<TCommand> AllCommands()
{
    return ReadingCommands() + EditingCommands() + TransferCommands() + ClipCommands() + VaultCommands() + CheckCommands();
}

// Help fits a terminal of 80 columns.
constexpr int HelpWidth = 80;

QString CommandList()
{
    QString text = QStringLiteral("Commands:\n");
    // Two blanks and the name padded to 10 make 12, so the later lines of a wrapped summary start
    // under its first, with 68 columns left for the text.
    const QString indent(12, u' ');
    for (const TCommand &command : AllCommands()) {
        QString summary = CommandSupport::Wrapped(command.Summary, HelpWidth - int(indent.size()));
        summary.replace(u'\n', u'\n' + indent);
        text += QStringLiteral("  %1%2\n").arg(command.Name.leftJustified(10), summary);
    }
    return text + QStringLiteral("\n'hollyvane-cli COMMAND --help' describes a command.");
}

const QCommandLineOption ProfileOption({QStringLiteral("p"), QStringLiteral("profile")},
                                       QStringLiteral("The profile file; the key file is the file beside it with "
                                                      "the extension .dat. Default: the files the window uses."),
                                       QStringLiteral("FILE"));

const QCommandLineOption HelpOption({QStringLiteral("h"), QStringLiteral("help")},
                                    QStringLiteral("Displays help on commandline options."));

// The parser's help with this usage line first.
QString HelpText(const QCommandLineParser &parser, const QString &usage)
{
    const QString text = parser.helpText();
    // The text is kept from its first line break on, which swaps the parser's own usage line for
    // this one.
    return QStringLiteral("Usage: ") + usage + text.mid(text.indexOf(u'\n')) + (text.endsWith(u'\n') ? "" : "\n");
}

// The global options, up to the command's name.
void DeclareGlobal(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        CommandSupport::Wrapped(QStringLiteral("Hollyvane's vault on the command line: the same files, password and "
                                               "rules as the window."),
                                HelpWidth)
        + QStringLiteral("\n\n") + CommandList());
    parser.addOption(ProfileOption);
    parser.addOption(HelpOption);
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
                                 QStringLiteral("COMMAND [options] [arguments]"));
    // Without this the global parser would reject a command's options as unknown. For "add T
    // --user u" the positional arguments are add, T, --user and u.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
}

} // namespace

bool NeedsDisplay(const QStringList &arguments)
{
    QCommandLineParser parser;
    DeclareGlobal(parser);
    // parse only reports failure, where process would print and exit; the message is left to
    // RunCommandLine.
    if (!parser.parse(arguments))
        return false;
    const QStringList rest = parser.positionalArguments();
    // Its help needs none.
    return rest.value(0) == QLatin1String("clip") && !rest.contains(QLatin1String("--help"))
        && !rest.contains(QLatin1String("-h"));
}

int RunCommandLine(const QStringList &arguments)
{
    QCommandLineParser global;
    DeclareGlobal(global);
    global.process(arguments); // --version and errors end the run here
    const QStringList rest = global.positionalArguments();
    // Help is declared as a plain option, so process does not act on it and the text can pass
    // through HelpText first.
    if (global.isSet(HelpOption) || rest.isEmpty()) {
        const QString help = HelpText(global, QStringLiteral("hollyvane-cli [options] COMMAND [arguments]"));
        std::fputs(qPrintable(help), rest.isEmpty() && !global.isSet(HelpOption) ? stderr : stdout);
        return global.isSet(HelpOption) ? 0 : 1;
    }
    const QList<TCommand> commands = AllCommands();
    const auto command = std::find_if(commands.begin(), commands.end(),
                                      [&](const TCommand &c) { return c.Name == rest.first(); });
    if (command == commands.end()) {
        Complain(QStringLiteral("unknown command \"%1\"; 'hollyvane-cli --help' lists them.").arg(rest.first()));
        return 1;
    }
    QCommandLineParser parser;
    parser.setApplicationDescription(CommandSupport::Wrapped(command->Summary, HelpWidth));
    parser.addOption(HelpOption);
    command->Declare(parser);
    // process skips the first element as the program's name. Here that is the command's name, so
    // the command's positional arguments start at its TITLE.
    parser.process(rest);
    if (parser.isSet(HelpOption)) {
        // A command without arguments, such as generate, would leave a blank at the end; trimmed
        // drops it.
        const QString usage = QStringLiteral("hollyvane-cli [--profile FILE] %1 [options] %2").arg(command->Name, command->Arguments);
        CommandSupport::Print(HelpText(parser, usage.trimmed()));
        return 0;
    }
    TVault vault(global.value(ProfileOption));
    return command->Run(parser, vault);
}
