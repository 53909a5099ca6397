/*
 * Drives a CUserMouthBox on a test window through its mouse and arrow handlers and checks where
 * its five handles end up. Load puts the box back to a known start, upright or tilted, so a test
 * can run several cases from the same points. A gesture changes the target point, the limits clamp
 * it, and the tests then compare target, current position, displacement and hit region, which must
 * agree. Further tests cover the selection flags, help texts, cursors and the pixels drawn during
 * a drag.
 */
#include <tolvane/mouth_box.h>

#include "box_test_util.h"

namespace {

// Panel coordinates (content size (0, 0) and this base map points onto
// themselves): corners 60 pixels either side of the centre.
const POINT kMouth[5] = {{40, 180}, {100, 165}, {160, 180}, {100, 200}, {100, 182}};
const POINT kLimitBox[4] = {{20, 140}, {180, 140}, {180, 230}, {20, 230}};
const CPoint kIdentityBase(116, 133);

class MouthBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(0); }
  // May be called again within a test to start afresh. Initialize gets a scratch copy of the
  // points, so kMouth stays intact as the expected start position.
  void Load(int tilted) {
    box.Create(&wnd);
    std::copy(std::begin(kLimitBox), std::end(kLimitBox), box.m_ptReference);
    POINT pts[5];
    std::copy(std::begin(kMouth), std::end(kMouth), pts);
    box.Initialize(CSize(0, 0), pts, kIdentityBase, tilted);
  }
  CPoint T(int i) const { return box.m_ptTarget[i]; }

  // Declared before the box, which is given its address, so the window is built first and
  // destroyed last.
  CSurfaceWnd wnd{kHostWidth, kHostHeight};
  CUserMouthBox box;
};

TEST_F(MouthBoxTest, CornerDragMirrorsTheOtherCornerAboutTheCentre) {
  DragHandle(box, 0, CSize(-8, 6));
  EXPECT_EQ(T(0), CPoint(32, 186));
  // The mirror keeps y and reflects x about the centre: 2 * 100 - 32 = 168, so the right corner
  // moves by (8, 6) when the left one moves by (-8, 6).
  EXPECT_EQ(T(2), CPoint(2 * T(4).x - T(0).x, T(0).y));
  EXPECT_EQ(box.m_ptCurrent[2], T(2));
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(-8, 6));
  EXPECT_EQ(box.m_ptDisplacement[2], CPoint(8, 6));
  EXPECT_EQ(box.PtInRegion(T(2)), 2);
  EXPECT_EQ(box.m_nChanged, 1);
  ExpectQuietHost(wnd);

  // The right corner drives the left one the same way.
  DragHandle(box, 2, CSize(5, -4));
  // Continues from the first drag: 168 + 5 = 173 and 186 - 4 = 182, which puts the left corner at
  // 200 - 173 = 27.
  EXPECT_EQ(T(2), CPoint(173, 182));
  EXPECT_EQ(T(0), CPoint(27, 182));
}

TEST_F(MouthBoxTest, UprightLimits) {
  struct Row {
    int handle;
    CSize by;
    CPoint end;
    const char* what;
  };
  // The drags overshoot on purpose, so the end point shows the clamp. For example, corner 0
  // dragged by 30 would reach x 70 but stops at 100 - 50 = 50, and the centre dragged down by 30
  // would reach 212 but stops at 200 - 15 = 185.
  const Row rows[] = {
      {0, {30, 0}, {50, 180}, "a corner keeps 50 from the centre's start"},
      {0, {-40, 0}, {25, 180}, "and 5 inside the limit box"},
      {0, {0, 50}, {40, 210}, "and 20 above its bottom"},
      {0, {0, -50}, {40, 150}, "and 10 below its top"},
      {1, {10, 20}, {100, 167}, "the upper lip moves vertically, 15 above the centre"},
      {1, {0, -40}, {100, 150}, "and 10 below the box's top"},
      {3, {0, -20}, {100, 197}, "the lower lip keeps 15 below the centre"},
      {3, {0, 40}, {100, 220}, "and 10 above the box's bottom"},
      {4, {0, -30}, {100, 180}, "the centre stays 15 below the upper lip"},
      {4, {0, 30}, {100, 185}, "and 15 above the lower lip"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Load(0);
    DragHandle(box, row.handle, row.by);
    EXPECT_EQ(T(row.handle), row.end);
    EXPECT_EQ(box.m_ptCurrent[row.handle], row.end);
    if (row.handle == 0) {
      // The centre's x is 100, so the mirrored x is 2 * 100 - x.
      EXPECT_EQ(T(2), CPoint(200 - row.end.x, row.end.y));
    }
  }
}

TEST_F(MouthBoxTest, WithoutMirrorEachCornerHasItsOwnLimits) {
  box.m_nMirror = 0;
  DragHandle(box, 0, CSize(-8, 6));
  EXPECT_EQ(T(0), CPoint(32, 186));
  EXPECT_EQ(T(2), CPoint(160, 180));
  // LimitMovement works on the target point, so writing the target directly tests the clamp
  // without a drag. 120 is pushed out to 100 + 50 = 150.
  box.m_ptTarget[2].x = 120;  // within 50 of the centre's start
  box.LimitMovement(2);
  EXPECT_EQ(T(2), CPoint(150, 180));
}

TEST_F(MouthBoxTest, TiltedFaceKeepsLipsOnTheCentreLine) {
  Load(1);
  box.OnRButtonUp(0, T(1));
  // The horizontal 7 is dropped and the vertical -2 kept: 165 becomes 163 and x stays on the
  // centre line.
  box.ChangePointByArrowBtn(7, -2);
  EXPECT_EQ(T(1), CPoint(100, 163));
  // Corners move freely inside the box and do not mirror.
  DragHandle(box, 0, CSize(-8, 6));
  EXPECT_EQ(T(0), CPoint(32, 186));
  EXPECT_EQ(T(2), CPoint(160, 180));
  DragHandle(box, 0, CSize(-50, 0));
  // 32 - 50 = -18 is clamped to 20 + 5 = 25, the same box margin as on an upright face.
  EXPECT_EQ(T(0), CPoint(25, 186));
  // The lips may come close to the centre: only the box limits them.
  DragHandle(box, 1, CSize(0, 16));
  // 163 + 16 = 179 is accepted, although an upright upper lip would stop at 182 - 15 = 167.
  EXPECT_EQ(T(1), CPoint(100, 179));
}

TEST_F(MouthBoxTest, RightButtonResults) {
  struct Row {
    int handle;
    int result;
    int flags[4];
  };
  // Corners return 2 and set the four direction flags; lips and centre return 1 with the last two
  // set, which are the vertical pair. The miss comes last so that nothing is selected when the
  // loop ends.
  const Row rows[] = {{0, 2, {1, 1, 1, 1}}, {2, 2, {1, 1, 1, 1}}, {1, 1, {0, 0, 1, 1}},
                      {3, 1, {0, 0, 1, 1}}, {4, 1, {0, 0, 1, 1}}, {-1, 0, {0, 0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? T(row.handle) : CPoint(300, 10);
    EXPECT_EQ(box.OnRButtonUp(0, at), row.result);
    EXPECT_EQ(box.m_nSelectedIndex, row.handle);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box.m_nDirection[k], row.flags[k]);
  }
  // With no selection the arrow step is ignored, and the right clicks before it have not marked
  // the box as changed.
  box.ChangePointByArrowBtn(0, -5);
  EXPECT_EQ(box.m_nChanged, 0);
  box.OnRButtonUp(0, T(0));
  // The arrow step obeys the same mirroring as a drag: the left corner goes to (39, 182) and the
  // right one to (161, 182).
  box.ChangePointByArrowBtn(-1, 2);
  EXPECT_EQ(T(0), CPoint(39, 182));
  EXPECT_EQ(T(2), CPoint(161, 182));
  EXPECT_EQ(box.m_ptDisplacement[2], CPoint(1, 2));
}

TEST_F(MouthBoxTest, HelpTextsAndCursors) {
  struct Row {
    int handle;
    HCURSOR upright;
    const char* text;
  };
  const Row rows[] = {
      {0, IDC_SIZEALL, "4방향 이동이 가능하며 입꼬리의 모양을 조절할 수 있습니다."},
      {2, IDC_SIZEALL, "4방향 이동이 가능하며 입꼬리의 모양을 조절할 수 있습니다."},
      {1, IDC_SIZENS, "상하 이동이 가능하며 윗입술의 모양을 조절할 수 있습니다."},
      {3, IDC_SIZENS, "상하 이동이 가능하며 아랫입술의 모양을 조절할 수 있습니다."},
      {4, IDC_SIZENS, "상하 이동이 가능하며 윗입술과 아랫입술의 모양을 동시에 조절할 수 있습니다."},
      {-1, IDC_ARROW, "입의 모양을 바꿉니다."},
  };
  for (int tilted : {0, 1}) {
    Load(tilted);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.handle << " tilted " << tilted);
      const CPoint at = row.handle >= 0 ? T(row.handle) : CPoint(300, 10);
      EXPECT_EQ(box.OnMouseMoveForHelp(0, at), CString(row.text));
      box.OnMouseMove(0, at);
      // On a tilted face the four-way cursor appears over the handles, even those that move along
      // one line. Off the handles the arrow stays.
      EXPECT_EQ(wnd.GetClassCursor(), (tilted && row.handle >= 0) ? IDC_SIZEALL : row.upright);
    }
  }
}

TEST_F(MouthBoxTest, RubberBandIsMagentaXorOfTheWholeMark) {
  const CPoint from = T(3);
  box.OnLButtonDown(0, from);
  box.OnMouseMove(0, from + CSize(4, 3));
  box.OnMouseMove(0, from + CSize(9, 8));
  // The move is measured from the press point, not added up: two moves ending at (9, 8) give 8
  // down, not 11, and the sideways part is dropped.
  EXPECT_EQ(box.m_ptCurrent[3], from + CSize(0, 8));

  CPixelSurface expected(kHostWidth, kHostHeight);
  CDC dc(&expected);
  CPen magenta(PS_SOLID, 1, RGB(255, 0, 255));
  dc.SelectObject(&magenta);
  // XOR with black leaves pixels as they are, so the circles show up as outlines.
  dc.SelectStockObject(BLACK_BRUSH);
  dc.SetROP2(R2_XORPEN);
  auto marks = [&](const POINT* p) {
    dc.MoveTo(p[0]);
    dc.LineTo(p[4]);
    dc.LineTo(p[2]);
    dc.MoveTo(p[1]);
    dc.LineTo(p[4]);
    dc.LineTo(p[3]);
    // Ellipse excludes its right and bottom edge, so +6 makes the circle cover p - 5 to p + 5, 11
    // pixels centred on the point.
    for (int i = 0; i < 5; ++i) dc.Ellipse(p[i].x - 5, p[i].y - 5, p[i].x + 6, p[i].y + 6);
  };
  POINT now[5];
  std::copy(std::begin(kMouth), std::end(kMouth), now);
  // The expected picture holds the start mark and the latest mark. The one from the intermediate
  // move to y 203 must have cancelled itself by being drawn twice.
  marks(now);
  now[3] = from + CSize(0, 8);
  marks(now);
  EXPECT_EQ(FirstDifference(wnd.Surface(), expected), "");
  box.OnLButtonUp(0, from + CSize(9, 8));
  ExpectQuietHost(wnd);

  // Draw: green handles in copy mode, the selection square in red.
  box.OnRButtonUp(0, T(4));
  CDC paint(&wnd.Surface());
  box.Draw(&paint);
  EXPECT_TRUE(IsColour(wnd.Surface(), T(0), RGB(0, 255, 0)));
  // A pixel 10 left of and 10 above the centre handle lies outside its circle, so red there comes
  // from the selection square.
  EXPECT_TRUE(IsColour(wnd.Surface(), T(4) + CSize(-10, -10), RGB(255, 0, 0)));
}

TEST_F(MouthBoxTest, ReturnToStart) {
  // Because of the mirror this moves both corners, so the reset has to restore more than the
  // dragged handle.
  DragHandle(box, 0, CSize(-8, 6));
  box.ReturnToStart();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(T(i), CPoint(kMouth[i])) << i;
    EXPECT_EQ(box.m_ptCurrent[i], CPoint(kMouth[i])) << i;
    EXPECT_EQ(box.m_ptDisplacement[i], CPoint(0, 0)) << i;
    EXPECT_EQ(box.PtInRegion(kMouth[i]), i);
  }
}

}  // namespace
