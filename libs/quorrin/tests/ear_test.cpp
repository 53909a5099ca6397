#include <quorrin/user_spline_ear.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "test_support.h"

namespace {

using Ear = std::array<POINT, 7>;
using Handles = std::array<POINT, 6>;

// The default ears as the model stores them, (x - 20, y + 55).
const Ear kLeftBase = {
    {{142, 481}, {118, 469}, {101, 507}, {109, 548}, {125, 585}, {146, 615}, {165, 609}}};
const Ear kRightBase = {
    {{518, 481}, {542, 469}, {559, 507}, {551, 548}, {535, 585}, {514, 615}, {495, 609}}};

CUserSplineEar Loaded() {
  Ear left = layout::kLeftEar, right = layout::kRightEar;
  CUserSplineEar ears;
  ears.m_nSpare = 5;
  ears.Initialize(left.data(), right.data());
  return ears;
}

// A face outline record: one header POINT (two 32-bit fields), then the 17
// outline points; only the two ends matter to the ears.
std::array<POINT, 18> Record(int leftEndX, int rightEndX) {
  std::array<POINT, 18> record;
  record.fill(POINT{-7777, -7777});
  record[1] = POINT{leftEndX, 470};
  record[17] = POINT{rightEndX, 470};
  return record;
}

TEST(SplineEar, InitializeShiftsTheEarsAndPlacesTheHandles) {
  CUserSplineEar ears = Loaded();
  EXPECT_EQ(Points(ears.m_ptLeftBase), Points(kLeftBase.data(), 7));
  EXPECT_EQ(Points(ears.m_ptLeftEar), Points(kLeftBase.data(), 7));
  EXPECT_EQ(Points(ears.m_ptRightBase), Points(kRightBase.data(), 7));
  EXPECT_EQ(Points(ears.m_ptRightEar), Points(kRightBase.data(), 7));
  // Sums 906 and 3714 in x, 3814 in y, divided by 7 toward zero.
  EXPECT_EQ(ears.m_ptLeftEarCenter, (POINT{129, 544}));
  EXPECT_EQ(ears.m_ptRightEarCenter, (POINT{530, 544}));
  EXPECT_EQ(ears.m_nSpare, 0);
  // 20 pixels outside rim points 1 (up), 3 (outwards) and 5 (down).
  const std::vector<POINT> handles = {{118, 449}, {89, 548},  {146, 635},
                                      {542, 449}, {571, 548}, {514, 635}};
  EXPECT_EQ(Points(ears.m_ptStartHandle), handles);
  EXPECT_EQ(Points(ears.m_ptCurrentHandle), handles);

  Handles d = {{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}}};
  ears.SetEarControlPoint(d.data());
  EXPECT_EQ(ears.m_ptCurrentHandle[5], (POINT{514 + 11, 635 + 12}));
  EXPECT_EQ(ears.m_ptStartHandle[5], (POINT{514, 635}));
}

TEST(SplineEar, FitToTheFaceAttachesEachEarToItsHalfOfTheOutline) {
  CUserSplineEar ears = Loaded();
  Handles d{};
  d[2] = POINT{0, 5};  // left bottom handle down: the left lower attachment follows
  ears.SetEarControlPoint(d.data());
  auto record = Record(150, 560);
  // Nine points: 0-3 are the left half, 5-8 the right half, 4 neither.
  std::array<POINT, 9> outline = {{{100, 600}, {168, 614}, {170, 614}, {200, 650}, {300, 609},
                                   {480, 609}, {600, 614}, {497, 609}, {400, 700}}};
  ears.ChangeEarSpline1(record.data(), outline.data(), 9);

  EXPECT_EQ(ears.m_ptLeftEar[0], (POINT{150, 481}));
  EXPECT_EQ(ears.m_ptRightEar[0], (POINT{560, 481}));
  EXPECT_EQ(ears.m_ptLeftEar[6], (POINT{168, 614}));   // first crossing from the start
  EXPECT_EQ(ears.m_ptRightEar[6], (POINT{497, 609}));  // first crossing from the end
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(ears.m_ptLeftEar[k], kLeftBase[k]) << k;
    EXPECT_EQ(ears.m_ptRightEar[k], kRightBase[k]) << k;
  }
}

TEST(SplineEar, CrossingsOutsideAnEarsHalfAreIgnored) {
  CUserSplineEar ears = Loaded();
  Handles d{};
  d[5] = POINT{0, 3};  // the right lower attachment moves to 612, the left stays at 609
  ears.SetEarControlPoint(d.data());
  auto record = Record(142, 518);
  // 609 is crossed only by the middle point and in the second half, 612 only
  // in the first half.
  std::array<POINT, 9> outline = {{{100, 600}, {480, 612}, {120, 602}, {130, 603}, {300, 609},
                                   {170, 609}, {500, 700}, {510, 701}, {520, 702}}};
  ears.ChangeEarSpline1(record.data(), outline.data(), 9);
  EXPECT_EQ(ears.m_ptLeftEar[6], kLeftBase[6]);
  EXPECT_EQ(ears.m_ptRightEar[6], (POINT{kRightBase[6].x, 612}));

  // Without record and outline the ears are just reset to their bases.
  ears.ChangeEarSpline1(nullptr, nullptr, 0);
  EXPECT_EQ(Points(ears.m_ptLeftEar), Points(kLeftBase.data(), 7));
}

TEST(SplineEar, UnmovedHandlesOnlyCarryTheRimToTheAttachment) {
  CUserSplineEar ears = Loaded();
  auto record = Record(150, 560);
  ears.ChangeEarSpline1(record.data(), nullptr, 0);
  ears.ChangeEarSpline2(0.0, 0.0);
  // E0 - B0 = (8, 0), F0 - A0 = (42, 0).
  for (int k = 1; k <= 5; ++k) {
    EXPECT_EQ(ears.m_ptLeftEar[k], (POINT{kLeftBase[k].x + 8, kLeftBase[k].y})) << k;
    EXPECT_EQ(ears.m_ptRightEar[k], (POINT{kRightBase[k].x + 42, kRightBase[k].y})) << k;
  }
  EXPECT_EQ(ears.m_ptLeftEar[6], kLeftBase[6]);
  EXPECT_EQ(ears.m_ptRightEar[0], (POINT{560, 481}));
}

TEST(SplineEar, HandlesReshapeTheRim) {
  CUserSplineEar ears = Loaded();
  // Only the top handles' y, the side handles' x and the bottom handles' y
  // count; the other components are there to be ignored.
  Handles d = {{{7, -10}, {-6, 3}, {2, 4}, {-9, 8}, {6, -2}, {5, 0}}};
  ears.SetEarControlPoint(d.data());
  auto record = Record(142, 518);
  ears.ChangeEarSpline1(record.data(), nullptr, 0);
  ears.ChangeEarSpline2(0.0, 0.0);

  // Left: top up 10 (E2.y = 459 + trunc(0.6 * 89)), sides in 6, bottom down 4.
  const std::vector<POINT> left = {{142, 481}, {112, 459}, {95, 512}, {103, 548},
                                   {119, 589}, {140, 619}, {165, 613}};
  EXPECT_EQ(Points(ears.m_ptLeftEar), left);
  // Right: top down 8, so the lobe point also moves out by 8 / 2, plus the
  // side's 6 (F2.y = 477 + trunc(0.6 * 71)).
  const std::vector<POINT> right = {{518, 481}, {548, 477}, {569, 519}, {557, 548},
                                    {541, 585}, {520, 615}, {495, 609}};
  EXPECT_EQ(Points(ears.m_ptRightEar), right);
}

TEST(SplineEar, TiltTurnsTheRimAboutTheUpperAttachment) {
  CUserSplineEar ears = Loaded();
  auto record = Record(142, 518);
  ears.ChangeEarSpline1(record.data(), nullptr, 0);
  ears.ChangeEarSpline2(std::numbers::pi / 2, -std::numbers::pi / 2);
  for (int k = 1; k <= 5; ++k) {
    const POINT b = kLeftBase[k], b0 = kLeftBase[0];
    EXPECT_EQ(ears.m_ptLeftEar[k], (POINT{b0.x - (b.y - b0.y), b0.y + (b.x - b0.x)})) << k;
    const POINT a = kRightBase[k], a0 = kRightBase[0];
    EXPECT_EQ(ears.m_ptRightEar[k], (POINT{a0.x + (a.y - a0.y), a0.y - (a.x - a0.x)})) << k;
  }
}

TEST(SplineEar, ChangeOfTilt) {
  CUserSplineEar ears;
  auto ear = [](POINT first, POINT last) {
    Ear e{};
    e[0] = first;
    e[6] = last;
    return e;
  };
  const double quarter = std::numbers::pi / 2;
  const struct {
    Ear p, q;
    double expected;
  } cases[] = {
      {ear({0, 0}, {10, 10}), ear({0, 0}, {10, 10}), 0.0},
      {ear({0, 0}, {10, 10}), ear({5, 0}, {5, 30}), std::atan(1.0)},  // q vertical: 0
      {ear({0, 0}, {-10, 10}), ear({0, 0}, {0, 0}), -std::atan(1.0)},
      {ear({0, 0}, {10, 0}), ear({0, 0}, {-10, 0}), 2 * quarter},     // horizontal: +-pi/2
      {ear({3, 4}, {3, 4}), ear({0, 0}, {10, -10}), std::atan(1.0)},
  };
  for (const auto& c : cases) {
    Ear p = c.p, q = c.q;
    EXPECT_DOUBLE_EQ(ears.GetChangeAngle(p.data(), q.data()), c.expected)
        << "p6 " << c.p[6] << " q6 " << c.q[6];
  }
  Ear same = layout::kLeftEar;
  EXPECT_EQ(ears.GetChangeAngle(same.data(), same.data()), 0.0);
}

}  // namespace
