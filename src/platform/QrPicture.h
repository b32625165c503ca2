// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

// Draws a text as a QR code (libqrencode), black on white with the quiet zone of four modules
// around it that readers need.
class TQrPicture
{
public:
    // Each module a square of scale pixels; a null picture when the text is too long for a QR code.
    static QImage Draw(const QString &text, int scale);
};
