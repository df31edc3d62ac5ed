#pragma once
// Bitmaps scaled to the device pixels they cover, made once and reused while
// the drawing scale stays the same: a zoomed paint then copies each knob's
// pixels instead of scaling its bitmap again. It holds one scale at a time
// (a new scale drops the old one) and a bounded number of bitmaps.
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>

class CScaledBitmaps
{
public:
    // The rcSrc part of image scaled to szDevice pixels, for a surface drawn
    // at dScaleX x dScaleY device pixels per unit.
    const QImage& Get(const QImage& image, const QRect& rcSrc, const QSize& szDevice, qreal dScaleX, qreal dScaleY);
    int Count() const { return static_cast<int>(m_map.size()); }
    void Clear();

    // More distinct bitmaps than the desk has: beyond it, start afresh.
    static constexpr int kMaxBitmaps = 64;

private:
    struct Key
    {
        qint64 nImage;
        QRect rcSrc;
        QSize szDevice;
        bool operator==(const Key& o) const
        {
            return nImage == o.nImage && rcSrc == o.rcSrc && szDevice == o.szDevice;
        }
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.nImage, key.rcSrc.x(), key.rcSrc.y(), key.rcSrc.width(), key.rcSrc.height(),
                          key.szDevice.width(), key.szDevice.height());
    }

    qreal m_dScaleX = 0;
    qreal m_dScaleY = 0;
    QHash<Key, QImage> m_map;
};
