#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

#include <numeric>

#include "test_points.h"

namespace {

const Points kNineEar{{300, 100}, {280, 130}, {270, 170}, {272, 210}, {285, 250},
                      {300, 275}, {318, 262}, {330, 220}, {334, 170}};
const Points kSevenEar{{300, 100}, {275, 140}, {272, 200}, {290, 250}, {318, 262}, {330, 210}, {334, 150}};

// The nine- and seven-point routines behind one signature each.
struct EarCurve {
  const char* name;
  Points control;
  int assistPoints;
  void (*assist)(POINT*, POINT*);
  void (*outer)(POINT*, POINT*);
  void (*intervals)(POINT*, int*);
  void (*inner)(POINT*, POINT*, int, int*);
};

void PrintTo(const EarCurve& e, std::ostream* os) { *os << e.name; }

const EarCurve kNine{"Nine", kNineEar, 81,
                     [](POINT* P, POINT* o) { CSpline().GetDrawPoints(P, o, 81); },
                     [](POINT* P, POINT* o) { CSpline().GetOutAllEarPoints(P, o); },
                     [](POINT* P, int* c) { CSpline().GetTotalIntervalCount(P, c); },
                     [](POINT* P, POINT* o, int n, int* c) { CSpline().GetInAllEarPoints(P, o, n, c); }};
const EarCurve kSeven{"Seven", kSevenEar, 61,
                      [](POINT* P, POINT* o) { CSpline().GetDrawPoints_Seven(P, o, 61); },
                      [](POINT* P, POINT* o) { CSpline().GetOutAllEarPoints_Seven(P, o); },
                      [](POINT* P, int* c) { CSpline().GetTotalIntervalCount_Seven(P, c); },
                      [](POINT* P, POINT* o, int n, int* c) { CSpline().GetInAllEarPoints_Seven(P, o, n, c); }};

class EarCurveTest : public testing::TestWithParam<EarCurve> {};

TEST_P(EarCurveTest, OuterEarIsTheChainOfTheCurveWithItsEnd) {
  const EarCurve& e = GetParam();
  Points P = e.control;
  CSpline s;
  const int count = s.GetPointCountEar(P.data(), static_cast<unsigned>(P.size()));
  std::vector<int> counts(e.assistPoints - 1);
  e.intervals(P.data(), counts.data());
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0) + 1, count);

  Points assist(e.assistPoints);
  e.assist(P.data(), assist.data());
  Points expected(count);
  s.AllDrawPoints(expected.data(), assist.data(), e.assistPoints);
  Points out = Guarded(count);
  e.outer(P.data(), out.data());
  EXPECT_EQ(Prefix(out, count), expected);
  EXPECT_TRUE(GuardIntact(out, count));
  EXPECT_EQ(out[count - 1], P.back());
}

TEST_P(EarCurveTest, InnerEarWithOuterCountsReproducesTheOuter) {
  const EarCurve& e = GetParam();
  Points P = e.control;
  const int count = CSpline().GetPointCountEar(P.data(), static_cast<unsigned>(P.size()));
  std::vector<int> counts(e.assistPoints - 1);
  e.intervals(P.data(), counts.data());
  Points outer(count), inner = Guarded(count);
  e.outer(P.data(), outer.data());
  e.inner(P.data(), inner.data(), count, counts.data());
  EXPECT_EQ(Prefix(inner, count), outer);
  EXPECT_TRUE(GuardIntact(inner, count));
}

TEST_P(EarCurveTest, InnerEarNeverWritesBeyondCountOrCurve) {
  const EarCurve& e = GetParam();
  Points P = e.control;
  std::vector<int> ones(e.assistPoints - 1, 1);
  const int drawn = e.assistPoints;  // one point per segment, then the end
  Points full(drawn);
  e.inner(P.data(), full.data(), drawn, ones.data());

  // A count below the curve's size writes only that many points.
  Points out = Guarded(5);
  e.inner(P.data(), out.data(), 5, ones.data());
  EXPECT_EQ(Prefix(out, 5), Prefix(full, 5));
  EXPECT_TRUE(GuardIntact(out, 5));
  // A count above it writes the curve and leaves the rest untouched.
  out = Guarded(drawn);
  e.inner(P.data(), out.data(), drawn + 10, ones.data());
  EXPECT_EQ(Prefix(out, drawn), full);
  EXPECT_TRUE(GuardIntact(out, drawn));
}

INSTANTIATE_TEST_SUITE_P(Ears, EarCurveTest, testing::Values(kNine, kSeven),
                         [](const auto& info) { return info.param.name; });

TEST(EarCurve, EqualControlPointsFollowTheArithmetic) {
  // At 0 every weight sum is exactly 0: one point, the last control point.
  Points still(9, POINT{0, 0});
  CSpline s;
  EXPECT_EQ(s.GetPointCountEar(still.data(), 9), 1);
  Points out = Guarded(1);
  s.GetOutAllEarPoints(still.data(), out.data());
  EXPECT_EQ(out[0], still[8]);
  EXPECT_TRUE(GuardIntact(out, 1));
  // At 100 the weights' rounding puts several samples at 99, computed from
  // the formulas: 17 points.
  Points hundred(9, POINT{100, 100});
  EXPECT_EQ(s.GetPointCountEar(hundred.data(), 9), 17);
  EXPECT_EQ(s.GetPointCountEar(hundred.data(), 2), 0);
}

// --- Closing an ear against the face boundary ------------------------------------

Points Boundary(int n) {
  Points src(n);
  for (int i = 0; i < n; ++i) src[i] = POINT{i, 1000 + i};
  return src;
}

std::vector<int> Indices(const Points& pts) {
  std::vector<int> v;
  for (const POINT& p : pts) v.push_back(p.x);
  return v;
}

TEST(FaceEar, CopiesAStretchOfTheBoundaryBySide) {
  Points src = Boundary(100);
  POINT left{349, 0}, right{350, 0};
  Points dst = Guarded(5);
  CSpline().GetOutFaceEarPoints(&left, dst.data(), src.data(), 100, 3, 2);
  EXPECT_EQ(Indices(Points(dst.begin() + 2, dst.begin() + 5)), (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(dst[1], kSentinel);
  EXPECT_TRUE(GuardIntact(dst, 5));
  dst = Guarded(3);
  CSpline().GetOutFaceEarPoints(&right, dst.data(), src.data(), 100, 3, 0);
  EXPECT_EQ(Indices(Prefix(dst, 3)), (std::vector<int>{96, 97, 98}));
  EXPECT_TRUE(GuardIntact(dst, 3));
}

TEST(FaceEar, ResamplesAStretchOfTheBoundary) {
  struct Row {
    const char* name;
    int refX, index, m;
    std::vector<int> expected;
  };
  const Row rows[] = {
      {"LeftEvenStep", 100, 10, 6, {10, 8, 6, 4, 2, 0}},
      {"RightEvenStep", 400, 10, 6, {89, 91, 93, 95, 97, 99}},
      // Step 7/3 in single precision is 2.3333333; three steps are
      // 6.9999998, so the fourth right-hand sample truncates to 96, and
      // 9 - 9.33 truncates toward zero on the left.
      {"LeftThirds", 100, 9, 5, {9, 6, 4, 2, 0}},
      {"RightThirds", 400, 9, 5, {90, 92, 94, 96, 99}},
      // The walk one step beyond src[2] would leave the boundary: held at
      // its first point, and at its last on the right.
      {"LeftBeyond", 100, 30, 6, {30, 23, 16, 9, 2, 0}},
      {"RightBeyond", 400, 30, 6, {69, 76, 83, 90, 97, 99}},
      // Two samples: the ends of the stretch.
      {"LeftTwo", 100, 10, 2, {10, 2}},
      {"RightTwo", 400, 10, 2, {89, 97}},
  };
  Points src = Boundary(100);
  for (const Row& row : rows) {
    POINT ref{row.refX, 0};
    Points dst = Guarded(row.m + 1);
    CSpline().GetInFaceEarPoints(&ref, dst.data(), src.data(), 100, row.index, row.m, 1);
    EXPECT_EQ(dst[0], kSentinel) << row.name;
    EXPECT_EQ(Indices(Points(dst.begin() + 1, dst.begin() + 1 + row.m)), row.expected) << row.name;
    EXPECT_TRUE(GuardIntact(dst, row.m + 1)) << row.name;
  }
}

}  // namespace
