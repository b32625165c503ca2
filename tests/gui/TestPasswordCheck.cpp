// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiFixture.h"

#include "Verifier.h"

// The verifier beside the check value: what the unlock at the window's first showing makes of it.
class TestPasswordCheck : public QObject
{
    Q_OBJECT

private:
    // Made anew in init() and dropped in cleanup(). QtTest calls both round each data row, so a
    // verifier stored or removed for one row cannot reach the next.
    std::unique_ptr<TGuiFixture> F;
    // The same letters as the password, two of them swapped: the check value cannot tell.
    static inline const QByteArray Transposed = "passowrd1";

    // A verifier made with the password for another key file.
    QString OtherKeyFilesVerifier() const
    {
        // The verifier depends on the key file as well as on the password, so the key file on disk
        // is swapped for another one of 256 bytes while the cipher derives its keys.
        TestSupport::WriteBytes(F->KeyPath(), QByteArray(256, '\x07'));
        TdmiDat cipher(nullptr, F->KeyPath());
        // QVERIFY leaves by a plain return when it fails, which a function returning a QString
        // does not allow, so it stands in a lambda of its own.
        [&] { QVERIFY(cipher.DeriveKey(TGuiFixture::Password)); }();
        const QString verifier = TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey());
        // The fixture's key file has to be back before the window unlocks, or the right password
        // would fail together with the verifier.
        TestSupport::WriteBytes(F->KeyPath(), TestSupport::CountingKey());
        return verifier;
    }

    void StoreVerifier(const QString &verifier) const
    {
        // WriteVerifier changes the ini object, and UpdateFile brings the change to the disk. Both
        // come before the window is first shown, because the unlock reads the stored verifier
        // then.
        TIniFile ini(F->IniPath());
        TRecordStore(ini, *dmiDat, TGuiFixture::Seed, TGuiFixture::Dimmer()).WriteVerifier(verifier);
        ini.UpdateFile();
    }

    // The file as the Windows program leaves it: without a verifier.
    void DropVerifier() const
    {
        // Cut from the raw bytes, not through TIniFile, so that the other lines stay as they are.
        // The 2 takes the line end along: a line starting at 100 with its \r\n at 150 loses 52
        // bytes. The profile must hold a Verifier line when this is called.
        QByteArray bytes = F->IniBytes();
        const qsizetype at = bytes.indexOf("Verifier=");
        bytes.remove(at, bytes.indexOf("\r\n", at) + 2 - at);
        TestSupport::WriteBytes(F->IniPath(), bytes);
    }

    QString StoredVerifier() const { return TRecordStore::ReadVerifier(TIniFile(F->IniPath())); }

    // Judges the verifier on disk with a cipher of its own, so the answer does not depend on what
    // the window's cipher holds after the unlock.
    TVerifier::TVerdict CheckStored(const QByteArray &password) const
    {
        TdmiDat cipher(nullptr, F->KeyPath());
        cipher.DeriveKey(password);
        return TVerifier::Check(StoredVerifier(), cipher.DerivedKey(), cipher.MasterKey());
    }

private slots:
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // Without a verifier for this key file the password is typed twice; two that differ, or a
    // wrong one, get another try, up to three.
    void Unlock_data()
    {
        QTest::addColumn<QString>("stored"); // "none", "this key file", "other key file", "damaged"
        QTest::addColumn<QByteArrayList>("typed"); // the last one answers every later showing
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("rewritten");
        QTest::addColumn<QStringList>("messages");
        const QByteArray right = TGuiFixture::Password;
        const QString bad = QStringLiteral("Bad Password");
        QTest::newRow("right password") << "this key file" << QByteArrayList{right} << true << false << QStringList();
        QTest::newRow("transposed letters") << "this key file" << QByteArrayList{Transposed} << false << false
                                            << QStringList{bad, bad, bad};
        QTest::newRow("transposed letters, then right") << "this key file" << QByteArrayList{Transposed, right}
                                                        << true << false << QStringList{bad};
        QTest::newRow("file of the Windows program") << "none" << QByteArrayList{right} << true << true
                                                     << QStringList();
        // The first showing gets the transposed password and the confirmation the right one, so
        // the two differ and one message follows. The second try gets the right one twice and
        // opens.
        QTest::newRow("file of the Windows program, transposed letters first")
            << "none" << QByteArrayList{Transposed, right} << true << true
            << QStringList{QStringLiteral("The two passwords differ.")};
        // A verifier made with another key file can say nothing about this one. It counts as no
        // verifier: the password is typed twice and the line is replaced.
        QTest::newRow("password changed by the Windows program")
            << "other key file" << QByteArrayList{right} << true << true << QStringList();
        QTest::newRow("damaged verifier") << "damaged" << QByteArrayList{right} << true << true << QStringList();
    }
    void Unlock()
    {
        QFETCH(QString, stored);
        QFETCH(QByteArrayList, typed);
        QFETCH(bool, opens);
        QFETCH(bool, rewritten);
        QFETCH(QStringList, messages);
        // Guards the test data: if the two sums differed, the check value alone would turn the
        // transposed password away, and the rows would prove nothing about the verifier.
        QCOMPARE(TdmiDat::PasswordSum(QString::fromLatin1(Transposed)), TGuiFixture::Dimmer());
        F->WriteProfile({"Bank account", "Mail account"});
        if (stored == "none")
            DropVerifier();
        else if (stored != "this key file")
            StoreVerifier(stored == "damaged" ? QStringLiteral("0123:4567") : OtherKeyFilesVerifier());
        // Taken after the verifier was dropped or replaced and before the window is shown, so a
        // later difference comes from the unlock alone.
        const QByteArray before = F->IniBytes();
        const QString verifierBefore = StoredVerifier();

        TGuiFixture::AnswerPasswordDialog(typed);
        for (qsizetype i = 0; i < messages.size(); ++i)
            DialogScript::QueueAnswer(mrOk);
        const auto shownTexts = [] {
            QStringList texts;
            for (const TShownDialog &shown : DialogScript::TakeShown())
                texts.append(shown.Text);
            return texts;
        };
        if (!opens) {
            QVERIFY_THROWS_EXCEPTION(TProcessExit, frmMain->FormShow());
            QCOMPARE(F->Exit.Code, 5);
            QCOMPARE(shownTexts(), messages);
            QCOMPARE(frmMain->Places->count(), 0);
            QCOMPARE(F->IniBytes(), before);
            return;
        }
        frmMain->FormShow();
        QCOMPARE(shownTexts(), messages);
        // The dialog keeps the title of its last showing, which tells whether the password was
        // asked for once or had to be confirmed.
        const QString lastAsked = rewritten ? QStringLiteral("Confirm Password") : QStringLiteral("Enter Password");
        QCOMPARE(frmPass->windowTitle(), lastAsked);
        QCOMPARE(TGuiFixture::ListTitles(), (QStringList {"Bank account", "Mail account"}));
        QCOMPARE(CheckStored(TGuiFixture::Password), TVerifier::TVerdict::Matches);
        QCOMPARE(CheckStored(Transposed), TVerifier::TVerdict::DoesNotMatch);
        if (!rewritten) {
            QCOMPARE(F->IniBytes(), before);
            return;
        }
        // Only the verifier's line differs: every other line keeps its bytes and its place, so
        // the Windows program reads the file as before.
        QByteArray expected = before;
        // The new verifier is read back from the file, since its text is not known beforehand; the
        // rest of the expected file comes from the bytes before. With no earlier verifier the line
        // goes right behind the marker, whose four signs and newline are the 5 added.
        const QByteArray line = "Verifier=" + StoredVerifier().toLatin1() + "\r\n";
        if (verifierBefore.isEmpty())
            expected.insert(expected.indexOf("!!!!\n") + 5, line);
        else
            expected.replace("Verifier=" + verifierBefore.toLatin1() + "\r\n", line);
        QCOMPARE(F->IniBytes(), expected);
    }

    void UnwritableFileOfTheWindowsProgramStillOpens()
    {
        F->WriteProfile({"Bank account"});
        DropVerifier();
        const QByteArray before = F->IniBytes();
        {
            // The limit is the file's present size, so a file longer by a Verifier line cannot be
            // written. The vault has to open all the same, without a message. The block ends the
            // limit before the checks.
            TestSupport::TFileSizeLimit limit(before.size());
            F->ShowUnlocked();
        }
        QCOMPARE(TGuiFixture::ListTitles(), QStringList {"Bank account"});
        QVERIFY(DialogScript::TakeShown().isEmpty());
        QCOMPARE(F->IniBytes(), before);
    }
};

QTEST_MAIN(TestPasswordCheck)
#include "TestPasswordCheck.moc"
