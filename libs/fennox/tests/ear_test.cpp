#include <fennox/fennox.h>
#include <sabrel/sabrel.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "marker_host.h"

using namespace fennox_test;

namespace {

// The record a host hands to the ears: two 32-bit fields the ears skip,
// then 17 face outline points from the left end to the right end.
struct FaceRecord {
  std::int32_t header[2] = {-1, -1};
  POINT points[17];
};
static_assert(sizeof(FaceRecord) == 8 + 17 * sizeof(POINT));

// A U-shaped face line: down from (160, 380) over the chin at (350, 700) and
// up to (540, 380), crossing every height between on both sides.
FaceRecord UFace(int dx = 0) {
  FaceRecord r;
  for (int k = 0; k < 17; ++k) {
    const double a = 3.141592653589793 * k / 16;
    r.points[k] = POINT{dx + 350 - static_cast<int>(std::lround(190 * std::cos(a))),
                        380 + static_cast<int>(std::lround(320 * std::sin(a)))};
  }
  return r;
}

// A face line that stays above y = 500, so it never reaches the lower
// attachments (y = 554).
FaceRecord ShallowFace() {
  FaceRecord r = UFace();
  for (POINT& p : r.points) p.y = 380 + (p.y - 380) / 3;
  return r;
}

// The face line's pixels as the spline library gives them.
std::vector<POINT> FacePixels(FaceRecord r) {
  CObjSpline spline;
  std::vector<POINT> g(spline.GetTotalMemCountFace(r.points, 17));
  spline.GetOutBndGatheringFace(r.points, 17, g.data(), static_cast<int>(g.size()));
  return g;
}

TEST(EarMarker, LayoutsAreMirrorImagesInTheMiddleColumn) {
  Host host;
  CUserLeftEar left;
  CUserRightEar right;
  left.Create(&host.wnd);
  right.Create(&host.wnd);
  EXPECT_EQ(left.m_ptPoint[0], CPoint(162, 426));
  EXPECT_EQ(left.m_ptPoint[6], CPoint(185, 554));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(right.m_ptPoint[i], CPoint(700 - left.m_ptPoint[i].x, left.m_ptPoint[i].y));
}

TEST(EarMarker, FitWithACrossingOnBothSides) {
  FaceRecord face = UFace();
  const std::vector<POINT> g = FacePixels(face);
  Host host;
  CUserLeftEar left;
  CUserRightEar right;
  left.Create(&host.wnd);
  right.Create(&host.wnd);
  const CPoint leftBefore[7] = {left.m_ptPoint[0], left.m_ptPoint[1], left.m_ptPoint[2], left.m_ptPoint[3],
                                left.m_ptPoint[4], left.m_ptPoint[5], left.m_ptPoint[6]};
  left.FitWithFaceLine(reinterpret_cast<POINT*>(&face));
  right.FitWithFaceLine(reinterpret_cast<POINT*>(&face));

  // The left ear attaches where the line first reaches y = 554 from its
  // start, the right ear where it does first from its end.
  std::size_t first = 0, last = g.size() - 1;
  while (g[first].y != 554) ++first;
  while (g[last].y != 554) --last;
  EXPECT_EQ(left.m_ptPoint[6], CPoint(g[first]));
  EXPECT_EQ(right.m_ptPoint[6], CPoint(g[last]));
  EXPECT_LT(left.m_ptPoint[6].x, 350);
  EXPECT_GT(right.m_ptPoint[6].x, 350);
  EXPECT_EQ(left.m_ptPoint[0], CPoint(face.points[0]));
  EXPECT_EQ(right.m_ptPoint[0], CPoint(face.points[16]));

  // The rim moves by half the attachments' summed horizontal shift.
  const int shift = (185 - left.m_ptPoint[6].x) + (162 - left.m_ptPoint[0].x);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(left.m_ptPoint[i].x, leftBefore[i].x - shift / 2) << i;
    EXPECT_EQ(left.m_ptPoint[i].y, leftBefore[i].y) << i;
  }
  for (int i = 0; i < 7; ++i) EXPECT_EQ(left.PtInRegion(left.m_ptPoint[i]), i) << "circles rebuilt";
  EXPECT_TRUE(host.wnd.Invalidations().empty());
  EXPECT_EQ(host.wnd.OpenDCs(), 0);
}

TEST(EarMarker, FitWithoutACrossingMovesOnlyTheUpperEndAndTheRim) {
  FaceRecord face = ShallowFace();
  Host host;
  CUserLeftEar ear;
  ear.Create(&host.wnd);
  ear.FitWithFaceLine(reinterpret_cast<POINT*>(&face));
  EXPECT_EQ(ear.m_ptPoint[6], CPoint(185, 554)) << "the line never reaches the lower attachment";
  EXPECT_EQ(ear.m_ptPoint[0], CPoint(face.points[0]));
  // E0 moved from x = 162 to x = 160: s = 2, the rim moves by -1.
  ASSERT_EQ(face.points[0].x, 160);
  EXPECT_EQ(ear.m_ptPoint[1], CPoint(137, 414));
  EXPECT_EQ(ear.m_ptPoint[5], CPoint(165, 560));
}

TEST(EarMarker, FitLastPointLeavesTheRestAlone) {
  FaceRecord face = UFace(15);
  const std::vector<POINT> g = FacePixels(face);
  Host host;
  CUserRightEar ear;
  ear.Create(&host.wnd);
  ear.FitLastPointWithFaceLine(reinterpret_cast<POINT*>(&face));
  std::size_t last = g.size() - 1;
  while (g[last].y != 554) --last;
  EXPECT_EQ(ear.m_ptPoint[6], CPoint(g[last]));
  EXPECT_EQ(ear.m_ptPoint[0], CPoint(538, 426));
  EXPECT_EQ(ear.m_ptPoint[3], CPoint(571, 493));
  EXPECT_EQ(ear.PtInRegion(ear.m_ptPoint[6]), 6);
}

TEST(EarMarker, DraggingAPointMovesNothingElse) {
  Host host;
  CUserLeftEar ear;
  ear.Create(&host.wnd);
  ear.OnMouseMove(0, CPoint(129, 493));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_SIZEALL);
  ear.OnLButtonDown(0, CPoint(129, 493));
  ear.OnMouseMove(0, CPoint(120, 500));
  ear.OnLButtonUp(0, CPoint(120, 500));
  EXPECT_EQ(ear.m_ptPoint[3], CPoint(120, 500));
  for (int i : {0, 1, 2, 4, 5, 6}) EXPECT_EQ(ear.PtInRegion(ear.m_ptPoint[i]), i);
  EXPECT_EQ(ear.m_ptPoint[2], CPoint(121, 452));
  // Between the points there is nothing to grab: no whole-ear drag.
  ear.OnLButtonDown(0, CPoint(140, 480));
  EXPECT_EQ(ear.m_nSelect, -1);
}

TEST(EarMarker, RegionsForTheHost) {
  Host host;
  CUserLeftEar ear;
  ear.Create(&host.wnd);
  CRgn object;
  ear.CreateObjectRegion(&object);
  EXPECT_FALSE(object.PtInRegion(162, 426)) << "E0 lies on the face line and is left out";
  EXPECT_TRUE(object.PtInRegion(138, 414));
  EXPECT_TRUE(object.PtInRegion(185, 554));
  ear.CreateBndRegion_LastRgn();
  EXPECT_TRUE(ear.m_rgnOutline.PtInRegion(140, 480)) << "inside the ear curve";
  EXPECT_EQ(ear.PtInRegion(CPoint(140, 480)), -1) << "and still outside the hit order";
}

}  // namespace
