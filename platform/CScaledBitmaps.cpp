#include "platform/CScaledBitmaps.h"

#include <QPainter>

const QImage& CScaledBitmaps::Get(const QImage& image, const QRect& rcSrc, const QSize& szDevice, qreal dScaleX,
                                  qreal dScaleY)
{
    if (dScaleX != m_dScaleX || dScaleY != m_dScaleY || m_map.size() >= kMaxBitmaps) {
        Clear();
        m_dScaleX = dScaleX;
        m_dScaleY = dScaleY;
    }
    const Key key{image.cacheKey(), rcSrc, szDevice};
    auto it = m_map.find(key);
    if (it != m_map.end())
        return *it;
    // Scaled by the same painter that would scale it on every paint, so a
    // bitmap on whole device pixels looks exactly as it did.
    QImage scaled(szDevice, QImage::Format_RGB32);
    scaled.fill(Qt::black);
    {
        QPainter painter(&scaled);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(szDevice)), image, QRectF(rcSrc));
    }
    return *m_map.insert(key, scaled);
}

void CScaledBitmaps::Clear()
{
    m_map.clear();
    m_dScaleX = 0;
    m_dScaleY = 0;
}
