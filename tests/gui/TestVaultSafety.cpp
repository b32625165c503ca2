// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include <QStringEncoder>

#include <sys/stat.h>

using namespace TestSupport;

// Vaults in odd states, opened through the window: none loses an entry or its key.
class TestVaultSafety : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;
    const QStringList FTitles{"Bank account", "Mail account", "Shop account", "Work account", "Club account"};

    // The entries below the count of a profile file, read with the password and a key file
    // holding key, the way the store reads them, in a folder of their own.
    static QList<QStringList> ReadEntries(const QByteArray &profile, const QByteArray &key,
                                          const QByteArray &password = TGuiFixture::Password)
    {
        QTemporaryDir dir;
        WriteBytes(dir.filePath("p.ini"), profile);
        WriteBytes(dir.filePath("k.dat"), key);
        TdmiDat cipher(nullptr, dir.filePath("k.dat"));
        cipher.DeriveKey(password);
        TIniFile ini(dir.filePath("p.ini"));
        const TSetup setup = TRecordStore::ReadSetup(ini);
        TRecordStore store(ini, cipher, setup.Seed, setup.Dimmer);
        QList<QStringList> entries;
        const int count = store.ScanCatalogue().Count;
        for (int i = 0; i < count; ++i) {
            const TRecord r = store.ReadRecord(RecordSection(i));
            entries.append({r.Title, r.Link, r.Name, r.Pass, r.Notes});
        }
        return entries;
    }

    static QByteArray Utf16Le(const QByteArray &utf8)
    {
        return "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(QString::fromUtf8(utf8)));
    }

    static bool IsFifo(const QString &path)
    {
        struct stat info{};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISFIFO(info.st_mode);
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void VaultComesThroughUnharmed_data()
    {
        QTest::addColumn<QString>("vault");
        QTest::addColumn<int>("exitCode"); // -1: the window opens
        QTest::addColumn<QString>("message"); // the last box; %1 is the key file's path, %2 the profile file's
        const QString damaged = QStringLiteral(
            "The profile file %2 is damaged: its entries are enciphered but its settings hold no password.");
        const QString missing = QStringLiteral("The key file %1 is missing.");
        const QString unreadable = QStringLiteral("The key file %1 cannot be read.");
        QTest::newRow("profile with a UTF-8 mark") << "utf8-mark" << -1 << QString();
        QTest::newRow("profile in UTF-16 LE") << "utf16" << -1 << QString();
        QTest::newRow("settings missing") << "no-settings" << 4 << damaged;
        QTest::newRow("settings mangled") << "mangled-settings" << 4 << damaged;
        QTest::newRow("profile missing beside the key") << "no-profile" << -1 << QString();
        QTest::newRow("profile without entries beside the key") << "plain-empty" << -1 << QString();
        QTest::newRow("key missing") << "key-missing" << 9 << missing;
        QTest::newRow("key a dangling link") << "key-dangling" << 9 << missing;
        QTest::newRow("key a folder") << "key-folder" << 9 << unreadable;
        QTest::newRow("key a FIFO") << "key-fifo" << 9 << unreadable;
        QTest::newRow("key empty") << "key-empty" << 9 << unreadable;
        QTest::newRow("new key cannot be written")
            << "plain-key-fails" << 9 << QStringLiteral("Unable to Create Master Key");
        QTest::newRow("re-key cannot be written") << "plain-rekey-fails" << -1 << QString();
    }
    void VaultComesThroughUnharmed()
    {
        QFETCH(QString, vault);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const bool plain = vault.startsWith("plain");
        F->WriteProfile(vault == "plain-empty" ? QStringList() : FTitles, !plain);
        const QByteArray key = CountingKey();
        const QList<QStringList> before = ReadEntries(F->IniBytes(), key);
        const QString keyPath = F->KeyPath();
        const QString oldKeyPath = keyPath + ".old";
        const QString iniPath = F->IniPath();

        QByteArray profile = F->IniBytes();
        if (vault == "utf8-mark")
            profile.prepend("\xEF\xBB\xBF");
        else if (vault == "utf16")
            profile = Utf16Le(profile);
        else if (vault == "no-settings")
            profile = profile.mid(profile.indexOf("[Item-0000]"));
        else if (vault == "mangled-settings")
            profile.replace("[_Setup_]", "[_Set up_]");
        WriteBytes(iniPath, profile);
        if (vault == "no-profile")
            QVERIFY(QFile::remove(iniPath));
        if (vault.startsWith("key-"))
            QVERIFY(QFile::remove(keyPath));
        if (vault == "key-dangling")
            QVERIFY(QFile::link(keyPath + ".gone", keyPath));
        if (vault == "key-folder")
            QVERIFY(QDir().mkdir(keyPath));
        if (vault == "key-fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(keyPath).constData(), 0600), 0);
        if (vault == "key-empty")
            WriteBytes(keyPath, {});

        // Start: the dialogs answered as a user would, Yes to a new password.
        const bool newPassword = plain || vault == "no-profile";
        if (newPassword) {
            DialogScript::QueueAnswer(mrYes);
            TGuiFixture::AnswerNewPasswordDialog("new-password");
        } else if (exitCode != 4) {
            TGuiFixture::AnswerPasswordDialog(TGuiFixture::Password);
        }
        if (exitCode >= 0)
            DialogScript::QueueAnswer(mrOk);
        std::optional<TFileSizeLimit> limit;
        if (vault == "plain-key-fails")
            limit.emplace(100); // the old key cannot be kept
        if (vault == "plain-rekey-fails")
            limit.emplace(300); // the keys can be written, the profile cannot
        if (exitCode >= 0) {
            QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
            QCOMPARE(F->Exit.Code, exitCode);
            QCOMPARE(DialogScript::TakeShown().last().Text,
                     QString(message).replace("%1", keyPath).replace("%2", iniPath));
        } else if (vault == "plain-rekey-fails") {
            QVERIFY_THROWS_EXCEPTION(EIniFileException, frmMain->FormShow());
        } else {
            frmMain->FormShow();
            QVERIFY(!F->Exit.Code);
        }
        limit.reset();

        // Where the original key is, and what it reads.
        const bool keptAside = vault == "no-profile" || vault == "plain-empty" || vault == "plain-rekey-fails";
        if (vault.startsWith("key-")) {
            QCOMPARE(QFileInfo(keyPath).isDir(), vault == "key-folder");
            QCOMPARE(IsFifo(keyPath), vault == "key-fifo");
            QCOMPARE(QFileInfo(keyPath).isSymLink(), vault == "key-dangling");
            QCOMPARE(QFileInfo(keyPath).isFile(), vault == "key-empty");
            if (vault == "key-empty")
                QCOMPARE(QFileInfo(keyPath).size(), 0);
        } else if (keptAside) {
            QCOMPARE(ReadBytes(oldKeyPath), key);
            QCOMPARE(ReadBytes(keyPath).size(), 256);
        } else {
            QCOMPARE(ReadBytes(keyPath), key);
        }
        QCOMPARE(QFile::exists(oldKeyPath), keptAside);

        // What the profile file holds, and what it reads with the original password and key.
        if (vault == "no-profile") {
            QCOMPARE(frmMain->FCount, 0);
            QCOMPARE(ReadEntries(profile, key), before); // when it comes back
            return;
        }
        if (exitCode >= 0 || vault == "plain-rekey-fails")
            QCOMPARE(F->IniBytes(), profile);
        if (exitCode == 4)
            return; // the file as the user had it, unread without its settings
        if (vault == "utf8-mark" || vault == "utf16") {
            QCOMPARE(TGuiFixture::ListTitles(), (QStringList{"Bank account", "Club account", "Mail account",
                                                             "Shop account", "Work account"}));
            // A save writes the file back in its own encoding.
            TGuiFixture::Pick(0);
            frmMain->btnSaveClick();
            QVERIFY(F->IniBytes().startsWith(profile.left(vault == "utf16" ? 2 : 3)));
        }
        QCOMPARE(ReadEntries(F->IniBytes(), key), before);
        if (vault != "plain-rekey-fails")
            return;
        // Until the file holds the new password the window saves as the file says; the next
        // save writes everything under it.
        frmMain->btnClearClick();
        QTest::keyClicks(frmMain->eTitle, "Added account");
        frmMain->btnSaveClick();
        QList<QStringList> after = before;
        after.append({"Added account", "", "", "", ""});
        QCOMPARE(ReadEntries(F->IniBytes(), ReadBytes(keyPath), "new-password"), after);
        QVERIFY(TRecordStore::ReadSetup(TIniFile(iniPath)).Seed != 0);
        QVERIFY(!QFile::exists(oldKeyPath));
    }

    void CtrlGAfterAGarbledUnlockWritesNothing()
    {
        // The right password over another vault's key file: every field deciphers to garbage.
        F->WriteProfile(FTitles);
        QByteArray otherKey(256, '\0');
        for (int i = 0; i < otherKey.size(); ++i)
            otherKey[i] = char((i * 167 + 13) & 0xFF);
        WriteBytes(F->KeyPath(), otherKey);
        F->ShowUnlocked();
        QVERIFY(TGuiFixture::ListTitles() != FTitles);
        const QByteArray profile = F->IniBytes(); // as the unlock left it, with its verifier
        DialogScript::QueueAnswer(mrOk); // the confirmation
        TGuiFixture::AnswerNewPasswordDialog("new-password");
        DialogScript::QueueAnswer(mrOk); // the refusal
        QTest::keyClick(frmMain->eTitle, Qt::Key_G, Qt::ControlModifier);
        QVERIFY(!F->Exit.Code);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1].Text, QStringLiteral("The password does not open every entry; nothing was changed."));
        QCOMPARE(F->IniBytes(), profile);
        QVERIFY(TdmiDat::IsPasswordSet(frmMain->FSeed, frmMain->FDimmer));
    }

    void CtrlGFailedWriteChangesNothing()
    {
        // The file cannot be written: the entries and the password stay as they were.
        F->WriteProfile(FTitles);
        F->ShowUnlocked();
        const QByteArray profile = F->IniBytes();
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerNewPasswordDialog("new-password");
        {
            TFileSizeLimit limit(100);
            QTest::keyClick(frmMain->eTitle, Qt::Key_G, Qt::ControlModifier);
        }
        const QList<TShownDialog> shown = DialogScript::TakeShown();
        QCOMPARE(shown.last().Kind, QStringLiteral("Exception"));
        QCOMPARE(shown.last().Text, QStringLiteral("Unable to write to %1.").arg(F->IniPath()));
        QCOMPARE(F->IniBytes(), profile);
        QVERIFY(!F->Exit.Code);
        QCOMPARE(frmMain->FDimmer, TGuiFixture::Dimmer());
        QCOMPARE(ReadEntries(F->IniBytes(), ReadBytes(F->KeyPath())).size(), FTitles.size());
        QCOMPARE(dmiDat->GetDimmer(), TGuiFixture::Dimmer()); // the key store still holds the old password
    }
};

QTEST_MAIN(TestVaultSafety)
#include "TestVaultSafety.moc"
