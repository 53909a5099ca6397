/*
 * Drives a CUserNoseBox on a test window and checks how its four handles constrain one another.
 * The two sides mirror about the length handle, which in turn sets their height, while the
 * nostrils and the length handle keep a minimum distance. Load resets the box, upright or tilted,
 * before a case runs. The checks read the current points, so they see a move once the box has
 * applied it.
 */
#include <tolvane/nose_box.h>

#include "box_test_util.h"

namespace {

// Panel coordinates: sides 30 either side of the length handle 1, the
// nostrils 35 above it.
const POINT kNose[4] = {{70, 150}, {100, 160}, {130, 150}, {100, 125}};
const POINT kLimitBox[4] = {{40, 90}, {160, 90}, {160, 200}, {40, 200}};
const CPoint kIdentityBase(116, 133);

class NoseBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(0); }
  // Restores points and limits, so table rows do not build on one another. The local copy keeps
  // kNose usable as the reference for ReturnToStart.
  void Load(int tilted) {
    box.Create(&wnd);
    std::copy(std::begin(kLimitBox), std::end(kLimitBox), box.m_ptReference);
    POINT pts[4];
    std::copy(std::begin(kNose), std::end(kNose), pts);
    box.Initialize(CSize(0, 0), pts, kIdentityBase, tilted);
  }
  CPoint M(int i) const { return box.m_ptCurrent[i]; }

  CSurfaceWnd wnd{kHostWidth, kHostHeight};
  CUserNoseBox box;
};

TEST_F(NoseBoxTest, LengthHandleCarriesBothSides) {
  box.OnLButtonDown(0, M(1));
  box.OnMouseMove(0, M(1) + CSize(6, 15));
  // The 15 down is taken at once and the 6 sideways is dropped.
  EXPECT_EQ(M(1), CPoint(100, 175));
  EXPECT_EQ(M(0), CPoint(70, 150));  // the sides follow at the release
  box.OnLButtonUp(0, CPoint(106, 175));
  EXPECT_EQ(M(0), CPoint(70, 175));
  EXPECT_EQ(M(2), CPoint(130, 175));
  // The sides take the y of handle 1 rather than its movement: 150 to 175 is 25, while handle 1
  // itself moved from 160 to 175, which is 15.
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(0, 25));
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(0, 15));
  EXPECT_EQ(box.m_nChanged, 1);
  ExpectQuietHost(wnd);
}

TEST_F(NoseBoxTest, UprightLimits) {
  struct Row {
    int handle;
    CSize by;
    CPoint end;
    CPoint other;  // the mirrored side, or handle 3
    const char* what;
  };
  // The drags overshoot to expose the clamps. Side 0 moved by 50 would reach x 120 but stops at
  // 100 - 20 = 80, with its mirror at 120; handle 1 moved up by 30 would reach y 130 but stops at
  // 125 + 25 = 150.
  const Row rows[] = {
      {0, {50, 0}, {80, 150}, {120, 150}, "a side stops 20 from handle 1, the mirror too"},
      {0, {-10, 5}, {60, 150}, {140, 150}, "sides move horizontally and mirror"},
      {2, {-40, 0}, {120, 150}, {80, 150}, "from the right side"},
      {0, {-40, 0}, {45, 150}, {155, 150}, "sides stay 5 inside the limit box"},
      {3, {0, 30}, {100, 135}, {70, 150}, "the nostrils stay 25 above handle 1"},
      {3, {0, -50}, {100, 100}, {70, 150}, "and 10 below the box's top"},
      {1, {0, -30}, {100, 150}, {70, 150}, "handle 1 stays 25 below the nostrils"},
      {1, {0, 40}, {100, 188}, {70, 188}, "and 12 above the bottom; the sides share its y"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Load(0);
    DragHandle(box, row.handle, row.by);
    EXPECT_EQ(M(row.handle), row.end);
    // Side 0 is compared with side 2. For the other handles side 0 is the witness: mirrored,
    // carried along or left alone.
    const int other = row.handle == 0 ? 2 : 0;
    EXPECT_EQ(M(other), row.other);
  }
}

TEST_F(NoseBoxTest, TiltedSidesWidenSymmetricallyAboutHandleOne) {
  Load(1);
  DragHandle(box, 0, CSize(-10, 5));
  // The drag sets the half width to 40 and its vertical part is dropped. Both sides land on handle
  // 1's line, y 160, even though they started at 150.
  EXPECT_EQ(M(0), CPoint(60, 160));
  EXPECT_EQ(M(2), CPoint(140, 160));
  EXPECT_EQ(M(3), CPoint(100, 125));
  // Handle 1 takes the nostrils' line; the nostrils keep their distance.
  DragHandle(box, 1, CSize(8, -15));
  // 160 - 15 = 145 would come too close to the nostrils at 125, so handle 1 stops at 150. The
  // sideways 8 is dropped.
  EXPECT_EQ(M(1), CPoint(100, 150));
  EXPECT_EQ(M(0).y, 150);
  EXPECT_EQ(M(2).y, 150);
}

TEST_F(NoseBoxTest, RightButtonResults) {
  struct Row {
    int handle;
    int result;
    int flags[4];
  };
  // Sides return 0, the vertical handles 1 and a miss -1, so 0 means a hit here. The miss is last
  // and leaves no handle for the arrow step that follows.
  const Row rows[] = {{0, 0, {1, 1, 0, 0}}, {2, 0, {1, 1, 0, 0}}, {1, 1, {0, 0, 1, 1}},
                      {3, 1, {0, 0, 1, 1}}, {-1, -1, {0, 0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? M(row.handle) : CPoint(300, 10);
    EXPECT_EQ(box.OnRButtonUp(0, at), row.result);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box.m_nDirection[k], row.flags[k]);
  }
  box.ChangePointByArrowBtn(3, 3);
  EXPECT_EQ(box.m_nChanged, 0);
  box.OnRButtonUp(0, M(2));
  box.ChangePointByArrowBtn(4, 0);
  // 130 + 4 = 134, and the mirror about x 100 gives 66 for the left side.
  EXPECT_EQ(M(2), CPoint(134, 150));
  EXPECT_EQ(M(0), CPoint(66, 150));
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(-4, 0));
}

TEST_F(NoseBoxTest, HelpTextsAndCursors) {
  struct Row {
    int handle;
    HCURSOR upright;
    const char* text;
  };
  const Row rows[] = {
      {0, IDC_SIZEWE, "좌우로 이동이 가능하며 코의 폭을 조절할 수 있습니다."},
      {1, IDC_SIZENS, "상하로 이동이 가능하며 코의 길이를 조절할 수 있습니다."},
      {2, IDC_SIZEWE, "좌우로 이동이 가능하며 코의 넓이를 조절할 수 있습니다."},
      {3, IDC_SIZENS, "상하로 이동이 가능하며 코구멍의 모양을 조절할 수 있습니다."},
      {-1, IDC_ARROW, "코의 모양을 바꿉니다."},
  };
  for (int tilted : {0, 1}) {
    Load(tilted);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.handle << " tilted " << tilted);
      const CPoint at = row.handle >= 0 ? M(row.handle) : CPoint(300, 10);
      EXPECT_EQ(box.OnMouseMoveForHelp(0, at), CString(row.text));
      box.OnMouseMove(0, at);
      // Tilting replaces the one-axis cursors over handles with the four-way one; the help text
      // stays the same.
      EXPECT_EQ(wnd.GetClassCursor(), (tilted && row.handle >= 0) ? IDC_SIZEALL : row.upright);
    }
  }
}

TEST_F(NoseBoxTest, ReturnToStart) {
  // This also carries the sides from y 150 to 170, so the reset must undo moves the user did not
  // make directly.
  DragHandle(box, 1, CSize(0, 10));
  box.ReturnToStart();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(M(i), CPoint(kNose[i])) << i;
    EXPECT_EQ(box.m_ptDisplacement[i], CPoint(0, 0)) << i;
    EXPECT_EQ(box.PtInRegion(kNose[i]), i);
  }
}

}  // namespace
