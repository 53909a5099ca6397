/*
 * Checks the three spline classes against values worked out by hand or from the formulas. Interval
 * counts, totals and drawn pixels of one polyline are checked together, because the total sizes
 * the buffer that the drawing then has to fill. Curve methods go through a second parameterized
 * test for size and end points, and single routines are then pinned to exact samples. Many output
 * buffers come from Guarded, so that GuardIntact can show that nothing was written past the
 * expected size. The objects hold no data, so temporaries serve for most calls and no call depends
 * on an earlier one.
 */
#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

#include <cmath>

#include "test_points.h"

namespace {

// --- Pixel chains of polylines ---------------------------------------------

struct PolylineCase {
  const char* name;
  Points polyline;
  // One entry per segment, the larger of |dx| and |dy|: (396,209) to (395,221) gives 12. A segment
  // draws that many points, so the entries add up to the size of drawPoints.
  std::vector<int> counts;  // interval counts
  Points drawPoints;        // final point not included
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failures
// instead of raw bytes.
void PrintTo(const PolylineCase& c, std::ostream* os) { *os << c.name; }

class PolylineTest : public testing::TestWithParam<PolylineCase> {};

TEST_P(PolylineTest, CountsAndDrawPointsAgreeInEveryClass) {
  const PolylineCase& c = GetParam();
  Points P = c.polyline;
  const int n = static_cast<int>(P.size());
  const int total = static_cast<int>(c.drawPoints.size());
  CObjSpline obj;
  CUserSpline user;
  CSpline spline;

  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types and could not share one braced list.
  for (auto getCounts : {+[](int* o, POINT* p, int k) { CObjSpline().GetIntervalCount(o, p, k); },
                         +[](int* o, POINT* p, int k) { CUserSpline().GetIntervalCount(o, p, k); },
                         +[](int* o, POINT* p, int k) { CSpline().GetIntervalCount(o, p, k); }}) {
    std::vector<int> counts(n - 1);
    getCounts(counts.data(), P.data(), n);
    EXPECT_EQ(counts, c.counts);
  }
  // CSpline is not asked for this total: its GetPointCount measures the Catmull-Rom chain instead
  // and returns 0 for two points.
  EXPECT_EQ(obj.GetPointCount(P.data(), n), total);
  EXPECT_EQ(user.GetPointCount(P.data(), n), total);

  Points out = Guarded(total);
  obj.GetDrawPoints(out.data(), P.data(), n);
  EXPECT_EQ(Prefix(out, total), c.drawPoints);
  EXPECT_TRUE(GuardIntact(out, total));

  out = Guarded(total);
  user.GetDrawPoints(out.data(), P.data(), n);
  EXPECT_EQ(Prefix(out, total), c.drawPoints);
  EXPECT_TRUE(GuardIntact(out, total));

  // AllDrawPoints also writes the last point, so its buffer is one entry longer. For ZeroLength
  // the total is 0, yet (4,4) is still written.
  Points withEnd = c.drawPoints;
  withEnd.push_back(P.back());
  out = Guarded(total + 1);
  spline.AllDrawPoints(out.data(), P.data(), n);
  EXPECT_EQ(Prefix(out, total + 1), withEnd);
  EXPECT_TRUE(GuardIntact(out, total + 1));

  // Drawn with its own counts a polyline gives the same points.
  std::vector<int> counts = c.counts;
  out = Guarded(total);
  obj.GetInDrawPoints(out.data(), P.data(), n, counts.data());
  EXPECT_EQ(Prefix(out, total), c.drawPoints);
  EXPECT_TRUE(GuardIntact(out, total));
  out = Guarded(total + 1);
  // With the same counts CSpline writes the end point as well, one entry more than CObjSpline.
  spline.GetInDrawPoints(out.data(), P.data(), n, counts.data());
  EXPECT_EQ(Prefix(out, total + 1), withEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Polylines, PolylineTest,
    testing::Values(
        PolylineCase{"Shallow", {{0, 0}, {3, 1}}, {3}, {{0, 0}, {1, 0}, {2, 1}}},
        PolylineCase{"Horizontal", {{0, 0}, {5, 0}}, {5}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        PolylineCase{"Diagonal", {{0, 0}, {3, 3}}, {3}, {{0, 0}, {1, 1}, {2, 2}}},
        PolylineCase{"ZeroLength", {{4, 4}, {4, 4}}, {0}, {}},
        // Repeated points contribute nothing. Going up from row 0, -1 + 0.5
        // truncates toward zero, so row 0 repeats instead of reaching -1.
        PolylineCase{"Repeated",
                     {{2, 2}, {2, 2}, {0, 0}, {0, -2}},
                     {0, 2, 2},
                     {{2, 2}, {1, 1}, {0, 0}, {0, 0}}},
        // Steps of 1/3 in single precision, positions rounded half up:
        // 0, 0.33, 0.67 -> 0, 0, 1.
        PolylineCase{"Steep", {{0, 0}, {1, 3}}, {3}, {{0, 0}, {0, 1}, {1, 2}}},
        // The step -1/12 in single precision is -0.0833333358: after six
        // steps x is 395.49999999, which rounds to 395; a double step would
        // reach 395.5 exactly and round to 396.
        PolylineCase{"SingleStep",
                     {{396, 209}, {395, 221}},
                     {12},
                     {{396, 209}, {396, 210}, {396, 211}, {396, 212}, {396, 213}, {396, 214},
                      {395, 215}, {395, 216}, {395, 217}, {395, 218}, {395, 219}, {395, 220}}}),
    [](const auto& info) { return info.param.name; });

TEST(DrawPoints, GivenCountsSpacePointsEvenly) {
  Points P{{0, 0}, {10, 0}, {10, 10}};
  std::vector<int> counts{2, -1};  // a non-positive count draws nothing
  Points out = Guarded(3);
  CSpline().GetInDrawPoints(out.data(), P.data(), 3, counts.data());
  // Two steps over a length of 10 are 5 apart, giving (0,0) and (5,0). The second segment is
  // skipped, and the end point (10,10) is written all the same.
  EXPECT_EQ(Prefix(out, 3), (Points{{0, 0}, {5, 0}, {10, 10}}));
  EXPECT_TRUE(GuardIntact(out, 3));
}

TEST(DrawPoints, ShortPolylinesOnlyCopyTheirLastPoint) {
  Points P{{7, 8}};
  Points out = Guarded(1);
  CSpline().AllDrawPoints(out.data(), P.data(), 1);
  EXPECT_EQ(out[0], (POINT{7, 8}));
  EXPECT_TRUE(GuardIntact(out, 1));
  out = Guarded(0);
  CSpline().AllDrawPoints(out.data(), P.data(), 0);
  EXPECT_TRUE(GuardIntact(out, 0));
  EXPECT_EQ(CObjSpline().GetPointCount(P.data(), 1), 0);
}

// --- Knot vector and de Boor ---------------------------------------------------

TEST(Knots, OpenUniformVectorsOfTheProducers) {
  // n is the index of the last control point, so there are n + 1 of them. k is the order, one more
  // than the degree.
  struct Row {
    int n, k;
    std::vector<int> knots;
  };
  // The first k knots are 0, knots k to n are i - k + 1, and the rest are n - k + 2. For n = 4 and
  // k = 3 that is three zeros, then 1 and 2, then 3 up to index n + k = 7.
  const Row rows[] = {
      {4, 3, {0, 0, 0, 1, 2, 3, 3, 3}},
      {4, 4, {0, 0, 0, 0, 1, 2, 2, 2, 2}},
      {6, 3, {0, 0, 0, 1, 2, 3, 4, 5, 5, 5}},
      {3, 3, {0, 0, 0, 1, 2, 2, 2}},
  };
  for (const Row& row : rows) {
    std::vector<int> obj, user;
    for (int i = 0; i <= row.n + row.k; ++i) {
      obj.push_back(CObjSpline().Cal_Knot(i, row.k, row.n));
      user.push_back(CUserSpline().Cal_Knot(i, row.k, row.n));
    }
    EXPECT_EQ(obj, row.knots) << "n=" << row.n << " k=" << row.k;
    EXPECT_EQ(user, row.knots);
  }
  // Outside 0 .. n + k the index comes back unchanged.
  EXPECT_EQ(CObjSpline().Cal_Knot(-3, 3, 4), -3);
  EXPECT_EQ(CObjSpline().Cal_Knot(8, 3, 4), 8);
}

TEST(DeBoor, QuadraticAtHalfByHand) {
  // Order 3, knots 0 0 0 1 2 3 3 3, t = 0.5 in interval r = 2 over P0..P2:
  // level 1: x1 = (0.5*0 + 0.5*10) / 1 = 5, x2 = (1.5*10 + 0.5*10) / 2 = 10
  // level 2: x = (0.5*5 + 0.5*10) / 1 = 7.5; likewise y = 1.25.
  Points P{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}};
  int knots[] = {0, 0, 0, 1, 2, 3, 3, 3};
  double out[2] = {};
  CObjSpline().Cox_de_boor(P.data(), knots, 0.5, 2, out, 4, 3);
  // Exact comparison holds because these steps stay on binary fractions. For y, level 1 gives 0
  // and (1.5*0 + 0.5*10) / 2 = 2.5, and level 2 takes half of each, 1.25.
  EXPECT_EQ(out[0], 7.5);
  EXPECT_EQ(out[1], 1.25);
  double user[2] = {};
  CUserSpline().Cox_de_boor(P.data(), knots, 0.5, 2, user, 4, 3);
  EXPECT_EQ(user[0], 7.5);
  EXPECT_EQ(user[1], 1.25);
}

TEST(DeBoor, OrderBeyondTheWorkArraysWritesNothing) {
  Points P(200, POINT{1, 1});
  std::vector<int> knots(400, 0);
  double out[2] = {-1.0, -1.0};
  // Order 101 in interval 150 would use P[50] to P[150], which exist, and the knots are long
  // enough too. The untouched -1 values therefore show that the order itself is refused.
  CObjSpline().Cox_de_boor(P.data(), knots.data(), 0.0, 150, out, 0, 101);
  EXPECT_EQ(out[0], -1.0);
  EXPECT_EQ(out[1], -1.0);
}

// --- Curve producers -----------------------------------------------------------

const Points kFive{{10, 20}, {40, 5}, {70, 3}, {100, 8}, {130, 25}};
const Points kSeven{{100, 100}, {110, 160}, {140, 210}, {200, 240}, {260, 210}, {290, 160}, {300, 100}};
const Points kFour{{10, 50}, {30, 20}, {70, 20}, {90, 50}};

struct ProducerCase {
  const char* name;
  Points control;
  int size;
  // The ear entries ignore the count given here and pass 0 or 12345, which shows that those
  // methods write their 61 or 81 points whatever they are told.
  void (*produce)(POINT* P, POINT* out, int count);
};

void PrintTo(const ProducerCase& c, std::ostream* os) { *os << c.name; }

class ProducerTest : public testing::TestWithParam<ProducerCase> {};

TEST_P(ProducerTest, FillsExactlyItsSizeWithForcedEnds) {
  const ProducerCase& c = GetParam();
  Points P = c.control;
  Points out = Guarded(c.size);
  c.produce(P.data(), out.data(), c.size);
  EXPECT_TRUE(GuardIntact(out, c.size));
  EXPECT_EQ(out.front(), P.front());
  EXPECT_EQ(out[c.size - 1], P.back());
  // The guard only catches writes past the end; this loop catches an entry left out in between.
  for (int i = 0; i < c.size; ++i) EXPECT_FALSE(out[i] == kSentinel) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Producers, ProducerTest,
    testing::Values(
        ProducerCase{"Brow", kFive, 61, [](POINT* P, POINT* o, int n) { CObjSpline().GetAssistPointsBrow(P, o, n); }},
        ProducerCase{"Mouth", kFive, 61, [](POINT* P, POINT* o, int n) { CObjSpline().GetAssistPointsMouth(P, o, n); }},
        ProducerCase{"Eye", kFive, 41, [](POINT* P, POINT* o, int n) { CObjSpline().GetAssistPointsEye(P, o, n); }},
        ProducerCase{"Nose", kFive, 41, [](POINT* P, POINT* o, int n) { CObjSpline().GetAssistPointsNose(P, o, n); }},
        ProducerCase{"UserFace", kSeven, 101, [](POINT* P, POINT* o, int n) { CUserSpline().GetAssistPointsUserFace(P, o, n); }},
        ProducerCase{"UserEye", kFour, 41, [](POINT* P, POINT* o, int n) { CUserSpline().GetAssistPointsUserEye(P, o, n); }},
        ProducerCase{"Face", kSeven, 61, [](POINT* P, POINT* o, int n) { EXPECT_EQ(CObjSpline().GetAssistPointsFace(P, 7, o, n), 1); }},
        ProducerCase{"EarSeven", kSeven, 61, [](POINT* P, POINT* o, int) { CSpline().GetDrawPoints_Seven(P, o, 0); }},
        ProducerCase{"EarNine",
                     {{0, 0}, {10, 30}, {30, 60}, {60, 80}, {100, 90}, {140, 80}, {170, 60}, {190, 30}, {200, 0}},
                     81,
                     [](POINT* P, POINT* o, int) { CSpline().GetDrawPoints(P, o, 12345); }}),
    [](const auto& info) { return info.param.name; });

TEST(BSpline, SamplesMatchValuesComputedFromTheFormulas) {
  // Entries computed independently from de Boor's steps with t accumulated
  // by 0.05; the pixels are the truncated coordinates.
  Points P = kFive;
  // In steps of 0.05 the order 3 brow covers t = 0 to 3 in 60 steps and the order 4 eye t = 0 to 2
  // in 40, plus one sample each for the start.
  Points brow(61), eye(41);
  CObjSpline().GetAssistPointsBrow(P.data(), brow.data(), 61);
  CObjSpline().GetAssistPointsEye(P.data(), eye.data(), 41);
  // Brow entry 10 is t = 0.5. For x, level 1 gives 25 and 47.5 and level 2 gives 36.25, cut to 36;
  // for y, 12.5 and 4.5 give 8.5, cut to 8.
  const std::pair<int, POINT> browRows[] = {
      {1, {12, 18}}, {10, {36, 8}}, {20, {55, 4}}, {30, {70, 3}}, {40, {85, 5}}, {59, {127, 23}}};
  for (auto [i, p] : browRows) EXPECT_EQ(brow[i], p) << "brow entry " << i;
  const std::pair<int, POINT> eyeRows[] = {
      {1, {14, 17}}, {10, {45, 6}}, {20, {70, 4}}, {30, {94, 8}}, {39, {125, 22}}};
  for (auto [i, p] : eyeRows) EXPECT_EQ(eye[i], p) << "eye entry " << i;
}

TEST(BSpline, ShortOutputsStopAtTheirCount) {
  Points P = kFive;
  Points out = Guarded(5);
  CObjSpline().GetAssistPointsBrow(P.data(), out.data(), 5);
  EXPECT_TRUE(GuardIntact(out, 5));
  // The end is forced at whatever entry the count makes last: entry 4 takes the last control point
  // although the curve is far from finished there.
  EXPECT_EQ(out[4], P[4]);
  out = Guarded(0);
  CObjSpline().GetAssistPointsBrow(P.data(), out.data(), 0);
  EXPECT_TRUE(GuardIntact(out, 0));
}

// n control points need exactly 10n - 9 entries, so 17 points need 161, and 160 is refused before
// anything is written. The last call passes the matching 11 for two points, so there it is the
// number of points that is refused.
TEST(InterpolatingCurve, FaceChecksItsCount) {
  Points P(17);
  for (int i = 0; i < 17; ++i) P[i] = POINT{i * 20, (i - 8) * (i - 8)};
  Points out = Guarded(161);
  EXPECT_EQ(CObjSpline().GetAssistPointsFace(P.data(), 17, out.data(), 160), 0);
  EXPECT_TRUE(GuardIntact(out, 0));
  EXPECT_EQ(CObjSpline().GetAssistPointsFace(P.data(), 17, out.data(), 161), 1);
  EXPECT_TRUE(GuardIntact(out, 161));
  EXPECT_EQ(out[160], P[16]);
  // Too few points for a curve: rejected whatever the count.
  EXPECT_EQ(CObjSpline().GetAssistPointsFace(P.data(), 2, out.data(), 11), 0);
}

TEST(InterpolatingCurve, SamplesMatchHandComputation) {
  Points P{{0, 0}, {20, 40}, {60, 40}, {80, 0}};
  Points out(31);
  // Each of the three segments has ten samples, and one end point follows. The first segment is
  // half of the parabola through P[0], P[1] and P[2], with t from 0 to 0.5; the middle one is a
  // Catmull-Rom piece.
  ASSERT_EQ(CObjSpline().GetAssistPointsFace(P.data(), 4, out.data(), 31), 1);
  // Entry 5, first half at t = 0.25: L0 = 0.375, L1 = 0.75, L2 = -0.125,
  // x = 15 - 7.5 = 7.5 -> 7, y = 30 - 5 = 25.
  EXPECT_EQ(out[5], (POINT{7, 25}));
  // Entry 15, middle at t = 0.5: B = (-0.125, 1.125, 1.125, -0.125),
  // x = (22.5 + 67.5 - 10) / 2 = 40, y = 90 / 2 = 45.
  EXPECT_EQ(out[15], (POINT{40, 45}));
  // Entry 20, middle at t = 0.9999999999999999: truncation keeps the sample
  // one pixel short of P[2] in y (79.99.. -> 79 -> 39).
  EXPECT_EQ(out[20], (POINT{60, 40}));
  EXPECT_EQ(out[30], P[3]);
}

TEST(InterpolatingCurve, CollinearPointsShowTheTruncation) {
  // x = 20t exactly on paper; in double precision L1·10 + L2·20 falls just
  // below the integer at several samples, and truncation keeps that pixel.
  Points P{{0, 0}, {10, 0}, {20, 0}};
  Points out(21);
  ASSERT_EQ(CObjSpline().GetAssistPointsFace(P.data(), 3, out.data(), 21), 1);
  // On paper entry i is i. Entries 2, 3, 8 and 10 come out one lower.
  const int expectedX[] = {0, 1, 1, 2, 4, 5, 6, 7, 7, 9, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(out[i], (POINT{expectedX[i], 0})) << "entry " << i;
}

TEST(CatmullRomChain, ThreePointsGiveTheMiddlePoint) {
  Points P{{0, 0}, {5, 7}, {20, 0}};
  CSpline s;
  // The chain runs from the second point to the last but one. With three points these are the same
  // point, and with two there is none.
  EXPECT_EQ(s.GetPointCount(P.data(), 3), 1);
  Points out = Guarded(1);
  s.GetAllPointPos(P.data(), 3, 99, out.data());
  EXPECT_EQ(out[0], P[1]);
  EXPECT_TRUE(GuardIntact(out, 1));
  EXPECT_EQ(s.GetPointCount(P.data(), 2), 0);
}

TEST(CatmullRomChain, RunsFromSecondToLastButOnePoint) {
  // Chain samples computed from the formulas: x = 10, 10, 11, 11, 12, 12, 12,
  // 13, 14, 14, 15, 15, 15, 16, 17, 17, 18, 18, 19, 19, 20; the pixel chain
  // of those 21 samples is 10 steps plus the final point.
  Points P{{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  CSpline s;
  ASSERT_EQ(s.GetPointCount(P.data(), 4), 11);
  Points out = Guarded(11);
  s.GetAllPointPos(P.data(), 4, 0, out.data());
  EXPECT_TRUE(GuardIntact(out, 11));
  // Repeated samples such as 12, 12, 12 form zero-length segments that draw nothing, so each x
  // from 10 to 20 appears once.
  for (int i = 0; i < 11; ++i) EXPECT_EQ(out[i], (POINT{10 + i, 0})) << i;
}

// --- Angles, distances, intervals --------------------------------------------------

TEST(Angle, QuadrantsAndAxesUseTheWrittenConstants) {
  struct Row {
    CPoint to;
    double expected;
  };
  // y grows downward as on a screen: (10,0) lies above this point and gives a positive angle.
  const CPoint from(10, 10);
  const Row rows[] = {
      {{10, 0}, 1.570796},
      {{10, 20}, -1.570796},
      {{10, 10}, 0.0},
      {{0, 10}, 3.141592},                          // atan(0) + 3.141592
      {{20, 10}, 0.0},
      {{20, 0}, std::atan(1.0)},                    // first quadrant
      {{0, 0}, std::atan(-1.0) + 3.141592},         // second
      {{0, 20}, std::atan(1.0) + 3.141592},         // third
      {{20, 11}, std::atan(-0.1) + 6.283184},       // fourth, about 6.183
  };
  for (const Row& row : rows) {
    // Compared exactly, so a more precise pi in place of 3.141592 would fail the rows that add it.
    EXPECT_EQ(CObjSpline().GetAngle(from, row.to), row.expected) << row.to.x << "," << row.to.y;
    EXPECT_EQ(CUserSpline().GetAngle(from, row.to), row.expected);
  }
  EXPECT_NEAR(CObjSpline().GetAngle(from, {20, 11}), 6.183, 0.001);
}

// The differences form 3-4-5 triangles, whose root is exact. The last pair has differences -3 and
// 4, so the sign has to drop out.
TEST(Distance, IsEuclidean) {
  EXPECT_EQ(CObjSpline().GetTwoPointLength({0, 0}, {3, 4}), 5.0);
  EXPECT_EQ(CUserSpline().GetTwoPointLength({-1, 2}, {-1, 2}), 0.0);
  EXPECT_EQ(CUserSpline().GetTwoPointLength({2, -3}, {-1, 1}), 5.0);
}

TEST(DefineStep, FindsTheIntervalOrZero) {
  int bounds[] = {10, 20, 30};
  struct Row {
    int v, count, expected;
  };
  // The result is the 1-based i with bounds[i-1] <= v < bounds[i], so 20 belongs to interval 2 and
  // 30 to none. count is the number of bounds, so a single bound encloses nothing.
  const Row rows[] = {
      {25, 3, 2}, {10, 3, 1}, {19, 3, 1}, {20, 3, 2}, {5, 3, 0}, {30, 3, 0}, {99, 3, 0},
      {25, 1, 0}, {25, 0, 0}, {15, 2, 1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CObjSpline().DefineStep(row.v, bounds, row.count), row.expected)
        << "v=" << row.v << " count=" << row.count;
  }
}

TEST(Objects, CopyAndAssignOnlyEstablishTheObject) {
  CObjSpline a;
  CObjSpline b(a);
  EXPECT_EQ(&(b = a), &b);
  CUserSpline c, d(c);
  EXPECT_EQ(&(d = c), &d);
  CSpline e, f(e);
  EXPECT_EQ(&(f = e), &f);
  static_assert(std::has_virtual_destructor_v<CSpline>);
  // An object is just its virtual table pointer. A data member added to one of these classes
  // breaks the build here, as copying would then have something to carry over.
  static_assert(sizeof(CSpline) == sizeof(void*) && sizeof(CObjSpline) == sizeof(void*) &&
                sizeof(CUserSpline) == sizeof(void*));
}

}  // namespace
