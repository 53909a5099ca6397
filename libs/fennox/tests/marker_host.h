// Test host for the markers: a window over a pixel surface with a patterned
// picture on it, and helpers to compare pictures and regions.
#pragma once

#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/wnd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

namespace fennox_test {

inline constexpr int kWidth = 700;
inline constexpr int kHeight = 800;

// A picture that is not flat, so that a wrong XOR pass cannot hide.
void PaintPicture(CPixelSurface& surface);

// A host window showing the picture.
struct Host {
  Host() : wnd(kWidth, kHeight) { PaintPicture(wnd.Surface()); }
  CSurfaceWnd wnd;
};

// What a step of the rubber band leaves for one state of the feature: the
// XOR picture draw() makes with a pen and brush of the colour, on black.
CPixelSurface XorPicture(COLORREF colour, const std::function<void(CDC*)>& draw);

// base ^ a ^ b, pixel by pixel.
CPixelSurface XorCombine(const CPixelSurface& base, const CPixelSurface& a, const CPixelSurface& b);

// Empty when equal, else where and how the first difference lies.
std::string FirstDifference(const CPixelSurface& actual, const CPixelSurface& expected);

bool SameRegion(const CRgn& a, const CRgn& b);

}  // namespace fennox_test

// Compares two point arrays of the same length, reporting the first index.
#define EXPECT_SAME_POINTS(a, b)                                                         \
  do {                                                                                   \
    static_assert(std::size(a) == std::size(b));                                         \
    for (std::size_t i_ = 0; i_ < std::size(a); ++i_) {                                  \
      EXPECT_EQ((a)[i_].x, (b)[i_].x) << #a " [" << i_ << "]";                           \
      EXPECT_EQ((a)[i_].y, (b)[i_].y) << #a " [" << i_ << "]";                           \
    }                                                                                    \
  } while (0)

#define EXPECT_SAME_REGIONS(a, b)                                                        \
  do {                                                                                   \
    static_assert(std::size(a) == std::size(b));                                         \
    for (std::size_t i_ = 0; i_ < std::size(a); ++i_)                                    \
      EXPECT_TRUE(fennox_test::SameRegion((a)[i_], (b)[i_])) << #a " [" << i_ << "]";    \
  } while (0)

// So that gtest prints points as (x, y).
inline void PrintTo(const POINT& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
inline void PrintTo(const CPoint& p, std::ostream* os) { PrintTo(static_cast<const POINT&>(p), os); }
inline void PrintTo(const CRect& r, std::ostream* os) {
  *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}
