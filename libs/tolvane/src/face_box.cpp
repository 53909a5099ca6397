/*
 * Lets the user reshape a face outline by moving handles on a panel and turns each finished move
 * into a displacement for the host. Initialize scales the image points into start points; drags
 * and arrow nudges then move the current points, and hits are tested against one region per
 * handle. A release or a nudge ends in CommitMove, which clamps the handle around its start before
 * it computes the displacement. Points and regions are separate state, so code that moves a point
 * must rebuild its region or leave that to the next DrawControlPoint.
 */
#include <tolvane/face_box.h>

#include "box_common.h"
#include "face_curve.h"

using namespace tolvane_detail;
namespace face_curve = lumisan::face_curve;

namespace {

// The panel shows the face at one third of its image size; the host gets
// twice the panel movement back.
constexpr int kScale = 3;
constexpr int kDisplacementFactor = 2;
// Greatest panel movement from the start on either axis, so a committed displacement stays within
// 24 each way.
constexpr int kLimit = 12;

// Handles 0 and 6 are the fixed ends of the outline; they can be hit but not dragged or nudged.
bool IsMovable(int index) { return index >= 1 && index <= 5; }
bool IsCheekOrJaw(int index) { return IsMovable(index) && index != 3; }
// Pairs 1 with 5 and 2 with 4. Handle 3 is its own mirror, so the mirror steps leave it out.
int MirrorOf(int index) { return 6 - index; }

// The defaults: an upright face whose two halves move together.
bool MirrorInForce(const CUserFaceBox& box) { return box.m_nTilted == 0 && box.m_nMirror == 1; }

// After a release or a nudge of a movable handle.
void CommitMove(CUserFaceBox& box, int i) {
  // The clamp comes first so that the displacement is taken from the limited position: a drag of
  // 20 to the right is cut to 12 and reported as 24.
  box.LimitMovement(i);
  const CSize moved = box.m_ptCurrent[i] - box.m_ptStart[i];
  if (i == 3) {
    // Handle 3 reports vertical movement only; its x displacement is not written.
    box.m_ptDisplacement[3].y = kDisplacementFactor * moved.cy;
  } else {
    box.m_ptDisplacement[i] = CPoint(kDisplacementFactor * moved.cx, kDisplacementFactor * moved.cy);
    if (MirrorInForce(box)) {
      // The partner's displacement comes from the moved handle, not from its own position: a move
      // of (5, -3) gives (10, -6) here and (-10, -6) there.
      box.m_ptDisplacement[MirrorOf(i)] =
          CPoint(-kDisplacementFactor * moved.cx, kDisplacementFactor * moved.cy);
    }
  }
  box.m_nChanged = 1;
}

}  // namespace

CUserFaceBox::CUserFaceBox() { Create(nullptr); }

CUserFaceBox::CUserFaceBox(CWnd* parent) { Create(parent); }

CUserFaceBox::~CUserFaceBox() {
  for (CRgn& region : m_rgnHandle) region.DeleteObject();
}

void CUserFaceBox::Create(CWnd* parent) {
  // The parent is not owned; the destructor releases only the regions.
  m_pParent = parent;
  m_nHoverIndex = -1;
  m_nPressedIndex = -1;
  m_nButtonDown = 0;
  m_nDragging = 0;
  m_nChanged = 0;
  for (CRgn& region : m_rgnHandle) ClearHandleRegion(region);
  m_ptDragRef = CPoint(-1, -1);
  m_ptPressAnchor = CPoint(-1, -1);
  for (int i = 0; i < kHandleCount; ++i) {
    m_ptStart[i] = CPoint();
    m_ptCurrent[i] = CPoint();
    m_ptDisplacement[i] = CPoint();
  }
  m_nSelectedIndex = -1;
  m_sizeContent = CSize();
  m_nPanelLeft = kPanelLeft;
  m_nPanelTop = kPanelTop;
  m_nPanelWidth = kPanelWidth;
  m_nPanelHeight = kPanelHeight;
  m_nTilted = 0;
  m_nMirror = 1;
  for (int& flag : m_nDirection) flag = 0;
}

// Size and tilt are stored and the offset returned even when pts is null; otherwise pts must hold
// kHandleCount points. With an offset of (10, 20) the image point (300, 450) lands at (110, 170).
// Earlier displacements stay until ReturnToStart or Create clears them.
CPoint CUserFaceBox::Initialize(CSize size, POINT* pts, int tilted) {
  m_sizeContent = size;
  m_nTilted = tilted;
  const CPoint offset = PanelOffset(m_nPanelLeft, m_nPanelTop, m_nPanelWidth, m_nPanelHeight, size);
  if (!pts) return offset;
  for (int i = 0; i < kHandleCount; ++i) {
    m_ptStart[i] = CPoint(pts[i].x / kScale + offset.x, pts[i].y / kScale + offset.y);
    m_ptCurrent[i] = m_ptStart[i];
    RebuildHandleRegion(m_rgnHandle[i], m_ptStart[i]);
  }
  return offset;
}

void CUserFaceBox::Draw(CDC* pDC) {
  DrawBoundary_Current(pDC);
  DrawControlPoint(pDC);
  DrawSelectMark(pDC);
}

void CUserFaceBox::DrawBoundary_Original(CDC* pDC) {
  ScopedDrawing drawing(pDC, 1, kBlack);
  drawing.RasterMode(R2_COPYPEN);
  DrawBoundary(pDC, m_ptStart);
}

void CUserFaceBox::DrawBoundary_Current(CDC* pDC) {
  ScopedDrawing drawing(pDC, 1, kGreen);
  drawing.RasterMode(R2_COPYPEN);
  DrawBoundary(pDC, m_ptCurrent);
}

// Leaves pen and raster mode to the caller, so the start and the current outline share it.
void CUserFaceBox::DrawBoundary(CDC* pDC, POINT* pts) {
  if (!pDC || !pts) return;
  POINT curve[face_curve::kUserFaceCurvePoints];
  face_curve::UserFaceBSpline(pts, curve);
  pDC->MoveTo(curve[0]);
  for (const POINT& p : curve) pDC->LineTo(p);
}

// Drawing also refreshes the hit regions. LimitMovement clamps points without touching their
// regions, and this brings the two back in line.
void CUserFaceBox::DrawControlPoint(CDC* pDC) {
  if (!pDC) return;
  ScopedDrawing drawing(pDC, 1, kBlack);
  drawing.SolidBrush(kRed);
  for (int i = 1; i <= 5; ++i) {
    RebuildHandleRegion(m_rgnHandle[i], m_ptCurrent[i]);
    DrawHandle(pDC, m_ptCurrent[i]);
  }
}

void CUserFaceBox::DrawSelectMark(CDC* pDC) {
  if (IsMovable(m_nSelectedIndex)) DrawSelectionSquare(pDC, m_ptCurrent[m_nSelectedIndex], kRed);
}

// Tests the fixed ends too, so callers must still check that the index is a movable one.
int CUserFaceBox::PtInRegion(CPoint pt) { return HitHandle(m_rgnHandle, kHandleCount, pt); }

void CUserFaceBox::SetMouseCursor() {
  HCURSOR cursor = IDC_ARROW;
  if (IsCheekOrJaw(m_nHoverIndex)) cursor = IDC_SIZEALL;
  else if (m_nHoverIndex == 3) cursor = IDC_SIZENS;
  SetParentCursor(m_pParent, cursor);
}

void CUserFaceBox::OnLButtonDown(UINT, CPoint pt) {
  m_nSelectedIndex = -1;
  m_nPressedIndex = PtInRegion(pt);
  if (IsMovable(m_nPressedIndex)) {
    // The reference is the handle's centre, not the mouse point, because the first drag step draws
    // the old mark at this position.
    m_ptDragRef = m_ptPressAnchor = RegionCenter(m_rgnHandle[m_nPressedIndex]);
  }
  m_nButtonDown = 1;
}

void CUserFaceBox::OnMouseMove(UINT, CPoint pt) {
  m_nHoverIndex = PtInRegion(pt);
  SetMouseCursor();
  const int i = m_nPressedIndex;
  // Hover and cursor are updated on every move; what follows runs only while a movable handle is
  // held.
  if (!IsMovable(i) || !m_nButtonDown) return;

  m_nDragging = 1;
  CWindowDCScope windowDC(m_pParent);
  CDC* dc = windowDC.get();
  SetParentCursor(m_pParent, IDC_ARROW);
  ScopedDrawing drawing(dc, 1, kWhite);
  drawing.SolidBrush(kBlack);
  drawing.RasterMode(R2_XORPEN);

  // The old mark is erased by drawing it again in XOR mode.
  m_ptCurrent[i] = pt;
  // The region must follow the point before the last line of this method reads its centre.
  RebuildHandleRegion(m_rgnHandle[i], m_ptCurrent[i]);
  DrawHandle(dc, m_ptDragRef);
  DrawHandle(dc, m_ptCurrent[i]);
  if (IsCheekOrJaw(i) && MirrorInForce(*this)) {
    const int j = MirrorOf(i);
    DrawHandle(dc, m_ptCurrent[j]);
    // The partner takes the same step with x reversed: from reference (100, 80) to mouse (104, 77)
    // it moves by (-4, -3). No limit applies during the drag; the release does the clamping.
    m_ptCurrent[j].Offset(m_ptDragRef.x - pt.x, pt.y - m_ptDragRef.y);
    RebuildHandleRegion(m_rgnHandle[j], m_ptCurrent[j]);
    DrawHandle(dc, m_ptCurrent[j]);
  }
  // Has to come last, since both the erasing and the mirror step need the previous reference.
  m_ptDragRef = RegionCenter(m_rgnHandle[i]);
}

void CUserFaceBox::OnLButtonUp(UINT, CPoint) {
  // A press without a drag changes nothing. The release point is ignored; the last mouse move has
  // already placed the handle.
  if (IsMovable(m_nPressedIndex) && m_nDragging) CommitMove(*this, m_nPressedIndex);
  m_nDragging = 0;
  m_nPressedIndex = -1;
}

int CUserFaceBox::OnRButtonUp(UINT, CPoint pt) {
  m_nSelectedIndex = PtInRegion(pt);
  // The last two flags stand for up and down, the only ones set for handle 3.
  if (IsCheekOrJaw(m_nSelectedIndex)) return SetDirections(m_nDirection, {1, 1, 1, 1}, 2);
  if (m_nSelectedIndex == 3) return SetDirections(m_nDirection, {0, 0, 1, 1}, 1);
  return SetDirections(m_nDirection, {0, 0, 0, 0}, -1);
}

// Nudges the handle selected by the right button. The displacement is measured from the start each
// time, so three nudges of (1, 0) add up to (6, 0).
void CUserFaceBox::ChangePointByArrowBtn(int dx, int dy) {
  const int i = m_nSelectedIndex;
  if (!IsMovable(i)) return;
  m_ptCurrent[i].Offset(dx, dy);
  RebuildHandleRegion(m_rgnHandle[i], m_ptCurrent[i]);
  if (IsCheekOrJaw(i) && MirrorInForce(*this)) {
    const int j = MirrorOf(i);
    m_ptCurrent[j].Offset(-dx, dy);
    RebuildHandleRegion(m_rgnHandle[j], m_ptCurrent[j]);
  }
  CommitMove(*this, i);
}

void CUserFaceBox::LimitMovement(int index) {
  if (index < 0 || index >= kHandleCount) return;
  const bool mirror = MirrorInForce(*this);
  const int j = MirrorOf(index);
  const CPoint start = m_ptStart[index];
  CPoint& p = m_ptCurrent[index];

  // x: the mirror moves the other way, so a clamp at one bound puts it at
  // the opposite bound of its own range.
  const bool clampsX = index != 3 || mirror;
  if (clampsX) {
    if (p.x < start.x - kLimit) {
      p.x = start.x - kLimit;
      // With starts at x 100 and 200, a handle pulled to 85 stops at 88 and its partner is put at
      // 212. Handle 3 is excluded because the write would land on the handle itself and undo the
      // clamp.
      if (mirror && index != 3) m_ptCurrent[j].x = m_ptStart[j].x + kLimit;
    } else if (p.x > start.x + kLimit) {
      p.x = start.x + kLimit;
      if (mirror && index != 3) m_ptCurrent[j].x = m_ptStart[j].x - kLimit;
    }
  }
  // y: the ends stay on their line; the mirror moves the same way.
  if (index == 0 || index == 6) return;
  if (p.y < start.y - kLimit) {
    p.y = start.y - kLimit;
    if (mirror && index != 3) m_ptCurrent[j].y = m_ptStart[j].y - kLimit;
  } else if (p.y > start.y + kLimit) {
    p.y = start.y + kLimit;
    if (mirror && index != 3) m_ptCurrent[j].y = m_ptStart[j].y + kLimit;
  }
}

CString CUserFaceBox::OnMouseMoveForHelp(UINT, CPoint pt) {
  switch (PtInRegion(pt)) {
    case 1:
    case 5: return "4방향 이동이 가능하며 특히 볼의 형상을 조절할 수 있습니다.";
    case 2:
    case 4: return "4방향 이동이 가능하며 특히 턱부분과 얼굴의 외형을 조절할 수 있습니다.";
    case 3: return "상하 이동이 가능하며 턱의 길이를 조절할 수 있습니다.";
    default: return "얼굴의 외형을 바꿉니다.";
  }
}

// Leaves m_ptDisplacement as it is, so the committed move is still reported; ReturnToStart also
// clears it.
void CUserFaceBox::ResetMark() {
  // The wider regions make the handles easy to catch again where they
  // started.
  for (int i = 0; i < kHandleCount; ++i) {
    m_ptCurrent[i] = m_ptStart[i];
    RebuildHandleRegion(m_rgnHandle[i], m_ptStart[i], 6);
  }
}

void CUserFaceBox::ReturnToStart() {
  for (int i = 0; i < kHandleCount; ++i) {
    m_ptCurrent[i] = m_ptStart[i];
    RebuildHandleRegion(m_rgnHandle[i], m_ptStart[i]);
    m_ptDisplacement[i] = CPoint();
  }
}

// The handle found under the mouse by the last OnMouseMove, not the pressed or selected one.
int CUserFaceBox::GetChoNum() { return m_nHoverIndex; }

CPoint CUserFaceBox::GetCenterPoint(CPoint a, CPoint b) {
  return CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
}
