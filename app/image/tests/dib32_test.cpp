/*
 * Pins down the 32-bit picture that loading, saving and drawing build on: its header, its size
 * changes, pixel and channel access, luminance, copying and stretched drawing. Row 0 is the bottom
 * row throughout. Most tests fill a small picture through Picture, whose pixels are nonzero and
 * distinct, then change one thing and read the pixels back. Luminance is held against a second
 * formula in this file over all 24-bit colours.
 */
#include "image/dib32.h"

#include <platform/dc.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Pixel (c, r) holds 0x010203 times its number counted from 1, so in the small sizes used here no
// pixel is 0 and no two are alike. A cleared or outside read, which gives 0, cannot be taken for a
// stored pixel.
CDib32 Picture(int width, int height) {
  CDib32 dib;
  EXPECT_TRUE(dib.Resize(width, height));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) dib.SetPixel(c, r, static_cast<std::uint32_t>(0x010203 * (1 + c + r * width)));
  return dib;
}

TEST(Dib32, StartsAsOneBlackPixelWithItsHeader) {
  CDib32 dib;
  EXPECT_EQ(dib.GetWidth(), 1);
  EXPECT_EQ(dib.GetHeight(), 1);
  EXPECT_EQ(dib.GetPixel(0, 0), 0u);
  const BITMAPINFOHEADER* header = dib.Header();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->biSize, 40u);
  EXPECT_EQ(header->biWidth, 1);
  // A positive height marks the rows as bottom-up.
  EXPECT_EQ(header->biHeight, 1);
  EXPECT_EQ(header->biPlanes, 1);
  EXPECT_EQ(header->biBitCount, 32);
  EXPECT_EQ(header->biCompression, BI_RGB);
  // BI_RGB permits 0 here, since the size follows from width, height and bit count.
  EXPECT_EQ(header->biSizeImage, 0u);
  // The pixels follow the header directly, as drawing expects.
  EXPECT_EQ(reinterpret_cast<const void*>(header + 1), reinterpret_cast<const void*>(dib.Bits()));
}

TEST(Dib32, ResizeClearsOrRefuses) {
  CDib32 dib = Picture(3, 2);
  // A negative side is refused before anything changes: the old size and pixels must survive.
  EXPECT_FALSE(dib.Resize(-1, 5));
  EXPECT_FALSE(dib.Resize(5, -1));
  EXPECT_EQ(dib.GetWidth(), 3);
  EXPECT_EQ(dib.GetHeight(), 2);
  // Pixel (2, 1) of a picture 3 wide is number 1 + 2 + 1 * 3 = 6.
  EXPECT_EQ(dib.GetPixel(2, 1), 0x010203u * 6);

  ASSERT_TRUE(dib.Resize(3, 2));  // same size still clears
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dib.GetPixel(c, r), 0u);
  EXPECT_EQ(dib.Header()->biWidth, 3);
  EXPECT_EQ(dib.Header()->biHeight, 2);

  // Zero is a valid size, giving a picture without pixels in which reads return 0 and writes fail.
  ASSERT_TRUE(dib.Resize(0, 0));
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetPixel(0, 0), 0u);
  EXPECT_FALSE(dib.SetPixel(0, 0, 1));
  EXPECT_FALSE(dib.SetRed(0, 0, 1));
  EXPECT_EQ(dib.GetLuminance(0, 0), 0);

  // One zero side does not reset the other: the height stays 7 although there are no pixels.
  ASSERT_TRUE(dib.Resize(0, 7));
  EXPECT_EQ(dib.GetWidth(), 0);
  EXPECT_EQ(dib.GetHeight(), 7);
  EXPECT_FALSE(dib.SetPixel(0, 3, 1));
}

TEST(Dib32, AnImpossibleSizeLeavesAnEmptyPicture) {
  // 2^62 pixels do not fit in the address space, whatever the kernel's
  // overcommit policy would grant.
  {
    CDib32 dib;
    const int width = 2147483647, height = 2147483647;
    // Unlike a negative side, this failure does not keep the old picture. Size and pixels go
    // together, so the size never describes memory that is not there.
    EXPECT_FALSE(dib.Resize(width, height));
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
    EXPECT_EQ(dib.Bits(), nullptr);
    EXPECT_FALSE(dib.SetPixel(0, 0, 1));
  }
}

TEST(Dib32, OutsideReadsGiveZeroAndWritesFail) {
  CDib32 dib = Picture(4, 3);
  // In a picture 4 wide, (4, 0) has the linear index 4, which is pixel (0, 1), so each coordinate
  // needs its own check. The extreme values would overflow an index computed before that check.
  const struct { int c, r; } outside[] = {{4, 0}, {0, 3}, {-1, 0}, {0, -1}, {-2147483647 - 1, 1}, {1, 2147483647}};
  for (const auto& p : outside) {
    SCOPED_TRACE(testing::Message() << "(" << p.c << ", " << p.r << ")");
    EXPECT_EQ(dib.GetPixel(p.c, p.r), 0u);
    EXPECT_EQ(dib.GetRed(p.c, p.r), 0);
    EXPECT_EQ(dib.GetLuminance(p.c, p.r), 0);
    EXPECT_FALSE(dib.SetPixel(p.c, p.r, 0xFFFFFF));
    EXPECT_FALSE(dib.SetGreen(p.c, p.r, 9));
  }
  EXPECT_EQ(dib.GetPixel(3, 2), 0x010203u * 12);  // nothing was written
}

TEST(Dib32, ChannelsAreClampedAndClearTheTopByte) {
  CDib32 dib;
  ASSERT_TRUE(dib.SetPixel(0, 0, 0xAB123456));
  EXPECT_EQ(dib.GetPixel(0, 0), 0xAB123456u);  // SetPixel stores as given
  EXPECT_EQ(dib.GetRed(0, 0), 0x12);
  EXPECT_EQ(dib.GetGreen(0, 0), 0x34);
  EXPECT_EQ(dib.GetBlue(0, 0), 0x56);

  // Values are clamped to 0..255 and not wrapped: 300 gives FF, where its low byte would give 2C.
  // The other two channels stay, and the top byte AB becomes 0.
  const struct { bool (CDib32::*set)(int, int, int); int value; std::uint32_t expected; } rows[] = {
      {&CDib32::SetRed, 300, 0x00FF3456}, {&CDib32::SetRed, -4, 0x00003456},
      {&CDib32::SetGreen, 300, 0x0012FF56}, {&CDib32::SetGreen, -4, 0x00120056},
      {&CDib32::SetBlue, 300, 0x001234FF}, {&CDib32::SetBlue, 7, 0x00123407},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "value " << row.value << " expected " << std::hex << row.expected);
    dib.SetPixel(0, 0, 0xAB123456);
    EXPECT_TRUE((dib.*row.set)(0, 0, row.value));
    EXPECT_EQ(dib.GetPixel(0, 0), row.expected);
  }
}

// The luminance written with every product and sum forced through memory,
// so no multiply-add can be fused whatever the compiler is told.
int UnfusedLuminance(int red, int green, int blue) {
  // Each volatile store rounds to double before the next step. A fused multiply-add rounds once
  // instead, and a sum next to a whole number could then truncate to a different result.
  volatile double product = red * 0.299;
  volatile double t1 = product;
  product = green * 0.587;
  volatile double t2 = product + t1;
  product = blue * 0.114;
  double t3 = product + t2;
  if (t3 < 0) t3 = 0;
  if (t3 > 255) t3 = 255;
  return static_cast<int>(t3);
}

TEST(Dib32, LuminanceMatchesTheUnfusedFormulaForEveryTriple) {
  long mismatches = 0;
  std::uint32_t first = 0;
  for (std::uint32_t pixel = 0; pixel < (1u << 24); ++pixel) {
    const int expected = UnfusedLuminance(pixel >> 16, (pixel >> 8) & 0xFF, pixel & 0xFF);
    // The count rises only on a mismatch, and the first one is kept, so a broken formula gives one
    // message instead of millions.
    if (CDib32::LuminanceOf(pixel) != expected && mismatches++ == 0) first = pixel;
  }
  EXPECT_EQ(mismatches, 0) << "first at 0x" << std::hex << first;

  CDib32 dib;
  // The weights add up to 1, but the rounded sum can fall just below a whole number: 0x808080
  // gives 38.272 + 75.136 + 14.592, which truncates to 127 and not 128.
  const struct { std::uint32_t pixel; int luminance; } rows[] = {
      {0xFFFFFF, 255}, {0x010101, 0}, {0x000000, 0}, {0x808080, 127}, {0xFF0000, 76}, {0x00FF00, 149}, {0x0000FF, 29}};
  for (const auto& row : rows) {
    dib.SetPixel(0, 0, row.pixel);
    EXPECT_EQ(dib.GetLuminance(0, 0), row.luminance) << std::hex << row.pixel;
  }
}

TEST(Dib32, CopiesAreDeep) {
  CDib32 original = Picture(4, 3);
  CDib32 copy(original);
  copy.SetPixel(0, 0, 0x123456);
  EXPECT_EQ(original.GetPixel(0, 0), 0x010203u);

  // The target starts with another size, so assignment has to replace its storage as well as its
  // pixels.
  CDib32 target = Picture(2, 2);
  target = original;
  EXPECT_EQ(target.GetWidth(), 4);
  EXPECT_EQ(target.GetHeight(), 3);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(target.GetPixel(c, r), original.GetPixel(c, r));

  // Self-assignment goes through a reference, which keeps compilers from warning about it. An
  // assignment that released its pixels before copying would lose them here.
  CDib32& self = target;
  target = self;
  EXPECT_EQ(target.GetPixel(3, 2), original.GetPixel(3, 2));

  CDib32 empty;
  empty.Resize(0, 0);
  target = empty;
  EXPECT_EQ(target.GetWidth(), 0);
  EXPECT_EQ(target.Bits(), nullptr);
}

TEST(Dib32, DrawStretchesBottomUpRowsByNearestPixel) {
  CDib32 dib;
  ASSERT_TRUE(dib.Resize(2, 2));
  dib.SetPixel(0, 0, 0x0000FF);  // bottom left
  dib.SetPixel(1, 0, 0x00FF00);
  dib.SetPixel(0, 1, 0xFF0000);  // top left
  dib.SetPixel(1, 1, 0xFFFFFF);
  CPixelSurface surface(6, 6, 0x123456);
  CDC dc(&surface);
  // The picture covers surface pixels 1 to 3 both ways. Its row 1 lands at the top, and (0, 0) and
  // (4, 4) lie outside and keep the background.
  ASSERT_TRUE(dib.Draw(&dc, 1, 1, 1.5));  // 2 * 1.5 = 3 pixels
  EXPECT_EQ(dc.GetStretchBltMode(), COLORONCOLOR);
  EXPECT_EQ(surface.Pixel(0, 0), 0x123456u);
  EXPECT_EQ(surface.Pixel(1, 1), 0xFF0000u);
  EXPECT_EQ(surface.Pixel(3, 1), 0xFFFFFFu);
  EXPECT_EQ(surface.Pixel(1, 3), 0x0000FFu);
  EXPECT_EQ(surface.Pixel(3, 3), 0x00FF00u);
  EXPECT_EQ(surface.Pixel(4, 4), 0x123456u);

  // 2 * 0.2 = 0.4, less than one whole pixel.
  EXPECT_FALSE(dib.Draw(&dc, 0, 0, 0.2));  // nothing left to draw
  dib.Resize(0, 0);
  EXPECT_FALSE(dib.Draw(&dc, 0, 0, 1.0));
  EXPECT_FALSE(dib.Draw(nullptr, 0, 0, 1.0));
}

}  // namespace
