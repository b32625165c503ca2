// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hardening.h"
#include "Process.h"
#include "SecureMemory.h"

#include <QtTest>

#include <algorithm>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TestSecureMemory : public QObject
{
    Q_OBJECT

private slots:
    void StartsZeroedAndIsWipedAtTheExitCodes()
    {
        TSecureBytes bytes(256);
        QVERIFY(std::all_of(bytes.data(), bytes.data() + bytes.size(), [](std::uint8_t b) { return b == 0; }));
        std::fill(bytes.data(), bytes.data() + bytes.size(), std::uint8_t(0xA5));
        // What the real exit runs before the process ends without destructors.
        RunExitRoutines();
        QVERIFY(std::all_of(bytes.data(), bytes.data() + bytes.size(), [](std::uint8_t b) { return b == 0; }));
    }

    // In a child process, so that this one stays as it was.
    void HardenedProcessIsNotDumpable()
    {
        QCOMPARE(prctl(PR_GET_DUMPABLE), 1);
        const pid_t child = fork();
        if (child == 0) {
            rlimit core{};
            const bool hardened = HardenProcess() && prctl(PR_GET_DUMPABLE) == 0
                                  && getrlimit(RLIMIT_CORE, &core) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
            _exit(hardened ? 0 : 1);
        }
        int status = -1;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestSecureMemory)
#include "TestSecureMemory.moc"
