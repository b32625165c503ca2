// SPDX-License-Identifier: GPL-3.0-or-later
#include "Terminal.h"

#include "SysUtils.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <iterator>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// A line longer than this is no password anyone types.
constexpr std::size_t LongestLine = 4096;

// The terminal's settings before the prompt, and with the echo off while it asks.
termios SavedTerminal;
termios QuietTerminal;

// The signals that end the process (Ctrl+C, Ctrl+\, kill, a closed terminal) and the one that
// stops it (Ctrl+Z): while the echo is off the terminal gets it back first.
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGQUIT, SIGHUP};

// Standard input ended (Ctrl+D, an empty pipe) before a whole line came.
bool Ended = false;

extern "C" void RestoreAndEnd(int signal)
{
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    _exit(128 + signal);
}

// Ctrl+Z: the echo back, then stopped as by default; continued, the prompt goes on unseen.
extern "C" void RestoreAndStop(int signal)
{
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
    struct sigaction stop = {}, handler = {};
    stop.sa_handler = SIG_DFL;
    sigaction(signal, &stop, &handler);
    sigset_t only = {};
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal); // stopped here until SIGCONT
    sigaction(signal, &handler, nullptr);
    tcsetattr(STDIN_FILENO, TCSANOW, &QuietTerminal);
    errno = saved;
}

// Continued after a stop this process did not see (SIGSTOP): the echo off again.
extern "C" void HideAgain(int)
{
    const int saved = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &QuietTerminal);
    errno = saved;
}

// The echo off, from construction to destruction, and the signals' handlers with it: a signal
// that comes as the prompt ends waits until the echo and the handlers before are back.
class TQuietPrompt
{
public:
    TQuietPrompt()
    {
        for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
            Handle(EndingSignals[k], RestoreAndEnd, FBefore[k]);
        Handle(SIGTSTP, RestoreAndStop, FBefore[StopIndex]);
        Handle(SIGCONT, HideAgain, FBefore[ContinueIndex]);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &QuietTerminal);
    }
    ~TQuietPrompt()
    {
        sigset_t all = {}, before = {};
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &before);
        tcsetattr(STDIN_FILENO, TCSANOW, &SavedTerminal);
        for (std::size_t k = 0; k < std::size(EndingSignals); ++k)
            sigaction(EndingSignals[k], &FBefore[k], nullptr);
        sigaction(SIGTSTP, &FBefore[StopIndex], nullptr);
        sigaction(SIGCONT, &FBefore[ContinueIndex], nullptr);
        sigprocmask(SIG_SETMASK, &before, nullptr);
    }
    TQuietPrompt(const TQuietPrompt &) = delete;
    TQuietPrompt &operator=(const TQuietPrompt &) = delete;

private:
    static constexpr std::size_t StopIndex = std::size(EndingSignals);
    static constexpr std::size_t ContinueIndex = StopIndex + 1;

    static void Handle(int signal, void (*handler)(int), struct sigaction &before)
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART; // the read goes on after a stop
        sigaction(signal, &action, &before);
    }

    struct sigaction FBefore[ContinueIndex + 1] = {};
};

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
    QuietTerminal = SavedTerminal;
    QuietTerminal.c_lflag &= ~tcflag_t(ECHO);
    QuietTerminal.c_lflag |= ECHONL;
    const TQuietPrompt quiet;
    return ReadLine();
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
