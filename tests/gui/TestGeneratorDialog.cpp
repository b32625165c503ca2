// SPDX-License-Identifier: GPL-3.0-or-later
// The generator's options box: Tab from top to bottom, a preview that follows every change, a
// reason and no OK when nothing can be made, and passphrases from the die.
#include "GuiFixture.h"

#include "GeneratorOptions.h"
#include "WindowSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

// Drives the options box in two ways. Most slots build the box directly, change its controls and
// read the preview, the reason and the OK button straight after, since these follow within the
// same call. The last slot goes through the main window instead: shortcuts open the box and draw
// the password, and the settings are read back. IsPassphrase is the shared check of what was
// drawn, against the word list itself.
class TestGeneratorDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TGuiFixture> F;

    // The text is split at the separator and the parts are counted, so a drawn word that held the
    // separator would count as two and fail. An empty text gives one empty part and fails for 5 or
    // 6 words.
    static bool IsPassphrase(const QString &text, int words, QChar separator)
    {
        const QStringList drawn = text.split(separator);
        return drawn.size() == words && std::all_of(drawn.begin(), drawn.end(), [](const QString &word) {
                   return WordList::Words().contains(word);
               });
    }

    // Ctrl+D, with these modifiers, where the focus is; the window active again after a box.
    static void Press(Qt::KeyboardModifiers modifiers)
    {
        // After a modal box closes there may be no focus widget, and a key click needs one to go
        // to.
        if (!QApplication::focusWidget()) {
            frmMain->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(frmMain));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, modifiers);
    }

private slots:
    // Runs before each slot and each data row, so no entries or settings carry over from one to
    // the next.
    void init() { F = std::make_unique<TGuiFixture>(); }
    void cleanup() { F.reset(); }

    // Tab goes down the box, each control below (or beside) the one before, and reaches OK.
    void TabGoesTopToBottom_data()
    {
        QTest::addColumn<bool>("passphrase");
        QTest::newRow("characters") << false;
        QTest::newRow("words") << true;
    }
    void TabGoesTopToBottom()
    {
        QFETCH(bool, passphrase);
        TGeneratorOptions options;
        options.Passphrase = passphrase;
        TfrmGeneratorOptions box(nullptr, options);
        box.show();
        box.activateWindow();
        // Only an active window has a focus widget, which the walk below starts from and follows.
        QVERIFY(QTest::qWaitForWindowActive(&box));
        (passphrase ? box.rbWords : box.rbCharacters)->setFocus();
        QList<QWidget *> passed{QApplication::focusWidget()};
        // The limit of 12 ends the walk if Tab circles without reaching OK; the check after the
        // loop then fails instead of the test hanging.
        for (int i = 0; i < 12 && !passed.contains(box.Buttons->button(QDialogButtonBox::Ok)); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            passed.append(QApplication::focusWidget());
        }
        QVERIFY(passed.contains(box.Buttons->button(QDialogButtonBox::Ok)));
        for (int i = 1; i < passed.size(); ++i) {
            // Controls may sit in different parents, so both corners are mapped to the box before
            // they are compared.
            const QPoint before = passed[i - 1]->mapTo(&box, QPoint(0, 0));
            const QPoint after = passed[i]->mapTo(&box, QPoint(0, 0));
            // Top edges decide, and the left edge only when they are equal: (10, 40) to (80, 40)
            // passes, (80, 40) to (10, 40) fails.
            QVERIFY2(after.y() > before.y() || (after.y() == before.y() && after.x() > before.x()),
                     qPrintable(passed[i - 1]->metaObject()->className() + QString(" → ")
                                + passed[i]->metaObject()->className()));
        }
        if (passphrase) // the characters' controls are out of the way
            QVERIFY(!passed.contains(box.seLength) && passed.contains(box.seWords) && passed.contains(box.cbSeparator));
        else
            QVERIFY(passed.contains(box.seLength) && passed.contains(box.cbClasses[3]) && !passed.contains(box.seWords));
    }

    // Every change makes a new preview, as the options now stand, with zxcvbn's estimate.
    void PreviewFollowsEveryChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("shape"); // what the preview must match afterwards
        QTest::newRow("length") << "length" << "^[A-Za-z2-9!#$%&*+=?@^_~-]{30}$";
        QTest::newRow("a class off") << "symbols off" << "^[A-Za-z2-9]{20}$";
        // One word and five more make the default six. The class also allows the hyphen, so this
        // shape proves six parts at least; IsPassphrase below counts them exactly.
        QTest::newRow("to words") << "words" << "^[a-z-]+(-[a-z-]+){5}$";
        QTest::newRow("number of words") << "word count" << "^[a-z-]+(-[a-z-]+){3}$";
        QTest::newRow("separator") << "separator" << "^[a-z-]+( [a-z-]+){5}$";
    }
    void PreviewFollowsEveryChange()
    {
        QFETCH(QString, change);
        QFETCH(QString, shape);
        TGeneratorOptions options;
        // These two rows change a control of the words, so the box must start with a passphrase;
        // the row "words" starts with characters to test the switch itself.
        options.Passphrase = change == "word count" || change == "separator";
        TfrmGeneratorOptions box(nullptr, options);
        const QString before = box.lblPreview->text();
        QVERIFY(!before.isEmpty());
        if (change == "length")
            box.seLength->setValue(30);
        else if (change == "symbols off")
            box.cbClasses[3]->setChecked(false);
        else if (change == "words")
            box.rbWords->setChecked(true);
        else if (change == "word count")
            box.seWords->setValue(4);
        else
            box.cbSeparator->setCurrentText("space");
        const QString after = box.lblPreview->text();
        // Needed besides the shape: 20 characters drawn without a symbol by chance would match the
        // row "symbols off" before anything was changed.
        QVERIFY(after != before);
        QVERIFY2(QRegularExpression(shape).match(after).hasMatch(), qPrintable(after));
        QVERIFY2(box.lblStrength->text().contains(" to crack offline"), qPrintable(box.lblStrength->text()));
        const TGeneratorOptions chosen = box.Options();
        if (chosen.Passphrase)
            QVERIFY(IsPassphrase(after, chosen.Words, chosen.Separator));
    }

    // With no class ticked nothing can be drawn: the box says why and OK is off; words need none.
    void NoClassGivesAReason()
    {
        TfrmGeneratorOptions box(nullptr, {});
        // Without this the reason could never count as visible, as a child of a window not shown
        // is not.
        box.show();
        QPushButton *ok = box.Buttons->button(QDialogButtonBox::Ok);
        QVERIFY(box.lblReason->isHidden() && ok->isEnabled());
        for (QCheckBox *check : box.cbClasses)
            check->setChecked(false);
        QVERIFY(box.lblReason->isVisible());
        QCOMPARE(box.lblReason->text(), QStringLiteral("Tick at least one kind of character"));
        QVERIFY(!ok->isEnabled());
        QVERIFY(box.lblPreview->text().isEmpty() && box.lblStrength->text().isEmpty());
        // The classes stay unticked, so this shows that they do not matter to a passphrase.
        box.rbWords->setChecked(true);
        QVERIFY(box.lblReason->isHidden() && ok->isEnabled());
        QVERIFY(IsPassphrase(box.lblPreview->text(), 6, u'-'));
        box.rbCharacters->setChecked(true);
        // Back at characters, the one class ticked now is the only one, which the shape below
        // proves: 20 small letters, without the l.
        box.cbClasses[1]->setChecked(true);
        QVERIFY(box.lblReason->isHidden() && ok->isEnabled());
        QVERIFY(QRegularExpression("^[a-km-z]{20}$").match(box.lblPreview->text()).hasMatch());
    }

    // Chosen in the box, a passphrase is what the die puts into the password field.
    void DieMakesPassphrases()
    {
        F->ShowActive({"Bank account"});
        TGuiFixture::Pick(0);
        // Queued before the key is pressed, because the box is modal and the key press does not
        // return until it closes; the timer fires inside the box's own event loop and answers it.
        QTimer::singleShot(0, [] {
            auto *box = dynamic_cast<TfrmGeneratorOptions *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->rbWords->setChecked(true);
            box->seWords->setValue(5);
            box->cbSeparator->setCurrentText("_");
            box->Buttons->button(QDialogButtonBox::Ok)->click();
        });
        Press(Qt::ControlModifier | Qt::ShiftModifier);
        // The first key only set the options; this one draws with them.
        Press(Qt::ControlModifier);
        QVERIFY2(IsPassphrase(frmMain->ePass->text(), 5, u'_'), qPrintable(frmMain->ePass->text()));
        // A new settings object, so the values come from what was kept and not from the box.
        const TGeneratorOptions kept = TWindowSettings(frmMain).Generator();
        QVERIFY(kept.Passphrase);
        QCOMPARE(kept.Words, 5);
        QCOMPARE(kept.Separator, QChar(u'_'));
        // The drawn password counts as an edit of the picked entry, so it can be saved.
        QVERIFY(frmMain->btnSave->isEnabled());
    }
};

QTEST_MAIN(TestGeneratorDialog)
#include "TestGeneratorDialog.moc"
