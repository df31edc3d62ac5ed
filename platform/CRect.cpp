/*
 * Converts to a QRect by width and height, keeping right and bottom exclusive.
 */
#include "platform/CRect.h"

#include <QRect>

QRect CRect::ToQRect() const
{
    return QRect(left, top, right - left, bottom - top);
}
