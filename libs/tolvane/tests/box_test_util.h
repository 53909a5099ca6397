// Scripted host for the control-box tests: a surface window the boxes draw
// into, and mouse gestures in client coordinates.
#pragma once

#include <platform/cursor.h>
#include <platform/dc.h>
#include <platform/wnd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

constexpr int kHostWidth = 320;
constexpr int kHostHeight = 320;

// Press at from, move through path, release at the last point of path.
template <class Box>
void Drag(Box& box, CPoint from, std::initializer_list<CPoint> path) {
  box.OnLButtonDown(0, from);
  CPoint last = from;
  for (CPoint p : path) {
    box.OnMouseMove(0, p);
    last = p;
  }
  box.OnLButtonUp(0, last);
}

template <class Box>
void DragHandle(Box& box, int index, CSize by) {
  const CPoint from = box.m_ptCurrent[index];
  Drag(box, from, {from + by});
}

// The host-facing guarantees every gesture keeps: the box invalidates
// nothing itself and gives back every device context it takes.
inline void ExpectQuietHost(const CSurfaceWnd& wnd) {
  EXPECT_TRUE(wnd.Invalidations().empty());
  EXPECT_EQ(wnd.OpenDCs(), 0);
}

// First differing pixel of two surfaces, or an empty string.
inline std::string FirstDifference(const CPixelSurface& a, const CPixelSurface& b) {
  for (int y = 0; y < a.Height(); ++y) {
    for (int x = 0; x < a.Width(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) {
        char text[96];
        std::snprintf(text, sizeof text, "(%d, %d): %06x vs %06x", x, y, a.Pixel(x, y), b.Pixel(x, y));
        return text;
      }
    }
  }
  return "";
}

// The XOR handle ring a face or ear drag draws, on a reference surface.
inline void XorHandle(CPixelSurface& surface, POINT p, COLORREF pen = RGB(255, 255, 255)) {
  CDC dc(&surface);
  CPen ring(PS_SOLID, 1, pen);
  CBrush fill(RGB(0, 0, 0));
  dc.SelectObject(&ring);
  dc.SelectObject(&fill);
  dc.SetROP2(R2_XORPEN);
  dc.Ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
}

inline bool IsColour(const CPixelSurface& s, POINT p, COLORREF c) {
  const std::uint32_t rgb = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  return s.Pixel(p.x, p.y) == rgb;
}
