/*
 * Implements a three-handle ear panel once, as templates over the box class, and stamps out the
 * members of both ear classes with a macro. Initialize places the handles; a press picks one,
 * moves drag it along its single axis with an XOR outline, and the release commits it. Arrow
 * nudges act on the handle chosen by the right button and go through the same CommitMove, which
 * limits the position, records the displacement and raises m_nChanged. Limits apply only at that
 * commit, so a handle may run past them while it is being dragged.
 */
#include <tolvane/ear_box.h>

#include "box_common.h"

using namespace tolvane_detail;

// The ear box, written once for CUserLeftEarBox and CUserRightEarBox (two
// classes with the same members).
namespace tolvane_detail::ear {
namespace {

// Also the distance in m_ptDisplacement from a handle's entry to its mirrored one: 0 to 3, 1 to 4,
// 2 to 5.
constexpr int kCount = 3;
constexpr int kLimit = 20;
constexpr int kHorizontal = 1;  // 0 and 2 move vertically

// Guards array access, since -1 stands for no handle in the hover, pressed and selected indices.
bool IsHandle(int i) { return i >= 0 && i < kCount; }

// Both constructors run this, so a member added to the classes needs its initial value here. The
// regions are set to an empty ellipse so that nothing can be hit before Initialize.
template <class Box>
void Create(Box& box, CWnd* parent) {
  box.m_pParent = parent;
  box.m_nButtonDown = 0;
  box.m_nHoverIndex = -1;
  box.m_ptDragRef = CPoint(-1, -1);
  box.m_ptPressAnchor = CPoint(-1, -1);
  for (int i = 0; i < kCount; ++i) {
    box.m_ptStart[i] = box.m_ptCurrent[i] = CPoint();
    ClearHandleRegion(box.m_rgnHandle[i]);
  }
  for (CPoint& d : box.m_ptDisplacement) d = CPoint();
  box.m_nPressedIndex = box.m_nSelectedIndex = -1;
  box.m_sizeContent = CSize();
  box.m_nPanelLeft = kPanelLeft;
  box.m_nPanelTop = kPanelTop;
  box.m_nPanelWidth = kPanelWidth;
  box.m_nPanelHeight = kPanelHeight;
  box.m_nChanged = box.m_nDragging = 0;
  for (int& flag : box.m_nDirection) flag = 0;
}

// Shifts the points so that base lands on the panel offset. With size 100 x 100 the offset is (66,
// 83); for base (40, 50) the point (45, 60) becomes (71, 93). Null pts still stores the size and
// returns the offset, but leaves the handles where they were. Displacements are not reset here.
template <class Box>
CPoint Initialize(Box& box, CSize size, const POINT* pts, CPoint base) {
  box.m_sizeContent = size;
  const CPoint offset =
      PanelOffset(box.m_nPanelLeft, box.m_nPanelTop, box.m_nPanelWidth, box.m_nPanelHeight, size);
  if (!pts) return offset;
  for (int i = 0; i < kCount; ++i) {
    box.m_ptStart[i] = box.m_ptCurrent[i] = CPoint(pts[i]) + (offset - base);
    RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptStart[i]);
  }
  return offset;
}

template <class Box>
void DrawControlPoint(Box& box, CDC* dc) {
  if (!dc) return;
  ScopedDrawing drawing(dc, 1, kBlack);
  drawing.SolidBrush(kGreen);
  drawing.RasterMode(R2_COPYPEN);
  for (int i = 0; i < kCount; ++i) {
    // CommitMove can pull a handle back to its limit without touching its region, so the repaint
    // brings the region into line with the drawn position.
    RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptCurrent[i]);
    DrawHandle(dc, box.m_ptCurrent[i]);
  }
}

template <class Box>
void DrawSelectMark(Box& box, CDC* dc) {
  if (IsHandle(box.m_nSelectedIndex)) DrawSelectionSquare(dc, box.m_ptCurrent[box.m_nSelectedIndex], kBlue);
}

template <class Box>
void SetMouseCursor(Box& box) {
  HCURSOR cursor = IDC_ARROW;
  if (box.m_nHoverIndex == kHorizontal) cursor = IDC_SIZEWE;
  else if (IsHandle(box.m_nHoverIndex)) cursor = IDC_SIZENS;
  SetParentCursor(box.m_pParent, cursor);
}

// A left press drops the right-button selection, so nudges do nothing until another right click
// picks a handle. The drag starts from the centre of the handle's region, not from the point that
// was clicked.
template <class Box>
void OnLButtonDown(Box& box, CPoint pt) {
  box.m_nSelectedIndex = -1;
  box.m_nPressedIndex = box.PtInRegion(pt);
  if (IsHandle(box.m_nPressedIndex)) {
    box.m_ptDragRef = box.m_ptPressAnchor = RegionCenter(box.m_rgnHandle[box.m_nPressedIndex]);
  }
  box.m_nButtonDown = 1;
}

template <class Box>
void OnMouseMove(Box& box, CPoint pt) {
  box.m_nHoverIndex = box.PtInRegion(pt);
  box.SetMouseCursor();
  const int i = box.m_nPressedIndex;
  if (!IsHandle(i) || !box.m_nButtonDown) return;

  box.m_nDragging = 1;
  CWindowDCScope windowDC(box.m_pParent);
  CDC* dc = windowDC.get();
  SetParentCursor(box.m_pParent, IDC_ARROW);
  ScopedDrawing drawing(dc, 1, kWhite);
  drawing.SolidBrush(kBlack);
  // With XOR, drawing the same outline twice restores the pixels, and the black brush leaves the
  // inside unchanged. That is why the handle is drawn first at m_ptDragRef, to erase the previous
  // outline, and then at the new position.
  drawing.RasterMode(R2_XORPEN);

  // Each handle follows the mouse along its own axis only.
  if (i == kHorizontal) box.m_ptCurrent[i].x = pt.x;
  else box.m_ptCurrent[i].y = pt.y;
  RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptCurrent[i]);
  DrawHandle(dc, box.m_ptDragRef);
  DrawHandle(dc, box.m_ptCurrent[i]);
  // Must come after both drawings: it tells the next move which outline to erase.
  box.m_ptDragRef = RegionCenter(box.m_rgnHandle[i]);
}

// Allows 20 pixels either way from the start on the handle's own axis: a start x of 100 keeps
// handle 1 between 80 and 120.
template <class Box>
void LimitMovement(Box& box, int i) {
  if (!IsHandle(i)) return;
  CPoint& p = box.m_ptCurrent[i];
  const CPoint s = box.m_ptStart[i];
  if (i == kHorizontal) p.x = ClampBetween(p.x, s.x - kLimit, s.x + kLimit);
  else p.y = ClampBetween(p.y, s.y - kLimit, s.y + kLimit);
}

// D[0..2] for this ear, D[3..5] the same movement mirrored for the other.
template <class Box>
void CommitMove(Box& box, int i) {
  // The limit comes first so that the recorded movement is the one allowed. Handle 1 dragged from
  // x 100 to 130 stops at 120, giving D[1].x = 20 and D[4].x = -20; vertical movement has the same
  // sign in both halves.
  box.LimitMovement(i);
  const CSize moved = box.m_ptCurrent[i] - box.m_ptStart[i];
  if (i == kHorizontal) {
    box.m_ptDisplacement[i].x = moved.cx;
    box.m_ptDisplacement[i + kCount].x = -moved.cx;
  } else {
    box.m_ptDisplacement[i].y = box.m_ptDisplacement[i + kCount].y = moved.cy;
  }
  box.m_nChanged = 1;
}

// A press and release with no move in between has m_nDragging at 0, so a plain click commits
// nothing and leaves m_nChanged alone.
template <class Box>
void OnLButtonUp(Box& box) {
  if (IsHandle(box.m_nPressedIndex) && box.m_nDragging) CommitMove(box, box.m_nPressedIndex);
  box.m_nDragging = 0;
  box.m_nPressedIndex = -1;
}

// Returns 0 for the sideways handle, 1 for a vertical one and -1 for a miss, which also clears the
// selection and the four arrow flags.
template <class Box>
int OnRButtonUp(Box& box, CPoint pt) {
  box.m_nSelectedIndex = box.PtInRegion(pt);
  if (box.m_nSelectedIndex == kHorizontal) return SetDirections(box.m_nDirection, {1, 1, 0, 0}, 0);
  if (IsHandle(box.m_nSelectedIndex)) return SetDirections(box.m_nDirection, {0, 0, 1, 1}, 1);
  return SetDirections(box.m_nDirection, {0, 0, 0, 0}, -1);
}

// Both components are added; the direction flags tell the host which arrows
// to offer.
template <class Box>
void ChangePointByArrowBtn(Box& box, int dx, int dy) {
  const int i = box.m_nSelectedIndex;
  if (!IsHandle(i)) return;
  box.m_ptCurrent[i].Offset(dx, dy);
  // A nudge that hits the limit is cut short but still sets m_nChanged: from 118 with start 100, a
  // step of 5 ends at 120.
  CommitMove(box, i);
}

// Puts back positions and regions only; the displacements, the selection and m_nChanged keep their
// values.
template <class Box>
void ResetMark(Box& box) {
  for (int i = 0; i < kCount; ++i) {
    box.m_ptCurrent[i] = box.m_ptStart[i];
    RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptStart[i]);
  }
}

CString HelpText(int i) {
  if (i == kHorizontal) return "좌우로 이동이 가능하며, 귀 모양을 좌우로 변경하도록 합니다.";
  if (IsHandle(i)) return "상하로 이동이 가능하며, 귀 모양을 상하로 변경하도록 합니다.";
  return "귀의 모양을 바꿉니다.";
}

}  // namespace
}  // namespace tolvane_detail::ear

// The ear:: prefix is needed because inside a member the bare name would find the member itself.
// The templates in turn call box.PtInRegion, box.SetMouseCursor and box.LimitMovement, so control
// passes back through these members.
#define TOLVANE_DEFINE_EAR_BOX(Class)                                                          \
  Class::Class() { Create(nullptr); }                                                          \
  Class::Class(CWnd* parent) { Create(parent); }                                               \
  Class::~Class() {                                                                            \
    for (CRgn& region : m_rgnHandle) region.DeleteObject();                                    \
  }                                                                                            \
  void Class::Create(CWnd* parent) { ear::Create(*this, parent); }                             \
  CPoint Class::Initialize(CSize size, POINT* pts, CPoint base) {                              \
    return ear::Initialize(*this, size, pts, base);                                            \
  }                                                                                            \
  void Class::Draw(CDC* pDC) {                                                                 \
    DrawControlPoint(pDC);                                                                     \
    DrawSelectMark(pDC);                                                                       \
  }                                                                                            \
  void Class::DrawControlPoint(CDC* pDC) { ear::DrawControlPoint(*this, pDC); }                \
  void Class::DrawSelectMark(CDC* pDC) { ear::DrawSelectMark(*this, pDC); }                    \
  int Class::PtInRegion(CPoint pt) { return HitHandle(m_rgnHandle, kHandleCount, pt); }        \
  void Class::SetMouseCursor() { ear::SetMouseCursor(*this); }                                 \
  void Class::OnLButtonDown(UINT, CPoint pt) { ear::OnLButtonDown(*this, pt); }                \
  void Class::OnMouseMove(UINT, CPoint pt) { ear::OnMouseMove(*this, pt); }                    \
  void Class::OnLButtonUp(UINT, CPoint) { ear::OnLButtonUp(*this); }                           \
  int Class::OnRButtonUp(UINT, CPoint pt) { return ear::OnRButtonUp(*this, pt); }              \
  void Class::ChangePointByArrowBtn(int dx, int dy) { ear::ChangePointByArrowBtn(*this, dx, dy); } \
  void Class::LimitMovement(int index) { ear::LimitMovement(*this, index); }                   \
  void Class::ResetMark() { ear::ResetMark(*this); }                                           \
  CString Class::OnMouseMoveForHelp(UINT, CPoint pt) { return ear::HelpText(PtInRegion(pt)); }

// Both classes must offer every member the templates name, or the expansion does not compile.
TOLVANE_DEFINE_EAR_BOX(CUserLeftEarBox)
TOLVANE_DEFINE_EAR_BOX(CUserRightEarBox)
