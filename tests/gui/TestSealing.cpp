// SPDX-License-Identifier: GPL-3.0-or-later
// The sealed vault in the window: start-up with a sealed file, the store operations on it,
// Ctrl+E both ways and Ctrl+G. Sealed files written here use low limits; Ctrl+E seals with the
// program's own.
#include "GuiFixture.h"

#include "ProtectionIndicator.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QtEndian>

#include <climits>

namespace {

// Marks a row that flips no bit. Small negative values are taken, since they count from the end of
// the file, so the mark lies far outside them.
constexpr qsizetype NoFlip = -1000;

QByteArray Sealed(const QByteArray &legacy)
{
    return TGuiFixture::LowKey()->Seal(legacy);
}

bool IsSealedFile(const QByteArray &bytes)
{
    return bytes.startsWith("Hollyvane sealed profile 1\n");
}

} // namespace

// The tests read a sealed file by fixed offsets. The first line takes 27 bytes; the operations
// limit follows at 27 and the memory limit in KiB at 31, both 32-bit little-endian. The 16-byte
// salt starts at 35, the key check at 51 and the 24-byte nonce at 67. The cipher text with its tag
// begins at 91. A change to this layout needs every offset below looked at again.
class TestSealing : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    void SealProfile() { F->SealProfile(); }
    static void Ctrl(Qt::Key key) { QTest::keyClick(frmMain->eTitle, key, Qt::ControlModifier); }
    // Reads the entry from the file on disk, not from the window's list, so it shows what a save
    // has really written.
    QString Title(int recNo) const
    {
        TIniFile ini(F->IniPath());
        return TRecordStore(ini, *dmiDat, TGuiFixture::Seed, TGuiFixture::Dimmer())
            .ReadRecord(RecordSection(recNo))
            .Title;
    }

    // The Python reader of docs/FORMAT.md on the file as it is now.
    QByteArray ReadWithTheDocumentedReader(const QByteArray &password = TGuiFixture::Password) const
    {
        // A separate process that shares no code with the window, so it confirms the written
        // format independently. The password goes in with spaces round it, which the reader has to
        // drop. Closing the channel ends its input.
        QProcess reader;
        reader.start("/usr/bin/python3", {HV_SOURCE_DIR "/docs/read_sealed_profile.py", F->IniPath(), F->KeyPath()});
        reader.write("  " + password + " \n");
        reader.closeWriteChannel();
        // A failed reader leaves a warning and, having printed nothing, an empty result.
        // CtrlGKeepsTheVaultSealed relies on that to show that the old password no longer opens
        // the file.
        if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
            qWarning("%s", reader.readAllStandardError().constData());
        return reader.readAllStandardOutput();
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    void StoreOperationsKeepTheVaultSealed()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        SealProfile();
        F->ShowUnlocked();
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Mail account"}));
        QVERIFY(DialogScript::TakeShown().isEmpty());

        QByteArray before = F->IniBytes();
        // Compares the file with the one left by the previous call, so it is called once after
        // each operation. The first 67 bytes, with limits, salt and key check, must stay, as the
        // key is still the same. The nonce must be new: a stream cipher that used one nonce twice
        // under one key would give away how the two texts differ.
        const auto changedAndSealed = [&] {
            const QByteArray now = F->IniBytes();
            const bool ok
                = IsSealedFile(now) && now.sliced(67, 24) != before.sliced(67, 24) && now.first(67) == before.first(67);
            before = now;
            return ok;
        };
        // Save a new entry, pick one, save it changed, delete one.
        QTest::keyClicks(frmMain->eTitle, "Shop account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QVERIFY(changedAndSealed());
        // Entries 0 and 1 exist already, so the new one gets number 2.
        QCOMPARE(Title(2), QStringLiteral("Shop account"));
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->eTitle->text(), QStringLiteral("Bank account"));
        QTest::keyClicks(frmMain->eNotes, " more");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QVERIFY(changedAndSealed());
        TGuiFixture::Pick(1);
        QTest::mouseClick(frmMain->btnDelete, Qt::LeftButton);
        QVERIFY(changedAndSealed());
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Shop account"}));
        // The answer is queued first because the input box opens while the key press is being
        // handled. Seven minutes are stored as milliseconds: 7 * 60 * 1000 = 420000.
        DialogScript::QueueInput(QStringLiteral("7"));
        Ctrl(Qt::Key_I);
        QVERIFY(changedAndSealed());
        QCOMPARE(TIniFile(F->IniPath()).ReadInteger("_Setup_", "Timer", 0), 420000);
    }

    // A sealed vault of more than 32 MiB is opened and sealed in memory of its own: it keeps
    // its bytes as a small one does.
    void LargeSealedVaultKeepsItsBytes()
    {
        F->WriteProfile({"Bank account"});
        // Each line has 2 + 60 + 2 = 64 bytes, and 600000 of them make 38400000, about 36.6 MiB
        // and so above the 32 MiB mark.
        const QByteArray filler = "[Filler]\r\n" + QByteArray("k=" + QByteArray(60, 'v') + "\r\n").repeated(600000);
        const auto key = TGuiFixture::LowKey();
        TestSupport::WriteBytes(F->IniPath(), key->Seal(F->IniBytes() + filler));
        F->ShowUnlocked();
        QCOMPARE(TGuiFixture::ListTitles(), QStringList {"Bank account"});
        QTest::keyClicks(frmMain->eTitle, "Shop account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QByteArray opened;
        // The key that sealed the file opens it again after the window's save, which works because
        // a save keeps the salt and limits. The filler must come back byte for byte although only
        // an entry was added.
        QCOMPARE(key->Open(F->IniBytes(), opened), TSealedResult::Ok);
        QVERIFY(opened.contains(filler));
        QCOMPARE(Title(1), QStringLiteral("Shop account"));
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Shop account"}));
    }

    void FailedSealedWriteKeepsTheOldFile()
    {
        F->WriteProfile({"Bank account"});
        SealProfile();
        F->ShowUnlocked();
        const QByteArray before = F->IniBytes();
        QTest::keyClicks(frmMain->eTitle, "A long new entry title");
        // A password of 2000 characters makes the sealed file grow by far more than the 100 bytes
        // the limit below leaves.
        QTest::keyClicks(frmMain->ePass, QString(2000, u'p'));
        {
            TestSupport::TFileSizeLimit limit(before.size() + 100);
            // Called directly, not through a mouse click, because an exception must not pass
            // through Qt's event delivery.
            QVERIFY_THROWS_EXCEPTION(EIniFileException, frmMain->btnSaveClick());
        }
        QCOMPARE(F->IniBytes(), before);
        // With the limit gone, the same typed entry is saved by a second try: the failed one must
        // leave the fields filled and the window usable.
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(Title(1), QStringLiteral("A long new entry title"));
    }

    void CtrlESealsAndUnsealsToTheSameBytes()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        F->ShowUnlocked();
        const QByteArray legacy = F->IniBytes();

        // Cancel comes first, to show that the question alone changes neither the file nor the
        // status line.
        DialogScript::QueueAnswer(mrCancel);
        Ctrl(Qt::Key_E);
        QCOMPARE(F->IniBytes(), legacy);
        QCOMPARE(frmMain->lblStatus->text(), QString());

        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        const QByteArray sealed = F->IniBytes();
        QVERIFY(IsSealedFile(sealed));
        // The program's own limits: 3 operations and 262144 KiB, which is 256 MiB.
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 27), 3u);
        QCOMPARE(qFromLittleEndian<quint32>(sealed.constData() + 31), 262144u);
        // Not even the section names may be readable in a sealed file.
        QVERIFY(!sealed.contains("Item-0000"));
        QVERIFY(frmMain->IsStayOnTop());
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Vault sealed"));
        QCOMPARE(Title(1), QStringLiteral("Mail account"));
        // Sealing must wrap the old file without touching it: the documented reader gets back the
        // same bytes, and the unsealing below has to restore them too.
        QCOMPARE(ReadWithTheDocumentedReader(), legacy);

        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        QCOMPARE(F->IniBytes(), legacy);
        QVERIFY(frmMain->IsStayOnTop());
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Vault unsealed: back in the Windows format"));
        const auto shown = DialogScript::TakeShown();
        // One box for the cancelled try, one for sealing and one for unsealing, so the texts
        // looked at are numbers 1 and 2.
        QCOMPARE(shown.size(), 3);
        for (const TShownDialog &box : shown)
            QCOMPARE(box.Kind, QStringLiteral("Confirm"));
        QVERIFY(shown[1].Text.contains("Windows program cannot read a sealed file"));
        QVERIFY(shown[2].Text.contains("Windows program's format"));
    }

    // Copies of the legacy file that killed writes left beside it go when the vault is sealed;
    // files that only look alike stay.
    void SealingRemovesStaleCopies()
    {
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        const QByteArray legacy = F->IniBytes();
        const auto place = [&](const QString &name, QFileDevice::Permissions permissions) {
            const QString path = F->IniPath() + name;
            TestSupport::WriteBytes(path, legacy);
            QVERIFY(QFile::setPermissions(path, permissions));
        };
        const auto mine = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The first two have all the marks of a left-over copy: a dot and six letters or digits
        // after the profile's name, and access for the owner alone. Each of the others misses one:
        // .bak and .backups have the wrong length, .GhIjKl can be read by others, and .MnOpQr is a
        // link.
        place(".AbCdEf", mine);
        place(".x1Y2z3", mine);
        place(".bak", mine);
        place(".backups", mine);
        place(".GhIjKl", mine | QFileDevice::ReadOther);
        const QString target = F->IniPath() + ".bak";
        QVERIFY(QFile::link(target, F->IniPath() + ".MnOpQr"));

        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        QVERIFY(IsSealedFile(F->IniBytes()));
        QVERIFY(!QFile::exists(F->IniPath() + ".AbCdEf"));
        QVERIFY(!QFile::exists(F->IniPath() + ".x1Y2z3"));
        // Reading .MnOpQr follows the link to .bak, so an equal content shows that the link and
        // its target both remain.
        for (const QString name : {".bak", ".backups", ".GhIjKl", ".MnOpQr"})
            QCOMPARE(TestSupport::ReadBytes(F->IniPath() + name), legacy);
    }

    void CtrlEWithoutAPasswordChangesNothing()
    {
        F->WriteProfile({"Bank account"}, false);
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        // Takes away the question of the start-up, so that the count below covers the box of
        // Ctrl+E alone.
        DialogScript::TakeShown();
        const QByteArray legacy = F->IniBytes();
        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Kind, QStringLiteral("Information"));
        QVERIFY(shown[0].Text.startsWith("Set a master password first"));
        QVERIFY2(shown[0].Text.contains("Ctrl+G"), qPrintable(shown[0].Text)); // says how
        QCOMPARE(F->IniBytes(), legacy);
        QVERIFY(frmMain->IsStayOnTop());
    }

    // After No at the start, Ctrl+G offers a password: No or a cancelled dialog change nothing;
    // a new password enciphers every entry and seals the vault in one write, with a new key file.
    void CtrlGSetsAFirstPassword()
    {
        F->WriteProfile({"Bank account", "Mail account"}, false);
        DialogScript::QueueAnswer(mrNo);
        frmMain->FormShow();
        DialogScript::TakeShown();
        const QByteArray plain = F->IniBytes();
        // Two refusals in a row: No to the question, then Yes with the password dialog cancelled.
        // Neither may touch the profile or replace the key file, since a new key file without
        // newly enciphered entries would lock the vault.
        DialogScript::QueueAnswer(mrNo);
        Ctrl(Qt::Key_G);
        DialogScript::QueueAnswer(mrYes);
        TGuiFixture::AnswerNewPasswordDialogWith([] { frmNewPass->reject(); });
        Ctrl(Qt::Key_G);
        QCOMPARE(F->IniBytes(), plain);
        QCOMPARE(TestSupport::ReadBytes(F->KeyPath()), TestSupport::CountingKey());
        QCOMPARE(frmMain->Protection->lblWord->text(), QStringLiteral("Not enciphered"));

        const QByteArray password = "tulip-harbour-violet-cobalt";
        DialogScript::QueueAnswer(mrYes);
        TGuiFixture::AnswerNewPasswordDialog(password);
        Ctrl(Qt::Key_G);
        const auto shown = DialogScript::TakeShown();
        // The refused question, the accepted one with the cancelled dialog, and the one that went
        // through. Anything beyond these, such as an error box, would fail the count.
        QCOMPARE(shown.size(), 3);
        for (const TShownDialog &box : shown)
            QCOMPARE(box.Kind, QStringLiteral("Confirm"));
        QVERIFY2(shown[0].Text.contains("no master password"), qPrintable(shown[0].Text));
        QVERIFY(!F->Exit.Code);
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Password set"));
        QCOMPARE(frmMain->Protection->lblWord->text(), QStringLiteral("Sealed"));
        QVERIFY(IsSealedFile(F->IniBytes()));
        // A new key file; the one it replaced is not kept, since the entries are under the new one.
        const QByteArray key = TestSupport::ReadBytes(F->KeyPath());
        QCOMPARE(key.size(), 256);
        QVERIFY(key != TestSupport::CountingKey());
        QVERIFY(!QFile::exists(F->KeyPath() + ".old"));
        // The documented reader opens it with the new password: the settings hold the password's
        // check value and verifier, and no entry is plain text.
        const QByteArray legacy = ReadWithTheDocumentedReader(password);
        QVERIFY(legacy.contains("Dimmer=" + QByteArray::number(TdmiDat::PasswordSum(QString::fromLatin1(password)))));
        QVERIFY(legacy.contains("\r\nVerifier="));
        QVERIFY(legacy.contains("[Item-0001]"));
        // The reader has taken the seal off here, so a title missing from its output shows that
        // the entries are enciphered beneath the seal too.
        QVERIFY(!legacy.contains("Mail account"));
        QVERIFY(!legacy.contains("user1"));
        // The window goes on with the entries as they were, and saves into the sealed vault.
        TGuiFixture::Pick(1);
        QCOMPARE(frmMain->eName->text(), QStringLiteral("user1"));
        QTest::keyClicks(frmMain->eNotes, " more");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QVERIFY(IsSealedFile(F->IniBytes()));
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Mail account"}));
    }

    // The unseal question keeps the vault sealed on Enter; a password longer than the Windows
    // program takes is named in it.
    void UnsealAsksWithCancelAsDefault_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("tooLong");
        // The two rows stand on either side of the limit: 12 characters bring no warning, 13 do.
        QTest::newRow("12 characters") << QByteArray("harbour-tulp") << false;
        QTest::newRow("13 characters") << QByteArray("harbour-tulip") << true;
    }
    void UnsealAsksWithCancelAsDefault()
    {
        QFETCH(QByteArray, password);
        QFETCH(bool, tooLong);
        F->WriteProfile({"Bank account"});
        F->ShowUnlocked();
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerNewPasswordDialog(password);
        Ctrl(Qt::Key_G);
        DialogScript::QueueAnswer(mrOk);
        Ctrl(Qt::Key_E);
        const QByteArray sealed = F->IniBytes();
        QVERIFY(IsSealedFile(sealed));

        // Without the script a real message box appears, since a scripted answer could not show
        // which button Enter presses.
        DialogScript::Reset(); // the real box
        QString text;
        QString defaultButton;
        // Set up before Ctrl+E, which does not return while the box is open. The timer fires
        // inside the box's own event loop, notes the text and default button, and closes the box
        // with Enter. The values are compared once the key press has returned.
        QTimer::singleShot(0, frmMain, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        Ctrl(Qt::Key_E);
        QCOMPARE(defaultButton, QStringLiteral("Cancel"));
        QVERIFY2(text.startsWith("Unseal the vault?"), qPrintable(text));
        QCOMPARE(text.contains("The Windows program will not open the vault with this password"), tooLong);
        QCOMPARE(F->IniBytes(), sealed);
        QCOMPARE(frmMain->Protection->lblWord->text(), QStringLiteral("Sealed"));
    }

    void CtrlGKeepsTheVaultSealed()
    {
        F->WriteProfile({"Bank account", "Mail account"});
        SealProfile();
        const QByteArray before = F->IniBytes();
        F->ShowUnlocked();
        const QByteArray password = "tulip-harbour-violet-cobalt";
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerNewPasswordDialog(password);
        Ctrl(Qt::Key_G);
        QVERIFY(!F->Exit.Code);
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("Password changed"));
        // Sealed again under a new salt, with the program's own limits; the documented reader
        // opens it with the new password alone.
        const QByteArray bytes = F->IniBytes();
        QVERIFY(IsSealedFile(bytes));
        QVERIFY(bytes.sliced(35, 16) != before.sliced(35, 16));
        // The profile was sealed with low limits, so finding the program's own value here shows
        // that the key was derived anew and the old header not carried over.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 31), SealedProfile::WriteMemLimitKiB);
        const QByteArray legacy = ReadWithTheDocumentedReader(password);
        QVERIFY(legacy.startsWith("[_Setup_]"));
        QVERIFY(legacy.contains("Dimmer=" + QByteArray::number(TdmiDat::PasswordSum(QString::fromLatin1(password)))));
        QVERIFY(!legacy.contains("Mail account"));
        // The fixture's password must no longer open the file, so the reader prints nothing. The
        // warning it leaves in the log belongs to a passing test.
        QCOMPARE(ReadWithTheDocumentedReader(), QByteArray());
        // The window goes on with the vault as it is now.
        QTest::keyClicks(frmMain->eTitle, "Shop account");
        QTest::mouseClick(frmMain->btnSave, Qt::LeftButton);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Mail account", "Shop account"}));
    }

    // A sealed file that cannot be opened ends the start-up with its message, the file untouched.
    void StartUpRefusals_data()
    {
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<qsizetype>("flipAt"); // from the end when below 0
        QTest::addColumn<int>("bit");
        QTest::addColumn<qsizetype>("cutTo"); // -1 keeps every byte
        QTest::addColumn<bool>("keyFile");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message"); // <profile> and <key> stand for the files
        const QByteArray pw = TGuiFixture::Password;
        const QString damaged = QStringLiteral("The profile file <profile> is damaged.");
        QTest::newRow("wrong password") << QByteArray("password2") << NoFlip << 0 << qsizetype(-1) << true << 5
                                        << "Bad Password";
        QTest::newRow("key missing") << pw << NoFlip << 0 << qsizetype(-1) << false << 9
                                     << "The key file <key> is missing.";
        QTest::newRow("first line") << pw << qsizetype(3) << 0 << qsizetype(-1) << true << 4 << damaged;
        // Byte 25 is the digit 1 of the first line, and flipping bit 1 turns it into 3. The line
        // is still well formed, so the file counts as newer and not as damaged.
        QTest::newRow("newer") << pw << qsizetype(25) << 1 << qsizetype(-1) << true << 4
                               << "The profile file <profile> was made by a newer Hollyvane.";
        // A changed limit or salt derives another key, which then fails the key check. That cannot
        // be told from a wrong password, so these rows and the flipped key check itself end with
        // code 5.
        QTest::newRow("operations") << pw << qsizetype(27) << 1 << qsizetype(-1) << true << 5 << "Bad Password";
        QTest::newRow("memory") << pw << qsizetype(31) << 4 << qsizetype(-1) << true << 5 << "Bad Password";
        // Byte 34 is the highest of the memory limit. Its top bit adds 2^31 KiB, or 2 TiB, which
        // is beyond what the format takes, so the file is called damaged and not the password bad.
        QTest::newRow("memory beyond 4 GiB") << pw << qsizetype(34) << 7 << qsizetype(-1) << true << 4 << damaged;
        QTest::newRow("salt") << pw << qsizetype(40) << 2 << qsizetype(-1) << true << 5 << "Bad Password";
        QTest::newRow("key check") << pw << qsizetype(60) << 5 << qsizetype(-1) << true << 5 << "Bad Password";
        // From here on the key check agrees, so the password is known to be right. A changed
        // nonce, cipher text or tag then fails the authentication, which means damage.
        QTest::newRow("nonce") << pw << qsizetype(80) << 4 << qsizetype(-1) << true << 4 << damaged;
        QTest::newRow("cipher text") << pw << qsizetype(200) << 0 << qsizetype(-1) << true << 4 << damaged;
        QTest::newRow("tag") << pw << qsizetype(-3) << 6 << qsizetype(-1) << true << 4 << damaged;
        // 70 bytes end inside the nonce, which runs from 67 to 90. The 100 bytes of the next row
        // leave 9 after the header, fewer than the 16 of a tag.
        QTest::newRow("cut in the header") << pw << NoFlip << 0 << qsizetype(70) << true << 4 << damaged;
        QTest::newRow("cut after the header") << pw << NoFlip << 0 << qsizetype(100) << true << 4 << damaged;
    }
    void StartUpRefusals()
    {
        QFETCH(QByteArray, password);
        QFETCH(qsizetype, flipAt);
        QFETCH(int, bit);
        QFETCH(qsizetype, cutTo);
        QFETCH(bool, keyFile);
        QFETCH(int, code);
        QFETCH(QString, message);
        F->WriteProfile({"Bank account", "Mail account"});
        QByteArray bytes = Sealed(F->IniBytes());
        // A negative offset counts from the end, so -3 in a file of 500 bytes flips a bit of byte
        // 497. A single flipped bit must be enough to be noticed.
        if (flipAt != NoFlip)
            bytes[flipAt < 0 ? bytes.size() + flipAt : flipAt] ^= char(1 << bit);
        if (cutTo >= 0)
            bytes.truncate(cutTo);
        TestSupport::WriteBytes(F->IniPath(), bytes);
        if (!keyFile)
            QVERIFY(QFile::remove(F->KeyPath()));

        // A wrong password gets two more tries before the end.
        const int messages = code == 5 ? TdmiDat::PasswordTries : 1;
        for (int i = 0; i < messages; ++i)
            DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerPasswordDialog(password);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
        QCOMPARE(F->Exit.Code, code);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), messages);
        // The rows are built without the paths of the fixture in use, so the names of the two
        // files are put in here.
        message.replace("<profile>", F->IniPath()).replace("<key>", F->KeyPath());
        for (const TShownDialog &dialog : shown) {
            QCOMPARE(dialog.Kind, QStringLiteral("Error"));
            QCOMPARE(dialog.Text, message);
        }
        QCOMPARE(F->IniBytes(), bytes);
        // A missing key file must not be made anew: a fresh one could never open this vault.
        QCOMPARE(QFile::exists(F->KeyPath()), keyFile);
        QCOMPARE(frmMain->Places->count(), 0);
    }

    void WrongPasswordThenTheRightOneOpens()
    {
        F->WriteProfile({"Bank account"});
        SealProfile();
        const QByteArray bytes = F->IniBytes();
        DialogScript::QueueAnswer(mrOk);
        TGuiFixture::AnswerPasswordDialog(QByteArrayList {"password2", TGuiFixture::Password});
        frmMain->FormShow();
        QCOMPARE(DialogScript::TakeShown().value(0).Text, QStringLiteral("Bad Password"));
        QCOMPARE(TGuiFixture::ListTitles(), QStringList {"Bank account"});
        // Opening alone writes nothing, even after a wrong try: a new write would at least have
        // changed the nonce.
        QCOMPARE(F->IniBytes(), bytes);
    }

    // The password dialog of the start-up names the vault it opens, above the box: the file, its
    // folder (the home folder as ~) and its protection; the dialog grows by that line.
    void PasswordDialogNamesTheVault_data()
    {
        QTest::addColumn<bool>("sealed");
        QTest::addColumn<QString>("protection");
        QTest::newRow("Windows format") << false << "Windows format";
        QTest::newRow("sealed") << true << "Sealed";
    }
    void PasswordDialogNamesTheVault()
    {
        QFETCH(bool, sealed);
        QFETCH(QString, protection);
        F->WriteProfile({"Bank account"});
        if (sealed)
            SealProfile();
        QString line;
        QString description;
        QRect vault;
        QRect box;
        int height = 0;
        TGuiFixture::AnswerPasswordDialogWith([&] {
            // A hidden line gives an empty text, so one comparison below covers both that it is
            // shown and what it says. All values are noted while the dialog is open, before Enter
            // closes it.
            line = frmPass->lblVault->isVisible() ? frmPass->lblVault->toolTip() : QString();
            description = frmPass->ePW->accessibleDescription();
            vault = frmPass->lblVault->geometry();
            box = frmPass->ePW->geometry();
            height = frmPass->height();
            QTest::keyClicks(frmPass->ePW, QString::fromLatin1(TGuiFixture::Password));
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
        frmMain->FormShow();
        QCOMPARE(TGuiFixture::ListTitles(), QStringList {"Bank account"});
        const QFileInfo file(F->IniPath());
        QCOMPARE(line, QStringLiteral("hollyvane.ini in %1 · %2").arg(HomeShortened(file.absolutePath()), protection));
        QVERIFY(description.endsWith(line));
        // QRect::bottom() is the last row inside, so 1 leads to the first row below and 2 is the
        // gap. A line from 0 to 19 puts the box at 22.
        QCOMPARE(vault.bottom() + 1 + 2, box.top()); // right above the box
        QVERIFY(vault.top() >= 0);
        QCOMPARE(height, 37 + TfrmPass::VaultLineHeight); // the box alone, and the line
        QCOMPARE(HomeShortened(QDir::homePath() + "/.local/share/hollyvane"),
                 QStringLiteral("~/.local/share/hollyvane"));
        // A folder whose name merely starts like the home folder lies beside it, so it must not be
        // shortened to ~.
        QCOMPARE(HomeShortened(QDir::homePath() + "x/y"), QDir::homePath() + "x/y");
    }

    void SealedSettingsWithoutAPasswordAreDamaged()
    {
        // The seal is sound and the password opens it, yet the settings inside say that no
        // password is set. A sealed vault has one, so the contradiction ends the start-up as
        // damage, with code 4 and the file unchanged.
        F->WriteProfile({"Bank account"}, false);
        SealProfile();
        const QByteArray bytes = F->IniBytes();
        DialogScript::QueueAnswer(mrOk);
        F->AnswerPasswordDialog(TGuiFixture::Password);
        QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
        QCOMPARE(F->Exit.Code, 4);
        QCOMPARE(DialogScript::TakeShown().value(0).Text,
                 QStringLiteral("The profile file %1 is damaged.").arg(F->IniPath()));
        QCOMPARE(F->IniBytes(), bytes);
    }
};

QTEST_MAIN(TestSealing)
#include "TestSealing.moc"
