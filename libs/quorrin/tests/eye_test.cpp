#include <quorrin/user_spline_eye.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "test_support.h"

namespace {

using Eye = std::array<POINT, 12>;
using Marks = std::array<POINT, 11>;

// The brow marks the eye marker derives from its default left layout: the
// vertical transfers land on 327 at the left end but 326 at the right end,
// because sin(theta) * r is -18.9999999311 there and truncates to -18.
const Marks kDefaultLeftBrowMarks = {{{206, 342}, {206, 327}, {239, 308}, {323, 326},
                                      {323, 342}, {323, 342}, {323, 356}, {239, 333},
                                      {206, 357}, {206, 342}, {239, 323}}};

struct Loaded {
  CUserSplineEye eye;
  Loaded(const Eye& left, const Eye& right, CPoint off = CPoint(0, 0)) {
    Eye l = left, r = right;
    Marks lm{}, rm{};
    eye.Initialize(l.data(), lm.data(), r.data(), rm.data(), off);
  }
};

const Eye kNoMove{};

TEST(SplineEye, ZeroDisplacementGivesTheMarkersBrowMarks) {
  Loaded m(layout::kLeftEye, layout::kRightEye);
  Eye d = kNoMove;
  m.eye.SetLeftControlPoint(d.data(), 0);
  EXPECT_EQ(Points(m.eye.m_ptLeftCurrentMarks), Points(kDefaultLeftBrowMarks.data(), 11));

  // The start marks are always built as for an arched brow; for the default
  // (arched) layout they are the same.
  m.eye.CalculateBoundaryMarks(1);
  EXPECT_EQ(Points(m.eye.m_ptLeftStartMarks), Points(kDefaultLeftBrowMarks.data(), 11));
}

// Each case gives the current brow points (ends, peak, thickness point); the
// start peak and thickness point, whose distance is the thickness 15, are
// those of the default layout shifted to the case's peak.
struct BrowCase {
  const char* name;
  POINT end8, peak, end10, thickness;
  Marks expected;
};

const BrowCase kBrowCases[] = {
    {"arched (both ends below the peak)",
     {206, 342}, {239, 323}, {323, 342}, {239, 308},
     {{{206, 342}, {206, 327}, {239, 308}, {323, 326}, {323, 342}, {323, 342}, {323, 356},
       {239, 333}, {206, 357}, {206, 342}, {239, 323}}}},
    {"level (ends at the peak's height): the lower edge mirrors the thickness point",
     {200, 323}, {239, 323}, {280, 323}, {239, 308},
     {{{200, 323}, {200, 308}, {239, 308}, {280, 308}, {280, 323}, {280, 323}, {280, 338},
       {239, 338}, {200, 338}, {200, 323}, {239, 323}}}},
    {"sagging (both ends above the peak)",
     {200, 300}, {240, 320}, {280, 300}, {240, 305},
     {{{200, 300}, {200, 291}, {240, 319}, {280, 290}, {280, 300}, {280, 300}, {280, 334},
       {240, 354}, {200, 335}, {200, 300}, {240, 320}}}},
};

TEST(SplineEye, CurrentBrowMarksFollowTheArchOfTheBrow) {
  for (const BrowCase& c : kBrowCases) {
    Eye start = layout::kLeftEye;
    start[9] = c.peak;
    start[11] = POINT{c.peak.x, c.peak.y - 15};
    Loaded m(start, layout::kRightEye);
    m.eye.m_ptLeftCurrent[8] = c.end8;
    m.eye.m_ptLeftCurrent[9] = c.peak;
    m.eye.m_ptLeftCurrent[10] = c.end10;
    m.eye.m_ptLeftCurrent[11] = c.thickness;
    m.eye.CalculateMarksLeftEyeBrow(0);
    EXPECT_EQ(Points(m.eye.m_ptLeftCurrentMarks), Points(c.expected.data(), 11)) << c.name;
  }
}

TEST(SplineEye, MarksOfBothEyesAreRecomputedButOnlyTheMovedEyeMoves) {
  Loaded m(layout::kLeftEye, layout::kRightEye);
  m.eye.CalculateBoundaryMarks(1);
  Eye d = kNoMove;
  for (auto& p : d) p = POINT{5, -3};
  m.eye.SetRightControlPoint(d.data(), 0);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(m.eye.m_ptRightCurrent[i],
              (POINT{layout::kRightEye[i].x + 5, layout::kRightEye[i].y - 3}));
    EXPECT_EQ(m.eye.m_ptLeftCurrent[i], layout::kLeftEye[i]);
  }
  // The left marks, loaded as zeros, are recomputed from the unmoved left eye.
  EXPECT_EQ(Points(m.eye.m_ptLeftCurrentMarks), Points(kDefaultLeftBrowMarks.data(), 11));
  // A whole-eye move carries the marks along (up to the one-pixel truncation
  // of the vertical transfer, which happens not to bite here).
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(m.eye.m_ptRightCurrentMarks[i].x - m.eye.m_ptRightStartMarks[i].x, 5) << i;
  }

  m.eye.ReturnToStart_Right();
  EXPECT_EQ(Points(m.eye.m_ptRightCurrent), Points(m.eye.m_ptRightStart));
  EXPECT_EQ(Points(m.eye.m_ptRightCurrentMarks), Points(m.eye.m_ptRightStartMarks));
}

TEST(SplineEye, InitializeOffsetsPointsAndMarksAndTruncatesTheEyeCentres) {
  Eye left = layout::kLeftEye, right = layout::kRightEye;
  Marks lm, rm;
  for (int i = 0; i < 11; ++i) lm[i] = rm[i] = POINT{i, 100 + i};
  CUserSplineEye eye;
  // Shifted 300 left the left eye's outline sums to -261 in x: its centre is
  // -261 / 8 = -32, toward zero.
  eye.Initialize(left.data(), lm.data(), right.data(), rm.data(), CPoint(300, 7));
  EXPECT_EQ(eye.m_ptLeftStart[0], (POINT{223 - 300, 385 + 7}));
  EXPECT_EQ(eye.m_ptRightCurrent[11], (POINT{461 - 300, 308 + 7}));
  EXPECT_EQ(eye.m_ptLeftStartMarks[4], (POINT{4 - 300, 104 + 7}));
  EXPECT_EQ(eye.m_ptRightCurrentMarks[10], (POINT{10 - 300, 110 + 7}));
  EXPECT_EQ(eye.m_ptLeftEyeCenter, (POINT{-32, (3058 + 56) / 8}));
  EXPECT_EQ(eye.m_ptRightEyeCenter, (POINT{(3461 - 2400) / 8, (3058 + 56) / 8}));
}

TEST(SplineEye, InitializeOstrelStoresUnchangedAndLeavesTheCentres) {
  Loaded m(layout::kLeftEye, layout::kRightEye);
  for (auto& z : m.eye.m_ptLeftZone) z = POINT{9, 9};
  const POINT leftCentre = m.eye.m_ptLeftEyeCenter;
  const POINT rightCentre = m.eye.m_ptRightEyeCenter;
  ASSERT_EQ(leftCentre, (POINT{267, 382}));

  Eye left{}, right{};
  Marks lm{}, rm{};
  for (int i = 0; i < 12; ++i) left[i] = right[i] = POINT{1000 + i, 2000 + i};
  m.eye.Initialize_Ostrel(left.data(), lm.data(), right.data(), rm.data());
  EXPECT_EQ(Points(m.eye.m_ptLeftStart), Points(left.data(), 12));
  EXPECT_EQ(Points(m.eye.m_ptRightCurrent), Points(right.data(), 12));
  EXPECT_EQ(m.eye.m_ptLeftEyeCenter, leftCentre);
  EXPECT_EQ(m.eye.m_ptRightEyeCenter, rightCentre);
  EXPECT_EQ(m.eye.m_ptLeftZone[0], (POINT{9, 9}));
}

TEST(SplineEye, RotationMovesStartPointsAndMarksIntoTheCentredFrame) {
  Eye left = layout::kLeftEye, right = layout::kRightEye;
  Marks lm = kDefaultLeftBrowMarks, rm = kDefaultLeftBrowMarks;
  CUserSplineEye eye;
  eye.Initialize(left.data(), lm.data(), right.data(), rm.data(), CPoint(0, 0));
  for (auto& z : eye.m_ptRightZone) z = POINT{9, 9};
  eye.SetLeftControlPoint(left.data(), 0);  // current no longer equals start

  eye.RotatePoint(CPoint(350, 400), 0.0);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(eye.m_ptLeftStart[i], (POINT{left[i].x - 350, left[i].y - 400})) << i;
    EXPECT_EQ(eye.m_ptLeftCurrent[i], eye.m_ptLeftStart[i]) << i;
  }
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(eye.m_ptRightStartMarks[i], (POINT{rm[i].x - 350, rm[i].y - 400})) << i;
    EXPECT_EQ(eye.m_ptRightCurrentMarks[i], eye.m_ptRightStartMarks[i]) << i;
  }
  // Centres are recomputed from the rotated outlines, the zones cleared.
  // (2139 - 2800) / 8 and (3058 - 3200) / 8, toward zero.
  EXPECT_EQ(eye.m_ptLeftEyeCenter, (POINT{-82, -17}));
  EXPECT_EQ(eye.m_ptRightZone[5], (POINT{0, 0}));
}

// Rotating a point by a right angle about the origin: (x, y) -> (-y, x).
POINT QuarterTurn(POINT p) { return POINT{-p.y, p.x}; }

TEST(SplineEye, OstrelSetterComputesTheMarksUpright) {
  // The default left eye turned a quarter about the origin; the setter turns
  // it back, derives the marks upright and turns points and marks again.
  Eye left{}, right = layout::kRightEye;
  for (int i = 0; i < 12; ++i) left[i] = QuarterTurn(layout::kLeftEye[i]);
  Marks lm{}, rm{};
  CUserSplineEye eye;
  eye.Initialize_Ostrel(left.data(), lm.data(), right.data(), rm.data());
  Eye d = kNoMove;
  eye.SetLeftControlPoint_Ostrel(d.data(), std::acos(-1.0) / 2, 0);

  for (int i = 0; i < 12; ++i) EXPECT_EQ(eye.m_ptLeftCurrent[i], left[i]) << i;
  // The thickness is read off the start points as stored, turned: their
  // vertical distance is 0 there, so mark 7 (peak + 2/3 thickness) sits on
  // the peak. Every other mark is the upright one turned.
  Marks expected = kDefaultLeftBrowMarks;
  expected[7] = layout::kLeftEye[9];
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(eye.m_ptLeftCurrentMarks[i], QuarterTurn(expected[i])) << i;
  }
  // The right eye's marks come from its points as they stand.
  EXPECT_EQ(eye.m_ptRightCurrentMarks[1], (POINT{377, 327}));
}

TEST(SplineEye, OstrelSetterByZeroIsThePlainSetterEvenBelowTheOrigin) {
  // In the centred frame half the points are negative; a rotation by 0 must
  // not nudge them.
  Eye left{}, right{};
  for (int i = 0; i < 12; ++i) {
    left[i] = POINT{layout::kLeftEye[i].x - 350, layout::kLeftEye[i].y - 400};
    right[i] = POINT{layout::kRightEye[i].x - 350, layout::kRightEye[i].y - 400};
  }
  Marks lm{}, rm{};
  CUserSplineEye plain, rotating;
  plain.Initialize(left.data(), lm.data(), right.data(), rm.data(), CPoint(0, 0));
  rotating = plain;
  Eye d{};
  for (int i = 0; i < 12; ++i) d[i] = POINT{i - 6, 3 - i};
  plain.SetLeftControlPoint(d.data(), 0);
  rotating.SetLeftControlPoint_Ostrel(d.data(), 0.0, 0);
  EXPECT_EQ(Points(rotating.m_ptLeftCurrent), Points(plain.m_ptLeftCurrent));
  EXPECT_EQ(Points(rotating.m_ptLeftCurrentMarks), Points(plain.m_ptLeftCurrentMarks));
  plain.SetRightControlPoint(d.data(), 0);
  rotating.SetRightControlPoint_Ostrel(d.data(), 0.0, 0);
  EXPECT_EQ(Points(rotating.m_ptRightCurrent), Points(plain.m_ptRightCurrent));
  EXPECT_EQ(Points(rotating.m_ptRightCurrentMarks), Points(plain.m_ptRightCurrentMarks));
}

TEST(SplineEye, AnglesAndVerticalTransfer) {
  CUserSplineEye eye;
  // Vertical and coincident cases use the fixed constants.
  EXPECT_EQ(eye.GetOneAngle(CPoint(5, 5), CPoint(5, 0)), 1.570796327);
  EXPECT_EQ(eye.GetOneAngle(CPoint(5, 5), CPoint(5, 9)), -1.570796327);
  EXPECT_EQ(eye.GetOneAngle(CPoint(5, 5), CPoint(5, 5)), 0.0);
  // Left of a: the elevation, not the direction angle.
  EXPECT_NEAR(eye.GetOneAngle(CPoint(0, 0), CPoint(-10, -10)), std::atan(1.0), 1e-9);
  EXPECT_NEAR(eye.GetOneAngle(CPoint(0, 0), CPoint(10, 10)), -std::atan(1.0), 1e-12);
  EXPECT_NEAR(eye.GetSumAngle(CPoint(239, 323), CPoint(206, 342), CPoint(323, 342)),
              -std::atan(19.0 / 33) - std::atan(19.0 / 84), 1e-9);

  const struct {
    CPoint a, b, c, expected;
  } transfers[] = {
      {{239, 308}, {239, 323}, {206, 342}, {206, 327}},
      {{239, 308}, {239, 323}, {323, 342}, {323, 326}},  // one short: truncation
      {{0, 50}, {0, 10}, {0, 0}, {0, 40}},                // straight above
      {{0, 50}, {0, 10}, {0, 30}, {0, 70}},               // straight below
      {{0, 50}, {0, 10}, {0, 10}, {0, 50}},               // c on b
  };
  for (const auto& t : transfers) {
    EXPECT_EQ(CPoint(eye.GetCenterPoints(t.a, t.b, t.c)), t.expected) << t.c;
  }
}

TEST(SplineEye, BrowEdgeAreasReachFromTheLinesToCornersAndBrowEnds) {
  Loaded m(layout::kLeftEye, layout::kRightEye);
  m.eye.CalculateBoundaryMarks(1);
  Eye d = kNoMove;
  d[7] = POINT{-4, 2};   // left corner (point 0's twin)
  d[3] = POINT{6, 1};    // right corner
  d[8] = POINT{-3, -5};  // brow end above the left corner
  m.eye.SetLeftControlPoint(d.data(), 0);

  std::array<POINT, 4> q1, q2, q3, q4;
  std::array<POINT, 2> e = {{{150, 0}, {350, 0}}};
  m.eye.GetTransLeftBrowRandAreas(q1.data(), q2.data(), q3.data(), q4.data(), e.data());
  const POINT m0 = m.eye.m_ptLeftStartMarks[0], m4 = m.eye.m_ptLeftStartMarks[4];
  EXPECT_EQ(m0, (POINT{206, 342}));
  EXPECT_EQ(Points(q1.data(), 4), (std::vector<POINT>{{150, 342}, {150, 385}, {223, 385}, m0}));
  EXPECT_EQ(Points(q2.data(), 4),
            (std::vector<POINT>{{150, 342}, {150, 385}, {219, 387}, {203, 337}}));
  EXPECT_EQ(Points(q3.data(), 4), (std::vector<POINT>{{350, 342}, {350, 387}, {308, 387}, m4}));
  EXPECT_EQ(Points(q4.data(), 4),
            (std::vector<POINT>{{350, 342}, {350, 387}, {314, 388},
                                m.eye.m_ptLeftCurrentMarks[4]}));

  // The right eye's areas come from the right eye alone.
  m.eye.GetTransRightBrowRandAreas(q1.data(), q2.data(), q3.data(), q4.data(), e.data());
  EXPECT_EQ(Points(q1.data(), 4), (std::vector<POINT>{{150, 342}, {150, 387}, {392, 387}, {377, 342}}));
  EXPECT_EQ(q4[2], (POINT{477, 385}));
}

}  // namespace
