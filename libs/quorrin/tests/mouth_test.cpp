/*
 * Checks how the five mouth points (left corner, upper lip, right corner, lower lip, centre) yield
 * eleven lip marks and ten centre-line marks, and how points and marks behave under offset,
 * rotation and reset. Most tests load a mouth with zero marks, let the setter derive the current
 * ones and compare them with values worked out by hand. Start marks are a separate set that the
 * setter leaves alone when passed 0; they need CalculateBoundaryMarks(1), which therefore comes
 * before any test step that relies on them.
 */
#include <quorrin/user_spline_mouth.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "test_support.h"

namespace {

using Mouth = std::array<POINT, 5>;
using LipMarks = std::array<POINT, 11>;
using CenterMarks = std::array<POINT, 10>;

// The marks the mouth marker derives from its default layout: wl = 75 puts
// the left shoulder at 305, 549 - trunc(12 * 0.333333) = 546; the centre line
// rises by trunc(6 * 0.1666...) = 1.
const LipMarks kDefaultLipMarks = {{{275, 561}, {305, 546}, {350, 549}, {394, 546},
                                    {423, 561}, {423, 561}, {394, 594}, {350, 594},
                                    {305, 594}, {275, 561}, {350, 567}}};
// The line runs out and back: marks 5 to 9 repeat 4 to 0. The shoulders lie halfway between corner
// and centre, truncated: (275 + 350) / 2 = 312 and (350 + 423) / 2 = 386.
const CenterMarks kDefaultCenterMarks = {{{275, 561}, {312, 566}, {350, 567}, {386, 566},
                                          {423, 561}, {423, 561}, {386, 566}, {350, 567},
                                          {312, 566}, {275, 561}}};

// Works on a local copy because Initialize is handed a writable pointer. The marks go in as zeros,
// so with no offset a nonzero mark seen later has been derived by the model.
CUserSplineMouth Loaded(const Mouth& points, CPoint off = CPoint(0, 0)) {
  Mouth p = points;
  LipMarks lm{};
  CenterMarks cm{};
  CUserSplineMouth mouth;
  mouth.Initialize(p.data(), lm.data(), cm.data(), off);
  return mouth;
}

TEST(SplineMouth, ZeroDisplacementGivesTheMarkersMarks) {
  CUserSplineMouth mouth = Loaded(layout::kMouth);
  // Even a zero displacement makes the setter derive the marks, which is what replaces the loaded
  // zeros.
  Mouth d{};
  mouth.SetControlPoint(d.data(), 0);
  EXPECT_EQ(Points(mouth.m_ptCurrentLipMarks), Points(kDefaultLipMarks.data(), 11));
  EXPECT_EQ(Points(mouth.m_ptCurrentCenterMarks), Points(kDefaultCenterMarks.data(), 10));
  // which = 0 leaves the start marks alone; which = 1 fills them from the
  // start points.
  EXPECT_EQ(mouth.m_ptStartLipMarks[1], (POINT{0, 0}));
  mouth.CalculateBoundaryMarks(1);
  EXPECT_EQ(Points(mouth.m_ptStartLipMarks), Points(kDefaultLipMarks.data(), 11));
  EXPECT_EQ(Points(mouth.m_ptStartCenterMarks), Points(kDefaultCenterMarks.data(), 10));
}

TEST(SplineMouth, ShouldersAndCentreLineOfAnUnevenMouth) {
  // Corners at different heights, centre off the middle: each shoulder takes
  // its own corner's width and height; the centre line takes the left
  // corner's height for both shoulders.
  Mouth points = {{{200, 500}, {260, 470}, {340, 520}, {262, 560}, {250, 530}}};
  // The left upper shoulder is (200 + 20, 470 - 10) = (220, 460), the right one (340 - 36, 470 -
  // 16) = (304, 454). The lower shoulders reuse these x values at the lower lip's height, 560.
  CUserSplineMouth mouth = Loaded(points);
  Mouth d{};
  mouth.SetControlPoint(d.data(), 0);
  // wl = 50 -> 20; wr = 90 -> 36; |(260,470)-(250,500)| = 31.62 -> 10;
  // |(260,470)-(250,520)| = 50.99 -> 16; h = trunc(30 * 0.1666...) = 5.
  const LipMarks lips = {{{200, 500}, {220, 460}, {260, 470}, {304, 454}, {340, 520},
                          {340, 520}, {304, 560}, {262, 560}, {220, 560}, {200, 500},
                          {250, 530}}};
  EXPECT_EQ(Points(mouth.m_ptCurrentLipMarks), Points(lips.data(), 11));
  // Both shoulders sit at 530 - 5 = 525. Had the right one used its own corner's height, it would
  // be at 530 - trunc(10 * 0.1666...) = 529, so the uneven corners tell the two rules apart.
  const CenterMarks centre = {{{200, 500}, {225, 525}, {250, 530}, {295, 525}, {340, 520},
                               {340, 520}, {295, 525}, {250, 530}, {225, 525}, {200, 500}}};
  EXPECT_EQ(Points(mouth.m_ptCurrentCenterMarks), Points(centre.data(), 10));
}

TEST(SplineMouth, InitializeOffsetsEverythingOstrelStoresUnchanged) {
  Mouth p = layout::kMouth;
  LipMarks lm = kDefaultLipMarks;
  CenterMarks cm = kDefaultCenterMarks;
  CUserSplineMouth mouth;
  // A visible filling, so that the zeros found after Initialize show it clears the spare points.
  for (auto& s : mouth.m_ptSpare) s = POINT{9, 9};
  mouth.Initialize(p.data(), lm.data(), cm.data(), CPoint(5, 6));
  // The offset is subtracted from x and added to y: (275 - 5, 561 + 6).
  EXPECT_EQ(mouth.m_ptStart[0], (POINT{270, 567}));
  EXPECT_EQ(mouth.m_ptCurrentLipMarks[1], (POINT{300, 552}));
  EXPECT_EQ(mouth.m_ptStartCenterMarks[9], (POINT{270, 567}));
  EXPECT_EQ(mouth.m_ptSpare[3], (POINT{0, 0}));

  // Filled again because Initialize has just zeroed them; this time the values must survive.
  for (auto& s : mouth.m_ptSpare) s = POINT{9, 9};
  mouth.Initialize_Ostrel(p.data(), lm.data(), cm.data());
  EXPECT_EQ(Points(mouth.m_ptStart), Points(p.data(), 5));
  EXPECT_EQ(Points(mouth.m_ptCurrentLipMarks), Points(lm.data(), 11));
  EXPECT_EQ(Points(mouth.m_ptStartCenterMarks), Points(cm.data(), 10));
  EXPECT_EQ(mouth.m_ptSpare[0], (POINT{9, 9}));
}

TEST(SplineMouth, RotationTakesTheCentreLineFromTheCurrentMarks) {
  CUserSplineMouth mouth = Loaded(layout::kMouth);
  // Without this the start lip marks would still be zeros, and the rotated lip marks could not
  // match the shifted defaults.
  mouth.CalculateBoundaryMarks(1);
  Mouth d{};
  d[4] = POINT{0, 10};  // the current centre line sinks
  mouth.SetControlPoint(d.data(), 0);
  // Takes a snapshot, since the rotation overwrites the current marks it reads.
  const CenterMarks current = [&] {
    CenterMarks c;
    for (int i = 0; i < 10; ++i) c[i] = mouth.m_ptCurrentCenterMarks[i];
    return c;
  }();
  // Start and current centre lines must differ here, or the test could not tell which of them the
  // rotation used.
  ASSERT_NE(current[2], kDefaultCenterMarks[2]);

  // With angle 0 only the shift remains. Centre mark 2 is at (350, 577) after the move and ends at
  // (0, 17); taken from the start marks it would end at (0, 7). Points and lip marks do come from
  // the start set, so their displacement is lost.
  mouth.RotatePoint(CPoint(350, 560), 0.0);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(mouth.m_ptStart[i], (POINT{layout::kMouth[i].x - 350, layout::kMouth[i].y - 560}));
    EXPECT_EQ(mouth.m_ptCurrent[i], mouth.m_ptStart[i]);
  }
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(mouth.m_ptStartLipMarks[i],
              (POINT{kDefaultLipMarks[i].x - 350, kDefaultLipMarks[i].y - 560}));
    EXPECT_EQ(mouth.m_ptCurrentLipMarks[i], mouth.m_ptStartLipMarks[i]);
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(mouth.m_ptCurrentCenterMarks[i], (POINT{current[i].x - 350, current[i].y - 560}));
    EXPECT_EQ(mouth.m_ptStartCenterMarks[i], mouth.m_ptCurrentCenterMarks[i]);
  }
}

// A right angle maps whole pixels to whole pixels, so the expected values carry no rounding: (305,
// 546) becomes (-546, 305).
POINT QuarterTurn(POINT p) { return POINT{-p.y, p.x}; }

// The shoulder rules treat x as width and y as height, so applying them directly to a turned mouth
// would give other marks. The setter has to turn the points back by the given angle, derive the
// marks and turn everything again.
TEST(SplineMouth, OstrelSetterComputesTheMarksUpright) {
  Mouth turned;
  for (int i = 0; i < 5; ++i) turned[i] = QuarterTurn(layout::kMouth[i]);
  LipMarks lm{};
  CenterMarks cm{};
  CUserSplineMouth mouth;
  mouth.Initialize_Ostrel(turned.data(), lm.data(), cm.data());
  Mouth d{};
  // acos(-1) / 2 is a quarter turn in radians, the angle by which the points above were turned.
  mouth.SetControlPoint_Ostrel(d.data(), std::acos(-1.0) / 2, 0);
  EXPECT_EQ(Points(mouth.m_ptCurrent), Points(turned.data(), 5));
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(mouth.m_ptCurrentLipMarks[i], QuarterTurn(kDefaultLipMarks[i])) << i;
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(mouth.m_ptCurrentCenterMarks[i], QuarterTurn(kDefaultCenterMarks[i])) << i;
  }
}

TEST(SplineMouth, ReturnToStartRestoresPointsAndBothMarkSets) {
  CUserSplineMouth mouth = Loaded(layout::kMouth);
  // Gives the reset real start marks to go back to; Loaded leaves them at zero.
  mouth.CalculateBoundaryMarks(1);
  Mouth d = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}};
  mouth.SetControlPoint(d.data(), 0);
  mouth.ReturnToStart();
  EXPECT_EQ(Points(mouth.m_ptCurrent), Points(layout::kMouth.data(), 5));
  EXPECT_EQ(Points(mouth.m_ptCurrentLipMarks), Points(kDefaultLipMarks.data(), 11));
  EXPECT_EQ(Points(mouth.m_ptCurrentCenterMarks), Points(kDefaultCenterMarks.data(), 10));
  // A 3-4-5 triangle with one negative difference: the sign must not affect the length.
  EXPECT_DOUBLE_EQ(mouth.GetTwoPointLength(CPoint(0, 0), CPoint(3, -4)), 5.0);
}

}  // namespace
