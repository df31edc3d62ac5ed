/*
 * Encodes text with libqrencode at the smallest version that fits, error correction level M, in
 * 8-bit mode, and paints each dark module as an nModulePixels square on white, inside a
 * four-module border.
 */
#include "web/CWebQrCode.h"

#include <QPainter>

#include <qrencode.h>

QImage CWebQrCode::Make(const QString& strText, int nModulePixels)
{
    const QByteArray text = strText.toUtf8();
    QRcode* pCode = QRcode_encodeString(text.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    if (!pCode)
        return {};
    constexpr int kQuiet = 4;  // modules of white around the code
    // Example: a 21-module code at 6 pixels a module gives (21 + 8) × 6 = 174 pixels a side.
    const int nSide = (pCode->width + 2 * kQuiet) * nModulePixels;
    QImage image(nSide, nSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < pCode->width; ++y)
        for (int x = 0; x < pCode->width; ++x)
            if (pCode->data[y * pCode->width + x] & 1)
                painter.fillRect((x + kQuiet) * nModulePixels, (y + kQuiet) * nModulePixels, nModulePixels,
                                 nModulePixels, Qt::black);
    painter.end();
    QRcode_free(pCode);
    return image;
}
