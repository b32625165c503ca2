// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class QImage;

// Reads QR codes (libzbar): from a picture, or from every screen at once. The screens' pictures
// live in memory only, and they and the grey copy that zbar reads are wiped once read.
class TScreenQrReader
{
public:
    // The texts of the QR codes in the picture, in the order zbar finds them.
    static QStringList Read(const QImage &picture);
    // The texts of the QR codes on every screen, screen by screen.
    static QStringList ReadScreens();
};
