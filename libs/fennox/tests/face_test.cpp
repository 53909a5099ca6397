/*
 * Checks how a face marker answers the mouse and direct edits by its host. Each test builds its
 * own window and face, drives the mouse handlers or writes public fields, then compares points,
 * rectangle, side marks and hit regions with worked-out numbers. Slots 0 to 6 are the contour
 * points, with the temples at 0 and 6 and the chin at 3; slots 8 to 11 are the side marks in the
 * order top, right, bottom, left.
 */
#include <fennox/fennox.h>

#include "marker_host.h"

using namespace fennox_test;

namespace {

struct FaceLayoutCase {
  int code;
  POINT first, chin, last;
};

TEST(FaceMarker, LayoutCodesPickTheirRowAndEveryOtherCodeTheLast) {
  // Codes 1 to 3 have rows of their own; 0, 7 and -1 try the fallback below and above that range.
  const FaceLayoutCase cases[] = {
      {1, {154, 384}, {342, 723}, {544, 384}}, {2, {124, 329}, {315, 657}, {503, 329}},
      {3, {144, 347}, {314, 667}, {490, 347}}, {0, {162, 376}, {350, 686}, {538, 376}},
      {7, {162, 376}, {350, 686}, {538, 376}}, {-1, {162, 376}, {350, 686}, {538, 376}},
  };
  for (const auto& c : cases) {
    Host host;
    CUserFace face;
    face.Create(&host.wnd, c.code);
    EXPECT_EQ(face.m_ptCurrent[0], CPoint(c.first)) << "code " << c.code;
    EXPECT_EQ(face.m_ptCurrent[3], CPoint(c.chin)) << "code " << c.code;
    EXPECT_EQ(face.m_ptStart[6], CPoint(c.last)) << "code " << c.code;
    EXPECT_EQ(face.m_ptPress[4], CPoint(c.first)) << "the press snapshot holds S0";
  }
}

TEST(FaceMarker, CreateDerivesRectangleAndSideMarks) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  // The temples give left 162, right 538 and top 376, the chin gives bottom 686. The marks sit at
  // the middles of the sides: (162 + 538) / 2 = 350 and (376 + 686) / 2 = 531.
  EXPECT_EQ(face.m_rcFace, CRect(162, 376, 538, 686));
  EXPECT_EQ(face.m_ptSideMark[0], CPoint(350, 376));
  EXPECT_EQ(face.m_ptSideMark[1], CPoint(538, 531));
  EXPECT_EQ(face.m_ptSideMark[2], CPoint(350, 686));
  EXPECT_EQ(face.m_ptSideMark[3], CPoint(162, 531));
  EXPECT_EQ(face.m_nSelect, -1);
  EXPECT_EQ(face.m_nHover, -1);
  EXPECT_EQ(face.m_nAlert, 0);
  // The outline region is the curve's polygon: the middle of the face is in
  // it, a point above the temples is not.
  EXPECT_EQ(face.PtInRegion(CPoint(350, 550)), CUserFace::kOutlineSlot);
  EXPECT_EQ(face.PtInRegion(CPoint(350, 300)), -1);
}

TEST(FaceMarker, DraggingATempleKeepsTheTemplesLevel) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  face.OnLButtonDown(0, CPoint(162, 376));
  ASSERT_EQ(face.m_nSelect, 0);
  // A host can pass this displacement on to other features, so a point drag has to return zero or
  // they would shift too.
  EXPECT_EQ(face.OnMouseMove(0, CPoint(162, 386)), CPoint(0, 0)) << "a point drag reports no displacement";
  face.OnLButtonUp(0, CPoint(162, 386));

  EXPECT_EQ(face.m_ptCurrent[0], CPoint(162, 386));
  EXPECT_EQ(face.m_ptCurrent[6], CPoint(538, 386));
  EXPECT_EQ(face.m_rcFace.top, 386);
  EXPECT_EQ(face.m_ptSideMark[0], CPoint(350, 386));
  EXPECT_EQ(face.m_ptSideMark[2], CPoint(350, 686)) << "the chin and the bottom mark stay";
  EXPECT_EQ(face.m_ptCurrent[3], CPoint(350, 686));
  EXPECT_EQ(face.m_ptStart[0], CPoint(162, 376)) << "start points never change";
  // The circles moved with the points.
  EXPECT_EQ(face.PtInRegion(CPoint(538, 386)), 6);
}

TEST(FaceMarker, DraggingACheekReshapesTheOutlineOnly) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  const CRect rect = face.m_rcFace;
  // A copy is needed because the drag changes the region held in the face.
  CRgn outlineBefore;
  outlineBefore.CopyRgn(&face.m_rgnSlot[CUserFace::kOutlineSlot]);
  face.OnLButtonDown(0, CPoint(230, 622));
  face.OnMouseMove(0, CPoint(200, 640));
  face.OnLButtonUp(0, CPoint(200, 640));
  EXPECT_EQ(face.m_ptCurrent[2], CPoint(200, 640));
  EXPECT_EQ(face.m_rcFace, rect);
  EXPECT_FALSE(SameRegion(outlineBefore, face.m_rgnSlot[CUserFace::kOutlineSlot]));
}

TEST(FaceMarker, WholeContourDragReportsEveryStep) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  CPoint before[7];
  std::copy(std::begin(face.m_ptCurrent), std::end(face.m_ptCurrent), before);

  face.OnLButtonDown(0, CPoint(350, 550));
  ASSERT_EQ(face.m_nSelect, CUserFace::kOutlineSlot);
  // Each move returns the step since the previous one, not the distance from the press, because
  // the reference advances with the mouse.
  EXPECT_EQ(face.OnMouseMove(0, CPoint(355, 547)), CPoint(5, -3));
  // The reference follows the raw mouse position.
  EXPECT_EQ(face.m_ptDragRef, CPoint(355, 547));
  EXPECT_EQ(face.OnMouseMove(0, CPoint(355, 547)), CPoint(0, 0)) << "no motion, no displacement";
  EXPECT_EQ(face.OnMouseMove(0, CPoint(352, 550)), CPoint(-3, 3));
  face.OnLButtonUp(0, CPoint(352, 550));
  // The steps (5, -3), (0, 0) and (-3, 3) add up to (2, 0).
  for (int i = 0; i < 7; ++i) EXPECT_EQ(face.m_ptCurrent[i], before[i] + CPoint(2, 0)) << i;
  EXPECT_EQ(face.m_ptDragStart, CPoint(350, 550));
}

TEST(FaceMarker, SideMarksMoveTheirSideOnlyAlongTheirAxis) {
  struct Case {
    int slot;
    CPoint mouse;  // relative to the mark
    int p0x, p0y, p3y, p6x, p6y;
  };
  // Each mouse offset also has a part across the mark's axis, which must be ignored: (9, 30) on
  // the right mark takes the temple from x = 538 to 547 and leaves its height at 376.
  const Case cases[] = {
      {8, {7, -12}, 162, 364, 686, 538, 364},   // top: both temples, vertically
      {9, {9, 30}, 162, 376, 686, 547, 376},    // right: P6, horizontally
      {10, {-4, 20}, 162, 376, 706, 538, 376},  // bottom: the chin, vertically
      {11, {-6, 5}, 156, 376, 686, 538, 376},   // left: P0, horizontally
  };
  for (const Case& c : cases) {
    Host host;
    CUserFace face;
    face.Create(&host.wnd, 0);
    // Only the host can grab a side mark.
    const CPoint mark = face.m_ptSideMark[c.slot - 8];
    EXPECT_LT(face.PtInRegion(mark), 8) << "side marks are never hit";
    // A press cannot select these slots, so the test sets the slot and the reference point from
    // which the step is measured.
    face.m_nSelect = c.slot;
    face.m_ptDragRef = mark;
    face.OnMouseMove(0, mark + c.mouse);
    EXPECT_EQ(face.m_ptCurrent[0], CPoint(c.p0x, c.p0y)) << "slot " << c.slot;
    EXPECT_EQ(face.m_ptCurrent[3].y, c.p3y) << "slot " << c.slot;
    EXPECT_EQ(face.m_ptCurrent[6], CPoint(c.p6x, c.p6y)) << "slot " << c.slot;
    // Unlike in a whole-contour drag, the reference ends on the recomputed mark, not on the mouse:
    // for slot 9 that is (547, 531) with the mouse at (547, 561).
    EXPECT_EQ(face.m_ptDragRef, face.m_ptSideMark[c.slot - 8]) << "slot " << c.slot;
    EXPECT_EQ(host.wnd.OpenDCs(), 0);
  }
}

TEST(FaceMarker, CursorFollowsTheHoveredSlot) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  // No button is down, so these moves only change the hover and the cursor.
  face.OnMouseMove(0, CPoint(350, 686));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_FENNOX_POINT);
  EXPECT_EQ(face.m_nHover, 3);
  face.OnMouseMove(0, CPoint(350, 550));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_SIZEALL);
  face.OnMouseMove(0, CPoint(20, 20));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_ARROW);
  EXPECT_EQ(face.m_nHover, -1);
}

TEST(FaceMarker, ObjectRegionIsOutlineAndCircles) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  CRgn object;
  face.CreateObjectRegion(&object);
  EXPECT_TRUE(object.PtInRegion(350, 550));
  EXPECT_TRUE(object.PtInRegion(157, 376)) << "outside the outline but on P0's circle";
  EXPECT_FALSE(object.PtInRegion(350, 300));
}

TEST(FaceMarker, MakeRectRgnAndFirstLastFollowsHostEdits) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  face.m_ptCurrent[3] = CPoint(350, 700);
  face.m_ptCurrent[6] = CPoint(560, 370);
  // Writing the points leaves everything derived from them stale until this call rebuilds the
  // rectangle, the circles and the side marks.
  face.MakeRectRgnAndFirstLast();
  EXPECT_EQ(face.m_rcFace, CRect(162, 370, 560, 700));
  EXPECT_EQ(face.PtInRegion(CPoint(350, 700)), 3);
  EXPECT_EQ(face.PtInRegion(CPoint(560, 370)), 6);
  // The mark is centred on the rectangle, (162 + 560) / 2 = 361, not on the chin at x = 350.
  EXPECT_EQ(face.m_ptSideMark[2], CPoint(361, 700));
}

}  // namespace
