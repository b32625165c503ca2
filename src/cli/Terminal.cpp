// SPDX-License-Identifier: GPL-3.0-or-later
#include "Terminal.h"

#include "SysUtils.h"

#include <sodium.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// A line longer than this is no password anyone types.
constexpr std::size_t LongestLine = 4096;

termios SavedTerminal;
bool Ended = false;

// Ctrl+C while the echo is off: the terminal gets its echo back before the process ends.
extern "C" void RestoreAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    _exit(128 + signal);
}

// One line from standard input, read byte by byte into guarded memory: nothing of it stays in a
// stdio buffer. The line end (LF or CRLF) is dropped, and blanks at either end.
std::unique_ptr<TSecureBytes> ReadLine()
{
    TSecureBytes line(LongestLine);
    std::size_t size = 0;
    char c = 0;
    ssize_t got = 0;
    while ((got = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') {
        if (size == LongestLine) {
            Complain(QStringLiteral("the line is longer than %1 bytes").arg(LongestLine));
            return nullptr;
        }
        line[size++] = std::uint8_t(c);
    }
    if (got <= 0 && size == 0) {
        Ended = true;
        return nullptr;
    }
    const QByteArrayView trimmed = TrimView(QByteArrayView(reinterpret_cast<const char *>(line.data()), qsizetype(size)));
    auto secret = std::make_unique<TSecureBytes>(std::size_t(trimmed.size()));
    std::copy(trimmed.begin(), trimmed.end(), secret->data());
    return secret;
}

bool Same(const TSecureBytes &a, const TSecureBytes &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}


} // namespace

namespace Terminal {

bool InputIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

bool InputEnded()
{
    return Ended;
}

QByteArrayView View(const TSecureBytes &secret)
{
    return {reinterpret_cast<const char *>(secret.data()), qsizetype(secret.size())};
}

std::unique_ptr<TSecureBytes> ReadSecret(const QString &prompt)
{
    if (!InputIsTerminal())
        return ReadLine();
    std::fprintf(stderr, "%s: ", qPrintable(prompt));
    std::fflush(stderr);
    tcgetattr(STDIN_FILENO, &SavedTerminal);
    termios quiet = SavedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    struct sigaction restore = {}, before = {};
    restore.sa_handler = RestoreAndEnd;
    sigaction(SIGINT, &restore, &before);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::unique_ptr<TSecureBytes> line = ReadLine();
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    sigaction(SIGINT, &before, nullptr);
    return line;
}

std::unique_ptr<TSecureBytes> ReadNewSecret(const QString &prompt, bool twiceFromPipe,
                                            QString (*check)(QByteArrayView secret))
{
    const bool terminal = InputIsTerminal();
    for (;;) {
        std::unique_ptr<TSecureBytes> first = ReadSecret(prompt);
        if (!first || (!terminal && !twiceFromPipe))
            return first;
        const std::unique_ptr<TSecureBytes> again = ReadSecret(QStringLiteral("Repeat it"));
        if (!again)
            return nullptr;
        QString complaint = Same(*first, *again) ? QString() : QStringLiteral("The two passwords differ");
        if (complaint.isEmpty() && check)
            complaint = check(View(*first));
        if (complaint.isEmpty())
            return first;
        Complain(complaint);
        if (!terminal)
            return nullptr;
    }
}

} // namespace Terminal

void Complain(const QString &message)
{
    QString line = message;
    line.replace(QLatin1String("\n\n"), QLatin1String(" "));
    std::fprintf(stderr, "hollyvane-cli: %s\n", line.toUtf8().constData());
}
