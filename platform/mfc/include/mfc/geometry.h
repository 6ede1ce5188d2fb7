// CPoint, CSize and CRect: the platform's POINT, SIZE and RECT with arithmetic.
#pragma once

#include "mfc/base.h"
#include "win32/user.h"

class CSize : public SIZE {
 public:
  CSize() noexcept : SIZE{0, 0} {}
  CSize(int x, int y) noexcept : SIZE{x, y} {}
  CSize(SIZE s) noexcept : SIZE(s) {}
  bool operator==(const SIZE& o) const noexcept { return cx == o.cx && cy == o.cy; }
};

class CPoint : public POINT {
 public:
  CPoint() noexcept : POINT{0, 0} {}
  CPoint(int x0, int y0) noexcept : POINT{x0, y0} {}
  CPoint(POINT p) noexcept : POINT(p) {}
  // A mouse message's lParam: x in the low word, y in the high word, both signed.
  explicit CPoint(LPARAM lParam) noexcept : POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)} {}
  void Offset(int dx, int dy) noexcept { x += dx, y += dy; }
  bool operator==(const POINT& o) const noexcept { return x == o.x && y == o.y; }
  CPoint operator+(const CSize& s) const noexcept { return {x + s.cx, y + s.cy}; }
  CPoint operator+(const POINT& p) const noexcept { return {x + p.x, y + p.y}; }
  CPoint operator-(const POINT& p) const noexcept { return {x - p.x, y - p.y}; }
};

class CRect : public RECT {
 public:
  CRect() noexcept : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
  CRect(const RECT& r) noexcept : RECT(r) {}
  CRect(POINT topLeft, SIZE size) noexcept : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  int Width() const noexcept { return right - left; }
  int Height() const noexcept { return bottom - top; }
  CSize Size() const noexcept { return {Width(), Height()}; }
  CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
  CPoint TopLeft() const noexcept { return {left, top}; }
  CPoint BottomRight() const noexcept { return {right, bottom}; }
  CPoint CenterPoint() const noexcept { return {(left + right) / 2, (top + bottom) / 2}; }
  bool IsRectEmpty() const noexcept { return Width() <= 0 || Height() <= 0; }
  bool PtInRect(POINT p) const noexcept { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) noexcept { left = l, top = t, right = r, bottom = b; }
  void OffsetRect(int dx, int dy) noexcept { left += dx, right += dx, top += dy, bottom += dy; }
  void DeflateRect(int dx, int dy) noexcept { left += dx, right -= dx, top += dy, bottom -= dy; }
  void InflateRect(int dx, int dy) noexcept { DeflateRect(-dx, -dy); }
  bool operator==(const RECT& o) const noexcept {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  operator LPRECT() noexcept { return this; }
  operator const RECT*() const noexcept { return this; }
};
