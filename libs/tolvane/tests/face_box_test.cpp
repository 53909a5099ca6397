/*
 * Tests the face box, whose seven handles form an outline with handle i mirrored by handle 6 - i.
 * The fixture loads it with an upright or tilted face; gestures or direct writes to the current
 * points then move handles, and the tests compare them with the start points. Movement is limited
 * to 12 panel pixels from the start, with exceptions for the ends and for a tilted chin, and is
 * reported doubled. Further tests cover cursors, help texts, drawing, the two ways of resetting
 * and a box without a window.
 */
#include <tolvane/face_box.h>

#include "box_test_util.h"

namespace {

// A face outline in image coordinates, symmetric about x = 315; with the
// content size (210, 240) it lands in the panel at offset (11, 13).
const POINT kFace[7] = {{30, 150}, {60, 420}, {180, 630}, {315, 700},
                        {450, 630}, {570, 420}, {600, 150}};
// Half of this is (105, 120), so the offset is (116 - 105, 133 - 120) = (11, 13). Handle 1 at (60,
// 420) then lands on (20 + 11, 140 + 13) = (31, 153).
const CSize kFaceSize(210, 240);

class FaceBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(0); }
  // Initializes again without Create. Tests that need a box in its first state call Create
  // themselves before this.
  void Load(int tilted) {
    POINT pts[7];
    std::copy(std::begin(kFace), std::end(kFace), pts);
    box.Initialize(kFaceSize, pts, tilted);
  }

  CSurfaceWnd wnd{kHostWidth, kHostHeight};
  CUserFaceBox box{&wnd};
};

TEST_F(FaceBoxTest, CreateSetsTheInitialValues) {
  CUserFaceBox fresh(&wnd);
  EXPECT_EQ(fresh.m_pParent, &wnd);
  EXPECT_EQ(fresh.m_nHoverIndex, -1);
  EXPECT_EQ(fresh.m_nPressedIndex, -1);
  EXPECT_EQ(fresh.m_nSelectedIndex, -1);
  EXPECT_EQ(fresh.m_nButtonDown, 0);
  EXPECT_EQ(fresh.m_ptDragRef, CPoint(-1, -1));
  EXPECT_EQ(fresh.m_ptPressAnchor, CPoint(-1, -1));
  // CRect serves only to compare four numbers at once; the last two are a width and a height. Half
  // of 232 x 266 is (116, 133), the centre used for the offset.
  EXPECT_EQ(CRect(fresh.m_nPanelLeft, fresh.m_nPanelTop, fresh.m_nPanelWidth, fresh.m_nPanelHeight),
            CRect(0, 0, 232, 266));
  EXPECT_EQ(fresh.m_nTilted, 0);
  EXPECT_EQ(fresh.m_nMirror, 1);
  EXPECT_EQ(fresh.PtInRegion(CPoint(0, 0)), -1);
}

TEST_F(FaceBoxTest, InitializeScalesByAThirdIntoTheCentredPanel) {
  POINT pts[7] = {};
  pts[1] = POINT{300, 600};
  pts[2] = POINT{-7, 8};  // divisions truncate toward zero
  EXPECT_EQ(box.Initialize(kFaceSize, pts, 0), CPoint(11, 13));
  EXPECT_EQ(box.m_ptStart[1], CPoint(111, 213));
  EXPECT_EQ(box.m_ptCurrent[1], CPoint(111, 213));
  // -7 / 3 gives -2, where rounding down would give -3, so the handle lands on (9, 15).
  EXPECT_EQ(box.m_ptStart[2], CPoint(11 - 2, 13 + 2));
  EXPECT_EQ(box.PtInRegion(CPoint(111, 213)), 1);
  // Odd sizes halve separately: 116 - 105 and 133 - 120.
  EXPECT_EQ(box.Initialize(CSize(211, 241), pts, 0), CPoint(11, 13));
  // Half of -3 truncates to -1, which moves the offset to (116 + 1, 133 + 1).
  EXPECT_EQ(box.Initialize(CSize(-3, -3), pts, 0), CPoint(117, 134));
}

TEST_F(FaceBoxTest, CheekDragIsLimitedAndMirrored) {
  const CPoint p1 = box.m_ptStart[1];
  const CPoint p5 = box.m_ptStart[5];
  // The first step is inside the limit and the second is past it: 30 is cut to 12 on both axes.
  // Handle 5 follows with x negated, and both report twice the distance, 24.
  Drag(box, p1, {p1 + CSize(10, 10), p1 + CSize(30, 30)});
  EXPECT_EQ(box.m_ptCurrent[1], p1 + CSize(12, 12));
  EXPECT_EQ(box.m_ptCurrent[5], p5 + CSize(-12, 12));
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(24, 24));
  EXPECT_EQ(box.m_ptDisplacement[5], CPoint(-24, 24));
  EXPECT_EQ(box.m_nChanged, 1);
  EXPECT_EQ(box.m_nPressedIndex, -1);
  EXPECT_EQ(box.m_nDragging, 0);
  ExpectQuietHost(wnd);
}

TEST_F(FaceBoxTest, MirrorOffWhenTiltedOrSwitchedOff) {
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "tilted" : "mirror flag 0");
    box.Create(&wnd);
    // Either condition alone must stop the mirroring, so the second pass loads an upright face and
    // clears only the flag.
    Load(variant == 0 ? 1 : 0);
    if (variant == 1) box.m_nMirror = 0;
    const CPoint p1 = box.m_ptStart[1];
    Drag(box, p1, {p1 + CSize(30, 30)});
    EXPECT_EQ(box.m_ptCurrent[1], p1 + CSize(12, 12));
    EXPECT_EQ(box.m_ptCurrent[5], box.m_ptStart[5]);
    EXPECT_EQ(box.m_ptDisplacement[1], CPoint(24, 24));
    EXPECT_EQ(box.m_ptDisplacement[5], CPoint(0, 0));
  }
}

TEST_F(FaceBoxTest, ChinMovesFreelyButRecordsOnlyItsHeight) {
  const CPoint p3 = box.m_ptStart[3];
  Drag(box, p3, {p3 + CSize(25, -5)});
  // x is held to 12 like any other handle's, but the displacement keeps only y, doubled: -5
  // becomes -10.
  EXPECT_EQ(box.m_ptCurrent[3], p3 + CSize(12, -5));
  EXPECT_EQ(box.m_ptDisplacement[3], CPoint(0, -10));
  // Tilted, the chin's x is not limited (it is not recorded either).
  box.Create(&wnd);
  Load(1);
  Drag(box, p3, {p3 + CSize(25, 30)});
  // Tilted, x keeps its full 25 while y is still cut from 30 to 12.
  EXPECT_EQ(box.m_ptCurrent[3], p3 + CSize(25, 12));
  EXPECT_EQ(box.m_ptDisplacement[3], CPoint(0, 24));
}

TEST_F(FaceBoxTest, PressesThatCommitNothing) {
  // The fixed ends and empty space start no drag; a press on a handle
  // without a move commits nothing.
  for (CPoint at : {box.m_ptStart[0], box.m_ptStart[6], CPoint(2, 2)}) {
    Drag(box, at, {at + CSize(9, 9)});
  }
  box.OnLButtonDown(0, box.m_ptStart[2]);
  // The release point lies 9 pixels from the press, but only a mouse move shifts a handle, so
  // nothing is committed.
  box.OnLButtonUp(0, box.m_ptStart[2] + CSize(9, 9));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(box.m_ptCurrent[i], box.m_ptStart[i]) << i;
    EXPECT_EQ(box.m_ptDisplacement[i], CPoint(0, 0)) << i;
  }
  EXPECT_EQ(box.m_nChanged, 0);
  EXPECT_EQ(box.OnMouseMoveForHelp(0, box.m_ptStart[0]), CString("얼굴의 외형을 바꿉니다."));
}

TEST_F(FaceBoxTest, RightButtonResultsAndNudges) {
  struct Row {
    int handle;
    int result;
    int flags[4];
  };
  // The result is 2 for handles that move both ways, 1 for the chin, which moves up and down only,
  // and -1 for the fixed ends and for a miss. Those last rows also show that the flags are
  // cleared.
  const Row rows[] = {{1, 2, {1, 1, 1, 1}}, {2, 2, {1, 1, 1, 1}}, {3, 1, {0, 0, 1, 1}},
                      {4, 2, {1, 1, 1, 1}}, {5, 2, {1, 1, 1, 1}}, {0, -1, {0, 0, 0, 0}},
                      {6, -1, {0, 0, 0, 0}}, {-1, -1, {0, 0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? box.m_ptCurrent[row.handle] : CPoint(3, 3);
    EXPECT_EQ(box.OnRButtonUp(0, at), row.result);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box.m_nDirection[k], row.flags[k]);
  }
  // Nothing selected (empty space last): nudges do nothing.
  box.ChangePointByArrowBtn(5, 5);
  EXPECT_EQ(box.m_nChanged, 0);

  box.OnRButtonUp(0, box.m_ptCurrent[2]);
  // Nudges are mirrored and doubled like drags: handle 4 gets (-3, -2) and reports (-6, -4).
  box.ChangePointByArrowBtn(3, -2);
  EXPECT_EQ(box.m_ptCurrent[2], box.m_ptStart[2] + CSize(3, -2));
  EXPECT_EQ(box.m_ptCurrent[4], box.m_ptStart[4] + CSize(-3, -2));
  EXPECT_EQ(box.m_ptDisplacement[2], CPoint(6, -4));
  EXPECT_EQ(box.m_ptDisplacement[4], CPoint(-6, -4));
  EXPECT_EQ(box.PtInRegion(box.m_ptStart[4] + CSize(-3, -2)), 4);  // regions follow
  // Five more steps would bring y to -2 - 15 = -17; it stops at -12, and x keeps its 3.
  for (int k = 0; k < 5; ++k) box.ChangePointByArrowBtn(0, -3);
  EXPECT_EQ(box.m_ptCurrent[2], box.m_ptStart[2] + CSize(3, -12));
  EXPECT_EQ(box.m_ptCurrent[4], box.m_ptStart[4] + CSize(-3, -12));
  EXPECT_EQ(box.m_nChanged, 1);
  ExpectQuietHost(wnd);
}

TEST_F(FaceBoxTest, LimitsOfTheEndsAndTheMirror) {
  // Written straight into the current points, as a host may.
  box.m_ptCurrent[0].x = box.m_ptStart[0].x - 40;
  box.m_ptCurrent[0].y = box.m_ptStart[0].y + 40;
  // LimitMovement corrects the given handle in place and also rewrites its mirror partner, without
  // a press or a selection.
  box.LimitMovement(0);
  EXPECT_EQ(box.m_ptCurrent[0], box.m_ptStart[0] + CSize(-12, 40));  // ends: x only
  EXPECT_EQ(box.m_ptCurrent[6].x, box.m_ptStart[6].x + 12);
  box.m_ptCurrent[4] = box.m_ptStart[4] + CSize(-20, -20);
  box.LimitMovement(4);
  EXPECT_EQ(box.m_ptCurrent[4], box.m_ptStart[4] + CSize(-12, -12));
  // The partner is set from the limited position, so it gets (12, -12) and not (20, -20).
  EXPECT_EQ(box.m_ptCurrent[2], box.m_ptStart[2] + CSize(12, -12));
}

TEST_F(FaceBoxTest, HelpTextsAndCursors) {
  struct Row {
    int handle;
    HCURSOR cursor;
    const char* text;
  };
  const Row rows[] = {
      {1, IDC_SIZEALL, "4방향 이동이 가능하며 특히 볼의 형상을 조절할 수 있습니다."},
      {5, IDC_SIZEALL, "4방향 이동이 가능하며 특히 볼의 형상을 조절할 수 있습니다."},
      {2, IDC_SIZEALL, "4방향 이동이 가능하며 특히 턱부분과 얼굴의 외형을 조절할 수 있습니다."},
      {4, IDC_SIZEALL, "4방향 이동이 가능하며 특히 턱부분과 얼굴의 외형을 조절할 수 있습니다."},
      {3, IDC_SIZENS, "상하 이동이 가능하며 턱의 길이를 조절할 수 있습니다."},
      {0, IDC_ARROW, "얼굴의 외형을 바꿉니다."},
      {6, IDC_ARROW, "얼굴의 외형을 바꿉니다."},
      {-1, IDC_ARROW, "얼굴의 외형을 바꿉니다."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? box.m_ptCurrent[row.handle] : CPoint(3, 3);
    EXPECT_EQ(box.OnMouseMoveForHelp(0, at), CString(row.text));
    // Another cursor is set first, so that an arrow can only come from this mouse move and not
    // from an earlier row.
    wnd.SetClassCursor(IDC_WAIT);
    box.OnMouseMove(0, at);
    EXPECT_EQ(wnd.GetClassCursor(), row.cursor);
    // The fixed ends are found by the hit test and reported by number, although they show the
    // arrow and the general help text.
    EXPECT_EQ(box.GetChoNum(), row.handle);
  }
}

TEST_F(FaceBoxTest, DragFeedbackIsAnXorRing) {
  // Every intermediate ring is drawn twice and cancels: what stays is the
  // ring at the press and the ring at the last position, for the dragged
  // handle and for its mirror.
  const CPoint p2 = box.m_ptStart[2];
  const CPoint p4 = box.m_ptStart[4];
  box.OnLButtonDown(0, p2);
  box.OnMouseMove(0, p2 + CSize(4, 3));
  box.OnMouseMove(0, p2 + CSize(9, 7));
  // The four-way cursor of the hover gives way to the arrow while the button is down.
  EXPECT_EQ(wnd.GetClassCursor(), IDC_ARROW);

  CPixelSurface expected(kHostWidth, kHostHeight);
  XorHandle(expected, p2);
  XorHandle(expected, p2 + CSize(9, 7));
  XorHandle(expected, p4);
  XorHandle(expected, p4 + CSize(-9, 7));
  // Compared before the release, while the feedback is on the surface. The surface starts black in
  // both pictures, so XOR rings can be matched pixel by pixel.
  EXPECT_EQ(FirstDifference(wnd.Surface(), expected), "");
  box.OnLButtonUp(0, p2 + CSize(9, 7));
  ExpectQuietHost(wnd);
}

TEST_F(FaceBoxTest, DrawShowsOutlineHandlesAndSelection) {
  box.OnRButtonUp(0, box.m_ptCurrent[3]);
  CDC dc(&wnd.Surface());
  box.Draw(&dc);
  // A reference, so the checks further down also see what DrawBoundary_Original adds.
  const CPixelSurface& s = wnd.Surface();
  // The curve starts on the first control point.
  EXPECT_TRUE(IsColour(s, box.m_ptCurrent[0], RGB(0, 255, 0)));
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(IsColour(s, box.m_ptCurrent[i], RGB(255, 0, 0))) << i;
    EXPECT_TRUE(IsColour(s, box.m_ptCurrent[i] + CSize(-5, 0), RGB(0, 0, 0))) << i;
  }
  // The selected handle has a red square reaching 10 pixels out: one check is on its corner, the
  // next on its right side.
  EXPECT_TRUE(IsColour(s, box.m_ptCurrent[3] + CSize(-10, -10), RGB(255, 0, 0)));
  EXPECT_TRUE(IsColour(s, box.m_ptCurrent[3] + CSize(10, 0), RGB(255, 0, 0)));
  // The DC keeps no pointer to the box's pens.
  EXPECT_EQ(dc.GetCurrentPen()->Color(), RGB(0, 0, 0));
  ExpectQuietHost(wnd);

  CDC original(&wnd.Surface());
  box.DrawBoundary_Original(&original);
  // This outline goes through the start points, not the current ones.
  EXPECT_TRUE(IsColour(s, box.m_ptStart[6], RGB(0, 0, 0)));
}

TEST_F(FaceBoxTest, ResetMarkKeepsDisplacementsReturnToStartClearsThem) {
  const CPoint p1 = box.m_ptStart[1];
  Drag(box, p1, {p1 + CSize(5, 5)});
  box.ResetMark();
  EXPECT_EQ(box.m_ptCurrent[1], p1);
  EXPECT_EQ(box.m_ptCurrent[5], box.m_ptStart[5]);
  // ResetMark moves the handles back but leaves what the drag reported, (5, 5) doubled.
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(10, 10));
  EXPECT_EQ(box.PtInRegion(p1 + CSize(6, 0)), 1);  // the wider regions

  // A second drag gives ReturnToStart moved handles and displacements to clear. It also goes back
  // to the narrower hit regions, so 6 pixels beside the handle no longer counts as a hit.
  Drag(box, p1, {p1 + CSize(5, 5)});
  box.ReturnToStart();
  EXPECT_EQ(box.m_ptCurrent[1], p1);
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(0, 0));
  EXPECT_EQ(box.m_ptDisplacement[5], CPoint(0, 0));
  EXPECT_EQ(box.PtInRegion(p1 + CSize(6, 0)), -1);
  // The middle is truncated toward zero on each axis: -3 / 2 = -1 and 5 / 2 = 2.
  EXPECT_EQ(box.GetCenterPoint(CPoint(-3, 5), CPoint(0, 0)), CPoint(-1, 2));
}

TEST(FaceBoxWithoutWindow, GesturesStillMoveHandles) {
  // Built without a parent window, so there is nothing to draw feedback on or set a cursor for.
  // The points and displacements must still be updated in full.
  CUserFaceBox box;
  POINT pts[7];
  std::copy(std::begin(kFace), std::end(kFace), pts);
  box.Initialize(kFaceSize, pts, 0);
  const CPoint p1 = box.m_ptStart[1];
  Drag(box, p1, {p1 + CSize(3, 4)});
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(6, 8));
  // Draw has to accept a null device context; getting past this call is the check.
  box.Draw(nullptr);
}

}  // namespace
