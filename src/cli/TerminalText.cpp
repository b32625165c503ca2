// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalText.h"

#include "Terminal.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace Terminal {

void SayNoPassword()
{
    if (InputIsTerminal() && InputEnded())
        std::fputc('\n', stderr);
    Complain(QStringLiteral("No password given."));
}

QString ReadNotes()
{
    if (InputIsTerminal()) {
        std::fputs("Notes (Ctrl+D on a line of its own ends them):\n", stderr);
        std::fflush(stderr);
    }
    // Nothing of standard input is buffered before this: the secrets are read from it byte by byte.
    QFile input;
    if (!input.open(STDIN_FILENO, QIODevice::ReadOnly))
        return {};
    QString notes = QString::fromUtf8(input.readAll());
    notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (notes.endsWith(u'\n'))
        notes.chop(1);
    return notes;
}

} // namespace Terminal
