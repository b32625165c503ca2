// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolder.h"
#include "Dialogs.h"
#include "MemoryScan.h"
#include "FakePrompt.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cmath>
#include <sodium.h>

using namespace MemoryScan;
using namespace TestSupport;

namespace {

// Bytes of a key, kept inverted so that the test holds no copy of them.
QByteArray InvertedProbe(const TdmiDat::TKey &key)
{
    // The probe holds the complement of key bytes 100 to 131; a key byte 0x0F is stored as 0xF0.
    // The buffer may start uninitialized because the loop writes all 32 bytes.
    QByteArray probe(32, Qt::Uninitialized);
    for (int i = 0; i < probe.size(); ++i)
        probe[i] = char(~key[100 + i]);
    // The probes are still alive when the last scan must count 0 copies, which can hold only
    // because these bytes differ from the key's own.
    return probe;
}

} // namespace

// Drives TdmiDat through real key files in a temporary folder, with a fake prompt typing the
// passwords and a script answering the dialogs. A test lays out the key file, queues the answers
// in the order the dialogs will come, calls Unlock and then compares the return value, the dialogs
// shown and the files on disk. Where the program would end, a TProcessExit exception is expected
// instead and TExitRecorder holds the exit code. Functions ending in _data supply the rows for the
// test of the same name.
class TestMasterKey : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole run, so what a test leaves in it is there for the next one
    // unless init() removes it.
    QTemporaryDir FDir;
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so rows don't
    // see each other's key files.
    void init()
    {
        // Only plain files directly in the folder are listed. Subfolders stay, so a test that puts
        // a folder at the key path has to remove it itself.
        for (const QString &name : QDir(FDir.path()).entryList(QDir::Files))
            QFile::remove(FDir.filePath(name));
        DialogScript::Start();
    }
    // Qt Test runs this after a failed test too, so the dialog script is reset whatever the
    // outcome.
    void cleanup() { DialogScript::Reset(); }

    void CreatesKeyFile()
    {
        // No prompt is passed: creating and loading a key must work without asking the user
        // anything.
        TdmiDat dat(nullptr, KeyPath());
        QVERIFY(dat.CreateMasterKey());
        dat.LoadMasterKey();
        const QByteArray bytes = ReadBytes(KeyPath());
        QCOMPARE(bytes.size(), 256);
        // Memory and disk must agree in all 256 bytes, or a vault enciphered now could not be
        // opened from the file later.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(dat.MasterKey().data()), 256), bytes);
        // Qt keeps the permissions in four hex digits: owner, user, group, others. The mask 0x0777
        // drops the owner digit, and read and write for the user leave 0x0600, the same as Unix
        // mode 0600.
        QCOMPARE(QFileInfo(KeyPath()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    }

    void KeyFileBecomesPrivateWhenRead()
    {
        // As a key file copied from a Windows disk arrives.
        WriteBytes(KeyPath(), CountingKey());
        // Sets everything for everyone, the owner digit included, so that the narrowing seen below
        // can come only from LoadMasterKey.
        QVERIFY(QFile::setPermissions(KeyPath(), QFileDevice::Permissions(0x0777) | QFileDevice::ReadOwner
                                                     | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        TdmiDat dat(nullptr, KeyPath());
        dat.LoadMasterKey();
        QCOMPARE(QFileInfo(KeyPath()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // Only the permissions may change; the key bytes have to come through untouched.
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
    }

    // What a test can see of the guarded memory: once the data module is gone, no copy of its
    // master key or derived key is left anywhere in the process's readable memory.
    void KeysAreGoneWithTheDataModule()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        // Held by pointer so that the module can be destroyed in the middle of the test, while the
        // probes live on.
        auto dat = std::make_unique<TdmiDat>(nullptr, KeyPath());
        QVERIFY(dat->CreateMasterKey());
        QVERIFY(dat->DeriveKey("password1"));
        QByteArray probes[2];
        for (int i = 0; i < 2; ++i) {
            // This takes a copy of the key, which would itself be found by the scan, so it has to
            // be gone before the copies are counted.
            TdmiDat::TKey key = i == 0 ? dat->MasterKey() : dat->DerivedKey();
            probes[i] = InvertedProbe(key);
            // sodium_memzero is used because a compiler may drop a plain memset on a variable that
            // is not read again.
            sodium_memzero(key.data(), key.size());
        }
        // Finding the keys while the module lives shows that the scan works. Without this, the
        // zero expected afterwards would prove nothing.
        for (const QByteArray &probe : probes)
            QVERIFY(CopiesInMemory(probe) >= 1);
        // Runs the destructor; from here on neither key may be found.
        dat.reset();
        for (const QByteArray &probe : probes)
            QCOMPARE(CopiesInMemory(probe), 0);
    }

    void ShortAndLongKeyFiles()
    {
        // A file shorter than a key is accepted: its 100 bytes come first and the other 156 are
        // zero, 256 in all.
        WriteBytes(KeyPath(), QByteArray(100, '\x07'));
        TdmiDat shortKey(nullptr, KeyPath());
        shortKey.LoadMasterKey();
        QByteArray expected = QByteArray(100, '\x07') + QByteArray(156, '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(shortKey.MasterKey().data()), 256), expected);

        // 256 + 44 = 300 bytes. The first 256 are the key and the rest is ignored.
        const QByteArray longFile = CountingKey() + QByteArray(44, 'z');
        WriteBytes(KeyPath(), longFile);
        TdmiDat longKey(nullptr, KeyPath());
        longKey.LoadMasterKey();
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(longKey.MasterKey().data()), 256), CountingKey());
        // Loading must not cut the file down to the part that was used.
        QCOMPARE(ReadBytes(KeyPath()), longFile);
    }

    // The data folder swapped for another after its check: no key file is written into the other.
    void NoKeyFileIntoASwappedFolder()
    {
        const QString folder = FDir.filePath("swapped/hollyvane");
        QVERIFY(QDir().mkpath(folder));
        // An empty string means the folder passed its check; any other text would be the reason it
        // did not.
        QCOMPARE(::PrepareDataFolder(folder), QString());
        // The checked folder moves away and a new one takes its path, so the path alone can't tell
        // the two apart.
        QVERIFY(QDir().rename(folder, folder + ".checked"));
        QVERIFY(QDir().mkdir(folder));
        TdmiDat dat(nullptr, folder + "/hollyvane.dat");
        QVERIFY(!dat.CreateMasterKey());
        // Hidden files are listed too, so a temporary file with a leading dot would also be
        // caught.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QVERIFY(QDir(folder).removeRecursively());
        // With the checked folder back at its path the same object creates the key. The refusal
        // was thus due to the folder and does not stick.
        QVERIFY(QDir().rename(folder + ".checked", folder));
        QVERIFY(dat.CreateMasterKey());
    }

    void FolderAtTheKeyPathEndsWith9()
    {
        // A folder under the key file's name cannot be replaced by a file, which makes creating
        // the key fail even when the tests run with full rights.
        QVERIFY(QDir(FDir.path()).mkdir("hollyvane.dat"));
        TExitRecorder exit;
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        // The answers are used in this order: yes to the offer of a new password, then OK to the
        // message about the failure.
        DialogScript::QueueAnswer(mrYes);
        DialogScript::QueueAnswer(mrOk);
        // The exit arrives as an exception, so the test can go on and look at the code and the
        // dialogs.
        QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(0, 0));
        QCOMPARE(exit.Code, 9);
        auto shown = DialogScript::TakeShown();
        shown.removeFirst(); // the offer of a new password
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Information"));
        QCOMPARE(shown[0].Text, QStringLiteral("Unable to Create Master Key"));
        // init() deletes files only, so this folder would otherwise block the key path for the
        // tests that follow.
        QDir(FDir.path()).rmdir("hollyvane.dat");
    }

    void NewKeysAndSeedsLookRandom()
    {
        // 64 new vaults: 16,384 key bytes should fall evenly on the 256 values (a chi-square
        // of 255 degrees of freedom stays far below 400), half of them odd; 64 seeds of 1..255
        // mostly differ. Keys from the clock fail all three.
        constexpr int Vaults = 64;
        // One counter for each byte value, summed over all vaults; a single key of 256 bytes would
        // be too small a sample.
        std::array<int, 256> counts{};
        int odd = 0;
        QSet<int> seeds;
        for (int v = 0; v < Vaults; ++v) {
            TFakePrompt prompt;
            prompt.Passwords = {"new password"};
            // The path is the same in each round, so from the second on Unlock replaces a key and
            // puts the former one aside. Reading KeyPath() still gives the new key alone.
            TdmiDat dat(&prompt, KeyPath(), &prompt);
            DialogScript::QueueAnswer(mrYes);
            // Unlock returns 1 when a new password was set, and 0 when an existing one was
            // accepted or the offer was declined.
            QCOMPARE(dat.Unlock(0, 0), 1);
            QVERIFY(dat.GetSeed() >= 1 && dat.GetSeed() <= 255);
            seeds.insert(dat.GetSeed());
            for (const char c : ReadBytes(KeyPath())) {
                // char may be signed: byte 0xFF would be index -1 without the cast, and is 255
                // with it.
                ++counts[static_cast<unsigned char>(c)];
                odd += c & 1;
            }
        }
        // 64 * 256 / 256.0 = 64 hits expected for each value. The divisor is a double so that the
        // sum below is not done in integers.
        const double expected = Vaults * 256 / 256.0;
        double chiSquare = 0;
        for (const int n : counts)
            chiSquare += (n - expected) * (n - expected) / expected;
        QVERIFY2(chiSquare < 400, qPrintable(QString::number(chiSquare)));
        // 8,192 odd bytes are expected and the difference must stay below 16,384 / 20 = 819. The
        // standard deviation is 64, so chance alone practically never gets there.
        QVERIFY2(std::abs(odd - Vaults * 128) < Vaults * 256 / 20, qPrintable(QString::number(odd)));
        // 64 draws from 255 values give about 57 different ones on average, so 45 leaves room for
        // bad luck but not for a seed that hardly changes.
        QVERIFY2(seeds.size() >= 45, qPrintable(QString::number(seeds.size())));
    }

    void NewPasswordKeepsTheOldKeyUntilTheEntriesAreEnciphered()
    {
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        DialogScript::QueueAnswer(mrYes);
        QCOMPARE(dat.Unlock(0, 0), 1);
        // The entries are still enciphered under the old key at this point. If the program stopped
        // now, this copy would be the only way to read them.
        QCOMPARE(ReadBytes(dat.OldKeyFile()), CountingKey());
        // The copy is as secret as the key file and gets the same private permissions.
        QCOMPARE(QFileInfo(dat.OldKeyFile()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
        // To be called once the entries are enciphered under the new key; it deletes the copy,
        // while the key file keeps the new key.
        dat.RemoveOldMasterKey();
        QVERIFY(!QFile::exists(dat.OldKeyFile()));
        QCOMPARE(ReadBytes(KeyPath()).size(), 256);
    }

    // Keys kept aside by earlier new passwords (one of them may open another vault) are never
    // overwritten: the key replaced now goes under the next free name, and only that copy goes
    // once the entries are enciphered under the new key.
    void KeptKeysAreNeverOverwritten_data()
    {
        // Element n of the list is the content of OldKeyFile(n) before Unlock runs.
        QTest::addColumn<QList<QByteArray>>("kept"); // .old, .old.1, … before the new password
        QTest::addColumn<int>("copy");               // where the replaced key is kept; -1: nowhere new
        const QByteArray other(256, 'o');
        const QByteArray another(256, 'a');
        QTest::newRow("no key kept yet") << QList<QByteArray>{} << 0;
        QTest::newRow("another vault's key kept") << QList<QByteArray>{other} << 1;
        QTest::newRow("two keys kept") << QList<QByteArray>{other, another} << 2;
        // The key is already on disk under a kept name, so a second copy is not needed. The next
        // row has it under the second name, so all kept files must be compared, not just the
        // first.
        QTest::newRow("the key in use kept already") << QList<QByteArray>{CountingKey()} << -1;
        QTest::newRow("kept after another one") << QList<QByteArray>{other, CountingKey()} << -1;
    }
    void KeptKeysAreNeverOverwritten()
    {
        QFETCH(QList<QByteArray>, kept);
        QFETCH(int, copy);
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        // The kept files have to be in place before Unlock, which looks for a free name among
        // them.
        for (int n = 0; n < kept.size(); ++n)
            WriteBytes(dat.OldKeyFile(n), kept[n]);
        DialogScript::QueueAnswer(mrYes);
        QCOMPARE(dat.Unlock(0, 0), 1);
        QCOMPARE(ReadBytes(KeyPath()).size(), 256);
        QVERIFY(ReadBytes(KeyPath()) != CountingKey());
        for (int n = 0; n < kept.size(); ++n)
            QCOMPARE(ReadBytes(dat.OldKeyFile(n)), kept[n]);
        // With one other key kept and copy 1 this gives 2 files, 3 with the key file itself. With
        // copy -1 nothing is added: 1 kept file and the key file make 2.
        const int files = int(kept.size()) + (copy < 0 ? 0 : 1);
        // Counting the files catches a copy under a name that the test does not look at.
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files).size(), 1 + files);
        if (copy >= 0) {
            QCOMPARE(ReadBytes(dat.OldKeyFile(copy)), CountingKey());
            QCOMPARE(QFileInfo(dat.OldKeyFile(copy)).permissions() & 0x0777,
                     QFileDevice::ReadUser | QFileDevice::WriteUser);
        }
        // Removes only the copy made by this Unlock. In the rows with -1 no copy was made, so
        // nothing may go, not even the kept file that equals the replaced key.
        dat.RemoveOldMasterKey();
        for (int n = 0; n < kept.size(); ++n)
            QCOMPARE(ReadBytes(dat.OldKeyFile(n)), kept[n]);
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files).size(), 1 + int(kept.size()));
    }

    void ChangedCopyOfTheOldKeyStays()
    {
        // Whatever took the copy's place after it was made is not the copy: it stays.
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        DialogScript::QueueAnswer(mrYes);
        QCOMPARE(dat.Unlock(0, 0), 1);
        // Stands for another program writing to that name between Unlock and the removal. The size
        // is unchanged, so only the content shows that it is a different file.
        WriteBytes(dat.OldKeyFile(), QByteArray(256, 'x'));
        dat.RemoveOldMasterKey();
        QCOMPARE(ReadBytes(dat.OldKeyFile()), QByteArray(256, 'x'));
    }

    void FailedNewKeyKeepsTheOldOne()
    {
        // The old key cannot be kept (a file-size limit stops any write of it): nothing is replaced.
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        TExitRecorder exit;
        DialogScript::QueueAnswer(mrYes);
        DialogScript::QueueAnswer(mrOk);
        {
            // A key needs 256 bytes, so a limit of 100 makes writing the copy fail. The block ends
            // the limit before the checks that follow.
            TFileSizeLimit limit(100);
            QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(0, 0));
        }
        QCOMPARE(exit.Code, 9);
        QCOMPARE(DialogScript::TakeShown().last().Text, QStringLiteral("Unable to Create Master Key"));
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        // Neither a new key nor a partly written copy may be left beside the old key file.
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), QStringList{"hollyvane.dat"});
    }

    // A wrong password gets another try, up to three; without a verifier for this key file the
    // password is typed twice, and two that differ count as a wrong try.
    void UnlockWithPasswordSet_data()
    {
        QTest::addColumn<int>("seed");
        QTest::addColumn<int>("dimmer");
        QTest::addColumn<QString>("verifier"); // "stored", "none" or "other key file"
        QTest::addColumn<QByteArrayList>("typed");
        QTest::addColumn<int>("exitCode"); // -1: unlocked
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("captions");
        // The check value stored with a vault for this password; Unlock receives it as the dimmer.
        const int sum = TdmiDat::PasswordSum(QStringLiteral("password1"));
        const QString bad = QStringLiteral("Bad Password");
        const QString differ = QStringLiteral("The two passwords differ.");
        const QString enter = QStringLiteral("Enter Password");
        const QString confirm = QStringLiteral("Confirm Password");
        const QByteArray right = "password1";
        // Two letters swapped leave the check value the same, so this password passes that test
        // and only the verifier or typing it twice can expose it.
        const QByteArray transposed = "passowrd1"; // the same check value
        QTest::newRow("right") << 9 << sum << "stored" << QByteArrayList{right} << -1 << QStringList()
                               << QStringList{enter};
        QTest::newRow("transposed, then right") << 9 << sum << "stored" << QByteArrayList{transposed, right} << -1
                                                << QStringList{bad} << QStringList{enter, enter};
        QTest::newRow("wrong twice, then right")
            << 9 << sum << "stored" << QByteArrayList{"password2", "password3", right} << -1 << QStringList{bad, bad}
            << QStringList{enter, enter, enter};
        // The right password stands fourth but must not be asked for: the third failure ends the
        // program with 5, and the captions show three prompts.
        QTest::newRow("wrong three times") << 9 << sum << "stored"
                                           << QByteArrayList{"password2", transposed, "password3", right} << 5
                                           << QStringList{bad, bad, bad} << QStringList{enter, enter, enter};
        // Seed 7 with dimmer 0 is not taken for a vault without a password, so no new one is
        // offered. The password typed does not match the check value and all three tries fail.
        QTest::newRow("seed alone counts as set") << 7 << 0 << "none" << QByteArrayList{right} << 5
                                                  << QStringList{bad, bad, bad} << QStringList{enter, enter, enter};
        QTest::newRow("first opening, typed twice") << 9 << sum << "none" << QByteArrayList{right, right} << -1
                                                    << QStringList() << QStringList{enter, confirm};
        // The swapped password passes the check value, so the confirmation is asked for; it
        // differs, which uses up one try. The second pair agrees and unlocks.
        QTest::newRow("first opening, transposed, then right")
            << 9 << sum << "none" << QByteArrayList{transposed, right, right, right} << -1 << QStringList{differ}
            << QStringList{enter, confirm, enter, confirm};
        // Three pairs that differ make three failed tries, six prompts in all. The order within a
        // pair does not matter.
        QTest::newRow("first opening, never the same twice")
            << 9 << sum << "none" << QByteArrayList{right, transposed, right, transposed, transposed, right} << 5
            << QStringList{differ, differ, differ} << QStringList{enter, confirm, enter, confirm, enter, confirm};
        // "password2" already fails the check value, so its confirmation is skipped and the next
        // prompt is a fresh try.
        QTest::newRow("first opening, wrong, then right twice")
            << 9 << sum << "none" << QByteArrayList{"password2", right, right} << -1 << QStringList{bad}
            << QStringList{enter, enter, confirm};
        // A verifier belongs to one key file. One made for another says nothing about the password
        // here, so the vault is treated as one without a verifier.
        QTest::newRow("verifier of another key file") << 9 << sum << "other key file" << QByteArrayList{right, right}
                                                      << -1 << QStringList() << QStringList{enter, confirm};
    }
    void UnlockWithPasswordSet()
    {
        QFETCH(int, seed);
        QFETCH(int, dimmer);
        QFETCH(QString, verifier);
        QFETCH(QByteArrayList, typed);
        QFETCH(int, exitCode);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, captions);
        // Makes the verifier for "password1" under the given key. It writes that key to the key
        // path on the way and leaves it there.
        const auto made = [this](const QByteArray &key) {
            WriteBytes(KeyPath(), key);
            TdmiDat cipher(nullptr, KeyPath());
            cipher.DeriveKey("password1");
            return TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey());
        };
        const QString stored = verifier == "none"             ? QString()
                               : verifier == "other key file" ? made(QByteArray(256, '\x07'))
                                                              : made(CountingKey());
        // Has to come after made(), which may have left another key at this path.
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = typed;
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        TExitRecorder exit;
        // One OK for each error expected; a test without messages queues nothing.
        for (qsizetype i = 0; i < messages.size(); ++i)
            DialogScript::QueueAnswer(mrOk);
        if (exitCode < 0) {
            QCOMPARE(dat.Unlock(seed, dimmer, stored), 0);
            QCOMPARE(dat.GetSeed(), seed);
            QCOMPARE(dat.GetDimmer(), dimmer);
            // A second module derives the key from the right password on its own, so the
            // comparison does not rest on what Unlock did.
            TdmiDat right(nullptr, KeyPath());
            right.DeriveKey("password1");
            QCOMPARE(dat.DerivedKey(), right.DerivedKey());
            // A verifier is made only where none stood for this key file, and for the right password.
            QCOMPARE(dat.NewVerifier().isEmpty(), verifier == "stored");
            if (verifier != "stored")
                QCOMPARE(TVerifier::Check(dat.NewVerifier(), right.DerivedKey(), right.MasterKey()),
                         TVerifier::TVerdict::Matches);
            // The captions compared below also show that this second call did not prompt again.
            QCOMPARE(dat.Unlock(seed, dimmer, stored), 0); // once a run
        } else {
            QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(seed, dimmer, stored));
            QCOMPARE(exit.Code, exitCode);
            // After a failed unlock the object must not pass for one that has a password.
            QVERIFY(!dat.HasPassword());
        }
        QStringList shown;
        for (const TShownDialog &dialog : DialogScript::TakeShown()) {
            QCOMPARE(dialog.Kind, QStringLiteral("Error"));
            shown.append(dialog.Text);
        }
        QCOMPARE(shown, messages);
        QCOMPARE(prompt.Captions, captions);
        // The last prompt shown decides: a confirmation has the taller window and the hint, while
        // a first entry has neither, even when it follows a confirmation that failed.
        QCOMPARE(prompt.Height, captions.last() == "Confirm Password" ? 127 : 72);
        QCOMPARE(prompt.Hint, captions.last() == "Confirm Password"
                                  ? QStringLiteral("This vault has not been opened here before: type the password "
                                                   "again to confirm it.")
                                  : QString());
        QCOMPARE(prompt.PasswordChar, QChar(u'#'));
        // Unlocking with an existing password leaves the key file alone, whether it succeeds or
        // not.
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
        QCOMPARE(QDir(FDir.path()).entryList(QDir::Files), QStringList{"hollyvane.dat"});
    }

    // A vault with entries stays in the Windows format; a new one is sealed, as the offer says.
    void UnlockSetsNewPassword_data()
    {
        QTest::addColumn<bool>("sealsNewVault");
        QTest::addColumn<QString>("offer");
        const QString offer = QStringLiteral("No Password Detected\n\nDo you want to set one now?");
        QTest::newRow("entries") << false << offer;
        QTest::newRow("no entries yet")
            << true << offer + "\n\nThe new vault will be sealed; Ctrl+E turns it back into the Windows format.";
    }
    void UnlockSetsNewPassword()
    {
        QFETCH(bool, sealsNewVault);
        QFETCH(QString, offer);
        WriteBytes(KeyPath(), CountingKey());
        TFakePrompt prompt;
        prompt.Passwords = {"new password"};
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        DialogScript::QueueAnswer(mrYes);
        // Unlock tells whether a password is set from the sum of seed and dimmer, not from each by
        // itself.
        QCOMPARE(dat.Unlock(5, -5, QString(), sealsNewVault), 1); // 5 and -5 add up to no password
        QCOMPARE(DialogScript::TakeShown()[0].Text, offer);
        QCOMPARE(prompt.Caption, QStringLiteral("Enter New Password"));
        QCOMPARE(prompt.WindowsFormat, !sealsNewVault);
        QVERIFY(dat.GetSeed() >= 1 && dat.GetSeed() <= 255);
        // The new check value belongs to the password typed in the prompt, and the seed is drawn
        // anew instead of keeping the 5 passed in.
        QCOMPARE(dat.GetDimmer(), TdmiDat::PasswordSum(QStringLiteral("new password")));
        const QByteArray newKey = ReadBytes(KeyPath());
        QCOMPARE(newKey.size(), 256);
        QVERIFY(newKey != CountingKey());

        // A second unlock changes nothing and asks nothing.
        QCOMPARE(dat.Unlock(0, 0), 0);
        // Still one prompt in all: the object remembers that it is unlocked, although 0 and 0
        // would otherwise bring up the offer again.
        QCOMPARE(prompt.Shown, 1);
        QCOMPARE(dat.GetDimmer(), TdmiDat::PasswordSum(QStringLiteral("new password")));
    }

    void UnlockDeclinedKeepsEverything()
    {
        TFakePrompt prompt;
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        DialogScript::QueueAnswer(mrNo);
        // Declining returns 0 like a normal unlock, so HasPassword() is what tells the two apart.
        QCOMPARE(dat.Unlock(0, 0), 0);
        QCOMPARE(prompt.Shown, 0);
        QVERIFY(!dat.HasPassword());
        // No key file may appear for a vault that has no password.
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
        TdmiDat dat(&prompt, KeyPath(), &prompt);
        TExitRecorder exit;
        // Only seed 0 with dimmer 0 leads to the offer, which needs a yes before the prompt can be
        // cancelled. With seed 9 the prompt comes at once.
        if (seed == 0)
            DialogScript::QueueAnswer(mrYes);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, dat.Unlock(seed, 0));
        QCOMPARE(exit.Code, 2);
        // In the new-password row this shows that the key is replaced only after the prompt was
        // accepted.
        QCOMPARE(ReadBytes(KeyPath()), CountingKey());
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestMasterKey)
#include "TestMasterKey.moc"
