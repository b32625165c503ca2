// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenQrReader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <sodium.h>
#include <zbar.h>

#include <memory>

using namespace zbar; // the C interface, which the header puts in this namespace for C++

namespace {

// Wipes the picture's pixels (a picture shared with another QImage is copied first, so the copy
// alone would be wiped: the caller holds the only one).
void WipePixels(QImage &picture)
{
    if (!picture.isNull())
        sodium_memzero(picture.bits(), size_t(picture.sizeInBytes()));
}

} // namespace

QStringList TScreenQrReader::Read(const QImage &picture)
{
    // zbar reads 8-bit grey without padding at the rows' ends.
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    const int height = grey.height();
    QByteArray pixels(qsizetype(width) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y)
        std::copy_n(grey.constScanLine(y), width, pixels.data() + qsizetype(y) * width);
    WipePixels(grey);

    const std::unique_ptr<zbar_image_scanner_t, decltype(&zbar_image_scanner_destroy)> scanner(
        zbar_image_scanner_create(), zbar_image_scanner_destroy);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner.get(), ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    const std::unique_ptr<zbar_image_t, decltype(&zbar_image_destroy)> image(zbar_image_create(), zbar_image_destroy);
    zbar_image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image.get(), unsigned(width), unsigned(height));
    zbar_image_set_data(image.get(), pixels.constData(), size_t(pixels.size()), nullptr);
    QStringList texts;
    if (width > 0 && height > 0 && zbar_scan_image(scanner.get(), image.get()) > 0) {
        for (const zbar_symbol_t *symbol = zbar_image_first_symbol(image.get()); symbol;
             symbol = zbar_symbol_next(symbol)) {
            const unsigned size = zbar_symbol_get_data_length(symbol);
            auto *data = const_cast<char *>(zbar_symbol_get_data(symbol));
            texts.append(QString::fromUtf8(data, size));
            sodium_memzero(data, size);
        }
    }
    sodium_memzero(pixels.data(), size_t(pixels.size()));
    return texts;
}

QStringList TScreenQrReader::ReadScreens()
{
    QStringList texts;
    for (QScreen *screen : QGuiApplication::screens()) {
        QImage picture = screen->grabWindow(0).toImage();
        texts += Read(picture);
        WipePixels(picture);
    }
    return texts;
}
