// SPDX-License-Identifier: GPL-3.0-or-later
#include "Command.h"

#include "Process.h"
#include "Terminal.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace CommandSupport {

// Output, argument checks and line wrapping that the commands share. The checks either return
// normally or go through UsageError, which ends the process with code 1, so a caller needs no
// error branch. They are meant to run before a command starts its work.
void Print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void UsageError(const QString &message)
{
    Complain(message);
    ExitProcess(1);
}

int NumberOption(const QCommandLineParser &parser, const QString &name, int low, int high, int defaultValue)
{
    if (!parser.isSet(name))
        return defaultValue;
    bool ok = false;
    // An empty value, trailing letters or a number too large for int clears ok, so such input ends
    // in the same message as one out of range.
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < low || value > high)
        UsageError(QStringLiteral("--%1 takes a number from %2 to %3").arg(name).arg(low).arg(high));
    return value;
}

QString TitleArgument(const QCommandLineParser &parser, int extra)
{
    const QStringList arguments = parser.positionalArguments();
    if (arguments.isEmpty() || arguments.first().trimmed().isEmpty())
        UsageError(QStringLiteral("the command needs a TITLE"));
    if (arguments.size() > 1 + extra)
        UsageError(QStringLiteral("too many arguments (a title of several words goes in quotes)"));
    return arguments.first();
}

void RequireWritable(const QString &path)
{
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    if (!QFileInfo(folder).isDir())
        UsageError(QStringLiteral("No such folder: %1").arg(folder));
    if (file.isDir())
        UsageError(QStringLiteral("%1 is a folder").arg(path));
    // Making a file in a folder takes both write and search permission on it.
    if (access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        UsageError(QStringLiteral("No permission to write in the folder %1").arg(folder));
}

QString Wrapped(const QString &text, int width)
{
    QString out;
    int column = 0;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        // The 1 is the blank before the word. With width 10, "alpha beta gamma" keeps beta (5 + 1
        // + 4 = 10) and breaks before gamma.
        if (column > 0 && column + 1 + word.size() > width) {
            out += u'\n';
            column = 0;
        } else if (column > 0) {
            out += u' ';
            ++column;
        }
        out += word;
        column += int(word.size());
    }
    return out;
}

} // namespace CommandSupport
