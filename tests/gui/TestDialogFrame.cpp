// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs' frames: a fixed dialog keeps the size its contents ask for, grows with them and
// never cuts its caption; a sizeable one can be made larger.
#include "DialogFrame.h"
#include "GeneratorOptions.h"
#include "PasswordReportDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <memory>

// Shows real dialogs and measures them on the screen: one whose contents change, one whose caption
// changes and one that may be resized. The two fixed ones go through a pair of helpers,
// VerifyFixed first, because it waits for the layout to settle, and then VerifyWhole, which
// measures at once. A failed check in a helper returns from that helper alone, so the slot runs
// on, though the test is already marked as failed.
class TestDialogFrame : public QObject
{
    Q_OBJECT

private:
    // Every visible widget of the dialog lies inside it at no less than its smallest height.
    static void VerifyWhole(const QDialog &dialog)
    {
        for (const QWidget *child : dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // A hidden child takes no room, and a child that is a window has a place of its own on
            // the screen, so neither is measured.
            if (!child->isVisibleTo(&dialog) || child->isWindow())
                continue;
            const QRect inside(child->mapTo(&dialog, QPoint(0, 0)), child->size());
            QVERIFY2(dialog.rect().contains(inside), qPrintable(child->objectName() + " lies outside the dialog"));
            // A plain widget without a layout or hint of its own reports a height of -1 here and
            // passes.
            QVERIFY2(child->height() >= child->minimumSizeHint().height(),
                     qPrintable(QStringLiteral("%1 is %2 high, it needs %3")
                                    .arg(child->metaObject()->className())
                                    .arg(child->height())
                                    .arg(child->minimumSizeHint().height())));
        }
    }

    // Fixed once the dialog's layout has taken the change.
    static void VerifyFixed(const QDialog &dialog)
    {
        // Equal smallest and largest sizes are what makes the dialog fixed; the limits follow in
        // the event loop, hence the wait.
        QTRY_COMPARE(dialog.maximumSize(), dialog.minimumSize());
        QCOMPARE(dialog.size(), dialog.minimumSize());
        QVERIFY(dialog.width() >= CaptionWidth(&dialog));
    }

private slots:
    void FixedDialogGrowsWithItsContents()
    {
        TfrmGeneratorOptions dialog(nullptr, TGeneratorOptions());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VerifyFixed(dialog);
        VerifyWhole(dialog);
        const QSize before = dialog.size();

        for (QCheckBox *box : dialog.cbClasses)
            box->setChecked(false);
        QTRY_VERIFY(dialog.lblReason->isVisible());
        // Strictly higher: the reason must add room, not squeeze the controls above it.
        QTRY_VERIFY(dialog.height() > before.height());
        VerifyFixed(dialog);
        VerifyWhole(dialog);

        dialog.rbWords->setChecked(true);
        // The words' controls may need more or less height than before, so the size is held
        // against the new minimum, not against an earlier size.
        QTRY_COMPARE(dialog.size(), dialog.minimumSize());
        VerifyFixed(dialog);
        VerifyWhole(dialog);
    }

    void FixedDialogShowsItsWholeCaption()
    {
        QInputDialog dialog;
        // The caption is far wider than the label and the input field, so the contents' width
        // alone would cut it.
        dialog.setWindowTitle(QStringLiteral("Enter New Timeout in Minutes and a little more"));
        dialog.setLabelText(QStringLiteral("Minutes:"));
        FrameAsDialog(&dialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        VerifyFixed(dialog);
        VerifyWhole(dialog);

        // The caption changes while the dialog is shown, so the width must follow without another
        // call to FrameAsDialog.
        dialog.setWindowTitle(dialog.windowTitle() + QStringLiteral(", now longer still than it was"));
        QTRY_VERIFY(dialog.width() >= CaptionWidth(&dialog));
        VerifyFixed(dialog);
    }

    void SizeableDialogCanBeEnlarged()
    {
        TfrmReport dialog(nullptr, [](int) {});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Room to grow is needed in both directions; a fixed dialog would have equal limits and
        // fail here.
        QVERIFY(dialog.maximumWidth() > dialog.minimumWidth());
        QVERIFY(dialog.maximumHeight() > dialog.minimumHeight());
        QVERIFY(dialog.width() >= CaptionWidth(&dialog));
    }
};

QTEST_MAIN(TestDialogFrame)
#include "TestDialogFrame.moc"
