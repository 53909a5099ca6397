/*
 * Runs one set of typed tests over the left and the right ear box, so both must give the same
 * positions, signs, texts and cursors. The fixture initializes a box on a scripted window; each
 * test then drags, or right-clicks and nudges, and compares the current points with the start
 * points and the reported displacements. Slots 0 to 2 of the displacements belong to the three
 * handles, slots 3 to 5 to their mirror images.
 */
#include <tolvane/ear_box.h>

#include "box_test_util.h"

namespace {

// Host coordinates; base (10, 20) and size (100, 60) put the offset at
// (66, 103), so the handles land at (156, 183), (186, 223), (156, 263).
const POINT kEar[3] = {{100, 100}, {130, 140}, {100, 180}};
// Initialize subtracts the base from the host's points and adds the offset, so the shift is (66 -
// 10, 103 - 20) = (56, 83).
const CPoint kBase(10, 20);

template <class Box>
class EarBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    POINT pts[3];
    std::copy(std::begin(kEar), std::end(kEar), pts);
    EXPECT_EQ(box.Initialize(CSize(100, 60), pts, kBase), CPoint(66, 103));
  }
  CPoint M(int i) const { return box.m_ptCurrent[i]; }
  CPoint S(int i) const { return box.m_ptStart[i]; }

  // The window is declared before the box because the box is built with its address and has to be
  // destroyed first.
  CSurfaceWnd wnd{kHostWidth, kHostHeight};
  Box box{&wnd};
};

using EarBoxes = ::testing::Types<CUserLeftEarBox, CUserRightEarBox>;
TYPED_TEST_SUITE(EarBoxTest, EarBoxes);

TYPED_TEST(EarBoxTest, EachHandleMovesAlongItsAxisWithinTwenty) {
  TypeParam& box = this->box;
  EXPECT_EQ(this->S(1), CPoint(186, 223));
  // Handle 1 moves sideways only: 30 is cut to 20 and the 12 is dropped. Its mirror slot 4 gets x
  // negated.
  DragHandle(box, 1, CSize(30, 12));
  EXPECT_EQ(this->M(1), this->S(1) + CSize(20, 0));
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(20, 0));
  EXPECT_EQ(box.m_ptDisplacement[4], CPoint(-20, 0));

  // Handles 0 and 2 move up and down only, and their mirror slots 3 and 5 take the same y.
  DragHandle(box, 0, CSize(7, -30));
  EXPECT_EQ(this->M(0), this->S(0) + CSize(0, -20));
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(0, -20));
  EXPECT_EQ(box.m_ptDisplacement[3], CPoint(0, -20));

  DragHandle(box, 2, CSize(0, 8));
  EXPECT_EQ(box.m_ptDisplacement[2], CPoint(0, 8));
  EXPECT_EQ(box.m_ptDisplacement[5], CPoint(0, 8));
  EXPECT_EQ(box.m_nChanged, 1);
  ExpectQuietHost(this->wnd);
}

TYPED_TEST(EarBoxTest, NudgesAddBothComponents) {
  TypeParam& box = this->box;
  box.ChangePointByArrowBtn(1, 1);  // nothing selected
  EXPECT_EQ(box.m_nChanged, 0);
  EXPECT_EQ(box.OnRButtonUp(0, this->M(0)), 1);
  // Unlike a drag, a nudge is not held to the handle's axis: the handle shifts by 1 in x, but that
  // part is left out of the displacement.
  box.ChangePointByArrowBtn(1, 0);
  EXPECT_EQ(this->M(0), this->S(0) + CSize(1, 0));
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(0, 0));
  for (int k = 0; k < 25; ++k) box.ChangePointByArrowBtn(0, 1);
  EXPECT_EQ(this->M(0), this->S(0) + CSize(1, 20));
  EXPECT_EQ(box.m_ptDisplacement[3], CPoint(0, 20));
  EXPECT_EQ(box.m_nChanged, 1);
}

TYPED_TEST(EarBoxTest, RightButtonResults) {
  TypeParam& box = this->box;
  struct Row {
    int handle;
    int result;
    int flags[4];
  };
  // The first two flags stand for sideways movement, the last two for up and down. The miss comes
  // last, after a row that set flags, to show that it clears them and the selection.
  const Row rows[] = {{0, 1, {0, 0, 1, 1}}, {2, 1, {0, 0, 1, 1}}, {1, 0, {1, 1, 0, 0}},
                      {-1, -1, {0, 0, 0, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? this->M(row.handle) : CPoint(5, 5);
    EXPECT_EQ(box.OnRButtonUp(0, at), row.result);
    EXPECT_EQ(box.m_nSelectedIndex, row.handle);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(box.m_nDirection[k], row.flags[k]);
  }
}

TYPED_TEST(EarBoxTest, HelpTextsAndCursors) {
  struct Row {
    int handle;
    HCURSOR cursor;
    const char* text;
  };
  const Row rows[] = {
      {0, IDC_SIZENS, "상하로 이동이 가능하며, 귀 모양을 상하로 변경하도록 합니다."},
      {2, IDC_SIZENS, "상하로 이동이 가능하며, 귀 모양을 상하로 변경하도록 합니다."},
      {1, IDC_SIZEWE, "좌우로 이동이 가능하며, 귀 모양을 좌우로 변경하도록 합니다."},
      {-1, IDC_ARROW, "귀의 모양을 바꿉니다."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.handle);
    const CPoint at = row.handle >= 0 ? this->M(row.handle) : CPoint(5, 5);
    EXPECT_EQ(this->box.OnMouseMoveForHelp(0, at), CString(row.text));
    this->box.OnMouseMove(0, at);
    EXPECT_EQ(this->wnd.GetClassCursor(), row.cursor);
  }
}

TYPED_TEST(EarBoxTest, ResetMarkKeepsTheDisplacements) {
  TypeParam& box = this->box;
  DragHandle(box, 2, CSize(0, -9));
  box.ResetMark();
  EXPECT_EQ(this->M(2), this->S(2));
  EXPECT_EQ(box.PtInRegion(this->S(2)), 2);
  EXPECT_EQ(box.m_ptDisplacement[2], CPoint(0, -9));
}

TYPED_TEST(EarBoxTest, DragFeedbackAndDrawing) {
  TypeParam& box = this->box;
  const CPoint s1 = this->S(1);
  box.OnLButtonDown(0, s1);
  // The y of the pointer is dropped during the drag too, so this ring sits at s1 + (4, 0). The
  // next move draws it again, which cancels it under XOR.
  box.OnMouseMove(0, s1 + CSize(4, 9));
  box.OnMouseMove(0, s1 + CSize(11, 3));
  EXPECT_EQ(this->wnd.GetClassCursor(), IDC_ARROW);
  CPixelSurface expected(kHostWidth, kHostHeight);
  XorHandle(expected, s1);
  XorHandle(expected, s1 + CSize(11, 0));
  EXPECT_EQ(FirstDifference(this->wnd.Surface(), expected), "");
  box.OnLButtonUp(0, s1 + CSize(11, 3));
  ExpectQuietHost(this->wnd);

  box.OnRButtonUp(0, this->M(1));
  // The XOR rings of the drag are wiped first, so that the pixels checked below come from Draw
  // alone.
  this->wnd.Surface().Fill(0);
  CDC dc(&this->wnd.Surface());
  box.Draw(&dc);
  EXPECT_TRUE(IsColour(this->wnd.Surface(), this->M(0), RGB(0, 255, 0)));
  EXPECT_TRUE(IsColour(this->wnd.Surface(), this->M(1) + CSize(10, 10), RGB(0, 0, 255)));
}

}  // namespace
