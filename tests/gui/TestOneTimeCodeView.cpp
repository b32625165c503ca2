// SPDX-License-Identifier: GPL-3.0-or-later
// The one-time code in the window (offscreen): the field under the password, Ctrl+Shift+T, a key
// read from a QR code on the screen or pasted, and the key shown as a QR code.
#include "GuiFixture.h"
#include "MemoryScan.h"
#include "OneTimeCode.h"
#include "OneTimeCodeView.h"
#include "QrPicture.h"
#include "ScreenQrReader.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QToolButton>

namespace {

const QString Seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
const QString Key = QStringLiteral("otpauth://totp/Site:jane?secret=%1&digits=8&issuer=Site").arg(Seed);

// The key's codes now and a moment later, grouped: a check that crosses the end of a period sees the second.
QStringList CodesAround(const QString &uri)
{
    QString error;
    const TOneTimeKey key = TOneTimeKey::Parse(uri, error);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {OneTimeCode::Grouped(key.Code(now)), OneTimeCode::Grouped(key.Code(now + 5))};
}

QLineEdit *CodeField()
{
    return frmMain->findChild<QLineEdit *>("eCode");
}

// The texts of real QR codes (drawn by libqrencode), side by side in one picture, as the screen
// reader finds them.
QStringList ReadBack(const QStringList &texts)
{
    QImage picture(qMax(1, int(texts.size())) * 200, 200, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (qsizetype i = 0; i < texts.size(); ++i)
        painter.drawImage(int(i) * 200, 0, TQrPicture::Draw(texts[i], 2));
    painter.end();
    return TScreenQrReader::Read(picture);
}

// A random key: its 20 bytes and their 32 Base32 characters, both inverted (see MemoryScan).
struct TInvertedKey
{
    QByteArray Bytes;
    QByteArray Base32;
};

TInvertedKey RandomKey()
{
    static const char Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    TInvertedKey key;
    for (int i = 0; i < 20; ++i)
        key.Bytes.append(char(~QRandomGenerator::global()->bounded(256)));
    for (int group = 0; group < 20; group += 5) {
        quint64 bits = 0;
        for (int i = group; i < group + 5; ++i)
            bits = bits << 8 | uchar(~key.Bytes[i]);
        for (int shift = 35; shift >= 0; shift -= 5)
            key.Base32.append(char(~Digits[(bits >> shift) & 31]));
    }
    return key;
}

// The notes as the editor draws them.
QString NotesShown()
{
    return frmMain->eNotes->toPlainText();
}

} // namespace

class TestOneTimeCodeView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

private slots:
    void init()
    {
        F = std::make_unique<TGuiFixture>();
        F->ShowActive({"Example account", "Second account"});
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 0"));
    }
    void cleanup()
    {
        F.reset();
        QApplication::clipboard()->clear();
    }

    // With a key line the field shows the code, grouped, and the seconds left; with one that cannot
    // be used, why; without one, nothing.
    void FieldFollowsTheNotes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no key") << "PIN 1234\nhttps://x.example" << false << "";
        QTest::newRow("key") << "PIN 1234\n" + Key << true << "";
        QTest::newRow("HOTP") << "otpauth://hotp/x?secret=" + Seed << true << "HOTP";
        QTest::newRow("bad Base32") << "otpauth://totp/x?secret=1" << true << "Base32";
    }
    void FieldFollowsTheNotes()
    {
        QFETCH(QString, notes);
        QFETCH(bool, shown);
        QFETCH(QString, reason);
        frmMain->eNotes->setPlainText(notes);
        QCOMPARE(CodeField()->isVisible(), shown);
        auto *left = frmMain->findChild<QProgressBar *>("pbCodeLeft");
        QCOMPARE(left->isVisible(), shown && reason.isEmpty());
        if (shown && reason.isEmpty()) {
            QVERIFY2(CodesAround(Key).contains(CodeField()->text()), qPrintable(CodeField()->text()));
            QVERIFY(left->value() >= 1 && left->value() <= 30);
            // The field lies over the notes' top, their text below it.
            QVERIFY(frmMain->eNotes->viewport()->geometry().top() >= CodeField()->parentWidget()->geometry().bottom());
            // Tab goes from the password's copy button to the code, then to the notes.
            frmMain->sbCopyPass->setFocus();
            QTest::keyClick(frmMain->sbCopyPass, Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), CodeField());
            QTest::keyClick(CodeField(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), frmMain->eNotes);
        }
        if (!reason.isEmpty())
            QVERIFY2(CodeField()->text().contains(reason), qPrintable(CodeField()->text()));
        frmMain->btnSave->setEnabled(false); // as after a Save: another entry is picked without a question
        TGuiFixture::Pick(1); // another entry's notes, without a key
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 1"));
        QVERIFY(!CodeField()->isVisible());
        QCOMPARE(frmMain->eNotes->viewport()->geometry().top(), 0);
    }

    // Ctrl+Shift+T copies the code through the protected clipboard; without a key the clipboard
    // stays as it was and the bottom line says why.
    void CtrlShiftTCopiesTheCode()
    {
        QClipboard *clipboard = QApplication::clipboard();
        clipboard->setText("before");
        QTest::keyClick(frmMain, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("before"));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("This entry's notes hold no one-time code key"));

        frmMain->eNotes->setPlainText(Key);
        QTest::keyClick(frmMain, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(CodesAround(Key).contains(OneTimeCode::Grouped(clipboard->text())), qPrintable(clipboard->text()));
        QCOMPARE(clipboard->mimeData()->data("x-kde-passwordManagerHint"), QByteArray("secret"));
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("One-time code copied"));
    }

    // Ctrl+Shift+Q takes the first QR code on the screen with a time-based key: the notes gain its
    // line (labelled with the title), Save is enabled and the code shows at once. Other QR codes
    // are passed over; with none, a box says so and the notes stay.
    void CtrlShiftQReadsTheScreen()
    {
        DialogScript::QueueAnswer(mrOk);
        QTest::keyClick(frmMain, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].Text, QStringLiteral("No QR code was found on the screen."));
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 0"));

        // Two QR codes beside the window, in the screen's corner.
        QLabel other;
        other.setPixmap(QPixmap::fromImage(TQrPicture::Draw("https://x.example", 2)));
        QLabel code;
        code.setPixmap(QPixmap::fromImage(TQrPicture::Draw("otpauth://totp/?secret=" + Seed, 2)));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        other.setGeometry(screen.right() - 240, screen.bottom() - 120, 110, 110);
        code.setGeometry(screen.right() - 120, screen.bottom() - 120, 110, 110);
        frmMain->move(0, 0);
        for (QLabel *label : {&other, &code}) {
            label->show();
            QVERIFY(QTest::qWaitForWindowExposed(label));
        }
        const QStringList found = TScreenQrReader::ReadScreens();
        if (found.size() < 2)
            QSKIP("this platform's screen grab does not hold the windows"); // the end-to-end test reads a real one
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::keyClick(frmMain, Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier);
        const QString line = "otpauth://totp/Example%20account?secret=" + Seed;
        QCOMPARE(frmMain->eNotes->Text(), "note 0\n" + line);
        QCOMPARE(NotesShown(), "note 0\n" + QString(line).replace(Seed, OneTimeCode::SecretMask));
        QVERIFY(frmMain->btnSave->isEnabled());
        QVERIFY(CodeField()->isVisible());
        QVERIFY(CodesAround(line).contains(CodeField()->text()));
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // The QR codes found decide: one key is taken, several ask which (by issuer and account, in
    // the order of those), and without a key a box says what was found instead.
    void KeyAmongTheQrCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("taken");
        QTest::addColumn<QString>("message");
        const QString other = "otpauth://totp/Work%20mail:jim?secret=" + Seed.left(16);
        QTest::newRow("one key and a link") << QStringList{"https://x.example", Key} << QStringList() << Key << "";
        QTest::newRow("two keys: the second taken")
            << QStringList{other, Key} << QStringList{"Site: jane", "Work mail: jim"} << other << "";
        QTest::newRow("the same key twice") << QStringList{Key, Key} << QStringList() << Key << "";
        QTest::newRow("web address") << QStringList{"https://x.example/login"} << QStringList() << ""
                                     << "A QR code was found, but it holds a web address, not a one-time code key.";
        QTest::newRow("HOTP") << QStringList{"otpauth://hotp/x?secret=" + Seed + "&counter=1"} << QStringList() << ""
                              << "HOTP counter keys are not supported.";
        QTest::newRow("other text") << QStringList{"WIFI:S:home;T:WPA;P:x;;"} << QStringList() << ""
                                    << "A QR code was found, but it holds no one-time code key.";
        QTest::newRow("no QR code") << QStringList() << QStringList() << ""
                                    << "No QR code was found on the screen.";
    }
    void KeyAmongTheQrCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, choices);
        QFETCH(QString, taken);
        QFETCH(QString, message);
        const QStringList texts = ReadBack(codes);
        QCOMPARE(QSet<QString>(texts.cbegin(), texts.cend()), QSet<QString>(codes.cbegin(), codes.cend()));
        frmMain->btnSave->setEnabled(false);
        QStringList asked;
        if (!choices.isEmpty()) {
            QTimer::singleShot(0, this, [&asked] {
                auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Which one-time code key?"));
                auto *keys = dialog->findChild<QListWidget *>("lstKeys");
                for (int i = 0; i < keys->count(); ++i)
                    asked.append(keys->item(i)->text());
                QCOMPARE(keys->currentRow(), 0);
                QTest::keyClick(keys, Qt::Key_Down);
                QTest::keyClick(keys, Qt::Key_Return);
            });
        }
        if (!message.isEmpty())
            DialogScript::QueueAnswer(mrOk);
        frmMain->OneTimeCode->TakeKeyAmong(texts);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(asked, choices);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty())
            QCOMPARE(shown[0].Text, message);
        QCOMPARE(frmMain->eNotes->Text(), taken.isEmpty() ? QStringLiteral("note 0") : "note 0\n" + taken);
        QCOMPARE(frmMain->btnSave->isEnabled(), !taken.isEmpty());
    }

    // Several keys on the screen and the question cancelled: the notes stay as they were.
    void KeyChoiceCancelled()
    {
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        frmMain->OneTimeCode->TakeKeyAmong({Key, "otpauth://totp/?secret=" + Seed});
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 0"));
        QVERIFY(DialogScript::TakeShown().isEmpty());
    }

    // The key line shows its secret masked; the notes keep the secret itself, which the eye
    // (Ctrl+H, with the password) shows and hides without a change to save.
    void KeyLineMasked()
    {
        const QString masked = QString(Key).replace(Seed, OneTimeCode::SecretMask);
        frmMain->eNotes->SetNotes("PIN 1234\n" + Key + "\nlast");
        frmMain->btnSave->setEnabled(false);
        QCOMPARE(NotesShown(), "PIN 1234\n" + masked + "\nlast");
        QCOMPARE(frmMain->eNotes->Text(), "PIN 1234\n" + Key + "\nlast");
        QCOMPARE(frmMain->eNotes->Length(), frmMain->eNotes->Text().size());
        QVERIFY(CodesAround(Key).contains(CodeField()->text()));

        QTest::keyClick(frmMain, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        QCOMPARE(NotesShown(), "PIN 1234\n" + Key + "\nlast");
        QTest::keyClick(frmMain, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(NotesShown(), "PIN 1234\n" + masked + "\nlast");
        QCOMPARE(frmMain->eNotes->Text(), "PIN 1234\n" + Key + "\nlast");
        QVERIFY(!frmMain->btnSave->isEnabled());

        // Another entry's notes: its own, nothing of this key left in the editor.
        TGuiFixture::Pick(1);
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 1"));
        frmMain->eNotes->ShowKey(true);
        QCOMPARE(NotesShown(), QStringLiteral("note 1"));
    }

    // An edit beside the mask keeps the secret; an edit into it replaces the secret with what
    // was typed, without a dot of the mask; undoing it brings the secret back.
    void EditOfTheMaskedLine_data()
    {
        QTest::addColumn<QString>("at"); // the caret goes before this text of the shown notes
        QTest::addColumn<QString>("typed"); // the keys: letters, "<" a Backspace, ">" a Delete
        QTest::addColumn<QString>("notes");
        const QString mask = OneTimeCode::SecretMask;
        QTest::newRow("issuer changed") << "\nend"
                                        << "<<<<Shop" << QString(Key).replace("issuer=Site", "issuer=Shop");
        QTest::newRow("line added") << "\nend"
                                    << "\nPIN 5"
                                    << "top\n" + Key + "\nPIN 5\nend";
        QTest::newRow("letter typed into the mask") << mask.mid(3) + "&"
                                                    << "Q" << QString(Key).replace(Seed, "Q");
        QTest::newRow("last dot deleted") << "&digits"
                                          << "<" << QString(Key).replace(Seed, "");
        QTest::newRow("first dot deleted") << mask + "&"
                                           << ">" << QString(Key).replace(Seed, "");
        QTest::newRow("secret typed after the mask") << "&digits"
                                                     << "AB" << QString(Key).replace(Seed, "AB");
    }
    void EditOfTheMaskedLine()
    {
        QFETCH(QString, at);
        QFETCH(QString, typed);
        QFETCH(QString, notes);
        const QString given = "top\n" + Key + "\nend";
        frmMain->eNotes->SetNotes(given);
        QTextCursor cursor = frmMain->eNotes->textCursor();
        cursor.setPosition(int(NotesShown().indexOf(at)));
        frmMain->eNotes->setTextCursor(cursor);
        for (const QChar c : typed) {
            if (c == u'<')
                QTest::keyClick(frmMain->eNotes, Qt::Key_Backspace);
            else if (c == u'>')
                QTest::keyClick(frmMain->eNotes, Qt::Key_Delete);
            else if (c == u'\n')
                QTest::keyClick(frmMain->eNotes, Qt::Key_Return);
            else
                QTest::keyClicks(frmMain->eNotes, QString(c));
        }
        const QString expected = notes.startsWith("top") ? notes : "top\n" + notes + "\nend";
        QCOMPARE(frmMain->eNotes->Text(), expected);
        QVERIFY2(!frmMain->eNotes->Text().contains(QChar(0x2022)), qPrintable(frmMain->eNotes->Text()));
        QCOMPARE(frmMain->eNotes->Length(), expected.size());
        for (int undo = 0; undo < 12 && frmMain->eNotes->Text() != given; ++undo)
            frmMain->eNotes->undo();
        QCOMPARE(frmMain->eNotes->Text(), given);
    }

    // A masked line copied into the notes of an entry without a hidden secret never stands for
    // a secret: the dots go.
    void DotsAreNeverASecret()
    {
        frmMain->eNotes->SetNotes("note 0\n");
        frmMain->eNotes->moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText("otpauth://totp/x?secret=" + OneTimeCode::SecretMask + "&issuer=x");
        frmMain->eNotes->paste();
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 0\notpauth://totp/x?secret=&issuer=x"));
    }

    // "Paste a key": a Base32 secret or a URI from the clipboard becomes the key line, in place of
    // the line the notes hold; what cannot be a key, or does not fit, leaves the notes as they are.
    void PasteKey_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("error");
        const QString labelled = "otpauth://totp/Example%20account?secret=" + Seed;
        QTest::newRow("Base32") << "note 0" << " gezd gnbv gy3t qojq gezd gnbv gy3t qojq " << "note 0\n" + labelled << "";
        QTest::newRow("URI in place of the line")
            << "a\notpauth://totp/old?secret=AAAA\nb" << Key << "a\n" + Key + "\nb" << "";
        QTest::newRow("not a key") << "note 0" << "hunter2!" << "note 0" << "Base32";
        QTest::newRow("Steam") << "note 0" << "steam://" + Seed << "note 0" << "Steam";
        QTest::newRow("no room") << QString(Profile::NotesLength - 40, u'n') << Seed << QString(Profile::NotesLength - 40, u'n')
                                 << "does not fit in the notes";
    }
    void PasteKey()
    {
        QFETCH(QString, notes);
        QFETCH(QString, clipboard);
        QFETCH(QString, result);
        QFETCH(QString, error);
        frmMain->eNotes->setPlainText(notes);
        frmMain->btnSave->setEnabled(false);
        QApplication::clipboard()->setText(clipboard);
        if (!error.isEmpty())
            DialogScript::QueueAnswer(mrOk);
        frmMain->OneTimeCode->PasteKey();
        QCOMPARE(frmMain->eNotes->Text(), result);
        const auto shown = DialogScript::TakeShown();
        QCOMPARE(shown.size(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty()) {
            QCOMPARE(shown[0].Kind, QStringLiteral("Error"));
            QVERIFY2(shown[0].Text.contains(error), qPrintable(shown[0].Text));
        }
        QCOMPARE(frmMain->btnSave->isEnabled(), error.isEmpty());
        QCOMPARE(CodeField()->isVisible(), error.isEmpty());
    }

    // "Show as QR code": the picture reads back as the key line; any key closes the dialog, a
    // modifier alone does not.
    void ShowAsQrCode()
    {
        frmMain->eNotes->setPlainText("note 0\n" + Key);
        frmMain->btnSave->setEnabled(false); // as after a Save: another entry is picked without a question
        bool readBack = false;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            const QPixmap picture = dialog->findChild<QLabel *>("lblQrCode")->pixmap();
            readBack = TScreenQrReader::Read(picture.toImage()) == QStringList{Key};
            QTest::keyClick(dialog, Qt::Key_Shift);
            QVERIFY(dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Space);
        });
        frmMain->OneTimeCode->ShowQrCode();
        QVERIFY(readBack);
        QVERIFY(!QApplication::activeModalWidget());

        // Without a key there is nothing to show: the bottom line says why.
        TGuiFixture::Pick(1);
        frmMain->OneTimeCode->ShowQrCode();
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(frmMain->lblStatus->text(), QStringLiteral("This entry's notes hold no one-time code key"));
    }
    // The key's secret is read from the file into guarded memory and the codes are made from
    // there: while the code shows, and once another entry is picked, no copy of the secret is
    // left in this process, as Base32 text (UTF-8 or UTF-16) or as its bytes.
    void KeyLeavesNoCopyInMemory()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the sanitizer's shadow memory is too large to read through");
#endif
        const TInvertedKey key = RandomKey();
        const auto copies = [&key] {
            return QList<int>{MemoryScan::CopiesInMemory(key.Base32),
                              MemoryScan::CopiesInMemory(MemoryScan::Widened(key.Base32)),
                              MemoryScan::CopiesInMemory(key.Bytes)};
        };
        F.reset();
        F = std::make_unique<TGuiFixture>();
        F->WriteProfile({"Example account", "Second account"});
        {
            // The first entry's notes get the key line, put together here and wiped once written.
            TdmiDat cipher(nullptr, F->KeyPath());
            QVERIFY(cipher.DeriveKey(TGuiFixture::Password));
            TIniFile ini(F->IniPath());
            TRecord entry{"Example account", "https://site0.example", "user0", "pass0", {}, 0};
            entry.Notes.reserve(100);
            entry.Notes.append(u"note 0\notpauth://totp/Site:jane?secret=");
            for (const char c : key.Base32)
                entry.Notes.append(QChar(uchar(~c)));
            entry.Notes.append(u"&issuer=Site");
            TRecordStore(ini, cipher, TGuiFixture::Seed, TGuiFixture::Dimmer())
                .WriteRecord(RecordSection(0), entry, true);
            ini.UpdateFile();
            WipeText(entry.Notes);
        }
        QCOMPARE(copies(), QList<int>({0, 0, 0}));
        frmMain->show();
        TGuiFixture::AnswerPasswordDialog(TGuiFixture::Password);
        QTRY_COMPARE(frmMain->FCount, 2);

        TGuiFixture::Pick(0);
        QVERIFY(frmMain->eNotes->toPlainText().contains(OneTimeCode::SecretMask));
        QVERIFY2(CodeField()->text().size() == 7, qPrintable(CodeField()->text())); // "492 039"
        QTest::qWait(1100); // a tick of the code's seconds
        // The secret's one copy as text is the editor's, its bytes the key's: both guarded.
        QCOMPARE(copies(), QList<int>({0, 1, 1}));

        TGuiFixture::Pick(1);
        QCOMPARE(frmMain->eNotes->Text(), QStringLiteral("note 1"));
        QCOMPARE(copies(), QList<int>({0, 0, 0}));
    }
};

QTEST_MAIN(TestOneTimeCodeView)
#include "TestOneTimeCodeView.moc"
