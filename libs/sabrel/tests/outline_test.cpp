/*
 * Checks that the spline routines for one outline agree with one another: pixel total, counts per
 * assist segment, outer and inner boundary fills, and assist points. The count calls come first,
 * because the totals size the output buffers and the counts per segment feed the inner fill.
 * Two-half outlines share one set of parameterized checks through a table of function pointers,
 * while face outlines are a single curve with tests of their own. The last group moves contour
 * points along rays from a centre and measures them on circles, where the expected distance is
 * known.
 */
#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "test_points.h"

namespace {

// One two-half family as the tests see it: every member behind a uniform
// signature, so that one set of checks covers Eye, Nose, Brow, Mouth and
// UserEye.
struct Family {
  const char* name;
  int controlPerHalf;
  // Points per half on the sampled curve; n points bound n - 1 segments, so 41 gives 40 counts per
  // half and 80 for the outline.
  int assistPoints;
  int (*totalCount)(POINT*);
  void (*totalIntervals)(int*, POINT*);
  void (*outer)(POINT*, POINT*, int);
  // The last argument is read here, not written: it says how many points to place on each segment.
  void (*inner)(POINT*, POINT*, int, int*);
  int (*halfCount)(POINT*);
  void (*halfIntervals)(int*, POINT*);
  void (*halfOuter)(POINT*, POINT*, int);
  void (*halfInner)(POINT*, POINT*, int, int*);
  void (*assist)(POINT*, POINT*, int);
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.name; }

// Each call runs on a fresh temporary object, so the checks also require that no result depends on
// state left by an earlier call. The lambdas capture nothing, which is what lets them convert to
// the plain function pointers in Family.
#define OBJ(member) [](auto... a) { return CObjSpline().member(a...); }
#define USER(member) [](auto... a) { return CUserSpline().member(a...); }

// The initializers follow the field order of Family. Several fields have the same signature, for
// example outer and halfOuter, so swapping two of them would still compile.
const Family kEye{"Eye", 5, 41,
                  OBJ(GetTotalMemCountEye), OBJ(GetTotalIntervalCountEye), OBJ(GetOutBndGatheringEye),
                  OBJ(GetInBndGatheringEye), OBJ(GetHalfMemCountEye), OBJ(GetHalfIntervalCountEye),
                  OBJ(GetOutBndHalfGatheringEye), OBJ(GetInBndHalfGatheringEye), OBJ(GetAssistPointsEye)};
// The Nose members share the Eye's half routines.
const Family kNose{"Nose", 5, 41,
                   OBJ(GetTotalMemCountNose), OBJ(GetTotalIntervalCountNose), OBJ(GetOutBndGatheringNose),
                   OBJ(GetInBndGatheringNose), OBJ(GetHalfMemCountEye), OBJ(GetHalfIntervalCountEye),
                   OBJ(GetOutBndHalfGatheringEye), OBJ(GetInBndHalfGatheringEye), OBJ(GetAssistPointsNose)};
const Family kBrow{"Brow", 5, 61,
                   OBJ(GetTotalMemCountBrow), OBJ(GetTotalIntervalCountBrow), OBJ(GetOutBndGatheringBrow),
                   OBJ(GetInBndGatheringBrow), OBJ(GetHalfMemCountBrow), OBJ(GetHalfIntervalCountBrow),
                   OBJ(GetOutBndHalfGatheringBrow), OBJ(GetInBndHalfGatheringBrow), OBJ(GetAssistPointsBrow)};
const Family kMouth{"Mouth", 5, 61,
                    OBJ(GetTotalMemCountMouth), OBJ(GetTotalIntervalCountMouth), OBJ(GetOutBndGatheringMouth),
                    OBJ(GetInBndGatheringMouth), OBJ(GetHalfMemCountBrow), OBJ(GetHalfIntervalCountBrow),
                    OBJ(GetOutBndHalfGatheringBrow), OBJ(GetInBndHalfGatheringBrow), OBJ(GetAssistPointsMouth)};
const Family kUserEye{"UserEye", 4, 41,
                      USER(GetTotalMemCountUserEye), USER(GetTotalIntervalCountUserEye),
                      USER(GetOutBndGatheringUserEye), USER(GetInBndGatheringUserEye),
                      USER(GetHalfMemCountUserEye), USER(GetHalfIntervalCountUserEye),
                      USER(GetOutBndHalfGatheringUserEye), USER(GetInBndHalfGatheringUserEye),
                      USER(GetAssistPointsUserEye)};

// An eye-like outline: an upper and a lower arc.
Points Outline(int controlPerHalf) {
  // Both arcs run left to right and share their end points. For five points per half x is 100,
  // 130, 160, 190, 220; the upper y values are 200, 162, 159, 156, 200 and the lower ones 200,
  // 230, 232, 234, 200. The growing bulge makes the arcs asymmetric, so a reversed half would
  // show.
  Points P;
  for (int h = 0; h < 2; ++h) {
    for (int i = 0; i < controlPerHalf; ++i) {
      const int x = 100 + i * 120 / (controlPerHalf - 1);
      const int bulge = (i == 0 || i == controlPerHalf - 1) ? 0 : (h == 0 ? -35 - 3 * i : 28 + 2 * i);
      P.push_back({x, 200 + bulge});
    }
  }
  return P;
}

class FamilyTest : public testing::TestWithParam<Family> {
 protected:
  int Segments() const { return GetParam().assistPoints - 1; }
  // Samples one half's curve: half 0 or 1 shifts the input pointer to that half's first control
  // point. The outline is taken by non-const reference because the routines take plain POINT
  // pointers.
  Points Assist(Points& P, int half) const {
    Points a(GetParam().assistPoints);
    GetParam().assist(P.data() + half * GetParam().controlPerHalf, a.data(), GetParam().assistPoints);
    return a;
  }
};

TEST_P(FamilyTest, OuterBoundaryIsBothHalvesPixelChains) {
  const Family& f = GetParam();
  Points P = Outline(f.controlPerHalf);
  const int total = f.totalCount(P.data());
  const int half = f.halfCount(P.data());
  ASSERT_GT(half, 0);
  ASSERT_GT(total, half);

  std::vector<int> counts(2 * Segments());
  f.totalIntervals(counts.data(), P.data());
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), total);
  std::vector<int> halfCounts(Segments());
  f.halfIntervals(halfCounts.data(), P.data());
  // The first half's counts must open the array for the whole outline; the inner test relies on
  // this when it hands the full array to halfInner.
  EXPECT_TRUE(std::equal(halfCounts.begin(), halfCounts.end(), counts.begin()));
  EXPECT_EQ(std::accumulate(halfCounts.begin(), halfCounts.end(), 0), half);

  Points out = Guarded(total);
  f.outer(P.data(), out.data(), total);
  EXPECT_TRUE(GuardIntact(out, total));
  Points halfOut = Guarded(half);
  f.halfOuter(P.data(), halfOut.data(), half);
  EXPECT_TRUE(GuardIntact(halfOut, half));
  EXPECT_EQ(Prefix(out, half), Prefix(halfOut, half));

  // Each half is its own curve's chain, starting at its first control point.
  Points first = Assist(P, 0), second = Assist(P, 1);
  Points expected(total);
  CObjSpline obj;
  obj.GetDrawPoints(expected.data(), first.data(), f.assistPoints);
  // The second chain is written directly behind the first, at offset half, so the two together
  // must fill exactly total entries.
  obj.GetDrawPoints(expected.data() + half, second.data(), f.assistPoints);
  EXPECT_EQ(Prefix(out, total), expected);
  EXPECT_EQ(out[0], P[0]);
  EXPECT_EQ(out[half], P[f.controlPerHalf]);
}

TEST_P(FamilyTest, InnerBoundaryWithOuterCountsReproducesTheOuter) {
  const Family& f = GetParam();
  Points P = Outline(f.controlPerHalf);
  const int total = f.totalCount(P.data());
  std::vector<int> counts(2 * Segments());
  f.totalIntervals(counts.data(), P.data());
  Points outer(total), inner = Guarded(total);
  f.outer(P.data(), outer.data(), total);
  // counts comes from the same outline, so each segment gets as many points as the outer fill gave
  // it and the two boundaries match entry for entry.
  f.inner(P.data(), inner.data(), total, counts.data());
  EXPECT_EQ(Prefix(inner, total), outer);
  EXPECT_TRUE(GuardIntact(inner, total));

  const int half = f.halfCount(P.data());
  Points halfInner = Guarded(half);
  f.halfInner(P.data(), halfInner.data(), half, counts.data());
  EXPECT_EQ(Prefix(halfInner, half), Prefix(outer, half));
  EXPECT_TRUE(GuardIntact(halfInner, half));
}

TEST_P(FamilyTest, InnerBoundaryFollowsTheGivenCounts) {
  // Counts all 1: one point per assist segment, its start.
  const Family& f = GetParam();
  Points P = Outline(f.controlPerHalf);
  const int size = 2 * Segments();
  std::vector<int> ones(size, 1);
  Points out = Guarded(size);
  f.inner(P.data(), out.data(), size, ones.data());
  EXPECT_TRUE(GuardIntact(out, size));
  Points first = Assist(P, 0), second = Assist(P, 1);
  // With one point per segment the end of each half's curve is not emitted: 41 assist points give
  // entries 0 to 39, and entry 40 of the output already belongs to the second half.
  for (int s = 0; s < Segments(); ++s) {
    EXPECT_EQ(out[s], first[s]) << "segment " << s;
    EXPECT_EQ(out[Segments() + s], second[s]) << "segment " << s;
  }
  // A non-positive count skips its segment.
  std::vector<int> sparse(size, 0);
  // The expected total is 2: segment 3 contributes two points, the first being its start, and the
  // negative count neither adds points nor moves the write position back.
  sparse[3] = 2;
  sparse[Segments() + 5] = -4;
  out = Guarded(2);
  f.inner(P.data(), out.data(), 2, sparse.data());
  EXPECT_EQ(out[0], first[3]);
  EXPECT_TRUE(GuardIntact(out, 2));
}

TEST_P(FamilyTest, CoincidentControlPoints) {
  const Family& f = GetParam();
  // Every sample of (B·v + A·v) / (A + B) is exactly v here: no boundary.
  Points still(2 * f.controlPerHalf, POINT{100, 50});
  EXPECT_EQ(f.totalCount(still.data()), 0);
  // Prefilled with -1 so that the zeros expected below must have been written by the call.
  std::vector<int> counts(2 * Segments(), -1);
  f.totalIntervals(counts.data(), still.data());
  EXPECT_EQ(counts, std::vector<int>(2 * Segments(), 0));
  Points out = Guarded(0);
  f.outer(still.data(), out.data(), 0);
  f.inner(still.data(), out.data(), 0, counts.data());
  EXPECT_TRUE(GuardIntact(out, 0));
}

INSTANTIATE_TEST_SUITE_P(Families, FamilyTest, testing::Values(kEye, kNose, kBrow, kMouth, kUserEye),
                         [](const auto& info) { return info.param.name; });

TEST(Families, CoincidentPointsStillFollowTheArithmetic) {
  // At v = 3 some samples come out just below 3 and truncate to 2, so ten
  // equal points give a boundary: 4 points per half for both curves,
  // computed from the de Boor steps.
  Points P(10, POINT{3, 3});
  EXPECT_EQ(CObjSpline().GetTotalMemCountEye(P.data()), 8);
  EXPECT_EQ(CObjSpline().GetTotalMemCountBrow(P.data()), 8);
}

TEST(Families, PairedNamesGiveIdenticalResults) {
  Points P = Outline(5);
  CObjSpline s;
  EXPECT_EQ(s.GetTotalMemCountEye(P.data()), s.GetTotalMemCountNose(P.data()));
  EXPECT_EQ(s.GetTotalMemCountBrow(P.data()), s.GetTotalMemCountMouth(P.data()));
  Points a(61), b(61);
  s.GetAssistPointsBrow(P.data(), a.data(), 61);
  s.GetAssistPointsMouth(P.data(), b.data(), 61);
  EXPECT_EQ(a, b);
}

// --- Face and UserFace --------------------------------------------------------

Points FaceContour(int n) {
  // Lower half of an ellipse on screen, from left to right, with centre (300, 200) and radii 200
  // and 260. Three points give (100, 200), (300, 460) and (500, 200). n must be at least 2,
  // because the angle step divides by n - 1.
  Points P(n);
  for (int i = 0; i < n; ++i) {
    const double a = 3.141592653589793 * i / (n - 1);
    P[i] = POINT{300 - static_cast<int>(200 * std::cos(a)), 200 + static_cast<int>(260 * std::sin(a))};
  }
  return P;
}

TEST(FaceBoundary, CountsAndGatheringsAgree) {
  Points P = FaceContour(17);
  CObjSpline s;
  const int total = s.GetTotalMemCountFace(P.data(), 17);
  std::vector<int> counts(160);
  s.GetTotalIntervalCountFace(counts.data(), P.data(), 17);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), total);

  Points assist(161);
  // The expected chain is drawn from this array, so the test stops unless the call reports 1.
  ASSERT_EQ(s.GetAssistPointsFace(P.data(), 17, assist.data(), 161), 1);
  Points expected(total);
  s.GetDrawPoints(expected.data(), assist.data(), 161);

  Points outer = Guarded(total), inner = Guarded(total);
  s.GetOutBndGatheringFace(P.data(), 17, outer.data(), total);
  s.GetInBndGatheringFace(P.data(), 17, inner.data(), total, counts.data());
  EXPECT_EQ(Prefix(outer, total), expected);
  EXPECT_EQ(Prefix(inner, total), expected);
  EXPECT_TRUE(GuardIntact(outer, total) && GuardIntact(inner, total));
}

TEST(FaceBoundary, TooFewPointsBuildNothing) {
  Points P = FaceContour(3);
  CObjSpline s;
  EXPECT_EQ(s.GetTotalMemCountFace(P.data(), 2), 0);
  // Unlike the coincident points above, which get zero counts, too few points leave the array
  // untouched: the -1 values must survive.
  std::vector<int> counts(4, -1);
  s.GetTotalIntervalCountFace(counts.data(), P.data(), 2);
  EXPECT_EQ(counts, std::vector<int>(4, -1));
  Points out = Guarded(0);
  s.GetOutBndGatheringFace(P.data(), 2, out.data(), 0);
  s.GetInBndGatheringFace(P.data(), 2, out.data(), 0, counts.data());
  EXPECT_TRUE(GuardIntact(out, 0));
}

TEST(UserFaceBoundary, CountsAndGatheringsAgree) {
  Points P = FaceContour(7);
  CUserSpline s;
  const int total = s.GetTotalMemCountUserFace(P.data());
  std::vector<int> counts(100);
  s.GetTotalIntervalCountUserFace(counts.data(), P.data());
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), total);

  Points assist(101);
  s.GetAssistPointsUserFace(P.data(), assist.data(), 101);
  Points expected(total);
  s.GetDrawPoints(expected.data(), assist.data(), 101);
  Points outer = Guarded(total), inner = Guarded(total);
  s.GetOutBndGatheringUserFace(P.data(), outer.data(), total);
  s.GetInBndGatheringUserFace(P.data(), inner.data(), total, counts.data());
  EXPECT_EQ(Prefix(outer, total), expected);
  EXPECT_EQ(Prefix(inner, total), expected);
  EXPECT_TRUE(GuardIntact(outer, total) && GuardIntact(inner, total));
}

// --- Contour offsets -------------------------------------------------------------

// Seven points on a circle of radius 100 around (200, 100), from the left
// end over the chin (downwards on screen) to the right end.
Points SevenOnCircle() {
  // Steps of 30 degrees: (100, 100), (113, 150), (150, 187), (200, 200) and the mirror images.
  // Rounding keeps each coordinate within half a pixel of the circle.
  Points P(7);
  for (int i = 0; i < 7; ++i) {
    const double a = 3.141592653589793 * i / 6;
    P[i] = POINT{static_cast<int>(std::lround(200 - 100 * std::cos(a))),
                 static_cast<int>(std::lround(100 + 100 * std::sin(a)))};
  }
  return P;
}

double DistanceTo(POINT c, POINT p) { return std::hypot(p.x - c.x, p.y - c.y); }

void ExpectMovedRadially(const Points& before, const Points& after, POINT centre,
                         const std::vector<int>& margins) {
  ASSERT_EQ(after.size(), margins.size());
  for (size_t i = 0; i < margins.size(); ++i) {
    const double moved = DistanceTo(centre, after[i]) - DistanceTo(centre, before[i]);
    // Truncating both coordinates of the new point costs up to ~1.5 pixels.
    EXPECT_NEAR(moved, margins[i], 1.5) << "point " << i;
    // The cross product of the old and new rays, divided by the old length, is the new point's
    // distance from the old ray in pixels: (100, 0) to (108, 1) gives 100 / 100 = 1. The old point
    // must therefore not lie on the centre.
    const double cross = (before[i].x - centre.x) * (after[i].y - centre.y) -
                         (before[i].y - centre.y) * (after[i].x - centre.x);
    EXPECT_NEAR(cross / DistanceTo(centre, before[i]), 0.0, 1.5) << "point " << i << " left its ray";
  }
}

TEST(ContourOffsets, SafetyMarginOnACircle) {
  Points P = SevenOnCircle();
  const Points before = P;
  CUserSpline().SetSafetyValueInFacePoints(P.data());
  ExpectMovedRadially(before, P, {200, 100}, {8, 9, 10, 10, 10, 9, 8});
  // By hand: the left end has angle 3.141592, and 108·cos(3.141592) =
  // -107.99999999997 truncates to -107; the chin has angle -1.570796 and
  // 110·sin gives -109.99999999999 -> -109. The right end (angle 0) moves
  // the full 8.
  EXPECT_EQ(P[0], (POINT{93, 100}));
  EXPECT_EQ(P[3], (POINT{200, 209}));
  EXPECT_EQ(P[6], (POINT{308, 100}));
}

TEST(ContourOffsets, UserFaceMargins) {
  struct Row {
    const char* name;
    void (*move)(POINT*, POINT*);
    std::vector<int> margins;
  };
  // Negative margins pull towards the centre: -40 takes the left end from radius 100 to 60, while
  // 30 takes it out to 130.
  const Row rows[] = {
      {"In", [](POINT* p, POINT* o) { CUserSpline().GetInBndDownPointsUserFace(p, o); },
       {-40, -45, -50, -50, -50, -45, -40}},
      {"Out", [](POINT* p, POINT* o) { CUserSpline().GetOutBndDownPointsUserFace(p, o); },
       {30, 35, 40, 40, 40, 35, 30}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Points P = SevenOnCircle();
    const Points before = P;
    Points out = Guarded(7);
    row.move(P.data(), out.data());
    EXPECT_EQ(P, before);
    EXPECT_TRUE(GuardIntact(out, 7));
    ExpectMovedRadially(before, Prefix(out, 7), {200, 100}, row.margins);
  }
}

TEST(ContourOffsets, PointAtTheCentreMovesAlongX) {
  Points P = SevenOnCircle();
  P[2] = POINT{200, 100};  // the centre: midway between the ends, at P[0]'s row
  CUserSpline().SetSafetyValueInFacePoints(P.data());
  // A point on the centre has no direction of its own; the expected result uses angle 0, so the
  // margin 10 of index 2 goes entirely into x: 200 + 10 = 210.
  EXPECT_EQ(P[2], (POINT{210, 100}));
}

TEST(ContourOffsets, FaceDownAndUpPullTowardsTheirCentres) {
  // Seventeen contour points P[1..17] on a circle around (300, 100), the
  // midpoint of P[1] and P[17]; P[0] is not used.
  Points P(18, POINT{0, 0});
  for (int i = 1; i <= 17; ++i) {
    const double a = 3.141592653589793 * (i - 1) / 16;
    P[i] = POINT{static_cast<int>(std::lround(300 - 200 * std::cos(a))),
                 static_cast<int>(std::lround(100 + 200 * std::sin(a)))};
  }
  // Holds the points as they were before the move, without P[0], so that index i lines up with
  // out[i].
  const Points moved(P.begin() + 1, P.end());
  Points out = Guarded(17);
  CObjSpline().GetInBndDownPointsFace(P.data(), 0, out.data(), 17);
  EXPECT_TRUE(GuardIntact(out, 17));
  ExpectMovedRadially(moved, Prefix(out, 17), {300, 100},
                      {-30, -30, -30, -35, -40, -40, -40, -40, -40, -40, -40, -40, -40, -35, -30, -30, -30});

  // The "up" centre is midway between P[13] and P[1], at P[1]'s row.
  const POINT upCentre{(P[13].x + P[1].x) / 2, P[1].y};
  out = Guarded(17);
  CObjSpline().GetInBndUpPointsFace(P.data(), 0, out.data(), 17);
  EXPECT_TRUE(GuardIntact(out, 17));
  // The up centre is (270, 100), from (441 + 100) / 2. Only the distance is checked, with the same
  // margin of -30 for each point.
  for (int i = 0; i < 17; ++i) {
    EXPECT_NEAR(DistanceTo(upCentre, out[i]) - DistanceTo(upCentre, moved[i]), -30, 1.5) << i;
  }
}

}  // namespace
