// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>

#include <functional>

class TVault;

// One command of hollyvane-cli: its name, a line about it, its arguments for the usage line,
// its options (declared on the command's own parser, which adds --help) and its work, which
// returns the exit code.
struct TCommand
{
    QString Name;
    QString Summary;
    QString Arguments;
    std::function<void(QCommandLineParser &)> Declare;
    std::function<int(const QCommandLineParser &, TVault &)> Run;
};

// The commands of each file, in the order the help lists them.
QList<TCommand> ReadingCommands(); // ls, show, totp, info (Reading.cpp)
QList<TCommand> EditingCommands(); // add, edit, rm, generate (Editing.cpp)
QList<TCommand> TransferCommands(); // import, export (Transfer.cpp)
QList<TCommand> ClipCommands(); // clip (Clip.cpp)
QList<TCommand> VaultCommands(); // passwd, seal, unseal, merge, stignore (VaultCommands.cpp)
QList<TCommand> CheckCommands(); // check (Check.cpp)

// Helpers for the commands.
namespace CommandSupport {
// The help of the TITLE argument of the commands that work on one entry.
inline const QString TitleHelp = QStringLiteral("The entry's title, in any case, or its #number (ls --numbers).");
// Writes text to standard output as UTF-8, at once.
void Print(const QString &text);
// A usage error of the command: the message on standard error, exit code 1.
[[noreturn]] void UsageError(const QString &message);
// The option's value as a whole number in [low, high], or a usage error.
int NumberOption(const QCommandLineParser &parser, const QString &name, int low, int high, int defaultValue);
// The first positional argument, TITLE; a usage error when it is missing or when more than
// 1 + extra positional arguments are given.
QString TitleArgument(const QCommandLineParser &parser, int extra = 0);
// A usage error, saying why, when a file cannot be written at path: its folder is missing or
// not writable, or path is a folder.
void RequireWritable(const QString &path);
// One paragraph broken at blanks into lines of at most width columns (a longer word keeps a
// line of its own).
QString Wrapped(const QString &text, int width);
} // namespace CommandSupport
