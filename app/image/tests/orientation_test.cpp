// The upright picture of each EXIF orientation, against the eight turns and
// mirrors written out by hand on a 3 x 2 picture.
#include "image/orientation.h"

#include <platform/dc.h>
#include <platform/surface.h>

#include <gtest/gtest.h>

namespace {

// Stored, top-based:   a b c
//                      d e f
CDib32 Letters() {
  CDib32 picture;
  EXPECT_TRUE(picture.Resize(3, 2));
  const char* rows[] = {"abc", "def"};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture.SetPixel(x, 1 - y, static_cast<std::uint32_t>(rows[y][x]));
  return picture;
}

TEST(Orientation, EachCodeShowsThePictureUpright) {
  struct Case {
    int code;
    const char* shown;  // rows of the upright picture, '|' between rows
  } cases[] = {
      {1, "abc|def"}, {2, "cba|fed"}, {3, "fed|cba"}, {4, "def|abc"},
      {5, "ad|be|cf"}, {6, "da|eb|fc"}, {7, "fc|eb|da"}, {8, "cf|be|ad"},
      {0, "abc|def"},  // out of range: as stored
  };
  const CDib32 picture = Letters();
  for (const Case& c : cases) {
    const Orientation o{c.code};
    const CSize shown = o.Shown(CSize(3, 2));
    CPixelSurface surface(shown.cx, shown.cy);
    DrawOriented(picture, surface, 0, 0, 1.0, o);
    std::string got;
    for (int y = 0; y < shown.cy; ++y) {
      if (y) got += '|';
      for (int x = 0; x < shown.cx; ++x) got += static_cast<char>(surface.Pixel(x, y));
    }
    EXPECT_EQ(got, c.shown) << c.code;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        const CPoint upright = o.ToShown(CPoint(x, y), CSize(3, 2));
        EXPECT_EQ(static_cast<char>(surface.Pixel(upright.x, upright.y)), "abcdef"[y * 3 + x]) << c.code;
        const CPoint back = o.ToStored(upright, CSize(3, 2));
        EXPECT_EQ(back.x, x);
        EXPECT_EQ(back.y, y);
      }
  }
}

// Orientation 1 at any scale draws exactly what CDib32::Draw draws.
TEST(Orientation, AsStoredIsTheOrdinaryDraw) {
  CDib32 picture;
  ASSERT_TRUE(picture.Resize(37, 23));
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 37; ++c) picture.SetPixel(c, r, static_cast<std::uint32_t>(c * 7 + r * 131));
  for (double scale : {1.0, 0.37, 2.5}) {
    CPixelSurface plain(60, 50);
    CPixelSurface oriented(60, 50);
    CDC dc(&plain);
    picture.Draw(&dc, 3, -2, scale);
    DrawOriented(picture, oriented, 3, -2, scale, Orientation{1});
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) ASSERT_EQ(plain.Pixel(x, y), oriented.Pixel(x, y)) << scale << " " << x << "," << y;
  }
}

}  // namespace
