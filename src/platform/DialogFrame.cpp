// SPDX-License-Identifier: GPL-3.0-or-later
#include "DialogFrame.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>

namespace {

// The program's main window: a visible top-level window that is no dialog.
QWidget *MainWindow(const QDialog *dialog)
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != dialog && top->isVisible() && !qobject_cast<QDialog *>(top) && top->windowType() == Qt::Window)
            return top;
    return nullptr;
}

class TDialogFrame : public QObject
{
public:
    TDialogFrame(QDialog *dialog, TFormBorderStyle border)
        : QObject(dialog)
        , FDialog(dialog)
        , FBorder(border)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FDialog)
            return false;
        if (event->type() == QEvent::LayoutRequest && FBorder == bsDialog) {
            static_cast<QObject *>(FDialog)->event(event); // the layout takes its new sizes first
            FitSize();
            return true;
        }
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::Show)
            FitSize();
        // A dialog with a parent is centred on its window by Qt; one without, on the main window,
        // at the size it is shown at.
        if (event->type() == QEvent::Show && !FDialog->parentWidget()) {
            if (const QWidget *owner = MainWindow(FDialog)) {
                const QRect frame = owner->frameGeometry();
                const QSize border = FDialog->frameGeometry().size() - FDialog->size();
                FDialog->move(
                    frame.center()
                    - QPoint((FDialog->width() + border.width()) / 2, (FDialog->height() + border.height()) / 2));
            }
        }
        return false;
    }

private:
    // Wide enough for the caption; a fixed dialog takes the size its contents ask for, never
    // shrinking below the size it had, so that nothing under the mouse moves away.
    void FitSize()
    {
        const int caption = CaptionWidth(FDialog);
        if (FBorder == bsSizeable) {
            if (FDialog->minimumWidth() < caption && FDialog->maximumWidth() >= caption)
                FDialog->setMinimumWidth(caption);
            return;
        }
        if (FDialog->inherits("QMessageBox"))
            return; // a message box fixes its own size, with room for its caption
        const QSize size = FDialog->sizeHint().expandedTo(FDialog->minimumSize()).expandedTo(QSize(caption, 0));
        if (size != FDialog->minimumSize() || size != FDialog->maximumSize())
            FDialog->setFixedSize(size);
    }

    QDialog *FDialog;
    TFormBorderStyle FBorder;
};

} // namespace

void FrameAsDialog(QDialog *dialog, TFormBorderStyle border)
{
    const Qt::WindowFlags onTop = dialog->windowFlags() & Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint | onTop);
    new TDialogFrame(dialog, border);
}

int CaptionWidth(const QDialog *dialog)
{
    // Window managers draw captions in a bold face, often larger than the dialog's own.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    constexpr int Buttons = 96; // the icon, the close box and the frame's margins
    return QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + Buttons;
}
