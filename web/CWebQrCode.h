#pragma once
// A QR code of a short text (a pairing link), as an image a phone camera
// reads from the screen: black modules on white with the quiet zone around.
#include <QImage>
#include <QString>

class CWebQrCode
{
public:
    // nModulePixels pixels a module; a null image when the text cannot be coded.
    static QImage Make(const QString& strText, int nModulePixels = 6);
};
