// SPDX-License-Identifier: GPL-3.0-or-later
#include "QrCodeDialog.h"

#include "DialogFrame.h"
#include "QrPicture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Shows a text as a QR code with a hint beneath it, and closes as accepted on a click or on a key
// that is not a modifier or lock key.
constexpr int ModulePixels = 5;

} // namespace

TQrCodeDialog::TQrCodeDialog(QWidget *parent, const QString &uri)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("One-time code key"));
    auto *code = new QLabel(this);
    code->setObjectName(QStringLiteral("lblQrCode"));
    code->setPixmap(QPixmap::fromImage(TQrPicture::Draw(uri, ModulePixels)));
    code->setAccessibleName(QStringLiteral("QR code of the one-time code key"));
    auto *hint = new QLabel(QStringLiteral("Scan it with an authenticator app. Any key closes this window."), this);
    hint->setAlignment(Qt::AlignCenter);
    auto *column = new QVBoxLayout(this);
    column->addWidget(code, 0, Qt::AlignCenter);
    column->addWidget(hint);
    FrameAsDialog(this);
}

void TQrCodeDialog::keyPressEvent(QKeyEvent *event)
{
    // The range test rests on the order of Qt's key codes, where Shift, Control, Meta, Alt and the
    // three lock keys follow one another.
    if (event->key() >= Qt::Key_Shift && event->key() <= Qt::Key_ScrollLock)
        return; // Shift, Ctrl, Alt or a lock key alone: it waits for the key it goes with
    // Escape ends here too, since the base class's handler is not called, and so gives Accepted
    // and not Rejected.
    accept();
}

void TQrCodeDialog::mousePressEvent(QMouseEvent *)
{
    accept();
}
