#include "Process.h"
#include "SecureMemory.h"

#include <QtTest>

#include <algorithm>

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
};

QTEST_GUILESS_MAIN(TestSecureMemory)
#include "TestSecureMemory.moc"
