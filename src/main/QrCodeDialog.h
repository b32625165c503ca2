// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

// A one-time code key shown as a QR code, for an authenticator app to take over. Any key closes
// it; so does a click.
class TQrCodeDialog : public QDialog
{
    Q_OBJECT

public:
    TQrCodeDialog(QWidget *parent, const QString &uri);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
