// Host mistakes that must neither crash nor corrupt a box: missing point
// arrays, indices out of range, no device context, a wild tilt angle.
#include <tolvane/tolvane.h>

#include "box_test_util.h"

#include <cmath>
#include <limits>

namespace {

// A window that gives no device context.
class NoDcWnd : public CSurfaceWnd {
 public:
  // The window still has a surface of the normal host size; GetDC is the one thing that fails.
  NoDcWnd() : CSurfaceWnd(kHostWidth, kHostHeight) {}
  CDC* GetDC() override { return nullptr; }
};

// Calls LimitMovement with one index below the range, one just past its end and one far outside.
// The check compares handle 0 alone, so a write elsewhere would show up as a crash or not at all.
template <class Box>
void ExpectIndexGuards(Box& box) {
  const CPoint before = box.m_ptCurrent[0];
  for (int index : {-1, Box::kHandleCount, 1000}) {
    box.LimitMovement(index);
  }
  EXPECT_EQ(box.m_ptCurrent[0], before);
}

TEST(HostMistakes, NullPointsAndBadIndicesChangeNothing) {
  CSurfaceWnd wnd(kHostWidth, kHostHeight);
  CUserFaceBox face(&wnd);
  // Both returned points fit (116, 133) less half the content size: 116 - 10 / 2 = 111 and 133 -
  // 10 / 2 = 128 here, and (116, 133) itself for the empty size below.
  EXPECT_EQ(face.Initialize(CSize(10, 10), nullptr, 0), CPoint(111, 128));
  ExpectIndexGuards(face);
  CUserLeftEyeBox eye(&wnd);
  EXPECT_EQ(eye.Initialize(CSize(0, 0), nullptr, CPoint(), 1), CPoint(116, 133));
  // With no point array given, a handle stays at (-1, -1).
  EXPECT_EQ(eye.m_ptCurrent[3], CPoint(-1, -1));
  ExpectIndexGuards(eye);
  eye.CalTempPoints(nullptr, nullptr);
  eye.ReturnTempPoints(nullptr, nullptr);
  CUserMouthBox mouth(&wnd);
  mouth.Initialize(CSize(0, 0), nullptr, CPoint(), 0);
  ExpectIndexGuards(mouth);
  CUserNoseBox nose(&wnd);
  nose.Initialize(CSize(0, 0), nullptr, CPoint(), 0);
  ExpectIndexGuards(nose);
  CUserRightEarBox ear(&wnd);
  ear.Initialize(CSize(0, 0), nullptr, CPoint());
  ExpectIndexGuards(ear);
  CDC dc(&wnd.Surface());
  // The device context is valid here and the point array is null. These calls have no expectation
  // after them; they pass by returning.
  face.DrawBoundary(&dc, nullptr);
  eye.DrawMarkAndLine(&dc, nullptr);
  eye.TrickDrawMarks(&dc, 12);
}

TEST(HostMistakes, DragsWithoutADeviceContextStillMove) {
  NoDcWnd wnd;
  POINT ear[3] = {{100, 100}, {130, 140}, {100, 180}};
  CUserLeftEarBox box(&wnd);
  box.Initialize(CSize(0, 0), ear, CPoint(116, 133));
  DragHandle(box, 1, CSize(5, 0));
  EXPECT_EQ(box.m_ptDisplacement[1], CPoint(5, 0));

  POINT mouth[5] = {{40, 180}, {100, 165}, {160, 180}, {100, 200}, {100, 182}};
  const POINT limits[4] = {{20, 140}, {180, 140}, {180, 230}, {20, 230}};
  CUserMouthBox mouthBox(&wnd);
  std::copy(std::begin(limits), std::end(limits), mouthBox.m_ptReference);
  mouthBox.Initialize(CSize(0, 0), mouth, CPoint(116, 133), 0);
  // The lower lip goes from y 200 to 204, short of its limit at 220, so the full (0, 4) must
  // arrive as displacement.
  DragHandle(mouthBox, 3, CSize(0, 4));
  EXPECT_EQ(mouthBox.m_ptDisplacement[3], CPoint(0, 4));
}

TEST(HostMistakes, WildTiltAngleGivesWildPointsNotUndefinedBehaviour) {
  CSurfaceWnd wnd(kHostWidth, kHostHeight);
  POINT nose[4] = {{70, 150}, {100, 160}, {130, 150}, {100, 125}};
  const POINT limits[4] = {{40, 90}, {160, 90}, {160, 200}, {40, 200}};
  // Converting NaN or a value beyond the int range to int is undefined in C++, so the box has to
  // deal with such results before they become pixel coordinates.
  for (double angle : {std::numeric_limits<double>::quiet_NaN(), 1e300}) {
    CUserNoseBox box(&wnd);
    std::copy(std::begin(limits), std::end(limits), box.m_ptReference);
    box.m_dTiltAngle = angle;
    box.Initialize(CSize(0, 0), nose, CPoint(116, 133), 1);
    DragHandle(box, 0, CSize(-3, 2));
    box.OnRButtonUp(0, box.m_ptCurrent[1]);
    box.ChangePointByArrowBtn(0, 1);
    // The positions depend on the wild angle and are left unchecked; the test asks just that the
    // edits ran to the end and marked the box as changed.
    EXPECT_EQ(box.m_nChanged, 1);
  }
}

}  // namespace
