/*
 * Checks how a pair of boundary curves is cut into eight zones and what is derived from the cut:
 * zone start points, corner rectangles and rotation centres, then bounding rectangles and guide
 * lines. Zones are fixed runs of segments, and the counts per segment turn a zone number into a
 * position in the point array, so the same kind of counts array steers the different zone
 * routines. The zone inputs encode their index in the coordinates, which lets a wrong pick show
 * itself in the failing value.
 */
#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

#include "test_points.h"

namespace {

// Boundaries whose every point says its index: A[i] = (i, 1000 + i),
// B[i] = (i, 2000 + i); with all counts 1 draw point i starts segment i.
struct Boundaries {
  Points a, b;
  std::vector<int> ones;
  explicit Boundaries(int segments) : ones(segments, 1) {
    for (int i = 0; i < segments; ++i) {
      a.push_back({i, 1000 + i});
      b.push_back({i, 2000 + i});
    }
  }
};

TEST(Zones, SeparationPointsStartEveryTenSegments) {
  Boundaries bnd(80);
  // The unary plus turns each lambda into a plain function pointer; without it the two elements
  // would have different types and the loop's braced list would not compile.
  for (auto get : {+[](POINT* oa, POINT* ob, int* c, POINT* a, POINT* b) { CObjSpline().GetZoneSaperatePoints(oa, ob, c, a, b); },
                   +[](POINT* oa, POINT* ob, int* c, POINT* a, POINT* b) { CObjSpline().GetZoneSaperatePointsEye(oa, ob, c, a, b); }}) {
    Points outA = Guarded(8), outB = Guarded(8);
    get(outA.data(), outB.data(), bnd.ones.data(), bnd.a.data(), bnd.b.data());
    for (int z = 0; z < 8; ++z) {
      EXPECT_EQ(outA[z], bnd.a[10 * z]);
      EXPECT_EQ(outB[z], bnd.b[10 * z]);
    }
    EXPECT_TRUE(GuardIntact(outA, 8) && GuardIntact(outB, 8));
  }
  // Uneven counts: zone z starts after the sum of the first 10z counts.
  std::vector<int> counts(80, 0);
  counts[0] = 3;   // zone 0
  counts[15] = 2;  // zone 1
  Points outA(8), outB(8);
  CObjSpline().GetZoneSaperatePoints(outA.data(), outB.data(), counts.data(), bnd.a.data(), bnd.b.data());
  EXPECT_EQ(outA[1], bnd.a[3]);
  // Zones 2 to 7 share one start, because no count follows segment 15: 3 + 2 = 5 points lie before
  // each of them.
  EXPECT_EQ(outA[2], bnd.a[5]);
  EXPECT_EQ(outA[7], bnd.a[5]);
}

TEST(Zones, CornerRectangles) {
  // Neighbouring corners differ by only 1 or 2 in one coordinate, such as x 500 and 501, so taking
  // an edge from the wrong corner is caught.
  const Points corners{{0, 0}, {500, 1}, {501, 3000}, {2, 3001}};
  const POINT &C0 = corners[0], &C1 = corners[1], &C2 = corners[2], &C3 = corners[3];
  struct Row {
    const char* name;
    int zoneSegments;
    void (*get)(RECT*, int*, POINT*, POINT*, int, POINT*);
    bool nose;
  };
  const Row rows[] = {
      {"Eye", 10, [](RECT* r, int* c, POINT* a, POINT* b, int n, POINT* k) { CObjSpline().GetCornerRectEye(r, c, a, b, n, k); }, false},
      {"Mouth", 15, [](RECT* r, int* c, POINT* a, POINT* b, int n, POINT* k) { CObjSpline().GetCornerRectMouth(r, c, a, b, n, k); }, false},
      {"Nose", 10, [](RECT* r, int* c, POINT* a, POINT* b, int n, POINT* k) { CObjSpline().GetCornerRectNose(r, c, a, b, n, k); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Boundaries bnd(8 * row.zoneSegments);
    auto A = [&](int z) { return bnd.a[row.zoneSegments * z]; };
    auto B = [&](int z) { return bnd.b[row.zoneSegments * z]; };
    Points k = corners;
    RECT rects[9];
    rects[8] = RECT{-1, -1, -1, -1};
    row.get(rects, bnd.ones.data(), bnd.a.data(), bnd.b.data(), 12345, k.data());
    std::vector<RECT> expected;
    for (int curve = 0; curve < 2; ++curve) {
      auto P = [&](int z) { return curve == 0 ? A(z) : B(z); };
      if (row.nose) {
        // The first two nose rectangles shrink to the corners C0 and C1; just zones 3 and 5 supply
        // points.
        expected.push_back({C0.x, C0.y, C0.x, C0.y});
        expected.push_back({C1.x, C1.y, C1.x, C1.y});
        expected.push_back({P(5).x, P(5).y, C2.x, C2.y});
        expected.push_back({C3.x, P(3).y, P(3).x, C3.y});
      } else {
        // Each rectangle joins a corner to the start of an odd zone. For the eye and curve A the
        // first is (0, 0, 10, 1010) and the second (30, 1, 500, 1030).
        expected.push_back({C0.x, C0.y, P(1).x, P(1).y});
        expected.push_back({P(3).x, C1.y, C1.x, P(3).y});
        expected.push_back({P(5).x, P(5).y, C2.x, C2.y});
        expected.push_back({C3.x, P(7).y, P(7).x, C3.y});
      }
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(rects[i], expected[i]) << "rectangle " << i;
    EXPECT_EQ(rects[8], (RECT{-1, -1, -1, -1}));
  }
}

TEST(Zones, TemporaryRotationCentres) {
  // Distinct edges: rects[0].left 1, rects[0].top 2, rects[1].right 7,
  // rects[2].bottom 12, rects[3].left 13, rects[3].bottom 16.
  RECT rects[8] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
  Points pts(200);
  for (int i = 0; i < 200; ++i) pts[i] = POINT{1000 + i, 2000 + i};
  std::vector<int> ones(120, 1);
  enum Edge { kLeft3, kTop0, kRight1, kBottom2, kLeft0, kBottom3 };
  // The expected centre is the boundary point projected onto one rectangle edge: a vertical edge
  // replaces x, a horizontal one replaces y.
  auto project = [&](Edge e, int index) -> POINT {
    const POINT p = pts[index];
    switch (e) {
      case kLeft3: return {rects[3].left, p.y};
      case kTop0: return {p.x, rects[0].top};
      case kRight1: return {rects[1].right, p.y};
      case kBottom2: return {p.x, rects[2].bottom};
      case kLeft0: return {rects[0].left, p.y};
      case kBottom3: return {p.x, rects[3].bottom};
    }
    return {};
  };
  // One index per zone (and one past the last zone, which counts as zone 0).
  const Edge eyeMouth[9] = {kLeft3, kTop0, kTop0, kRight1, kRight1, kBottom2, kBottom2, kLeft3, kLeft3};
  const Edge nose[9] = {kLeft0, kLeft0, kLeft0, kBottom3, kBottom3, kRight1, kRight1, kRight1, kLeft0};
  for (int zone = 0; zone < 9; ++zone) {
    // The offsets 0, 4 and 8 probe different places in a zone. For zone 8 the indices are 88 and
    // 127, past the 80 and 120 points that the counts cover.
    const int eyeIndex = zone * 10 + (zone % 3) * 4;  // 0, 14, 28, 30, ...
    const int mouthIndex = zone * 15 + 7;
    EXPECT_EQ(CObjSpline().GetTempRotateCenterEye(rects, ones.data(), pts.data(), eyeIndex),
              project(eyeMouth[zone], eyeIndex)) << "eye zone " << zone;
    EXPECT_EQ(CObjSpline().GetTempRotateCenterMouth(rects, ones.data(), pts.data(), mouthIndex),
              project(eyeMouth[zone], mouthIndex)) << "mouth zone " << zone;
    EXPECT_EQ(CObjSpline().GetTempRotateCenterNose(rects, ones.data(), pts.data(), eyeIndex),
              project(nose[zone], eyeIndex)) << "nose zone " << zone;
  }
  // Zone ends are cumulative counts: a zone of empty segments holds no index.
  std::vector<int> counts(80, 1);
  for (int s = 10; s < 20; ++s) counts[s] = 0;  // zone 1 empty
  EXPECT_EQ(CObjSpline().GetTempRotateCenterEye(rects, counts.data(), pts.data(), 12),
            project(kTop0, 12));  // zone 2 now starts at 10
  // This is the check that tells the cases apart: index 20 now opens zone 3, whereas without the
  // empty zone it would be in zone 2 and project onto the top edge. Index 12 gives the top edge
  // either way.
  EXPECT_EQ(CObjSpline().GetTempRotateCenterEye(rects, counts.data(), pts.data(), 20),
            project(kRight1, 20));
}

TEST(Zones, BoundingRectangle) {
  Points P{{20, 30}, {5, 50}};
  EXPECT_EQ(CObjSpline().GetNewImageRect(P.data(), 2), CRect(5, 30, 20, 50));
  EXPECT_EQ(CObjSpline().GetNewImageRect(P.data(), 0), CRect(10000, 10000, 0, 0));
  Points far{{-4, 12000}, {11000, -3}};
  EXPECT_EQ(CObjSpline().GetNewImageRect(far.data(), 2), CRect(-4, -3, 11000, 12000));
}

TEST(GuideLines, RowCrossing) {
  struct Row {
    int y;
    CPoint a, b;
    int expected;
  };
  // k is the change of x per row; the result is a.x - k * a.y + k * y + 0.5, cut towards zero. The
  // row may lie outside the segment, as -3 does.
  const Row rows[] = {
      {5, {0, 0}, {10, 10}, 5},
      {3, {0, 0}, {10, 4}, 8},     // k = 2.5: 7.5 + 0.5
      {-1, {0, 0}, {10, 4}, -2},   // -2.5 + 0.5 = -2
      {-3, {0, 0}, {10, 4}, -7},   // -7.5 + 0.5 = -7
      {7, {4, 2}, {4, 9}, 4},      // vertical line
      {0, {10, 10}, {20, 30}, 5},  // k = 0.5: 10 - 5 + 0 + 0.5 -> 5
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CObjSpline().GetMeetPointXValue_OnePointAndLine(row.y, row.a, row.b), row.expected)
        << "y=" << row.y;
  }
}

TEST(GuideLines, NoseGuideLineHasOnePointPerRow) {
  struct Row {
    const char* name;
    CPoint a, b, c;
    Points expected;
  };
  // The second part starts on b's row, so b appears once, and a flat second part loses it. A flat
  // first part yields nothing at all, although the second part spans rows 5 to 9.
  const Row rows[] = {
      {"Example", {0, 0}, {4, 4}, {4, 6}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {4, 5}, {4, 6}}},
      {"Upwards", {4, 4}, {0, 0}, {0, -2}, {{4, 4}, {3, 3}, {2, 2}, {1, 1}, {0, 0}, {0, -1}, {0, -2}}},
      // Truncated, not rounded: x = 0, 0.33, 0.67 stays in column 0.
      {"Steep", {0, 0}, {1, 3}, {1, 4}, {{0, 0}, {0, 1}, {0, 2}, {1, 3}, {1, 4}}},
      {"FlatFirstPart", {0, 5}, {9, 5}, {9, 9}, {}},
      {"FlatSecondPart", {0, 0}, {2, 2}, {9, 2}, {{0, 0}, {1, 1}}},
  };
  for (const Row& row : rows) {
    const int size = static_cast<int>(row.expected.size());
    Points out = Guarded(size);
    CObjSpline().GetGuideLinePointsNose(out.data(), row.a, row.b, row.c);
    EXPECT_EQ(Prefix(out, size), row.expected) << row.name;
    EXPECT_TRUE(GuardIntact(out, size)) << row.name;
  }
}

TEST(GuideLines, BoundaryRowsInOneHalf) {
  // y values: index 0 and 2 on row 7, index 3 and 5 on row 9; second half
  // (indices 4..7) has row 7 at 6 and row 9 at 5 and 7.
  Points P{{0, 7}, {0, 1}, {0, 7}, {0, 9}, {0, 2}, {0, 9}, {0, 7}, {0, 9}};
  // The result holds two indices, x for a's row and y for b's; the x coordinates 50 and 60 play no
  // part. A last argument of 1 searches the first half and 0 the second.
  CObjSpline s;
  // Index 0 does not end the search for a's row; the last match wins for b.
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(P.data(), 8, {50, 7}, {60, 9}, 1), CPoint(2, 3));
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(P.data(), 8, {50, 7}, {60, 9}, 0), CPoint(6, 7));
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(P.data(), 8, {0, 4}, {0, 4}, 1), CPoint(0, 0));
  // A match only at index 0 reads as no match.
  Points Q{{0, 7}, {0, 1}, {0, 1}, {0, 1}};
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(Q.data(), 4, {0, 7}, {0, 7}, 1), CPoint(0, 0));
  // An odd count puts the middle point in the second half.
  Points R{{0, 1}, {0, 3}, {0, 5}};
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(R.data(), 3, {0, 3}, {0, 3}, 0), CPoint(1, 1));
  EXPECT_EQ(s.GetBndAndSlopeMeetPoint(R.data(), 3, {0, 3}, {0, 3}, 1), CPoint(0, 0));
}

}  // namespace
