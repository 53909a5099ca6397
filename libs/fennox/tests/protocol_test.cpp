// What every marker shares: hit order and point circles, the press / move /
// release protocol, cursors, and Create as a full re-initialisation.
#include <fennox/fennox.h>
#include <sabrel/sabrel.h>

#include "marker_host.h"

using namespace fennox_test;

namespace {

TEST(MarkerProtocol, PointCircleIsTheElevenPixelDiscOfItsBox) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  const CPoint p = face.m_ptCurrent[1];  // (165, 515), outside the outline
  struct Offset {
    int dx, dy;
    bool inside;
  };
  const Offset offsets[] = {
      {0, 0, true},   {-5, 0, true},  {5, 0, true},   {0, -5, true}, {0, 5, true},
      {6, 0, false},  {0, 6, false},  {-6, 0, false}, {0, -6, false},
      {3, 3, true},   {4, 4, false},  {-4, -4, false},
  };
  for (const Offset& o : offsets)
    EXPECT_EQ(face.m_rgnSlot[1].PtInRegion(p.x + o.dx, p.y + o.dy), o.inside ? TRUE : FALSE)
        << "offset (" << o.dx << ", " << o.dy << ")";
  RECT box;
  face.m_rgnSlot[1].GetRgnBox(&box);
  EXPECT_EQ(CRect(box), CRect(p.x - 5, p.y - 5, p.x + 6, p.y + 6));
}

TEST(MarkerProtocol, OverlappingCirclesGrabTheLowerSlot) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  face.m_ptCurrent[2] = face.m_ptCurrent[1] + CPoint(4, 0);
  face.MakeRectRgnAndFirstLast();
  face.OnLButtonDown(0, face.m_ptCurrent[1] + CPoint(2, 0));
  EXPECT_EQ(face.m_nSelect, 1);
  EXPECT_EQ(face.m_ptDragRef, face.m_ptCurrent[1]) << "the circle's centre, not the mouse";
  EXPECT_EQ(face.m_ptDragStart, face.m_ptCurrent[1]);
  // A circle wins over the outline region that contains it.
  EXPECT_EQ(face.PtInRegion(face.m_ptCurrent[3] + CPoint(0, -4)), 3);
}

TEST(MarkerProtocol, IdleMovesAndReleasesOnlyUpdateHoverAndCursor) {
  Host host;
  CUserNose nose;
  nose.Create(&host.wnd, 0);
  const CPixelSurface untouched = host.wnd.Surface();
  nose.OnLButtonDown(0, CPoint(30, 30));
  EXPECT_EQ(nose.m_nSelect, -1);
  nose.OnMouseMove(0, CPoint(350, 480));
  EXPECT_EQ(nose.m_nHover, CUserNose::kOutlineSlot);
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_SIZEALL);
  nose.OnMouseMove(0, CPoint(283, 497));
  EXPECT_EQ(nose.m_nHover, 2);
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_FENNOX_POINT);
  nose.OnLButtonUp(0, CPoint(283, 497));
  EXPECT_TRUE(host.wnd.Invalidations().empty()) << "a release without a grab requests no repaint";
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), untouched), "");
  EXPECT_EQ(nose.m_ptCurrent[2], CPoint(283, 497));
  EXPECT_EQ(host.wnd.CursorChanges().size(), 2u);
}

TEST(MarkerProtocol, CircleCentreRoundsTowardZeroForNegativeCoordinates) {
  Host host;
  CUserFace face;
  face.Create(&host.wnd, 0);
  face.m_ptCurrent[1] = CPoint(-3, -20);
  face.MakeRectRgnAndFirstLast();
  face.OnLButtonDown(0, CPoint(-3, -20));
  ASSERT_EQ(face.m_nSelect, 1);
  // Box (-8, -25)-(3, -14): centre ((-8 + 3) / 2, (-25 - 14) / 2) = (-2, -19).
  EXPECT_EQ(face.m_ptDragRef, CPoint(-2, -19));
  face.OnMouseMove(0, CPoint(-2, -19));
  EXPECT_EQ(face.m_ptCurrent[1], CPoint(-3, -20)) << "no delta from the centre itself";
  face.OnMouseMove(0, CPoint(8, -19));
  EXPECT_EQ(face.m_ptCurrent[1], CPoint(7, -20));
  EXPECT_EQ(face.m_ptDragRef, CPoint(7, -19)) << "again one off in y";
}

TEST(MarkerProtocol, CursorImagesAreRegisteredWithTheLibrary) {
  for (HCURSOR id : {IDC_FENNOX_POINT, IDC_FENNOX_SETTING}) {
    const CursorImage* image = FindCursorImage(id);
    ASSERT_NE(image, nullptr) << id;
    EXPECT_EQ(image->width, 32);
    EXPECT_EQ(image->height, 32);
    ASSERT_EQ(image->argb.size(), 32u * 32u);
    const std::uint32_t hotspot = image->argb[image->hotspotY * 32 + image->hotspotX];
    EXPECT_NE(hotspot >> 24, 0u) << "the hot spot is visible";
    EXPECT_EQ(image->argb[0] >> 24, 0u) << "the corners are transparent";
  }
}

// Create after a drag gives what a first Create gives, regions included.
TEST(MarkerProtocol, CreateTwiceEqualsOnce) {
  Host host;
  {
    CUserFace again, once;
    again.Create(&host.wnd, 1);
    again.OnLButtonDown(0, CPoint(342, 723));
    again.OnMouseMove(0, CPoint(360, 740));
    again.m_nAlert = 1;
    again.Create(&host.wnd, 1);
    once.Create(&host.wnd, 1);
    EXPECT_SAME_POINTS(again.m_ptCurrent, once.m_ptCurrent);
    EXPECT_SAME_POINTS(again.m_ptSideMark, once.m_ptSideMark);
    EXPECT_SAME_REGIONS(again.m_rgnSlot, once.m_rgnSlot);
    EXPECT_SAME_REGIONS(again.m_rgnSideMark, once.m_rgnSideMark);
    EXPECT_EQ(again.m_rcFace, once.m_rcFace);
    EXPECT_EQ(again.m_nSelect, -1);
    EXPECT_EQ(again.m_nAlert, 0);
    EXPECT_EQ(again.m_ptDragRef, CPoint(0, 0));
  }
  {
    CUserRightEye again, once;
    again.Create(&host.wnd, 3);
    again.OnLButtonDown(0, CPoint(423, 301));
    again.OnMouseMove(0, CPoint(430, 290));
    again.Create(&host.wnd, 3);
    once.Create(&host.wnd, 3);
    EXPECT_SAME_POINTS(again.m_ptCurrent, once.m_ptCurrent);
    EXPECT_SAME_POINTS(again.m_ptBrowMark, once.m_ptBrowMark);
    EXPECT_SAME_REGIONS(again.m_rgnSlot, once.m_rgnSlot);
    EXPECT_EQ(again.m_nDragging, 0);
  }
  {
    CUserMouth again, once;
    again.Create(&host.wnd, 2);
    again.OnMouseMoveByFace(CPoint(9, 9));
    again.Create(&host.wnd, 2);
    once.Create(&host.wnd, 2);
    EXPECT_SAME_POINTS(again.m_ptCurrent, once.m_ptCurrent);
    EXPECT_SAME_POINTS(again.m_ptLipMark, once.m_ptLipMark);
    EXPECT_SAME_POINTS(again.m_ptCenterMark, once.m_ptCenterMark);
    EXPECT_SAME_REGIONS(again.m_rgnSlot, once.m_rgnSlot);
  }
  {
    CUserNose again, once;
    again.Create(&host.wnd, 3);
    again.OnMouseMoveByFace(CPoint(-4, 2));
    again.Create(&host.wnd, 3);
    once.Create(&host.wnd, 3);
    EXPECT_SAME_POINTS(again.m_ptCurrent, once.m_ptCurrent);
    EXPECT_SAME_REGIONS(again.m_rgnSlot, once.m_rgnSlot);
  }
  {
    CUserLeftEar again, once;
    again.Create(&host.wnd);
    again.OnMouseMoveByFace(CPoint(3, 3));
    again.Create(&host.wnd);
    once.Create(&host.wnd);
    EXPECT_SAME_POINTS(again.m_ptPoint, once.m_ptPoint);
    EXPECT_SAME_REGIONS(again.m_rgnSlot, once.m_rgnSlot);
  }
}

// The alert flag turns a feature red; the hover index adds a blue dot.
TEST(MarkerProtocol, PaintColours) {
  struct Case {
    int alert, hover;
    std::uint32_t outline, dot1, dot2;
  };
  for (const Case& c : {Case{0, -1, 0x00FF00u, 0x00FF00u, 0x00FF00u}, Case{1, 2, 0xFF0000u, 0xFF0000u, 0x0000FFu}}) {
    Host host;
    CUserMouth mouth;
    mouth.Create(&host.wnd, 0);
    mouth.m_nAlert = c.alert;
    mouth.m_nHover = c.hover;
    CDC dc(&host.wnd.Surface());
    mouth.Draw(&dc);
    EXPECT_EQ(dc.GetROP2(), R2_COPYPEN);
    const CPixelSurface& s = host.wnd.Surface();
    EXPECT_EQ(s.Pixel(mouth.m_ptCurrent[1].x, mouth.m_ptCurrent[1].y), c.dot1) << "alert " << c.alert;
    EXPECT_EQ(s.Pixel(mouth.m_ptCurrent[2].x, mouth.m_ptCurrent[2].y), c.dot2) << "alert " << c.alert;
    // A sample of the upper lip, away from the dots and the guide lines.
    POINT lip[61];
    CObjSpline spline;
    spline.GetAssistPointsMouth(mouth.m_ptLipMark, lip, 61);
    EXPECT_EQ(s.Pixel(lip[15].x, lip[15].y), c.outline) << "alert " << c.alert;
  }
}

// Calls a host may get wrong leave the marker and the window intact.
TEST(MarkerProtocol, HostMistakesAreHarmless) {
  {
    // Used before Create: no window to draw on or repaint.
    CUserMouth mouth;
    mouth.m_nSelect = 2;
    mouth.OnMouseMove(0, CPoint(10, 10));
    mouth.OnLButtonUp(0, CPoint(10, 10));
    EXPECT_EQ(mouth.m_nSelect, -1);
    CUserTrueOrFalse check;
    check.Draw(1);
  }
  {
    // A selection outside the slot table moves nothing.
    Host host;
    CUserFace face;
    face.Create(&host.wnd, 0);
    face.m_nSelect = 20;
    face.OnMouseMove(0, CPoint(300, 300));
    EXPECT_EQ(face.m_ptCurrent[0], CPoint(162, 376));
    EXPECT_EQ(host.wnd.OpenDCs(), 0);
    CUserNose nose;
    nose.Create(&host.wnd, 0);
    nose.m_nSelect = -7;
    nose.RemakePoint(CPoint(1, 1));
    EXPECT_EQ(nose.m_ptCurrent[3], CPoint(306, 511));
  }
  {
    // No face record at all.
    Host host;
    CUserRightEar ear;
    ear.Create(&host.wnd);
    ear.FitWithFaceLine(nullptr);
    ear.FitLastPointWithFaceLine(nullptr);
    EXPECT_EQ(ear.m_ptPoint[0], CPoint(538, 426));
  }
}

// Where the nose formulas would divide by zero, they return a defined point.
TEST(MarkerProtocol, DegenerateNoseGeometry) {
  CUserNose nose;
  // A horizontal line has no single x at a height: b.x.
  EXPECT_EQ(nose.GetPointOnLine(CPoint(0, 5), CPoint(10, 5), 7), 10);

  // The levelling compares the bottom's drop with the start bottom's
  // distance from (C4.x, C0.y); when that distance is 0 the row stays as
  // rebuilt instead of going to an undefined height.
  Host host;
  nose.Create(&host.wnd, 0);
  const CPoint keys[4] = {{300, 490}, {350, 505}, {400, 490}, {350, 466}};
  std::copy(std::begin(keys), std::end(keys), nose.m_ptStartKey);
  std::copy(std::begin(keys), std::end(keys), nose.m_ptKey);
  nose.m_ptStart[4] = CPoint(350, 425);  // exactly at (C4.x, C0.y)
  nose.CalculateBoundaryMarks(0);
  for (int i = 3; i <= 6; ++i) EXPECT_EQ(nose.m_ptCurrent[i].y, 513) << i;
}

}  // namespace
