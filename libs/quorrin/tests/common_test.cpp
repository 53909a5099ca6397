#include <quorrin/user_common.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "test_support.h"

namespace {

// The 60-point array of a whole face from the default layouts; the ears get
// wild values because the zones must not read them.
std::array<POINT, 60> DefaultFace() {
  std::array<POINT, 60> all{};
  for (int i = 0; i < 14; ++i) all[i] = POINT{-99999, 99999};
  std::copy(layout::kLeftEye.begin(), layout::kLeftEye.end(), all.begin() + 14);
  std::copy(layout::kRightEye.begin(), layout::kRightEye.end(), all.begin() + 26);
  std::copy(layout::kNose.begin(), layout::kNose.end(), all.begin() + 38);
  std::copy(layout::kMouth.begin(), layout::kMouth.end(), all.begin() + 48);
  std::copy(layout::kFace.begin(), layout::kFace.end(), all.begin() + 53);
  return all;
}

TEST(CalObjectRegion, FramesEyesNoseAndMouthOfADefaultFace) {
  auto all = DefaultFace();
  std::array<POINT, 20> zone;
  zone.fill(POINT{-1, -1});
  CUserCommon common;
  ASSERT_EQ(common.CalObjectRegion(zone.data(), 20, all.data(), 60), 1);

  // Midline 350, nose top 425, eyes' tops 308 (the brow thickness points),
  // outermost eye points 206 and 494, halfway nose bottom to lip top 530.
  const std::array<POINT, 20> expected = {{
      {184, 296}, {350, 296}, {350, 425}, {184, 425}, {0, 0},     {0, 0},     {350, 296},
      {516, 296}, {516, 425}, {350, 425}, {0, 0},     {0, 0},     {267, 425}, {433, 425},
      {433, 530}, {267, 530}, {255, 530}, {443, 530}, {443, 614}, {255, 614}}};
  for (int i = 0; i < 20; ++i) EXPECT_EQ(zone[i], expected[i]) << "zone point " << i;
}

TEST(CalObjectRegion, WrongCountsWriteNothing) {
  auto all = DefaultFace();
  const struct {
    int zoneCount, allCount;
  } cases[] = {{19, 60}, {21, 60}, {20, 59}, {20, 61}, {60, 20}, {0, 0}, {-20, -60}};
  CUserCommon common;
  for (const auto& c : cases) {
    std::array<POINT, 20> zone;
    zone.fill(POINT{7, 7});
    EXPECT_EQ(common.CalObjectRegion(zone.data(), c.zoneCount, all.data(), c.allCount), 0)
        << c.zoneCount << ", " << c.allCount;
    EXPECT_TRUE(std::all_of(zone.begin(), zone.end(), [](POINT p) { return p == POINT{7, 7}; }))
        << c.zoneCount << ", " << c.allCount;
  }
}

TEST(CalObjectRegion, EyeSearchesStartAtTheirBounds) {
  auto all = DefaultFace();
  // A left eye entirely beyond x = 10000 and y = 10000 leaves both searches at
  // their start; a right eye left of x = 0 leaves the largest x at 0.
  for (int i = 14; i < 26; ++i) all[i] = POINT{20000 + i, 30000 + i};
  for (int i = 26; i < 38; ++i) all[i] = POINT{-50 - i, 300 + i};
  std::array<POINT, 20> zone{};
  CUserCommon common;
  ASSERT_EQ(common.CalObjectRegion(zone.data(), 20, all.data(), 60), 1);
  EXPECT_EQ(zone[0], (POINT{(162 + 10000) / 2, 10000 - 12}));
  EXPECT_EQ(zone[1], (POINT{350, 10000 - 12}));
  EXPECT_EQ(zone[7], (POINT{(538 + 0) / 2, 326 - 12}));
}

TEST(RotateObjectZonePoint, RotatesIntoTheFrameOfTheCentre) {
  CUserCommon common;
  std::array<POINT, 20> zone;
  for (int i = 0; i < 20; ++i) zone[i] = POINT{100 + i, 50 - 2 * i};
  auto rotated = zone;
  common.RotateObjectZonePoint(rotated.data(), CPoint(100, 50), 0.0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(rotated[i], (POINT{i, -2 * i})) << i;

  // 0.5 rad: (10, 0) and (-10, 0) become (8.78, 4.79) and (-8.78, -4.79),
  // which truncate toward zero, not downwards.
  std::array<POINT, 20> pair{};
  pair[0] = POINT{110, 50};
  pair[1] = POINT{90, 50};
  common.RotateObjectZonePoint(pair.data(), CPoint(100, 50), 0.5);
  EXPECT_EQ(pair[0], (POINT{8, 4}));
  EXPECT_EQ(pair[1], (POINT{-8, -4}));
}

}  // namespace
