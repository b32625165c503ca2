// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileBytes.h"
#include "Hardening.h"
#include "IniFile.h"
#include "MemoryScan.h"
#include "Process.h"
#include "SealedVault.h"
#include "SecureMemory.h"
#include "TestSupport.h"
#include "TextArena.h"

#include <QtTest>

#include <algorithm>

#include <sodium.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The flags of the mapping that holds address, from /proc/self/smaps ("lo" locked, "dd" left
// out of core dumps).
QByteArrayList MappingFlags(const void *address)
{
    QFile smaps("/proc/self/smaps");
    if (!smaps.open(QIODevice::ReadOnly))
        return {};
    bool inside = false;
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype blank = line.indexOf(' ');
        if (dash > 0 && blank > dash && !line.startsWith("VmFlags")) {
            bool ok = false;
            const quintptr begin = line.first(dash).toULongLong(&ok, 16);
            const quintptr end = line.sliced(dash + 1, blank - dash - 1).toULongLong(nullptr, 16);
            if (ok)
                inside = quintptr(address) >= begin && quintptr(address) < end;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.sliced(8).simplified().split(' ');
        }
    }
    return {};
}

// The hexadecimal text of random bytes, kept inverted (see MemoryScan).
QByteArray InvertedHexProbe()
{
    QByteArray probe(48, Qt::Uninitialized);
    for (char &c : probe)
        c = char(~"0123456789ABCDEF"[randombytes_uniform(16)]);
    return probe;
}

void PutProbe(QByteArray &text, const QByteArray &inverted)
{
    for (const char c : inverted)
        text.append(char(~c));
}

// Whether bytes are the probe's text, compared without a copy of it.
bool IsProbe(QByteArrayView bytes, const QByteArray &inverted)
{
    return bytes.size() == inverted.size()
           && std::equal(bytes.begin(), bytes.end(), inverted.begin(), [](char b, char i) { return b == char(~i); });
}

// Holds the vault key that the test seals with.
class TTestKeeper : public TVaultKeeper
{
public:
    const TVaultKey *VaultKey() const override { return Key.get(); }
    const TVaultKey &UnlockVault(const QString &, const TSealedHeader &) override { return *Key; }
    std::unique_ptr<TVaultKey> Key;
};

} // namespace

class TestSecureMemory : public QObject
{
    Q_OBJECT

private slots:
    void StartsZeroedAndIsWipedAtTheExitCodes()
    {
        TSecureBytes bytes(256);
        QVERIFY(std::all_of(bytes.data(), bytes.data() + bytes.size(), [](std::uint8_t b) { return b == 0; }));
        std::fill(bytes.data(), bytes.data() + bytes.size(), std::uint8_t(0xA5));
        // A sealed vault's bytes, read and written.
        TFileBytes opened(TFileBytes::Secret);
        std::fill_n(opened.Allocate(1000), 1000, 'S');
        TTextArena written;
        written.SetSecret(true);
        const TArenaText text = written.Copy(QByteArray(100, 'S'));
        // What the real exit runs before the process ends without destructors.
        RunExitRoutines();
        QVERIFY(std::all_of(bytes.data(), bytes.data() + bytes.size(), [](std::uint8_t b) { return b == 0; }));
        QCOMPARE(opened.Bytes(), QByteArray(1000, '\0'));
        QCOMPARE(text.View(), QByteArray(100, '\0'));
    }

    void SecretMemoryIsLockedAndLeftOutOfDumps_data()
    {
        QTest::addColumn<bool>("arena");
        QTest::newRow("file bytes") << false;
        QTest::newRow("arena") << true;
    }
    void SecretMemoryIsLockedAndLeftOutOfDumps()
    {
        QFETCH(bool, arena);
        TFileBytes bytes(TFileBytes::Secret);
        TTextArena texts;
        texts.SetSecret(true);
        const QByteArray secret(1000, 'S');
        char *data = arena ? texts.Copy(secret).Data : bytes.Allocate(secret.size());
        std::copy(secret.begin(), secret.end(), data);
        const QByteArrayList flags = MappingFlags(data);
        QVERIFY2(flags.contains("dd"), flags.join(' ').constData());
#ifndef __SANITIZE_ADDRESS__ // the address sanitizer makes mlock a call that does nothing
        QVERIFY2(flags.contains("lo"), flags.join(' ').constData());
#endif
    }

    // A sealed vault opened, written to and sealed again: once the profile file object is gone,
    // neither a value that the file held nor one written into it is left in readable memory, in
    // UTF-8 or UTF-16, whatever byte-order mark the text inside begins with.
    void SealedVaultLeavesNoPlainCopy_data()
    {
        QTest::addColumn<QByteArray>("mark");
        QTest::newRow("no mark") << QByteArray();
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-16 LE mark") << QByteArray("\xFF\xFE");
    }
    void SealedVaultLeavesNoPlainCopy()
    {
        QFETCH(QByteArray, mark);
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("hollyvane.ini");
        const QByteArray keyFile = TestSupport::CountingKey();
        TTestKeeper keeper;
        keeper.Key = TVaultKey::DeriveNew("password1", TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(
                                                               keyFile.constData()), 256), 1, 8);
        SealedVault::SetKeeper(&keeper);
        const QByteArray stored = InvertedHexProbe();
        const QByteArray written = InvertedHexProbe();
        {
            QByteArray legacy;
            legacy.reserve(200);
            legacy.append("[_Setup_]\r\nSeed=9\r\nDimmer=881\r\n\r\n[Item-0000]\r\neP=");
            PutProbe(legacy, stored);
            legacy.append("\r\n");
            // ASCII in UTF-16 LE: every byte followed by a zero, made without a copy in between.
            QByteArray text = mark;
            text.reserve(mark.size() + 2 * legacy.size());
            for (const char c : legacy) {
                text.append(c);
                if (mark.startsWith('\xFF'))
                    text.append('\0');
            }
            TestSupport::WriteBytes(path, keeper.Key->Seal(text));
            sodium_memzero(legacy.data(), size_t(legacy.size()));
            sodium_memzero(text.data(), size_t(text.size()));
        }
        {
            TIniFile ini(path);
            QVERIFY(ini.IsSealed());
            QVERIFY(IsProbe(ini.ReadBytes("Item-0000", "eP").value_or(""), stored));
            QByteArray value;
            value.reserve(written.size());
            PutProbe(value, written);
            ini.WriteBytes("Item-0000", "eU", value);
            sodium_memzero(value.data(), size_t(value.size()));
            ini.UpdateFile();
            QVERIFY(MemoryScan::CopiesInMemory(stored) >= 1);
            QVERIFY(MemoryScan::CopiesInMemory(written) >= 1);
        }
        SealedVault::SetKeeper(nullptr);
        for (const QByteArray &probe : {stored, written})
            for (const QByteArray &form : {probe, MemoryScan::Widened(probe)})
                QCOMPARE(MemoryScan::CopiesInMemory(form), 0);
        QByteArray opened; // the text sealed again in its encoding
        QCOMPARE(keeper.Key->Open(TestSupport::ReadBytes(path), opened), TSealedResult::Ok);
        QVERIFY(opened.startsWith(mark));
        QCOMPARE(opened.count('\0'), mark.isEmpty() || mark.startsWith('\xEF') ? 0 : (opened.size() - 2) / 2);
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
