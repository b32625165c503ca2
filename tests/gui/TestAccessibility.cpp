// SPDX-License-Identifier: GPL-3.0-or-later
// The window as assistive technology meets it: every event the accessibility bridge would be
// sent is recorded (the recorder stands where the platform's bridge stands), and what the
// events carry is checked: no secret, names for every control, the states spoken, the focus kept.
#include "GuiFixture.h"

#include "EditorIcons.h"
#include "IdleWarning.h"
#include "NewPass.h"
#include "OneTimeCode.h"
#include "OneTimeCodeView.h"
#include "SecretEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>
#include <QWindow>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// An event as the bridge gets it: its kind, its object, the texts it carries with the value and
// text its object shows at that moment, and the object's name and description then.
struct TSeen
{
    QAccessible::Event Type;
    QPointer<QObject> Object;
    QStringList Texts;
    QStringList Labels;
};

std::vector<TSeen> Seen;

void Record(QAccessibleEvent *event)
{
    TSeen seen{event->type(), event->object(), {}, {}};
    switch (event->type()) {
    case QAccessible::TextInserted:
        seen.Texts << static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        break;
    case QAccessible::TextRemoved:
        seen.Texts << static_cast<QAccessibleTextRemoveEvent *>(event)->textRemoved();
        break;
    case QAccessible::TextUpdated:
        seen.Texts << static_cast<QAccessibleTextUpdateEvent *>(event)->textRemoved()
                   << static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
        break;
    case QAccessible::ValueChanged:
        seen.Texts << static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        break;
    default:
        break;
    }
    if (QAccessibleInterface *target = event->accessibleInterface()) {
        if (!seen.Object)
            seen.Object = target->object();
        seen.Texts << target->text(QAccessible::Value);
        seen.Labels << target->text(QAccessible::Name) << target->text(QAccessible::Description);
        if (QAccessibleTextInterface *text = target->textInterface())
            seen.Texts << text->text(0, text->characterCount());
    }
    Seen.push_back(std::move(seen));
}

QAccessibleInterface *Accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// The texts shown as notices, which screen readers speak wherever the focus is.
QStringList Announcements()
{
    QStringList texts;
    for (const TSeen &seen : Seen) {
        if (seen.Type == QAccessible::ObjectShow && seen.Object
            && Accessible(seen.Object)->role() == QAccessible::Notification)
            texts << seen.Labels.value(0);
    }
    return texts;
}
bool Announced(const QString &text)
{
    return Announcements().contains(text);
}
QString LastAnnounced()
{
    const QStringList texts = Announcements();
    return texts.isEmpty() ? QString() : texts.last();
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    static void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

private slots:
    void initTestCase()
    {
        // Before the first secret box: the program's own handler passes events on to this one.
        QAccessible::installUpdateHandler(Record);
        // As an assistive technology switches it on: the offscreen platform has the bridge's place
        // but no bus to be told on.
        QPlatformAccessibility *bridge = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(bridge);
        bridge->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void init()
    {
        Seen.clear();
        F = std::make_unique<TGuiFixture>();
    }
    void cleanup() { F.reset(); }

    // The master password typed, an entry picked, its password shown, edited and copied, a new
    // master password typed twice and shown: no event carries a secret, and the secret boxes
    // speak of mask characters alone.
    void NoSecretReachesTheBridge()
    {
        const QString newPassword = QStringLiteral("violet-harbour-42");
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->ePass->text(), QStringLiteral("pass0"));
        frmMain->actRevealPass->toggle();
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        QTest::keyClicks(frmMain->ePass, "X");
        frmMain->sbCopyPass->click();
        frmMain->sbCopyName->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("user0"));
        TGuiFixture::AnswerNewPasswordDialogWith([newPassword] {
            frmNewPass->actReveal->toggle();
            QTest::keyClicks(frmNewPass->ePW, newPassword);
            QTest::keyClicks(frmNewPass->ePW2, newPassword);
            frmNewPass->btnOK->click();
        });
        QVERIFY(frmNewPass->AskNewPassword(false));

        const QStringList secrets{QString::fromLatin1(TGuiFixture::Password), "pass0", newPassword};
        const QList<QObject *> secretBoxes{frmPass->ePW, frmMain->ePass, frmNewPass->ePW, frmNewPass->ePW2};
        QSet<QObject *> spoken;
        for (const TSeen &seen : Seen) {
            for (const QString &text : seen.Texts + seen.Labels) {
                for (const QString &secret : secrets)
                    QVERIFY2(!text.contains(secret), qPrintable(QString("event %1 carries %2").arg(seen.Type).arg(text)));
            }
            if (secretBoxes.contains(seen.Object)) {
                for (const QString &text : seen.Texts)
                    QVERIFY2(QRegularExpression("^\\**$").match(text).hasMatch(), qPrintable(text));
            }
            if (secretBoxes.contains(seen.Object) && seen.Type == QAccessible::TextInserted)
                spoken.insert(seen.Object);
        }
        QCOMPARE(spoken.size(), secretBoxes.size()); // every secret box told of its typing, masked

        // Shown in clear on the screen, the password is still a password box to assistive technology.
        QAccessibleInterface *password = Accessible(frmMain->ePass);
        QCOMPARE(password->role(), QAccessible::EditableText);
        QVERIFY(password->state().passwordEdit);
        QCOMPARE(password->text(QAccessible::Value), QStringLiteral("******"));
        QCOMPARE(password->textInterface()->text(0, 6), QStringLiteral("******"));
        int start = 0;
        int end = 0;
        QCOMPARE(password->textInterface()->textAtOffset(2, QAccessible::WordBoundary, &start, &end),
                 QStringLiteral("******"));
    }

    // An entry whose notes hold a one-time code key picked, its notes edited, the key shown with
    // the password (Ctrl+H) and edited, another entry picked: no event carries the key's secret,
    // the notes tell of the key line masked, and they read masked while the key is shown.
    void KeySecretNeverReachesTheBridge()
    {
        const QString seed = QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
        const QString key = "otpauth://totp/Example:alice?secret=" + seed + "&issuer=Example";
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        frmMain->eNotes->SetNotes("PIN 1234\n" + key);
        frmMain->btnSave->click();
        TGuiFixture::Pick(1);
        Seen.clear();

        TGuiFixture::Pick(0);
        QCOMPARE(frmMain->eNotes->Text(), "PIN 1234\n" + key);
        QTest::keyClicks(frmMain->eNotes, "Card ");
        frmMain->actRevealPass->toggle();
        QVERIFY(frmMain->eNotes->toPlainText().contains(seed)); // on the screen
        QAccessibleTextInterface *notes = Accessible(frmMain->eNotes)->textInterface();
        QVERIFY(notes);
        const QString told = notes->text(0, notes->characterCount());
        QCOMPARE(told.size(), frmMain->eNotes->toPlainText().size());
        QVERIFY2(told.contains("secret=" + QString(seed.size(), QChar(0x2022)) + "&"), qPrintable(told));
        QCOMPARE(Accessible(frmMain->eNotes)->text(QAccessible::Value), told);
        QTextCursor cursor = frmMain->eNotes->textCursor();
        cursor.setPosition(int(frmMain->eNotes->toPlainText().indexOf("&issuer")));
        frmMain->eNotes->setTextCursor(cursor);
        QTest::keyClicks(frmMain->eNotes, "X");
        frmMain->actRevealPass->toggle();
        frmMain->btnSave->setEnabled(false); // another entry picked without a question
        TGuiFixture::Pick(1);
        const QString masked = "otpauth://totp/Example:alice?secret=" + OneTimeCode::SecretMask + "&issuer=Example";
        bool toldMasked = false;
        for (const TSeen &seen : Seen) {
            for (const QString &text : seen.Texts + seen.Labels)
                QVERIFY2(!text.contains(seed), qPrintable(QString("event %1 carries %2").arg(seen.Type).arg(text)));
            toldMasked = toldMasked || (seen.Object == frmMain->eNotes && seen.Texts.value(0).contains(masked));
        }
        QVERIFY(toldMasked);
        QCOMPARE(Accessible(frmMain->eNotes)->role(), QAccessible::EditableText);
        QVERIFY(Accessible(frmMain->eNotes)->state().multiLine);
    }

    // Ctrl+T turns always-on-top on the window as it is, and Ctrl+I and Ctrl+E lift it for their
    // boxes only: the same window stays active with the title focused, and their end brings back
    // the user's choice.
    void FocusKeptThroughStayOnTop_data()
    {
        QTest::addColumn<QList<Qt::Key>>("keys");
        QTest::addColumn<bool>("onTop");
        QTest::newRow("Ctrl+T") << QList<Qt::Key>{Qt::Key_T} << false;
        QTest::newRow("Ctrl+I") << QList<Qt::Key>{Qt::Key_I} << true;
        QTest::newRow("Ctrl+E") << QList<Qt::Key>{Qt::Key_E} << true;
        QTest::newRow("Ctrl+T, Ctrl+I, Ctrl+E")
            << QList<Qt::Key>{Qt::Key_T, Qt::Key_I, Qt::Key_E} << false;
    }
    void FocusKeptThroughStayOnTop()
    {
        QFETCH(QList<Qt::Key>, keys);
        QFETCH(bool, onTop);
        F->ShowActive({"Bank account"});
        QCOMPARE(QApplication::focusWidget(), frmMain->eTitle);
        const WId window = frmMain->winId();
        for (Qt::Key key : keys) {
            if (key == Qt::Key_I)
                DialogScript::QueueInput(QStringLiteral("7"));
            if (key == Qt::Key_E)
                DialogScript::QueueAnswer(mrCancel);
            Press(key);
            QCOMPARE(frmMain->winId(), window);
            QVERIFY(frmMain->isActiveWindow());
            QCOMPARE(QApplication::focusWidget(), frmMain->eTitle);
        }
        QCOMPARE(frmMain->IsStayOnTop(), onTop);
        QCOMPARE(frmMain->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    }

    // Every control that takes the focus, in the window and in both dialogs, has a name. The list
    // names its lines by their titles, the window is a window, the master password box is named
    // and read with its hint, and the eye of the new password is reached by Tab and Ctrl+H.
    void EveryControlIsNamed()
    {
        F->ShowActive({"Mail account", "Bank account"});
        for (QWidget *window : std::initializer_list<QWidget *>{frmMain, frmPass, frmNewPass}) {
            for (QWidget *control : window->findChildren<QWidget *>()) {
                if (!(control->focusPolicy() & Qt::TabFocus))
                    continue;
                const QString name = Accessible(control)->text(QAccessible::Name);
                QVERIFY2(!name.trimmed().isEmpty(), qPrintable(control->objectName() + " of " + window->objectName()));
            }
        }
        QCOMPARE(Accessible(frmMain)->role(), QAccessible::Window);
        QCOMPARE(Accessible(frmMain)->text(QAccessible::Name), QStringLiteral("Hollyvane"));
        QAccessibleInterface *list = Accessible(frmMain->Places);
        QCOMPARE(list->childCount(), 2);
        QCOMPARE(list->child(0)->text(QAccessible::Name), QStringLiteral("Bank account"));
        QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("Mail account"));
        const auto buttons = frmMain->eSearch->findChildren<QToolButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QToolButton *button : buttons)
            QCOMPARE(Accessible(button)->text(QAccessible::Name), QStringLiteral("Clear the search"));
        QCOMPARE(Accessible(frmPass->ePW)->text(QAccessible::Name), QStringLiteral("Master password"));
        QCOMPARE(Accessible(frmPass->ePW)->text(QAccessible::Description),
                 QStringLiteral("Password must be Longer than 7 characters\n") + frmPass->lblVault->toolTip());
        QVERIFY(frmPass->lblVault->toolTip().startsWith("hollyvane.ini in "));

        QStringList walked;
        bool shown = false;
        TGuiFixture::AnswerNewPasswordDialogWith([&] {
            QVERIFY(QTest::qWaitForWindowActive(frmNewPass));
            for (int i = 0; i < 3; ++i) {
                walked << Accessible(QApplication::focusWidget())->text(QAccessible::Name);
                Press(Qt::Key_Tab, Qt::NoModifier);
            }
            Press(Qt::Key_H);
            shown = frmNewPass->ePW->echoMode() == QLineEdit::Normal && frmNewPass->ePW2->echoMode() == QLineEdit::Normal;
            frmNewPass->reject();
        });
        QVERIFY(!frmNewPass->AskNewPassword(false));
        QCOMPARE(walked, (QStringList{"New password", "Repeat the new password", "Show the passwords"}));
        QVERIFY(shown);
    }

    // The bottom line is a status bar that tells of each change, and shows each new message as a
    // notice; the message under the title describes the title field, and a screen reader is told
    // when it changes.
    void StatesSpoken()
    {
        F->ShowActive({"Bank account", "Mail account"});
        TGuiFixture::Pick(0);
        Seen.clear();
        frmMain->sbCopyPass->click();
        QCOMPARE(Accessible(frmMain->lblStatus)->role(), QAccessible::StatusBar);
        const auto told = [](QObject *object, QAccessible::Event type, const QString &text) {
            return std::any_of(Seen.begin(), Seen.end(), [&](const TSeen &seen) {
                return seen.Object == object && seen.Type == type && seen.Labels.contains(text);
            });
        };
        QVERIFY(told(frmMain->lblStatus, QAccessible::NameChanged, "Password copied; cleared in 30 seconds"));
        QTRY_VERIFY(Announced("Password copied; cleared in 30 seconds"));

        frmMain->btnDelete->click();
        const QString deleted = QStringLiteral("Deleted Bank account. Ctrl+Z brings it back.");
        QCOMPARE(Accessible(frmMain->eTitle)->text(QAccessible::Description), deleted);
        QVERIFY(told(frmMain->eTitle, QAccessible::DescriptionChanged, deleted));
        QTest::keyClicks(frmMain->eTitle, "Short");
        QCOMPARE(Accessible(frmMain->eTitle)->text(QAccessible::Description),
                 QStringLiteral("Must Be 8 Chars Minimum to Save"));
        QTest::keyClicks(frmMain->eTitle, " title");
        QCOMPARE(Accessible(frmMain->eTitle)->text(QAccessible::Description), QString());
    }

    // The idle end's countdown is told at its start and at 5 s, not at each second between, by the
    // bottom line's name and as a notice; what the bottom line shows can be read at any time.
    void CountdownToldSparingly()
    {
        F->ShowActive({"Bank account"});
        Seen.clear();
        frmMain->Timer1->start(7000);
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->lblStatus->text(), TIdleWarning::Text(4), 6000);
        QCOMPARE(Accessible(frmMain->lblStatus)->text(QAccessible::Name), TIdleWarning::Text(4));
        frmMain->Timer1->stop();
        QStringList told;
        for (const TSeen &seen : Seen) {
            if (seen.Type == QAccessible::NameChanged && (seen.Object == frmMain->lblStatus || seen.Object == frmMain))
                told << seen.Labels.value(0);
        }
        // The start is seen within a second of the timer's start: at 7 or 6 s.
        QCOMPARE(told.size(), 2);
        QVERIFY2(told[0] == TIdleWarning::Text(7) || told[0] == TIdleWarning::Text(6), qPrintable(told[0]));
        QCOMPARE(told[1], TIdleWarning::Text(5));
        QTRY_COMPARE(Announcements().filter("Hollyvane ends in"), told); // once the window's events have paused
    }

    // What Ctrl+H and Ctrl+D change on the screen is told: the password field keeps its masked
    // text to assistive technology, so nothing else would say it.
    void PasswordShowingTold()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        frmMain->ePass->setFocus();
        Seen.clear();
        for (const char *told : {"Password shown", "Password hidden"}) {
            Press(Qt::Key_H);
            QTRY_COMPARE(LastAnnounced(), told);
        }
        frmMain->eTitle->setFocus();
        Press(Qt::Key_D);
        QCOMPARE(frmMain->ePass->echoMode(), QLineEdit::Normal);
        QTRY_COMPARE(LastAnnounced(), QStringLiteral("New password generated, shown"));
    }

    // Under a new master password the strength is told when its verdict changes, and a notice says
    // when the two boxes come to agree and when they stop agreeing.
    void NewPasswordAgreementTold()
    {
        F->ShowActive({"Bank account"});
        Seen.clear();
        QString strength;
        TGuiFixture::AnswerNewPasswordDialogWith([&] {
            QTest::keyClicks(frmNewPass->ePW, "violet-harbour-42");
            strength = frmNewPass->lblStrength->text();
            QTRY_COMPARE(LastAnnounced(), "Password strength: " + strength.section(u':', 0, 0));
            const int toldOfStrength = int(Announcements().size());
            QTest::keyClicks(frmNewPass->ePW2, "violet-harbour-42");
            QTRY_COMPARE(LastAnnounced(), QStringLiteral("The passwords match"));
            QTest::keyClick(frmNewPass->ePW2, Qt::Key_Backspace);
            QTRY_COMPARE(LastAnnounced(), QStringLiteral("The passwords no longer match"));
            QCOMPARE(Announcements().size(), toldOfStrength + 2); // the repeat's keys alone told nothing
            frmNewPass->reject();
        });
        QVERIFY(!frmNewPass->AskNewPassword(false));
        QVERIFY(strength.endsWith(" to crack offline"));
    }

    // The one-time code is heard on request (Ctrl+Shift+O), digit by digit with the seconds it has
    // left; its field says how.
    void OneTimeCodeSaidOnRequest()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        frmMain->eNotes->SetNotes("otpauth://totp/Example:alice?issuer=Example&secret="
                                  "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
        QWidget *field = frmMain->OneTimeCode->Field();
        QCOMPARE(Accessible(field)->text(QAccessible::Description),
                 QStringLiteral("Said digit by digit (Ctrl+Shift+O)"));
        Seen.clear();
        Press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(!LastAnnounced().isEmpty());
        const QRegularExpression saying(QStringLiteral("^One-time code ((\\d ){5}\\d), (\\d+) seconds? left$"));
        const QRegularExpressionMatch said = saying.match(LastAnnounced());
        QVERIFY2(said.hasMatch(), qPrintable(LastAnnounced()));
        // The code shown, unless a new one came since it was said.
        const QString shown = static_cast<QLineEdit *>(field)->text().remove(u' ');
        QVERIFY2(said.captured(1).remove(u' ') == shown || said.captured(3).toInt() <= 2, qPrintable(shown));
    }

    // The progress bars (the one-time code's seconds left, the new password's strength) are read on
    // request: their changes reach no screen reader, which would speak them wherever the focus is.
    void ProgressIsReadOnRequest()
    {
        F->ShowActive({"Bank account"});
        const QList<QProgressBar *> bars = frmMain->findChildren<QProgressBar *>() + QList{frmNewPass->barStrength};
        QVERIFY(bars.size() >= 2);
        Seen.clear();
        for (QProgressBar *bar : bars) {
            bar->setValue(bar->maximum());
            bar->setValue(bar->minimum());
            QCOMPARE(Accessible(bar)->valueInterface()->currentValue().toInt(), bar->minimum());
        }
        for (const TSeen &seen : Seen) {
            const auto *bar = qobject_cast<QProgressBar *>(seen.Object);
            QVERIFY2(!bar || seen.Type != QAccessible::ValueChanged, qPrintable(bar->accessibleName()));
        }
    }

    // The small buttons show the focus with a clear frame: the eye, the die, the copy buttons and
    // the new password's eye look different with the focus and without it.
    void FocusIsSeen()
    {
        F->ShowActive({"Bank account"});
        QList<QWidget *> buttons{FieldButton(frmMain->ePass, frmMain->actRevealPass),
                                 FieldButton(frmMain->ePass, frmMain->actGeneratePass), frmMain->sbCopyName,
                                 frmMain->sbCopyPass};
        for (QWidget *button : buttons) {
            frmMain->eTitle->setFocus();
            const QImage without = button->grab().toImage();
            button->setFocus(Qt::TabFocusReason);
            QVERIFY(button->hasFocus());
            const QImage with = button->grab().toImage();
            QVERIFY2(with != without, qPrintable(Accessible(button)->text(QAccessible::Name)));
            // A frame: the edge changes, not only a faint bevel.
            int changed = 0;
            for (int x = 0; x < with.width(); ++x)
                changed += with.pixel(x, 1) != without.pixel(x, 1);
            QVERIFY(changed > with.width() / 2);
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "TestAccessibility.moc"
