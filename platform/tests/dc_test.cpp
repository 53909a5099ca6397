/*
 * Checks how StretchDIBits scales a 32-bit block onto a surface, and that it returns 0 for input
 * it cannot draw.
 */
#include <platform/dc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
// A positive height marks the rows as bottom-up, which the stretch test relies on.
BITMAPINFO Header(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = 40;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}
}  // namespace

TEST(CDC, StretchShowsBottomUpBlockUprightByNearestPixel) {
  // 2 x 2 block, bottom-up: row 0 (bottom) = 1, 2; row 1 (top) = 3, 4.
  std::vector<std::uint32_t> bits = {1, 2, 3, 4};
  BITMAPINFO bi = Header(2, 2);
  CPixelSurface surface(5, 5, 0xABCDEF);
  CDC dc(&surface);
  EXPECT_EQ(dc.SetStretchBltMode(COLORONCOLOR), BLACKONWHITE);
  // Doubling the size makes each source pixel a 2 x 2 square. Destination (3, 2) is offset (2, 1),
  // halved to column 1 of the top row, so it shows 4. The result is the count of source rows.
  EXPECT_EQ(dc.StretchDIBits(1, 1, 4, 4, 0, 0, 2, 2, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(surface.Pixel(0, 0), 0xABCDEFu);  // outside the destination
  EXPECT_EQ(surface.Pixel(1, 1), 3u);
  EXPECT_EQ(surface.Pixel(2, 2), 3u);
  EXPECT_EQ(surface.Pixel(3, 2), 4u);
  EXPECT_EQ(surface.Pixel(1, 3), 1u);
  EXPECT_EQ(surface.Pixel(4, 4), 2u);
}

TEST(CDC, StretchRefusesWhatItCannotDraw) {
  std::vector<std::uint32_t> bits = {1};
  BITMAPINFO bi = Header(1, 1);
  CPixelSurface surface(2, 2);
  CDC dc(&surface);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 0, 1, 0, 0, 1, 1, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(dc.StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, nullptr, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
  // Changed last, so the two calls above fail only for their zero width and null bits.
  bi.bmiHeader.biBitCount = 24;
  EXPECT_EQ(dc.StretchDIBits(0, 0, 1, 1, 0, 0, 1, 1, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY), 0);
}
