#include "image/changed_spots.h"

#include <gtest/gtest.h>

namespace {

// Pixel (x, y) counted from the top row, as the spots are.
void SetTopDown(CDib32& picture, int x, int y, std::uint32_t colour) {
  picture.SetPixel(x, picture.GetHeight() - 1 - y, colour);
}

TEST(ChangedSpots, GroupsTouchingChangesInReadingOrder) {
  CDib32 before;
  ASSERT_TRUE(before.Resize(12, 8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) SetTopDown(before, x, y, 0x404040);
  CDib32 after = before;
  SetTopDown(after, 9, 1, 0xFFFFFF);  // alone, but first in reading order
  SetTopDown(after, 3, 2, 0x404040 + 0x0A0000);  // red up by 10
  SetTopDown(after, 2, 3, 0x000000);             // touches (3, 2) at a corner
  SetTopDown(after, 2, 4, 0x000000);
  SetTopDown(after, 7, 6, 0x404045);  // blue up by 5

  const std::vector<CRect> all = FindChangedSpots(before, after, 0);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], CRect(9, 1, 10, 2));
  EXPECT_EQ(all[1], CRect(2, 2, 4, 5));
  EXPECT_EQ(all[2], CRect(7, 6, 8, 7));

  // Changes within the tolerance make no spot and join none.
  const std::vector<CRect> large = FindChangedSpots(before, after, 5);
  ASSERT_EQ(large.size(), 2u);
  EXPECT_EQ(large[1], CRect(2, 2, 4, 5));
  EXPECT_EQ(FindChangedSpots(before, after, 10).size(), 2u);
  EXPECT_EQ(FindChangedSpots(before, after, 10)[1], CRect(2, 3, 3, 5));

  EXPECT_TRUE(FindChangedSpots(before, before, 0).empty());
  CDib32 other;
  ASSERT_TRUE(other.Resize(12, 9));
  EXPECT_TRUE(FindChangedSpots(before, other, 0).empty());
}

}  // namespace
