/*
 * Runs typed tests over the left and right eye boxes, twelve handles each, covering limits, paired
 * corners, eyebrow handles, lids, tilt and drawing. Load sets up a box, then gestures go through
 * press, move and release, or through a right click followed by nudges. Results are read from the
 * current points, the target points and the displacements, which count single pixels from each
 * handle's own start. The sides differ in when they measure the eyebrow offset, so that has a test
 * of its own at the end.
 */
#include <tolvane/eye_box.h>

#include "box_test_util.h"

#include <cmath>

namespace {

// Panel coordinates: with content size (0, 0) the offset is (116, 133) and
// the base below maps every point onto itself. Handle 7 starts apart from
// handle 0 (the corner pair joins at the first move of either).
const POINT kEye[12] = {{60, 150}, {80, 140}, {110, 140}, {130, 150}, {130, 150}, {110, 162},
                        {80, 162}, {60, 158}, {55, 110}, {95, 100}, {135, 110}, {95, 90}};
// Corners run clockwise from the top left. Handles stay 5 inside the edges, so upright they can
// reach x from 45 to 145 and y from 85 to 175.
const POINT kLimitBox[4] = {{40, 80}, {150, 80}, {150, 180}, {40, 180}};
const CPoint kIdentityBase(116, 133);

template <class Box>
class EyeBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { Load(0, 0.0); }
  // The order counts: Create comes first, then the limit box and the angle, and Initialize last,
  // because it shifts the limit box along with the handles. Tests call this again to start over
  // with another tilt.
  void Load(int tilted, double angle, const POINT* limitBox = kLimitBox) {
    box.Create(&wnd);
    std::copy(limitBox, limitBox + 4, box.m_ptReference);
    box.m_dTiltAngle = angle;
    POINT pts[12];
    std::copy(std::begin(kEye), std::end(kEye), pts);
    box.Initialize(CSize(0, 0), pts, kIdentityBase, tilted);
  }
  CPoint M(int i) const { return box.m_ptCurrent[i]; }

  CSurfaceWnd wnd{kHostWidth, kHostHeight};
  Box box;
};

using EyeBoxes = ::testing::Types<CUserLeftEyeBox, CUserRightEyeBox>;
TYPED_TEST_SUITE(EyeBoxTest, EyeBoxes);

TYPED_TEST(EyeBoxTest, InitializeMovesHandlesAndLimitBoxIntoThePanel) {
  TypeParam& box = this->box;
  TypeParam fresh(&this->wnd);
  EXPECT_EQ(fresh.m_ptStart[5], CPoint(-1, -1));
  EXPECT_EQ(fresh.m_ptReference[2], CPoint(-1, -1));
  // The unset points are (-1, -1), yet a hit test there finds no handle: there is nothing to hit
  // before Initialize.
  EXPECT_EQ(fresh.PtInRegion(CPoint(-1, -1)), -1);
  EXPECT_EQ(fresh.m_dTiltAngle, 0.0);

  std::copy(std::begin(kLimitBox), std::end(kLimitBox), box.m_ptReference);
  POINT pts[12];
  std::copy(std::begin(kEye), std::end(kEye), pts);
  // Odd sizes are halved with truncation: 116 - 50 = 66 and 133 - 25 = 108. Less the base (10, 20)
  // this shifts every point by (56, 88).
  const CPoint offset = box.Initialize(CSize(101, 51), pts, CPoint(10, 20), 1);
  EXPECT_EQ(offset, CPoint(66, 108));
  EXPECT_EQ(box.m_ptStart[9], CPoint(95 + 56, 100 + 88));
  EXPECT_EQ(box.m_ptTarget[9], box.m_ptStart[9]);
  EXPECT_EQ(box.m_ptCurrent[9], box.m_ptStart[9]);
  // m_ptReference is both input and output: written in host coordinates, it reads back in panel
  // coordinates.
  EXPECT_EQ(box.m_ptReference[2], CPoint(150 + 56, 180 + 88));
  EXPECT_EQ(box.PtInRegion(box.m_ptStart[9]), 9);
  EXPECT_EQ(box.m_nTilted, 1);
}

TYPED_TEST(EyeBoxTest, CornerPairsMoveTogetherAndStayInTheLimitBox) {
  TypeParam& box = this->box;
  box.OnLButtonDown(0, this->M(0));
  box.OnMouseMove(0, this->M(0) + CSize(-30, -10));
  EXPECT_EQ(this->M(7), this->M(0));  // already during the drag
  EXPECT_EQ(box.m_ptTarget[7], box.m_ptTarget[0]);
  // x = 5 is outside the box and is held at 40 + 5 = 45, while y = 145 is allowed.
  box.OnMouseMove(0, CPoint(5, 145));
  box.OnLButtonUp(0, CPoint(5, 145));
  EXPECT_EQ(this->M(0), CPoint(45, 145));
  EXPECT_EQ(this->M(7), CPoint(45, 145));
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(-15, -5));
  // Each handle of the pair is measured from its own start. Handle 7 began at y = 158, so it
  // reports 145 - 158 = -13 where handle 0 reports -5.
  EXPECT_EQ(box.m_ptDisplacement[7], CPoint(-15, -13));
  EXPECT_EQ(box.m_nChanged, 1);

  Drag(box, this->M(3), {CPoint(200, 250)});
  EXPECT_EQ(this->M(3), CPoint(145, 175));
  EXPECT_EQ(this->M(4), CPoint(145, 175));
  ExpectQuietHost(this->wnd);
}

TYPED_TEST(EyeBoxTest, LimitingTheSecondHandleOfACornerKeepsThePair) {
  TypeParam& box = this->box;
  // A nudge needs a selection, so the test stops here if the click misses handle 7.
  ASSERT_EQ(box.OnRButtonUp(0, this->M(7)), 2);
  for (int k = 0; k < 4; ++k) box.ChangePointByArrowBtn(-10, 0);
  EXPECT_EQ(this->M(7), CPoint(45, 158));
  EXPECT_EQ(this->M(0), this->M(7));
  // The handle being moved decides where the pair goes: handle 0 joins 7 at y = 158, 8 below its
  // own start, although the nudges had no y part.
  EXPECT_EQ(box.m_ptDisplacement[0], CPoint(-15, 8));
}

TYPED_TEST(EyeBoxTest, ThicknessHandleMovesOnlyVerticallyWhenUpright) {
  TypeParam& box = this->box;
  const CPoint s11 = this->M(11);
  box.OnLButtonDown(0, s11);
  box.OnMouseMove(0, s11 + CSize(20, -5));
  EXPECT_EQ(this->M(11), s11 + CSize(0, -5));
  box.OnLButtonUp(0, s11 + CSize(20, -5));
  EXPECT_EQ(this->M(11), s11 + CSize(0, -5));
  EXPECT_EQ(box.m_ptDisplacement[11], CPoint(0, -5));
}

TYPED_TEST(EyeBoxTest, ThicknessHandleFollowsTheEyebrowMiddleAtTheRelease) {
  TypeParam& box = this->box;
  const CPoint s9 = this->M(9);
  const CPoint s11 = this->M(11);
  box.OnLButtonDown(0, s9);
  // The press stores the vector from handle 9 to handle 11: (95, 90) - (95, 100) = (0, -10).
  EXPECT_EQ(box.m_ptBrowOffset, CPoint(0, -10));
  box.OnMouseMove(0, s9 + CSize(6, -2));
  box.OnMouseMove(0, s9 + CSize(10, -4));
  EXPECT_EQ(this->M(11), s11);
  // Handle 11 waits for the release and then moves by the same (10, -4) as handle 9. Its hit
  // region has to move as well, or the next press would miss it.
  box.OnLButtonUp(0, s9 + CSize(10, -4));
  EXPECT_EQ(this->M(9), s9 + CSize(10, -4));
  EXPECT_EQ(this->M(11), s11 + CSize(10, -4));
  EXPECT_EQ(box.m_ptTarget[11], this->M(11));
  EXPECT_EQ(box.m_ptDisplacement[11], CPoint(10, -4));
  EXPECT_EQ(box.PtInRegion(s11 + CSize(10, -4)), 11);

  // SetHeightEyeBrow works on the target points: target 11 becomes target 9 plus the stored
  // offset, so y is 96 + 7 - 10 = 93.
  box.m_ptTarget[9].y += 7;
  box.SetHeightEyeBrow();
  EXPECT_EQ(box.m_ptTarget[11], CPoint(s9.x + 10, s9.y - 4 + 7 - 10));
}

TYPED_TEST(EyeBoxTest, ClosingAndOpeningTheEye) {
  TypeParam& box = this->box;
  box.MakeClosedEye();
  // The lids meet at (140 + 162) / 2 = 151 with x unchanged, so handle 1 goes down by 11 and
  // handle 6 up by 11.
  EXPECT_EQ(this->M(1), CPoint(80, 151));
  EXPECT_EQ(this->M(6), CPoint(80, 151));
  EXPECT_EQ(this->M(2), this->M(5));
  EXPECT_EQ(box.m_ptTarget[1], this->M(1));
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(0, 11));
  EXPECT_EQ(box.m_ptDisplacement[6], CPoint(0, -11));
  EXPECT_EQ(box.m_nChanged, 1);

  // Each call moves the upper lid up 8 and the lower lid down 8. Handle 1 goes from 151 to 143,
  // which is 3 below its start at 140.
  box.MakeOpenedEye();
  EXPECT_EQ(this->M(6).y - this->M(1).y, 16);
  EXPECT_EQ(this->M(5).y - this->M(2).y, 16);
  EXPECT_EQ(box.PtInRegion(this->M(1)), 1);
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(0, 3));
  // Opening applies no limits.
  for (int k = 0; k < 10; ++k) box.MakeOpenedEye();
  // Eleven calls in all give 11 * 8 = 88, so handle 1 ends at 63, above the limit box's top edge
  // at 80.
  EXPECT_EQ(this->M(1).y, 151 - 88);

  box.ReturnToStart();
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(this->M(i), CPoint(kEye[i])) << i;
    EXPECT_EQ(box.m_ptDisplacement[i], CPoint(0, 0)) << i;
  }
}

TYPED_TEST(EyeBoxTest, TiltedLimitsAtAngleZero) {
  // The same as the upright limits, except that the eyebrow's middle stays
  // between its ends and in the upper half of the box, and the thickness
  // handle at least 5 above it.
  struct Row {
    int handle;
    CSize by;
    CPoint tilted;   // where the handle ends with the tilted flag set
    CPoint upright;  // and without
  };
  // Tilted, handle 9 stops at handle 10's x of 135, at the box's middle height (80 + 180) / 2 =
  // 130, and at 95 on the way up, which leaves handle 11, 10 above it, at 85. Handle 11 stops at
  // 100 - 5 = 95 on the way down. Upright, only the box margins count.
  const Row rows[] = {
      {1, {-60, -70}, {45, 85}, {45, 85}},
      {5, {60, 70}, {145, 175}, {145, 175}},
      {9, {50, 5}, {135, 105}, {145, 105}},
      {9, {0, 50}, {95, 130}, {95, 150}},
      {9, {0, -25}, {95, 95}, {95, 85}},
      {11, {0, 30}, {95, 95}, {95, 120}},
  };
  for (const Row& row : rows) {
    for (int tilted : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "handle " << row.handle << " tilted " << tilted);
      // Loaded anew for every case, since the previous one left the handles moved.
      this->Load(tilted, 0.0);
      TypeParam& box = this->box;
      box.OnRButtonUp(0, this->M(row.handle));
      // One nudge may carry any distance, so a single call is enough to push past a limit.
      box.ChangePointByArrowBtn(row.by.cx, row.by.cy);
      EXPECT_EQ(this->M(row.handle), tilted ? row.tilted : row.upright);
      if (row.handle == 9 && tilted) {
        EXPECT_EQ(this->M(11), this->M(9) + CSize(0, -10));
      }
    }
  }
}

TYPED_TEST(EyeBoxTest, TiltedLimitsTurnWithTheFace) {
  // A host's limit box for a face tilted by 0.3: a 150 x 120 box turned
  // about its top-left corner.
  const double angle = 0.3;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const CPoint r0(40, 60);
  POINT turned[4];
  const POINT corners[4] = {{0, 0}, {150, 0}, {150, 120}, {0, 120}};
  // Each corner is turned about r0 and rounded to the nearest pixel; (150, 0) becomes (143, 44),
  // which puts the top right corner at (183, 104).
  for (int k = 0; k < 4; ++k) {
    turned[k] = POINT{r0.x + static_cast<int>(std::lround(corners[k].x * c - corners[k].y * s)),
                      r0.y + static_cast<int>(std::lround(corners[k].x * s + corners[k].y * c))};
  }
  this->Load(1, angle, turned);
  TypeParam& box = this->box;

  // Handle 2 pushed far to the right ends on the turned box's right edge,
  // 5 inside it.
  Drag(box, this->M(2), {this->M(2) + CSize(200, 0)});
  const double dx = this->M(2).x - r0.x;
  const double dy = this->M(2).y - r0.y;
  // The dot product with the direction of the top edge gives the distance from the left edge, 145
  // at the limit. The tolerance of 1 allows for rounding to whole pixels.
  EXPECT_NEAR(dx * c + dy * s, 150 - 5, 1.0);
  // The other handles keep their position exactly, and so do their
  // displacements.
  for (int i = 0; i < 12; ++i) {
    if (i == 2) continue;
    EXPECT_EQ(this->M(i), CPoint(kEye[i])) << i;
    EXPECT_EQ(box.m_ptDisplacement[i], CPoint(0, 0)) << i;
  }
  // A move inside the limits stays where the user put it.
  Drag(box, this->M(6), {this->M(6) + CSize(3, 1)});
  EXPECT_EQ(this->M(6), CPoint(83, 163));
  EXPECT_EQ(box.m_ptDisplacement[6], CPoint(3, 1));
}

TYPED_TEST(EyeBoxTest, RotatedFrameAddsAHalfBeforeTruncating) {
  TypeParam& box = this->box;
  box.m_dTiltAngle = 0.5;
  POINT tmp[12];
  POINT refs[4];
  // CalTempPoints turns the target points back by the tilt about the first limit corner and puts
  // that corner at the panel centre. Handle 0 is (20, 70) from the corner and lands on (167, 185).
  box.CalTempPoints(tmp, refs);
  EXPECT_EQ(CPoint(refs[0]), CPoint(116, 133));
  const double c = std::cos(0.5);
  const double s = std::sin(0.5);
  const CPoint r0 = box.m_ptReference[0];
  for (int k = 0; k < 12; ++k) {
    const double a = box.m_ptTarget[k].x - r0.x;
    const double b = box.m_ptTarget[k].y - r0.y;
    EXPECT_EQ(tmp[k].x, static_cast<int>(a * c + b * s + 116 + 0.5)) << k;
    EXPECT_EQ(tmp[k].y, static_cast<int>(-a * s + b * c + 133 + 0.5)) << k;
  }
  POINT back[12];
  // ReturnTempPoints is the reverse turn. For handle 0, (167, 185) comes back as (60.33, 150.59)
  // before truncation, so as its old (60, 150). The added half rounds to the nearest pixel for
  // positive values only.
  box.ReturnTempPoints(tmp, back);
  for (int k = 0; k < 12; ++k) {
    const double a = tmp[k].x - 116;
    const double b = tmp[k].y - 133;
    EXPECT_EQ(back[k].x, static_cast<int>(a * c - b * s + r0.x + 0.5)) << k;
    EXPECT_EQ(back[k].y, static_cast<int>(a * s + b * c + r0.y + 0.5)) << k;
  }
}

TYPED_TEST(EyeBoxTest, RightButtonResults) {
  TypeParam& box = this->box;
  for (int i = 0; i <= 10; ++i) {
    if (i == 4) continue;  // shares its point with 3 until the corner moves
    EXPECT_EQ(box.OnRButtonUp(0, this->M(i)), 2) << i;
    EXPECT_EQ(box.m_nSelectedIndex, i);
    for (int flag : box.m_nDirection) EXPECT_EQ(flag, 1);
  }
  EXPECT_EQ(box.OnRButtonUp(0, this->M(11)), 1);
  EXPECT_EQ(std::vector<int>(box.m_nDirection, box.m_nDirection + 4), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(box.m_ptPressAnchor, this->M(11));
  EXPECT_EQ(box.OnRButtonUp(0, CPoint(300, 300)), -1);
  EXPECT_EQ(std::vector<int>(box.m_nDirection, box.m_nDirection + 4), (std::vector<int>{0, 0, 0, 0}));
  box.ChangePointByArrowBtn(1, 1);
  EXPECT_EQ(box.m_nChanged, 0);

  // Handle 11 now sits at y = 86, and 86 - 100 = -14. The point is written directly, so no gesture
  // has updated the offset.
  box.m_ptCurrent[11].y -= 4;  // a right click on 9 measures the offset anew
  box.OnRButtonUp(0, this->M(9));
  EXPECT_EQ(box.m_ptBrowOffset, CPoint(0, -14));
}

TYPED_TEST(EyeBoxTest, HelpTextsAndCursors) {
  struct Row {
    int handle;
    HCURSOR upright;
    const char* text;
  };
  const char* eye = "4방향 이동이 가능하며 눈의 모양을 조절할 수 있습니다.";
  const Row rows[] = {
      {0, IDC_SIZEALL, eye}, {1, IDC_SIZEALL, eye}, {2, IDC_SIZEALL, eye}, {3, IDC_SIZEALL, eye},
      {5, IDC_SIZEALL, eye}, {6, IDC_SIZEALL, eye}, {7, IDC_SIZEALL, eye},
      {8, IDC_SIZEALL, "4방향 이동이 가능하며 눈썹 왼쪽의 모양을 조절할 수 있습니다."},
      {9, IDC_SIZEALL, "4방향 이동이 가능하며 눈썹 왼쪽과 오른쪽의 모양을 동시에 조절할 수 있습니다."},
      {10, IDC_SIZEALL, "4방향 이동이 가능하며 눈썹 오른쪽의 모양을 조절할 수 있습니다."},
      {11, IDC_SIZENS, "상하 이동이 가능하며 눈썹의 두께를 조절할 수 있습니다."},
      {-1, IDC_ARROW, "눈과 눈썹의 모양을 바꿉니다."},
  };
  for (int tilted : {0, 1}) {
    this->Load(tilted, 0.0);
    for (const Row& row : rows) {
      SCOPED_TRACE(testing::Message() << row.handle << " tilted " << tilted);
      const CPoint at = row.handle >= 0 ? this->M(row.handle) : CPoint(300, 10);
      EXPECT_EQ(this->box.OnMouseMoveForHelp(0, at), CString(row.text));
      this->box.OnMouseMove(0, at);
      // With the tilt flag set even handle 11 shows the four-way cursor, though its help text
      // still speaks of up and down only.
      const HCURSOR expected = (tilted && row.handle >= 0) ? IDC_SIZEALL : row.upright;
      EXPECT_EQ(this->wnd.GetClassCursor(), expected);
    }
  }
  // Handle 4 lies under handle 3; its text is the eye's all the same.
  EXPECT_EQ(this->box.OnMouseMoveForHelp(0, this->M(4)), CString(eye));
}

// Presses on the eyebrow's middle twice, the first without a drag, with
// the thickness handle raised in between; returns the offset after both.
template <class Box>
CPoint OffsetAfterTwoPresses(Box& box) {
  std::copy(std::begin(kLimitBox), std::end(kLimitBox), box.m_ptReference);
  POINT pts[12];
  std::copy(std::begin(kEye), std::end(kEye), pts);
  box.Initialize(CSize(0, 0), pts, kIdentityBase, 0);
  const CPoint s9 = box.m_ptCurrent[9];
  box.OnLButtonDown(0, s9);
  box.OnLButtonUp(0, s9);
  // Handle 11 goes to y = 85, so the result tells whether the second press measured again: -15 if
  // it did, -10 if the first value was kept. The second press is left unreleased.
  box.m_ptCurrent[11].y -= 5;
  box.OnLButtonDown(0, s9);
  return box.m_ptBrowOffset;
}

TEST(EyeBoxRecapture, LeftBoxCapturesTheEyebrowOffsetOncePerDrag) {
  CSurfaceWnd wnd(kHostWidth, kHostHeight);
  CUserRightEyeBox right(&wnd);
  EXPECT_EQ(OffsetAfterTwoPresses(right), CPoint(0, -15));

  CUserLeftEyeBox left(&wnd);
  // The flag starts at 1, and the capture at a press on handle 9 clears it. A release without a
  // move does not set it again, so the second press keeps the old offset.
  EXPECT_EQ(left.m_nRecapture, 1);
  EXPECT_EQ(OffsetAfterTwoPresses(left), CPoint(0, -10));
  EXPECT_EQ(left.m_nRecapture, 0);
  // A completed drag of the middle allows the next capture.
  left.OnLButtonUp(0, left.m_ptCurrent[9]);
  Drag(left, left.m_ptCurrent[9], {left.m_ptCurrent[9] + CSize(0, 1)});
  EXPECT_EQ(left.m_nRecapture, 1);
  left.OnLButtonDown(0, left.m_ptCurrent[9]);
  // The drag took handle 9 to y = 101 and handle 11 along to 86, so the new capture gives -15.
  EXPECT_EQ(left.m_ptBrowOffset, CPoint(0, -15));
}

TYPED_TEST(EyeBoxTest, RubberBandIsTheWholeMarkInXor) {
  TypeParam& box = this->box;
  const CPoint from = this->M(10);
  box.OnLButtonDown(0, from);
  box.OnMouseMove(0, from + CSize(3, 2));
  // The handle ends at (143, 115), still inside the right limit of 145, so the expected picture
  // needs no clamping.
  box.OnMouseMove(0, from + CSize(8, 5));

  // Net effect: the marks as they were and as they are, each once.
  CPixelSurface expected(kHostWidth, kHostHeight);
  CDC dc(&expected);
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  dc.SelectObject(&white);
  // Black leaves pixels unchanged under XOR, so only the outlines of the circles count.
  dc.SelectStockObject(BLACK_BRUSH);
  dc.SetROP2(R2_XORPEN);
  // Shapes that overlap cancel, so each must be drawn exactly as often as the box draws it.
  // Handles 3 and 4 share (130, 150): their two rings erase each other, and both are needed to
  // match.
  auto marks = [&](const POINT* p) {
    dc.MoveTo(p[8]);
    dc.LineTo(p[9]);
    dc.LineTo(p[10]);
    dc.MoveTo(p[9]);
    dc.LineTo(p[11]);
    for (int i = 0; i < 12; ++i) dc.Ellipse(p[i].x - 5, p[i].y - 5, p[i].x + 6, p[i].y + 6);
  };
  POINT now[12];
  std::copy(std::begin(kEye), std::end(kEye), now);
  marks(now);
  now[10] = from + CSize(8, 5);
  marks(now);
  EXPECT_EQ(FirstDifference(this->wnd.Surface(), expected), "");
  box.OnLButtonUp(0, from + CSize(8, 5));
  ExpectQuietHost(this->wnd);
}

}  // namespace
