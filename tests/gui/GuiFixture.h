// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Dialogs.h"
#include "Exceptions.h"
#include "IniFile.h"
#include "Main.h"
#include "MessageBoxes.h"
#include "NewPass.h"
#include "NotesEdit.h"
#include "Pass.h"
#include "RecordStore.h"
#include "SealedVault.h"
#include "StatusLine.h"
#include "SysUtils.h"
#include "TestSupport.h"
#include "Verifier.h"
#include "iDat.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Answers each showing of a dialog, once it is up.
class TDialogAnswerer : public QObject
{
public:
    static constexpr const char *Name = "dialogAnswerer";

    TDialogAnswerer(QWidget *dialog, std::function<void()> answer) : QObject(dialog), FAnswer(std::move(answer))
    {
        setObjectName(Name);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, FAnswer);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FAnswer;
};

// The program's three top-level objects over a profile file and a key file in a temporary
// folder, with the dialogs scripted and the exit recorded.
class TGuiFixture
{
public:
    static inline const QByteArray Password = "password1";
    static constexpr int Seed = 9;

    TGuiFixture()
    {
        UseMessageBoxes();
        DialogScript::Start();
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FDir.filePath("config"))); // the window's settings: fresh
        TestSupport::WriteBytes(KeyPath(), TestSupport::CountingKey());
        Create();
    }
    ~TGuiFixture()
    {
        Destroy();
        DialogScript::Reset();
    }

    // The next start of the program over the same files: the three objects made anew.
    void Restart()
    {
        Destroy();
        Create();
    }

    QString IniPath() const { return FDir.filePath("hollyvane.ini"); }
    QString KeyPath() const { return FDir.filePath("hollyvane.dat"); }
    QByteArray IniBytes() const { return TestSupport::ReadBytes(IniPath()); }
    static int Dimmer() { return TdmiDat::PasswordSum(QString::fromLatin1(Password)); }

    // A profile file holding the given titles, enciphered under Password and the key file
    // (or plain), written as the program writes new entries.
    void WriteProfile(const QStringList &titles, bool enciphered = true, int timeout = 300000)
    {
        TdmiDat cipher(nullptr, KeyPath());
        QVERIFY(cipher.DeriveKey(Password));
        const int seed = enciphered ? Seed : 0;
        const int dimmer = enciphered ? Dimmer() : 0;
        TIniFile ini(IniPath());
        TRecordStore store(ini, cipher, seed, dimmer);
        store.WriteSetup({seed, dimmer, timeout}, true);
        if (enciphered) // as the program leaves it once it has opened the file
            store.WriteVerifier(TVerifier::Make(cipher.DerivedKey(), cipher.MasterKey()));
        for (int i = 0; i < titles.size(); ++i) {
            if (titles[i] == Profile::DeletedMarker) {
                store.DeleteRecord(RecordSection(i));
                continue;
            }
            TRecord r{titles[i], "https://site" + QString::number(i) + ".example", "user" + QString::number(i),
                      "pass" + QString::number(i), "note " + QString::number(i), 0};
            store.WriteRecord(RecordSection(i), r, true);
        }
        ini.UpdateFile();
    }

    // The window on the screen and active, unlocked over these titles.
    void ShowActive(const QStringList &titles)
    {
        WriteProfile(titles);
        frmMain->show();
        AnswerPasswordDialog(Password);
        QTRY_COMPARE(frmMain->FCount, titles.size());
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }

    // Types the passwords into the dialog's showings in turn, each followed by Enter; the last
    // one answers every later showing too (the confirmation, another try).
    static void AnswerPasswordDialog(const QByteArrayList &passwords)
    {
        AnswerPasswordDialogWith([queue = std::make_shared<QByteArrayList>(passwords)] {
            const QByteArray password = queue->size() > 1 ? queue->takeFirst() : queue->value(0);
            QTest::keyClicks(frmPass->ePW, QString::fromLatin1(password));
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
    }
    static void AnswerPasswordDialog(const QByteArray &password) { AnswerPasswordDialog(QByteArrayList{password}); }
    // Runs answer at each showing of the password dialog.
    static void AnswerPasswordDialogWith(std::function<void()> answer)
    {
        delete frmPass->findChild<QObject *>(TDialogAnswerer::Name);
        new TDialogAnswerer(frmPass, std::move(answer));
    }

    // Types the new password into both fields of the new-password dialog once it is shown (repeat
    // into the second), and presses Enter.
    static void AnswerNewPasswordDialog(const QByteArray &password, const QByteArray &repeat = {})
    {
        AnswerNewPasswordDialogWith([password, repeat] {
            QTest::keyClicks(frmNewPass->ePW, QString::fromUtf8(password));
            QTest::keyClick(frmNewPass->ePW, Qt::Key_Tab);
            QTest::keyClicks(frmNewPass->ePW2, QString::fromUtf8(repeat.isNull() ? password : repeat));
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_Return);
        });
    }
    // Runs answer at each showing of the new-password dialog.
    static void AnswerNewPasswordDialogWith(std::function<void()> answer)
    {
        delete frmNewPass->findChild<QObject *>(TDialogAnswerer::Name);
        new TDialogAnswerer(frmNewPass, std::move(answer));
    }

    // A vault key of Password and the key file, with low limits (quick to derive).
    static std::unique_ptr<TVaultKey> LowKey()
    {
        const QByteArray keyFile = TestSupport::CountingKey();
        return TVaultKey::DeriveNew(
            Password, TKeyFileBytes(reinterpret_cast<const std::uint8_t *>(keyFile.constData()), 256), 1, 8);
    }
    // The profile file sealed under LowKey.
    void SealProfile() { TestSupport::WriteBytes(IniPath(), LowKey()->Seal(IniBytes())); }

    // The window's first showing with the stored password typed in.
    void ShowUnlocked()
    {
        AnswerPasswordDialog(Password);
        frmMain->FormShow();
    }

    // The record number behind a list line.
    static int LineNumber(int row) { return frmMain->Places->item(row)->text().mid(80).toInt(); }
    static QStringList ListTitles()
    {
        QStringList titles;
        for (int i = 0; i < frmMain->Places->count(); ++i)
            titles.append(frmMain->Places->item(i)->text().left(80).trimmed());
        return titles;
    }
    static void Pick(int row)
    {
        QListWidget *list = frmMain->Places;
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TestSupport::TExitRecorder Exit;

private:
    void Create()
    {
        frmMain = new TfrmMain(nullptr, IniPath());
        frmPass = new TfrmPass;
        frmNewPass = new TfrmNewPass;
        dmiDat = new TdmiDat(frmPass, KeyPath(), frmNewPass);
        dmiDat->SetVaultFile(IniPath());
        SealedVault::SetKeeper(dmiDat);
    }
    static void Destroy()
    {
        delete dmiDat;
        delete frmNewPass;
        delete frmPass;
        delete frmMain;
        dmiDat = nullptr;
        frmNewPass = nullptr;
        frmPass = nullptr;
        frmMain = nullptr;
    }

    QTemporaryDir FDir;
};
