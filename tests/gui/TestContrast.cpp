// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of the window and its dialogs, rendered offscreen under a light and a dark palette,
// stands out from its background at least 4.5 : 1 (WCAG AA), in each of its states; the padlock
// and the focus frames at least 3 : 1.
#include "GuiFixture.h"

#include "Legibility.h"
#include "ProtectionIndicator.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <map>

class TestContrast : public QObject
{
    Q_OBJECT

private:
    // What the widget shows, as a picture, under its name.
    std::vector<std::pair<QString, QImage>> FShots;

    void Shoot(const QString &name, QWidget *widget, int inset = 0)
    {
        QImage image = widget->grab().toImage();
        FShots.emplace_back(name, image.copy(image.rect().adjusted(inset, inset, -inset, -inset)));
    }

    // The contrast of the text in a picture: its most frequent colour is the background, and the
    // colour furthest from it is the text's (glyphs have pixels of the full colour).
    static double TextContrast(const QImage &image)
    {
        std::map<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        const QColor background(
            std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first);
        double best = 1;
        for (const auto &[pixel, count] : counts)
            best = std::max(best, ContrastRatio(QColor(pixel), background));
        return best;
    }

    static QPalette DarkPalette()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(43, 43, 43));
        dark.setColor(QPalette::WindowText, QColor(224, 224, 224));
        dark.setColor(QPalette::Base, QColor(30, 30, 30));
        dark.setColor(QPalette::AlternateBase, QColor(53, 53, 53));
        dark.setColor(QPalette::Text, QColor(224, 224, 224));
        dark.setColor(QPalette::Button, QColor(53, 53, 53));
        dark.setColor(QPalette::ButtonText, QColor(224, 224, 224));
        dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        return dark;
    }

private slots:
    void cleanup() { QApplication::setPalette(QApplication::style()->standardPalette()); }

    void TextStandsOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << false;
        QTest::newRow("dark palette") << true;
    }
    void TextStandsOut()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        FShots.clear();
        TGuiFixture f; // the windows made under the palette, as at a start
        f.WriteProfile({"Bank account", "Mail account"});
        frmMain->resize(624, 452);
        frmMain->show();
        TGuiFixture::AnswerPasswordDialogWith([this] {
            QTest::keyClicks(frmPass->ePW, "pass");
            Shoot("password box, red", frmPass->ePW, 4);
            Shoot("password hint", frmPass->Label1);
            QTest::keyClicks(frmPass->ePW, "word1");
            QTRY_COMPARE(frmPass->ePW->palette().color(QPalette::Base), QColor(0, 255, 0));
            Shoot("password box, lime", frmPass->ePW, 4);
            QTest::keyClick(frmPass->ePW, Qt::Key_Return);
        });
        QTRY_COMPARE(frmMain->FCount, 2);

        TGuiFixture::Pick(0);
        for (QLabel *label : frmMain->findChildren<QLabel *>(QRegularExpression("^Label[1-4]$")))
            Shoot(label->objectName(), label);
        Shoot("listed title notice", frmMain->lblStat);
        Shoot("title", frmMain->eTitle, 4);
        Shoot("user name", frmMain->eName, 4);
        Shoot("notes", frmMain->eNotes->viewport());
        Shoot("list", frmMain->Places->viewport());
        frmMain->sbCopyName->click();
        Shoot("bottom line", frmMain->lblStatus);
        for (TProtection protection : {TProtection::Sealed, TProtection::WindowsFormat, TProtection::NotEnciphered}) {
            frmMain->Protection->Show(protection);
            Shoot("protection: " + frmMain->Protection->lblWord->text(), frmMain->Protection->lblWord);
        }
        frmMain->NewEntry();
        Shoot("short title message", frmMain->lblStat);

        TGuiFixture::AnswerNewPasswordDialogWith([this] {
            QTest::keyClicks(frmNewPass->ePW, "a-long-new-password");
            QTest::keyClicks(frmNewPass->ePW2, "b");
            for (QLabel *label : {frmNewPass->findChild<QLabel *>("Label1"), frmNewPass->lblNote, frmNewPass->lblDiffer,
                                  frmNewPass->lblStrength})
                Shoot("new password: " + label->objectName(), label);
            frmNewPass->reject();
        });
        frmNewPass->AskNewPassword(true);

        QCOMPARE(FShots.size(), size_t(21));
        for (const auto &[name, image] : FShots) {
            const double contrast = TextContrast(image);
            QVERIFY2(contrast >= LegibleContrast, qPrintable(QString("%1: %2 : 1").arg(name).arg(contrast, 0, 'f', 2)));
        }
    }

    // The padlock of each protection on the bottom line, and the focus frame of the buttons beside
    // and inside the fields, against what they are drawn on.
    void GraphicsStandOut_data() { TextStandsOut_data(); }
    void GraphicsStandOut()
    {
        QFETCH(bool, dark);
        QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
        TGuiFixture f;
        f.ShowActive({"Bank account"});
        const auto check = [](const QString &name, double contrast) {
            QVERIFY2(contrast >= GraphicContrast, qPrintable(QString("%1: %2 : 1").arg(name).arg(contrast, 0, 'f', 2)));
        };
        for (TProtection protection : {TProtection::Sealed, TProtection::WindowsFormat, TProtection::NotEnciphered}) {
            frmMain->Protection->Show(protection);
            check("padlock: " + frmMain->Protection->lblWord->text(),
                  TextContrast(frmMain->Protection->lblIcon->grab().toImage()));
        }
        QWidget *reveal = nullptr;
        for (QWidget *button : frmMain->ePass->findChildren<QWidget *>())
            reveal = reveal ? reveal : (button->accessibleName() == "Show the password" ? button : nullptr);
        QVERIFY(reveal);
        for (QWidget *button : {static_cast<QWidget *>(frmMain->sbCopyName), reveal}) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            // The frame's pixel on the left edge, against the pixel beside it inside the button, as
            // drawn over what the button sits on.
            const QImage image = button->parentWidget()->grab(button->geometry()).toImage();
            const QColor frame = image.pixelColor(1, image.height() / 2);
            const QColor inside = image.pixelColor(3, 2);
            check("focus frame of " + button->accessibleName(), ContrastRatio(frame, inside));
        }
    }
};

QTEST_MAIN(TestContrast)
#include "TestContrast.moc"
