/*
 * Integer point with component-wise equality, addition and subtraction, all usable in constant
 * expressions; it defaults to the origin.
 */
#pragma once

struct CPoint
{
    int x = 0;
    int y = 0;

    constexpr CPoint() = default;
    constexpr CPoint(int ix, int iy) : x(ix), y(iy) {}
    constexpr bool operator==(const CPoint&) const = default;
    constexpr CPoint operator+(const CPoint& o) const { return {x + o.x, y + o.y}; }
    constexpr CPoint operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
};
