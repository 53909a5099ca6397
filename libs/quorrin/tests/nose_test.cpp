#include <quorrin/user_spline_nose.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "test_support.h"

namespace {

using Outline = std::array<POINT, 10>;
using Keys = std::array<POINT, 4>;

// Key points derived from the default layout: nostrils halfway along the
// bottom corners and wings, 8 above the bottom; the wing centre at point 1's
// height.
const Keys kDefaultKeys = {{{294, 503}, {350, 503}, {405, 503}, {350, 466}}};
// The default start keys rebuilt with the nose top at 425: u = w = 56, v = 78.
const Outline kRebuiltDefault = {{{322, 425}, {299, 466}, {283, 496}, {306, 510}, {350, 510},
                                  {350, 510}, {394, 510}, {416, 496}, {399, 466}, {378, 425}}};

CUserSplineNose Loaded(const Outline& points, int noseTop) {
  Outline p = points;
  CUserSplineNose nose;
  nose.Initialize(p.data(), CPoint(0, 0));
  nose.m_ptReference[0].y = noseTop;
  return nose;
}

TEST(SplineNose, KeyPointsComeFromTheOutline) {
  Outline p = layout::kNose;
  CUserSplineNose nose;
  for (auto& g : nose.m_ptReference) g = POINT{9, 9};
  nose.Initialize(p.data(), CPoint(10, -5));
  const Keys shifted = {{{284, 498}, {340, 498}, {395, 498}, {340, 461}}};
  EXPECT_EQ(Points(nose.m_ptStartKey), Points(shifted.data(), 4));
  EXPECT_EQ(Points(nose.m_ptCurrentKey), Points(shifted.data(), 4));
  EXPECT_EQ(Points(nose.m_ptReference), (std::vector<POINT>(4, POINT{0, 0})));

  nose.Initialize_Ostrel(p.data());
  EXPECT_EQ(Points(nose.m_ptStart), Points(p.data(), 10));
  EXPECT_EQ(Points(nose.m_ptStartKey), Points(kDefaultKeys.data(), 4));
}

TEST(SplineNose, StartRebuildFromTheKeyPoints) {
  CUserSplineNose nose = Loaded(layout::kNose, 425);
  nose.CalculateBoundaryMarks(1);
  EXPECT_EQ(Points(nose.m_ptStart), Points(kRebuiltDefault.data(), 10));
  EXPECT_EQ(Points(nose.m_ptCurrent), Points(layout::kNose.data(), 10));
}

TEST(SplineNose, WithoutANoseTopTheTopSitsOnLineZero) {
  CUserSplineNose nose = Loaded(layout::kNose, 425);
  nose.CalculateCtrlPoint();  // clears the reference points again
  nose.CalculateBoundaryMarks(1);
  EXPECT_EQ(nose.m_ptStart[0].y, 0);
  EXPECT_EQ(nose.m_ptStart[9].y, 0);
}

TEST(SplineNose, RightHalfMirrorsAboutTheNoseItself) {
  // The same nose 100 pixels to the right: everything moves by 100, the right
  // half included (a reflection in a fixed line would not follow).
  Outline moved = layout::kNose;
  for (auto& p : moved) p.x += 100;
  CUserSplineNose nose = Loaded(moved, 425);
  nose.CalculateBoundaryMarks(1);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(nose.m_ptStart[i], (POINT{kRebuiltDefault[i].x + 100, kRebuiltDefault[i].y})) << i;
  }
}

TEST(SplineNose, CurrentRebuildLevelsTheBottomRow) {
  CUserSplineNose nose = Loaded(layout::kNose, 425);
  nose.CalculateBoundaryMarks(1);
  // Nostrils and wing centre nudged, the bottom pulled down by 57.
  Keys d = {{{-4, 2}, {2, 57}, {5, 3}, {-1, 4}}};
  nose.SetControlPoint(d.data(), 0);
  EXPECT_EQ(Points(nose.m_ptCurrentKey),
            (std::vector<POINT>{{290, 505}, {352, 560}, {410, 506}, {349, 470}}));
  // The top keeps the start width (u from the start keys); the row built at
  // 573 is levelled to 560 + trunc(148 / 85.02 * 13) = 582.
  const Outline expected = {{{322, 425}, {289, 470}, {274, 492}, {286, 582}, {352, 582},
                             {352, 582}, {418, 582}, {426, 492}, {410, 470}, {378, 425}}};
  EXPECT_EQ(Points(nose.m_ptCurrent), Points(expected.data(), 10));
  EXPECT_EQ(Points(nose.m_ptStart), Points(kRebuiltDefault.data(), 10));

  nose.ReturnToStart();
  EXPECT_EQ(Points(nose.m_ptCurrent), Points(kRebuiltDefault.data(), 10));
  EXPECT_EQ(Points(nose.m_ptCurrentKey), Points(kDefaultKeys.data(), 4));
}

TEST(SplineNose, LevellingIsSkippedWhereItsProportionIsUndefined) {
  // The start bottom point exactly at the corner (C4.x, C0.y) of the
  // proportion would divide by zero.
  CUserSplineNose nose = Loaded(layout::kNose, 425);
  nose.m_ptStart[4] = POINT{350, 425};
  Keys d{};
  nose.SetControlPoint(d.data(), 0);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(nose.m_ptCurrent[i].y, 510) << i;
}

TEST(SplineNose, OstrelSetterRebuildsUprightAndRestoresTheStartKeys) {
  CUserSplineNose plain = Loaded(layout::kNose, 425);
  plain.CalculateBoundaryMarks(1);
  CUserSplineNose rotating = plain;
  Keys d = {{{-4, 2}, {2, 57}, {5, 3}, {-1, 4}}};
  plain.SetControlPoint(d.data(), 0);
  rotating.SetControlPoint_Ostrel(d.data(), 0.0, 0);
  EXPECT_EQ(Points(rotating.m_ptCurrent), Points(plain.m_ptCurrent));
  EXPECT_EQ(Points(rotating.m_ptCurrentKey), Points(plain.m_ptCurrentKey));

  // A quarter turn: keys and nose top given turned, the outline comes out as
  // the upright rebuild turned. (The levelled bottom row also reads the start
  // points, which stay turned, so it is left out here.)
  auto turn = [](POINT p) { return POINT{-p.y, p.x}; };
  CUserSplineNose turned = Loaded(layout::kNose, 0);
  for (int i = 0; i < 4; ++i) turned.m_ptStartKey[i] = turn(kDefaultKeys[i]);
  turned.m_ptReference[0] = turn(POINT{0, 425});
  turned.m_ptReference[2] = POINT{7, -7};
  const CUserSplineNose before = turned;
  Keys none{};
  turned.SetControlPoint_Ostrel(none.data(), std::acos(-1.0) / 2, 0);
  for (int i : {0, 1, 2, 7, 8, 9}) EXPECT_EQ(turned.m_ptCurrent[i], turn(kRebuiltDefault[i])) << i;
  EXPECT_EQ(Points(turned.m_ptStartKey), Points(before.m_ptStartKey));
  EXPECT_EQ(Points(turned.m_ptCurrentKey), Points(before.m_ptStartKey));
  EXPECT_EQ(Points(turned.m_ptReference), Points(before.m_ptReference));
}

TEST(SplineNose, RotationMovesStartPointsAndCurrentKeys) {
  CUserSplineNose nose = Loaded(layout::kNose, 425);
  Keys d = {{{1, 1}, {2, 2}, {3, 3}, {4, 4}}};
  nose.SetControlPoint(d.data(), 1);
  nose.RotatePoint(CPoint(350, 450), 0.0);
  for (int i = 0; i < 4; ++i) {
    const POINT moved{kDefaultKeys[i].x + d[i].x - 350, kDefaultKeys[i].y + d[i].y - 450};
    EXPECT_EQ(nose.m_ptCurrentKey[i], moved) << i;
    EXPECT_EQ(nose.m_ptStartKey[i], moved) << i;
  }
  EXPECT_EQ(nose.m_ptCurrent[0], (POINT{kRebuiltDefault[0].x - 350, kRebuiltDefault[0].y - 450}));
}

TEST(SplineNose, PointOnLine) {
  CUserSplineNose nose;
  const struct {
    CPoint a, b;
    int y, expected;
  } cases[] = {
      {{322, 425}, {283, 496}, 466, 299},  // the default wing line
      {{378, 425}, {416, 496}, 466, 399},
      {{40, 0}, {40, 90}, 17, 40},         // vertical: that x at every height
      {{40, 0}, {40, 90}, -500, 40},
      {{10, 30}, {90, 30}, 30, 90},        // horizontal: no single x, b.x
      {{10, 30}, {90, 30}, 31, 90},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nose.GetPointOnLine(c.a, c.b, c.y), c.expected) << c.a << c.b << " y " << c.y;
  }
}

}  // namespace
