// SPDX-License-Identifier: GPL-3.0-or-later
#include "Dialogs.h"
#include "PasswordPrompt.h"
#include "TestSupport.h"
#include "iDat.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// The password dialog as the unlock sequence sees it, answered by the test.
class TFakePrompt : public TPasswordPrompt
{
public:
    void SetCaption(const QString &caption) override { Caption = caption; }
    void SetHeight(int height) override { Height = height; }
    void SetPasswordChar(QChar c) override { PasswordChar = c; }
    int ShowModal() override
    {
        ++Shown;
        return Result;
    }
    QByteArray GetPassword() const override { return Password; }

    QString Caption;
    int Height = 0;
    QChar PasswordChar;
    int Shown = 0;
    int Result = mrOk;
    QByteArray Password;
};

// Bytes of a key, kept inverted so that the test holds no copy of them.
QByteArray InvertedProbe(const TdmiDat::TKey &key)
{
    QByteArray probe(32, Qt::Uninitialized);
    for (int i = 0; i < probe.size(); ++i)
        probe[i] = char(~key[100 + i]);
    return probe;
}

// How many times the probe's bytes stand in this process's readable memory.
int CopiesInMemory(const QByteArray &inverted)
{
    QFile maps("/proc/self/maps");
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    const int mem = open("/proc/self/mem", O_RDONLY);
    constexpr std::size_t ChunkSize = 1 << 20;
    const std::size_t size = ChunkSize + std::size_t(inverted.size());
    auto *buffer = static_cast<std::uint8_t *>(
        mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    const auto ownStart = quintptr(buffer);
    const auto first = std::uint8_t(~inverted[0]);
    int copies = 0;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[1].startsWith('r'))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const quintptr end = range[1].toULongLong(nullptr, 16);
        for (quintptr at = range[0].toULongLong(nullptr, 16); at < end; at += ChunkSize) {
            const ssize_t got = pread(mem, buffer, std::min<quintptr>(size, end - at), off_t(at));
            for (ssize_t i = 0; i + inverted.size() <= got && i < ssize_t(ChunkSize); ++i) {
                if (buffer[i] != first || (at + i >= ownStart && at + i < ownStart + size))
                    continue;
                qsizetype k = 1;
                while (k < inverted.size() && buffer[i + k] == std::uint8_t(~inverted[k]))
                    ++k;
                copies += k == inverted.size();
            }
        }
    }
    sodium_memzero(buffer, size);
    munmap(buffer, size);
    close(mem);
    return copies;
}

} // namespace

class TestMasterKey : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }

private slots:
    void init()
    {
        QFile::remove(KeyPath());
        QFile::remove(KeyPath() + ".old");
        DialogScript::Start();
    }
    void cleanup() { DialogScript::Reset(); }

    void CreatesKeyFile()
    {
        TdmiDat dat(nullptr, KeyPath());
        QVERIFY(dat.CreateMasterKey());
        dat.LoadMasterKey();
        const QByteArray bytes = ReadBytes(KeyPath());
        QCOMPARE(bytes.size(), 256);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(dat.MasterKey().data()), 256), bytes);
        QCOMPARE(QFileInfo(KeyPath()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void KeyFileBecomesPrivateWhenRead()
    {
        // As a key file copied from a Windows disk arrives.
        WriteBytes(KeyPath(), CountingKey());
        QVERIFY(QFile::setPermissions(KeyPath(), QFileDevice::Permissions(0x0777) | QFileDevice::ReadOwner
                                                     | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TdmiDat dat(nullptr, KeyPath());
        dat.LoadMasterKey();
        QCOMPARE(QFileInfo(KeyPath()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
    }

    // What a test can see of the guarded memory: once the data module is gone, no copy of its
    // master key or derived key is left anywhere in the process's readable memory.
    void KeysAreGoneWithTheDataModule()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        auto dat = std::make_unique<TdmiDat>(nullptr, KeyPath());
        QVERIFY(dat->CreateMasterKey());
        QVERIFY(dat->DeriveKey("password1"));
        QByteArray probes[2];
        for (int i = 0; i < 2; ++i) {
            TdmiDat::TKey key = i == 0 ? dat->MasterKey() : dat->DerivedKey();
            probes[i] = InvertedProbe(key);
            sodium_memzero(key.data(), key.size());
        }
        for (const QByteArray &probe : probes)
            QVERIFY(CopiesInMemory(probe) >= 1);
        dat.reset();
        for (const QByteArray &probe : probes)
            QCOMPARE(CopiesInMemory(probe), 0);
    }

    void ShortAndLongKeyFiles()
    {
        WriteBytes(KeyPath(), QByteArray(100, '\x07'));
        TdmiDat shortKey(nullptr, KeyPath());
        shortKey.LoadMasterKey();
        QByteArray expected = QByteArray(100, '\x07') + QByteArray(156, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(shortKey.MasterKey().data()), 256), expected);

        const QByteArray longFile = CountingKey() + QByteArray(44, 'z');
        WriteBytes(KeyPath(), longFile);
        TdmiDat longKey(nullptr, KeyPath());
        longKey.LoadMasterKey();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(longKey.MasterKey().data()), 256), CountingKey());
        QCOMPARE(ReadBytes(KeyPath()), longFile);
    }

    void FolderAtTheKeyPathEndsWith9()
    {
        QVERIFY(QDir(FDir.path()).mkdir("hollyvane.dat"));
        TExitRecorder exit;
        TFakePrompt prompt;
        prompt.Password = "new password";
        TdmiDat dat(&prompt, KeyPath());
        DialogScript::QueueAnswer(mrYes);
        DialogScript::QueueAnswer(mrOk);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(0, 0));
        QCOMPARE(exit.Code, 9);
        auto shown = DialogScript::TakeShown();
        shown.removeFirst(); // the offer of a new password
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Information"));
        QCOMPARE(shown[0].Text, QStringLiteral("Unable to Create Master Key"));
        QDir(FDir.path()).rmdir("hollyvane.dat");
    }

    void NewKeysAndSeedsLookRandom()
    {
        // 64 new vaults: 16,384 key bytes should fall evenly on the 256 values (a chi-square
        // of 255 degrees of freedom stays far below 400), half of them odd; 64 seeds of 1..255
        // mostly differ. Keys from the clock fail all three.
        constexpr int Vaults = 64;
        std::array<int, 256> counts{};
        int odd = 0;
        QSet<int> seeds;
        for (int v = 0; v < Vaults; ++v) {
            TFakePrompt prompt;
            prompt.Password = "new password";
            TdmiDat dat(&prompt, KeyPath());
            DialogScript::QueueAnswer(mrYes);
            QCOMPARE(dat.Unlock(0, 0), 1);
            QVERIFY(dat.GetSeed() >= 1 && dat.GetSeed() <= 255);
            seeds.insert(dat.GetSeed());
            for (const char c : ReadBytes(KeyPath())) {
                ++counts[static_cast<unsigned char>(c)];
                odd += c & 1;
            }
        }
        const double expected = Vaults * 256 / 256.0;
        double chiSquare = 0;
        for (const int n : counts)
            chiSquare += (n - expected) * (n - expected) / expected;
        QVERIFY2(chiSquare < 400, qPrintable(QString::number(chiSquare)));
        QVERIFY2(std::abs(odd - Vaults * 128) < Vaults * 256 / 20, qPrintable(QString::number(odd)));
        QVERIFY2(seeds.size() >= 45, qPrintable(QString::number(seeds.size())));
    }

    void NewPasswordKeepsTheOldKeyUntilTheEntriesAreEnciphered()
    {
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Password = "new password";
        TdmiDat dat(&prompt, KeyPath());
        DialogScript::QueueAnswer(mrYes);
        QCOMPARE(dat.Unlock(0, 0), 1);
        QCOMPARE(ReadBytes(dat.OldKeyFile()), CountingKey());
        QCOMPARE(QFileInfo(dat.OldKeyFile()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        dat.RemoveOldMasterKey();
        QVERIFY(!QFile::exists(dat.OldKeyFile()));
        QCOMPARE(ReadBytes(KeyPath()).size(), 256);
    }

    void FailedNewKeyKeepsTheOldOne()
    {
        // The old key cannot be kept (a file-size limit stops any write of it): nothing is replaced.
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Password = "new password";
        TdmiDat dat(&prompt, KeyPath());
        TExitRecorder exit;
        DialogScript::QueueAnswer(mrYes);
        DialogScript::QueueAnswer(mrOk);
        {
            TFileSizeLimit limit(100);
            QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(0, 0));
        }
        QCOMPARE(exit.Code, 9);
        QCOMPARE(DialogScript::TakeShown().last().Text, QStringLiteral("Unable to Create Master Key"));
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), QStringList{"hollyvane.dat"});
    }

    void UnlockWithPasswordSet_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("dimmer");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("exitCode"); // -1: unlocked
        QTest::addColumn<QString>("message");
        const int sum = TdmiDat::PasswordSum(QStringLiteral("password1"));
        QTest::newRow("right") << 9 << sum << QByteArray("password1") << -1 << QString();
        QTest::newRow("same letters in other order") << 9 << sum << QByteArray("1drowssap") << -1 << QString();
        QTest::newRow("wrong") << 9 << sum << QByteArray("password2") << 5 << QStringLiteral("Bad Password");
        QTest::newRow("seed alone counts as set") << 7 << 0 << QByteArray("password1") << 5
                                                  << QStringLiteral("Bad Password");
    }
    void UnlockWithPasswordSet()
    {
        QFETCH(int, seed);
        QFETCH(int, dimmer);
        QFETCH(QByteArray, password);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Password = password;
        TdmiDat dat(&prompt, KeyPath());
        TExitRecorder exit;
        if (exitCode < 0) {
            QCOMPARE(dat.Unlock(seed, dimmer), 0);
            QCOMPARE(dat.GetSeed(), seed);
            QCOMPARE(dat.GetDimmer(), dimmer);
            QVERIFY(dat.DerivedKey() != TdmiDat::TKey{});
            QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        } else {
            DialogScript::QueueAnswer(mrOk);
            QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(seed, dimmer));
            QCOMPARE(exit.Code, exitCode);
            const auto shown = DialogScript::TakeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].Kind, QStringLiteral("Error"));
            QCOMPARE(shown[0].Text, message);
        }
        QCOMPARE(prompt.Caption, QStringLiteral("Enter Password"));
        QCOMPARE(prompt.Height, 72);
        QCOMPARE(prompt.PasswordChar, QChar(u'#'));
    }

    void UnlockSetsNewPassword()
    {
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Password = "new password";
        TdmiDat dat(&prompt, KeyPath());
        DialogScript::QueueAnswer(mrYes);
        QCOMPARE(dat.Unlock(5, -5), 1); // 5 and -5 add up to no password
        QCOMPARE(DialogScript::TakeShown()[0].Text, QStringLiteral("No Password Detected\n\nDo you want to set one now?"));
        QCOMPARE(prompt.Caption, QStringLiteral("Enter New Password"));
        QCOMPARE(prompt.Height, 127);
        QCOMPARE(prompt.PasswordChar, QChar());
        QVERIFY(dat.GetSeed() >= 1 && dat.GetSeed() <= 255);
        QCOMPARE(dat.GetDimmer(), TdmiDat::PasswordSum(QStringLiteral("new password")));
        const QByteArray newKey = ReadBytes(KeyPath());
        QCOMPARE(newKey.size(), 256);
        QVERIFY(newKey != CountingKey());

        // A second unlock changes nothing and asks nothing.
        QCOMPARE(dat.Unlock(0, 0), 0);
        QCOMPARE(prompt.Shown, 1);
        QCOMPARE(dat.GetDimmer(), TdmiDat::PasswordSum(QStringLiteral("new password")));
    }

    void UnlockDeclinedKeepsEverything()
    {
        TFakePrompt prompt;
        TdmiDat dat(&prompt, KeyPath());
        DialogScript::QueueAnswer(mrNo);
        QCOMPARE(dat.Unlock(0, 0), 0);
        QCOMPARE(prompt.Shown, 0);
        QVERIFY(!dat.HasPassword());
        QVERIFY(!QFile::exists(KeyPath()));
        QCOMPARE(dat.DerivedKey(), TdmiDat::TKey{});
    }

    void UnlockCancelledEndsWith2AndKeepsTheKeyFile_data()
    {
        QTest::addColumn<int>("seed");
        QTest::newRow("password set") << 9;
        QTest::newRow("new password") << 0;
    }
    void UnlockCancelledEndsWith2AndKeepsTheKeyFile()
    {
        QFETCH(int, seed);
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Result = mrCancel;
        TdmiDat dat(&prompt, KeyPath());
        TExitRecorder exit;
        if (seed == 0)
            DialogScript::QueueAnswer(mrYes);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(seed, 0));
        QCOMPARE(exit.Code, 2);
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
    }
};

QTEST_GUILESS_MAIN(TestMasterKey)
#include "TestMasterKey.moc"
