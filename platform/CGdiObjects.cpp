#include "platform/CGdiObjects.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

bool CFont::CreatePointFont(int nPointSize, const QString& faceName)
{
    m_font = QFont();
    if (!faceName.isEmpty())
        m_font.setFamily(faceName);
    // tenths of a point to pixels at 96 dpi, rounded
    const int px = (nPointSize * 96 + 360) / 720;
    m_font.setPixelSize(px < 1 ? 1 : px);
    return true;
}

namespace {
QMutex& registryMutex()
{
    static QMutex m;
    return m;
}
QHash<UINT, QImage>& registry()
{
    static QHash<UINT, QImage> r;
    return r;
}
}  // namespace

void CBitmap::RegisterResource(UINT nIDResource, const QImage& image)
{
    QMutexLocker lock(&registryMutex());
    registry().insert(nIDResource, image);
}

bool CBitmap::LoadBitmap(UINT nIDResource)
{
    {
        QMutexLocker lock(&registryMutex());
        auto it = registry().constFind(nIDResource);
        if (it != registry().constEnd()) {
            m_image = *it;
            return true;
        }
    }
    QImage img(QStringLiteral(":/bitmaps/%1.png").arg(nIDResource));
    if (img.isNull())
        return false;
    m_image = img.convertToFormat(QImage::Format_RGB32);
    QMutexLocker lock(&registryMutex());
    registry().insert(nIDResource, m_image);
    return true;
}
