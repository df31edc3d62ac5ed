#pragma once
// Rectangle with the window system's conventions: right and bottom edges are
// exclusive, so a point is inside when left <= x < right and top <= y < bottom.
#include "platform/CPoint.h"

class QRect;

struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr bool operator==(const CRect&) const = default;

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }

    constexpr bool PtInRect(CPoint pt) const
    {
        return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom;
    }
    constexpr void SetRect(int l, int t, int r, int b)
    {
        left = l; top = t; right = r; bottom = b;
    }
    constexpr void OffsetRect(int dx, int dy)
    {
        left += dx; right += dx; top += dy; bottom += dy;
    }
    constexpr void OffsetRect(CPoint pt) { OffsetRect(pt.x, pt.y); }
    // Smallest rectangle holding both; an empty operand does not count.
    // Returns false when both are empty (the result is then empty).
    constexpr bool UnionRect(const CRect& a, const CRect& b)
    {
        if (a.IsRectEmpty() && b.IsRectEmpty()) { *this = CRect(); return false; }
        if (a.IsRectEmpty()) { *this = b; return true; }
        if (b.IsRectEmpty()) { *this = a; return true; }
        left = a.left < b.left ? a.left : b.left;
        top = a.top < b.top ? a.top : b.top;
        right = a.right > b.right ? a.right : b.right;
        bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
        return true;
    }

    QRect ToQRect() const;
};

constexpr bool PtInRect(const CRect& rc, CPoint pt) { return rc.PtInRect(pt); }
constexpr void OffsetRect(CRect& rc, int dx, int dy) { rc.OffsetRect(dx, dy); }
constexpr bool UnionRect(CRect& dst, const CRect& a, const CRect& b) { return dst.UnionRect(a, b); }
