// SPDX-License-Identifier: GPL-3.0-or-later
#include "QrPicture.h"

#include <QPainter>

#include <qrencode.h>
#include <sodium.h>

#include <memory>

namespace {

// Encodes a text with libqrencode and paints its dark modules as squares, wiping the UTF-8 copy
// and the module data afterwards.
constexpr int QuietZone = 4; // modules

// A unique_ptr skips its deleter when it holds null, so code is never null here.
void WipeAndFree(QRcode *code)
{
    sodium_memzero(code->data, size_t(code->width) * size_t(code->width));
    QRcode_free(code);
}

} // namespace

QImage TQrPicture::Draw(const QString &text, int scale)
{
    QByteArray bytes = text.toUtf8();
    const std::unique_ptr<QRcode, decltype(&WipeAndFree)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), WipeAndFree);
    // Wiped before the null check, so that a failed encoding leaves no copy either.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (!code)
        return {};
    // A code 21 modules wide at scale 4 gives (21 + 8) * 4 = 116 pixels a side.
    const int modules = code->width + 2 * QuietZone;
    QImage picture(modules * scale, modules * scale, QImage::Format_Grayscale8);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1) // the module is dark
                painter.fillRect((QuietZone + x) * scale, (QuietZone + y) * scale, scale, scale, Qt::black);
    return picture;
}
