#include <fennox/fennox.h>

#include <cmath>

#include "marker_host.h"

using namespace fennox_test;

namespace {

// Brow marks B0-B10, worked out by hand from the brow points and the
// start thickness t = |S9.y - S11.y| = 15 of the default left layout.
struct BrowCase {
  const char* name;
  CPoint ends[2];  // C8, C10 after the drag; C9 = (239, 323), C11 = (239, 308)
  CPoint marks[11];
};

const BrowCase kBrowCases[] = {
    // Both ends lower than the peak: B2 is the thickness point, B7 lies
    // d = trunc(15 * 0.666...) = 10 below the peak, and the vertical
    // transfers truncate sin * r = -18.9999999311 to 18 for the right end.
    {"arched (default)",
     {{206, 342}, {323, 342}},
     {{206, 342}, {206, 327}, {239, 308}, {323, 326}, {323, 342}, {323, 342}, {323, 356}, {239, 333},
      {206, 357}, {206, 342}, {239, 323}}},
    // Both ends at the peak's height: B7 is C11 mirrored through C9.
    {"level",
     {{206, 323}, {323, 323}},
     {{206, 323}, {206, 308}, {239, 308}, {323, 308}, {323, 323}, {323, 323}, {323, 338}, {239, 338},
      {206, 338}, {206, 323}, {239, 323}}},
    // Both ends higher than the peak.
    {"sagging",
     {{206, 300}, {323, 300}},
     {{206, 300}, {206, 291}, {239, 322}, {323, 290}, {323, 300}, {323, 300}, {323, 333}, {239, 356},
      {206, 334}, {206, 300}, {239, 323}}},
};

TEST(EyeMarker, BrowMarksInEachOfTheThreeShapes) {
  for (const BrowCase& c : kBrowCases) {
    SCOPED_TRACE(c.name);
    Host host;
    CUserLeftEye eye;
    eye.Create(&host.wnd, 0);
    // Drag the ends into place through the mouse protocol.
    for (int k = 0; k < 2; ++k) {
      const int slot = k == 0 ? 8 : 10;
      eye.OnLButtonDown(0, eye.m_ptCurrent[slot]);
      ASSERT_EQ(eye.m_nSelect, slot);
      eye.OnMouseMove(0, c.ends[k]);
      eye.OnLButtonUp(0, c.ends[k]);
    }
    for (int i = 0; i < 11; ++i) EXPECT_EQ(eye.m_ptBrowMark[i], c.marks[i]) << "B" << i;
    // The start marks stay those of the default layout.
    for (int i = 0; i < 11; ++i) EXPECT_EQ(eye.m_ptBrowMark[11 + i], kBrowCases[0].marks[i]) << "B" << 11 + i;
  }
}

TEST(EyeMarker, BothClassesShareTheComputation) {
  Host host;
  CUserRightEye right;
  right.Create(&host.wnd, 0);
  // Default right brow: (377,342), peak (461,323), (494,342), thickness (461,308).
  EXPECT_EQ(right.m_ptBrowMark[2], CPoint(461, 308));
  EXPECT_EQ(right.m_ptBrowMark[7], CPoint(461, 333));
  EXPECT_EQ(right.m_ptBrowMark[10], CPoint(461, 323));
  CUserLeftEye left;
  left.Create(&host.wnd, 0);
  // Recomputing from the same points gives the same marks in both classes.
  std::copy(std::begin(right.m_ptCurrent), std::end(right.m_ptCurrent), left.m_ptCurrent);
  std::copy(std::begin(right.m_ptStart), std::end(right.m_ptStart), left.m_ptStart);
  left.CalculateMarksLeftEyeBrow(0);
  left.CalculateMarksLeftEyeBrow(1);
  EXPECT_SAME_POINTS(left.m_ptBrowMark, right.m_ptBrowMark);
}

TEST(EyeMarker, AngleHelpersUseTheWrittenOutConstants) {
  CUserLeftEye eye;
  EXPECT_DOUBLE_EQ(eye.GetOneAngle(CPoint(10, 10), CPoint(10, 0)), 1.570796327);
  EXPECT_DOUBLE_EQ(eye.GetOneAngle(CPoint(10, 10), CPoint(10, 20)), -1.570796327);
  EXPECT_EQ(eye.GetOneAngle(CPoint(10, 10), CPoint(10, 10)), 0.0);
  // Left of a: pi - (atan + pi), evaluated in that order.
  const double left = eye.GetOneAngle(CPoint(10, 10), CPoint(0, 0));
  EXPECT_EQ(left, 3.141592654 - (std::atan(10.0 / -10.0) + 3.141592654));
  EXPECT_DOUBLE_EQ(eye.GetSumAngle(CPoint(10, 10), CPoint(20, 0), CPoint(0, 0)), 2 * std::atan(1.0));
  EXPECT_EQ(eye.GetCenterPoints(CPoint(0, 308), CPoint(239, 323), CPoint(206, 342)), CPoint(206, 327));
  EXPECT_EQ(eye.GetCenterPoints(CPoint(0, 308), CPoint(239, 323), CPoint(323, 342)), CPoint(323, 326));
}

TEST(EyeMarker, ConstrainedAndCoupledPoints) {
  Host host;
  CUserLeftEye eye;
  eye.Create(&host.wnd, 0);
  // The thickness point only moves vertically.
  eye.OnLButtonDown(0, CPoint(239, 308));
  eye.OnMouseMove(0, CPoint(260, 300));
  eye.OnLButtonUp(0, CPoint(260, 300));
  EXPECT_EQ(eye.m_ptCurrent[11], CPoint(239, 300));

  // Point 0 takes point 7 along; hovering 0 highlights at point 7, the same place.
  eye.OnLButtonDown(0, CPoint(223, 385));
  ASSERT_EQ(eye.m_nSelect, 0) << "the lower of the two coinciding slots";
  eye.OnMouseMove(0, CPoint(218, 389));
  eye.OnLButtonUp(0, CPoint(218, 389));
  EXPECT_EQ(eye.m_ptCurrent[0], CPoint(218, 389));
  EXPECT_EQ(eye.m_ptCurrent[7], CPoint(218, 389));
  EXPECT_EQ(eye.PtInRegion(CPoint(218, 389)), 0);
  // And point 3 takes point 4.
  eye.OnLButtonDown(0, CPoint(308, 387));
  eye.OnMouseMove(0, CPoint(311, 384));
  eye.OnLButtonUp(0, CPoint(311, 384));
  EXPECT_EQ(eye.m_ptCurrent[4], CPoint(311, 384));
}

TEST(EyeMarker, ReleasingADraggedPeakPutsTheThicknessPointAboveIt) {
  Host host;
  CUserLeftEye eye;
  eye.Create(&host.wnd, 0);
  eye.OnLButtonDown(0, CPoint(239, 323));
  eye.OnMouseMove(0, CPoint(251, 320));
  EXPECT_EQ(eye.m_ptCurrent[11], CPoint(239, 308)) << "not while dragging";
  eye.OnLButtonUp(0, CPoint(251, 320));
  EXPECT_EQ(eye.m_ptCurrent[11], CPoint(251, 308));
  EXPECT_EQ(eye.m_ptBrowMark[2], CPoint(251, 308)) << "marks recomputed";
  EXPECT_EQ(eye.PtInRegion(CPoint(251, 308)), 11);
  EXPECT_EQ(eye.m_nDragging, 0);
}

TEST(EyeMarker, MovesStepOnlyWhileDragging) {
  Host host;
  CUserLeftEye eye;
  eye.Create(&host.wnd, 0);
  eye.m_nSelect = 1;  // selected by the host, but no press
  eye.OnMouseMove(0, CPoint(100, 100));
  EXPECT_EQ(eye.m_ptCurrent[1], CPoint(254, 365));
  eye.OnLButtonUp(0, CPoint(100, 100));
  EXPECT_TRUE(host.wnd.Invalidations().empty()) << "no drag, no repaint";
  EXPECT_EQ(eye.m_nSelect, -1);
}

TEST(EyeMarker, HoverHighlightAndAlertColours) {
  Host host;
  CUserLeftEye eye;
  eye.Create(&host.wnd, 0);
  eye.m_nBrowAlert = 1;
  eye.OnMouseMove(0, CPoint(254, 365));  // hover point 1
  CDC dc(&host.wnd.Surface());
  eye.Draw(&dc);
  const CPixelSurface& s = host.wnd.Surface();
  EXPECT_EQ(s.Pixel(254, 365), 0x0000FFu) << "hovered point in blue";
  EXPECT_EQ(s.Pixel(284, 370), 0x00FF00u) << "eye points green";
  EXPECT_EQ(s.Pixel(239, 323), 0xFF0000u) << "brow points red under the brow alert";
  EXPECT_EQ(s.Pixel(254 + 5, 365), 0x000000u) << "dots have a black outline";
}

}  // namespace
