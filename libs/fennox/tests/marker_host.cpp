/*
 * Paints the test picture and compares in memory what the markers leave on it. Drag tests copy a
 * window's surface, turn feature states into XOR pictures, combine these with the copy and ask for
 * the first differing pixel. Region tests compare span lists instead.
 */
#include "marker_host.h"

#include <sstream>

namespace fennox_test {

// Each channel follows its own rule: (40, 10) gives red 280 & 0xFF = 0x18, green 0x1E and blue 40
// ^ 10 = 0x22, so 0x181E22.
void PaintPicture(CPixelSurface& surface) {
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.Width(); ++x)
      surface.SetPixel(x, y, (std::uint32_t(x * 7) & 0xFF) << 16 | (std::uint32_t(y * 3) & 0xFF) << 8 |
                                 (std::uint32_t(x ^ y) & 0xFF));
}

CPixelSurface XorPicture(COLORREF colour, const std::function<void(CDC*)>& draw) {
  CPixelSurface surface(kWidth, kHeight, 0);
  CDC dc(&surface);
  CPen pen(PS_SOLID, 1, colour);
  CBrush brush(colour);
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.SetROP2(R2_XORPEN);
  draw(&dc);
  // The pen and brush are destroyed before dc, so both must be deselected first.
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
  return surface;
}

CPixelSurface XorCombine(const CPixelSurface& base, const CPixelSurface& a, const CPixelSurface& b) {
  CPixelSurface out(base.Width(), base.Height());
  for (int y = 0; y < base.Height(); ++y)
    for (int x = 0; x < base.Width(); ++x) out.SetPixel(x, y, base.Pixel(x, y) ^ a.Pixel(x, y) ^ b.Pixel(x, y));
  return out;
}

std::string FirstDifference(const CPixelSurface& actual, const CPixelSurface& expected) {
  int count = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.Height(); ++y)
    for (int x = 0; x < expected.Width(); ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y)) {
        if (count++ == 0)
          first << "first at (" << x << ", " << y << "): " << std::hex << actual.Pixel(x, y) << " instead of "
                << expected.Pixel(x, y) << std::dec;
      }
  if (count == 0) return {};
  first << "; " << count << " pixels differ";
  return first.str();
}

bool SameRegion(const CRgn& a, const CRgn& b) {
  const auto& sa = a.Spans();
  const auto& sb = b.Spans();
  // Equal spans are not enough: a region without a handle differs from one that was created empty.
  if (sa.size() != sb.size() || (a.GetSafeHandle() == nullptr) != (b.GetSafeHandle() == nullptr)) return false;
  for (std::size_t i = 0; i < sa.size(); ++i)
    if (sa[i].y != sb[i].y || sa[i].x0 != sb[i].x0 || sa[i].x1 != sb[i].x1) return false;
  return true;
}

}  // namespace fennox_test
