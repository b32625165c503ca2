// SPDX-License-Identifier: GPL-3.0-or-later
#include "SignalExit.h"

#include "HandlerEdge.h"
#include "Process.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal's number travels as one byte from its handler through a pipe to a notifier in the event
// loop, which ends the process there, since a handler itself may call only async-signal-safe
// functions.
int WriteEnd = -1;

void ForwardSignal(int signo)
{
    // write can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t written = write(WriteEnd, &byte, 1);
    errno = saved;
}

void IgnoreSignal(int) {}

void Handle(int signo, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signo, &action, nullptr);
}

} // namespace

void InstallSignalExit()
{
    Handle(SIGXFSZ, IgnoreSignal);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default: the process ends at once
    WriteEnd = ends[1];
    const int readEnd = ends[0];
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    const auto endBySignal = [readEnd] {
        unsigned char signo = 0;
        if (read(readEnd, &signo, 1) == 1)
            ExitProcess(128 + signo);
    };
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, Guarded(endBySignal));
    // Installed last, so that no signal meets a pipe or notifier that is not ready; SIGTERM (15)
    // gives exit code 143.
    for (const int signo : {SIGTERM, SIGHUP, SIGINT})
        Handle(signo, ForwardSignal);
}
