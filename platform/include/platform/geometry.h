// CPoint, CSize and CRect: the value classes over POINT, SIZE and RECT.
// Arithmetic is plain 32-bit integer arithmetic, which is what the callers'
// pixel formulas rely on.
#pragma once

#include <platform/types.h>

// Adds operators to SIZE but no data of its own. The conversion from SIZE is implicit, so plain
// structures and CSize mix freely in expressions.
class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  constexpr CSize(SIZE s) : SIZE{s} {}
  constexpr bool operator==(const SIZE& o) const { return cx == o.cx && cy == o.cy; }
  constexpr bool operator!=(const SIZE& o) const { return !(*this == o); }
  constexpr CSize operator+(SIZE o) const { return {cx + o.cx, cy + o.cy}; }
  constexpr CSize operator-(SIZE o) const { return {cx - o.cx, cy - o.cy}; }
  // As elsewhere in these classes, values must stay within the int range, since signed overflow is
  // undefined; the smallest int cannot be negated.
  constexpr CSize operator-() const { return {-cx, -cy}; }
};

// The same thin layer over POINT. Offset and the compound operators change the point in place; the
// binary operators return a new value.
class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int x_, int y_) : POINT{x_, y_} {}
  constexpr CPoint(POINT p) : POINT{p} {}
  // Lets a size stand in for a point, for example when the difference of two points is needed as a
  // position again.
  constexpr CPoint(SIZE s) : POINT{s.cx, s.cy} {}

  constexpr void Offset(int dx, int dy) { x += dx; y += dy; }
  constexpr void Offset(POINT p) { Offset(p.x, p.y); }
  constexpr void Offset(SIZE s) { Offset(s.cx, s.cy); }
  constexpr void SetPoint(int x_, int y_) { x = x_; y = y_; }

  constexpr bool operator==(const POINT& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const POINT& o) const { return !(*this == o); }
  constexpr CPoint& operator+=(SIZE s) { Offset(s); return *this; }
  constexpr CPoint& operator-=(SIZE s) { Offset(-s.cx, -s.cy); return *this; }
  constexpr CPoint& operator+=(POINT p) { Offset(p); return *this; }
  constexpr CPoint& operator-=(POINT p) { Offset(-p.x, -p.y); return *this; }
  constexpr CPoint operator+(SIZE s) const { return {x + s.cx, y + s.cy}; }
  constexpr CPoint operator-(SIZE s) const { return {x - s.cx, y - s.cy}; }
  // Adding two points gives a point, but subtracting them gives a CSize: (10, 10) - (4, 3) is the
  // size (6, 7).
  constexpr CPoint operator+(POINT p) const { return {x + p.x, y + p.y}; }
  // The difference of two points is a size, as in the class library.
  constexpr CSize operator-(POINT p) const { return {x - p.x, y - p.y}; }
  constexpr CPoint operator-() const { return {-x, -y}; }
};

// Stores edges as given, without ordering them, so left may exceed right until NormalizeRect is
// called.
class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT{r} {}
  // The size is added to the corner: (10, 20) with size (30, 40) gives right 40 and bottom 60.
  constexpr CRect(POINT topLeft, SIZE size)
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  constexpr CRect(POINT topLeft, POINT bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when the edges are reversed.
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr CSize Size() const { return {Width(), Height()}; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  // Integer division rounds towards zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
  // Differs from IsRectNull: (5, 5, 5, 9) is empty because it has no width, yet it is not null.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

  // Half-open: the right and bottom edges are outside.
  constexpr bool PtInRect(POINT p) const {
    // A rectangle with zero or negative width or height contains no point.
    return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
  }

  constexpr void SetRect(int l, int t, int r, int b) { left = l; top = t; right = r; bottom = b; }
  constexpr void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  constexpr void OffsetRect(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
  constexpr void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
  constexpr void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
  // Moves both opposite edges, so the width grows by 2 * dx and the centre stays put.
  constexpr void InflateRect(int dx, int dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  // Shrinking by more than half the width reverses the edges: 0 and 10 deflated by 6 become 6 and
  // 4.
  constexpr void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
  constexpr void NormalizeRect() {
    // The two axes are swapped independently, so a rectangle dragged out in an arbitrary direction
    // becomes usable for PtInRect.
    if (left > right) { int t = left; left = right; right = t; }
    if (top > bottom) { int t = top; top = bottom; bottom = t; }
  }

  // Compares the edges exactly, so two empty rectangles at different places are not equal.
  constexpr bool operator==(const RECT& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  constexpr bool operator!=(const RECT& o) const { return !(*this == o); }
};
