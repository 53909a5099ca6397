/*
 * Lets the user reshape a mouth with two corners (0 and 2), two lips (1 and 3) and a centre (4),
 * using the shared mark box templates for pressing, dragging and drawing. Each drag step moves
 * only the pressed handle, in both its current and its target point. On release or after an arrow
 * nudge, CommitMove moves the mirrored corner, limits the targets, copies them to the current
 * points, computes the displacements and rebuilds the regions, in that order.
 */
#include <tolvane/mouth_box.h>

#include "mark_box_impl.h"

#include <algorithm>

using namespace tolvane_detail;

namespace {

constexpr int kCount = CUserMouthBox::kHandleCount;
constexpr int kCentre = 4;

bool IsCorner(int i) { return i == 0 || i == 2; }

// The corners mirror each other only on an upright face with mirroring on.
bool MirrorInForce(const CUserMouthBox& box) { return box.m_nTilted == 0 && box.m_nMirror == 1; }

// An upright face: the corners keep 50 pixels from the centre's start on
// their side of the mouth and stay in the limit box, above its bottom by
// 20; the lips keep 15 pixels from the centre.
void LimitUpright(CUserMouthBox& box, int i) {
  // The limits work on the targets. Corner 0 of the limit box gives its left and top, corner 1 its
  // right and corner 3 its bottom.
  CPoint* t = box.m_ptTarget;
  const CPoint* r = box.m_ptReference;
  const CPoint centreStart = box.m_ptStart[kCentre];
  switch (i) {
    case 0:
    case 2:
      t[0].x = std::min<int>(t[0].x, centreStart.x - 50);
      // Applied after the 50 pixel rule, so the box edge wins if the two conflict. With the
      // centre's start at 200 and the box's left at 100, the corner stays between 105 and 150.
      t[0].x = std::max<int>(t[0].x, r[0].x + 5);
      t[0].y = std::min<int>(t[0].y, r[3].y - 20);
      t[0].y = std::max<int>(t[0].y, r[0].y + 10);
      if (box.m_nMirror == 1) {
        // The right corner is rebuilt from the left one, whichever was dragged: centre 200 and
        // left 140 give right 260. A drag of corner 2 therefore counts only because
        // ResetMarkPoints has already passed it on to corner 0.
        t[2] = CPoint(2 * t[kCentre].x - t[0].x, t[0].y);
      } else {
        t[2].x = std::max<int>(t[2].x, centreStart.x + 50);
        t[2].x = std::min<int>(t[2].x, r[1].x - 5);
        t[2].y = std::min<int>(t[2].y, r[3].y - 20);
        t[2].y = std::max<int>(t[2].y, r[0].y + 10);
      }
      break;
    case 1:
      t[1].y = std::max<int>(t[1].y, r[0].y + 10);
      t[1].y = std::min<int>(t[1].y, t[kCentre].y - 15);
      break;
    case 3:
      t[3].y = std::min<int>(t[3].y, r[3].y - 10);
      t[3].y = std::max<int>(t[3].y, t[kCentre].y + 15);
      break;
    case kCentre:
      // With the lips at 100 and 150 the centre is held between 115 and 135.
      t[kCentre].y = std::max<int>(t[kCentre].y, t[1].y + 15);
      t[kCentre].y = std::min<int>(t[kCentre].y, t[3].y - 15);
      break;
  }
}

// A tilted face: in the rotated frame the lips and the centre share one
// vertical line and every handle stays in the limit box.
void LimitTilted(CUserMouthBox& box, int i) {
  POINT before[kCount];
  POINT tmp[kCount];
  POINT rref[4];
  box.CalTempPoints(tmp, rref);
  // TakeBackChanged receives the points as they were before and after limiting, so this copy must
  // precede the first change.
  std::copy(tmp, tmp + kCount, before);
  // Only the moved handle is brought back to the line: a lip takes the centre's x, the centre
  // takes that of handle 1.
  if (i == 1 || i == 3) tmp[i].x = tmp[kCentre].x;
  if (i == kCentre) tmp[kCentre].x = tmp[1].x;
  tmp[i].x = ClampBetween(tmp[i].x, rref[0].x + 5, rref[1].x - 5);
  tmp[i].y = ClampBetween(tmp[i].y, rref[0].y + 10, rref[2].y - 10);
  TakeBackChanged(FrameOf(box), before, tmp, box.m_ptTarget, kCount);
}

void CommitMove(CUserMouthBox& box, int i, CPoint d) {
  // d is the whole movement since the press, because the other corner stood still during the drag.
  // This must run before the limits, which derive corner 2 from corner 0.
  if (MirrorInForce(box)) box.ResetMarkPoints(i, d);
  box.LimitMovement(i);
  box.SetDiffPoint();
  box.ReturnStartPosition(i);
  box.m_nChanged = 1;
}

}  // namespace

CUserMouthBox::CUserMouthBox() { Create(nullptr); }

CUserMouthBox::CUserMouthBox(CWnd* parent) { Create(parent); }

CUserMouthBox::~CUserMouthBox() {
  for (CRgn& region : m_rgnHandle) region.DeleteObject();
}

void CUserMouthBox::Create(CWnd* parent) {
  CreateMarkBox(*this, parent);
  // The shared setup does not touch the mirror switch.
  m_nMirror = 1;
}

// m_ptReference must already hold the limit box in the same coordinates as pts. It is shifted in
// place, so it has to be filled again before another call. Points are moved, not scaled: (90, 100)
// with base (50, 60) and offset (10, 10) becomes (50, 50).
CPoint CUserMouthBox::Initialize(CSize size, POINT* pts, CPoint base, int tilted) {
  return InitializeMarks(*this, size, pts, base, tilted);
}

void CUserMouthBox::Draw(CDC* pDC) {
  DrawControlPoint(pDC);
  DrawSelectMark(pDC);
}

void CUserMouthBox::DrawControlPoint(CDC* pDC) { DrawMarkControlPoints(*this, pDC); }

// Sets no pen, brush or raster mode, because it serves both the normal drawing and the XOR rubber
// band.
void CUserMouthBox::DrawMarkAndLine(CDC* pDC, POINT* pts) {
  if (!pDC || !pts) return;
  pDC->MoveTo(pts[0]);
  pDC->LineTo(pts[kCentre]);
  pDC->LineTo(pts[2]);
  pDC->MoveTo(pts[1]);
  pDC->LineTo(pts[kCentre]);
  pDC->LineTo(pts[3]);
  for (int i = 0; i < kCount; ++i) DrawHandle(pDC, pts[i]);
}

void CUserMouthBox::DrawSelectMark(CDC* pDC) { DrawMarkSelection(*this, pDC); }

void CUserMouthBox::TrickDrawMarks(CDC* pDC, int index) { TrickDraw(*this, pDC, index, kMagenta); }

int CUserMouthBox::PtInRegion(CPoint pt) { return HitTest(*this, pt); }

void CUserMouthBox::SetMouseCursor() {
  const int i = m_nHoverIndex;
  HCURSOR cursor = IDC_ARROW;
  // On a tilted face every handle shows the four-way cursor, matching GetDiffPoint, which then
  // keeps both axes.
  if (i >= 0 && i < kCount) cursor = (m_nTilted != 0 || IsCorner(i)) ? IDC_SIZEALL : IDC_SIZENS;
  SetParentCursor(m_pParent, cursor);
}

void CUserMouthBox::OnLButtonDown(UINT, CPoint pt) { PressMark(*this, pt); }

void CUserMouthBox::OnMouseMove(UINT, CPoint pt) { DragMark(*this, pt); }

void CUserMouthBox::OnLButtonUp(UINT, CPoint pt) {
  const int i = m_nPressedIndex;
  // The difference must be taken while m_nPressedIndex is still set, since GetDiffPoint reads it
  // to choose the axes.
  if (i >= 0 && i < kCount && m_nDragging) CommitMove(*this, i, GetDiffPoint(pt, m_ptPressAnchor));
  m_nPressedIndex = -1;
  m_nDragging = 0;
}

int CUserMouthBox::OnRButtonUp(UINT, CPoint pt) {
  m_nSelectedIndex = PtInRegion(pt);
  if (IsCorner(m_nSelectedIndex)) return SetDirections(m_nDirection, {1, 1, 1, 1}, 2);
  if (m_nSelectedIndex >= 0) return SetDirections(m_nDirection, {0, 0, 1, 1}, 1);
  return SetDirections(m_nDirection, {0, 0, 0, 0}, 0);
}

void CUserMouthBox::RemakePoint(CPoint pt) { RemakeMarkPoint(*this, pt); }

void CUserMouthBox::AdjustTrickMarks(CPoint d, int index) {
  if (index < 0 || index >= kCount) return;
  m_ptCurrent[index] += d;
  // The target moves along because the limits read the targets and then overwrite the current
  // points.
  m_ptTarget[index] += d;
  RebuildHandleRegion(m_rgnHandle[index], m_ptCurrent[index]);
}

CPoint CUserMouthBox::GetDiffPoint(CPoint pt, CPoint ref) {
  const CPoint d(pt.x - ref.x, pt.y - ref.y);
  // On an upright face the lips and the centre move only vertically: a difference of (7, -4)
  // becomes (0, -4).
  if (m_nTilted == 0 && !IsCorner(m_nPressedIndex)) return CPoint(0, d.y);
  return d;
}

void CUserMouthBox::ResetMarkPoints(int index, CPoint d) {
  if (!IsCorner(index)) return;
  // Swaps 0 and 2.
  const int other = 2 - index;
  m_ptCurrent[other].Offset(-d.x, d.y);
  m_ptTarget[other].Offset(-d.x, d.y);
  RebuildHandleRegion(m_rgnHandle[other], m_ptCurrent[other]);
}

void CUserMouthBox::LimitMovement(int index) {
  if (index < 0 || index >= kCount) return;
  if (m_nTilted == 0) LimitUpright(*this, index);
  else LimitTilted(*this, index);
  // Copies every handle, since limiting one corner can move the other as well.
  for (int k = 0; k < kCount; ++k) m_ptCurrent[k] = m_ptTarget[k];
}

void CUserMouthBox::SetDiffPoint() {
  // Measured at image scale, so there is no factor as in the face box.
  for (int k = 0; k < kCount; ++k) m_ptDisplacement[k] = CPoint(m_ptTarget[k] - m_ptStart[k]);
}

void CUserMouthBox::ChangePointByArrowBtn(int dx, int dy) {
  const int i = m_nSelectedIndex;
  if (i < 0 || i >= kCount) return;
  // Only the target is moved here; LimitMovement brings the current point along.
  m_ptTarget[i].Offset(dx, dy);
  CommitMove(*this, i, CPoint(dx, dy));
}

CString CUserMouthBox::OnMouseMoveForHelp(UINT, CPoint pt) {
  switch (PtInRegion(pt)) {
    case 0:
    case 2: return "4방향 이동이 가능하며 입꼬리의 모양을 조절할 수 있습니다.";
    case 1: return "상하 이동이 가능하며 윗입술의 모양을 조절할 수 있습니다.";
    case 3: return "상하 이동이 가능하며 아랫입술의 모양을 조절할 수 있습니다.";
    case 4: return "상하 이동이 가능하며 윗입술과 아랫입술의 모양을 동시에 조절할 수 있습니다.";
    default: return "입의 모양을 바꿉니다.";
  }
}

void CUserMouthBox::ReturnToStart() {
  for (int k = 0; k < kCount; ++k) {
    m_ptCurrent[k] = m_ptTarget[k] = m_ptStart[k];
    m_ptDisplacement[k] = CPoint();
  }
  // Must follow the loop, because the regions are built from the current points.
  RebuildAllRegions(*this);
}

// Moves no point, whatever the index: it rebuilds the regions around the limited positions.
void CUserMouthBox::ReturnStartPosition(int) { RebuildAllRegions(*this); }

void CUserMouthBox::CalTempPoints(POINT* tmp, POINT* refs) { MapIntoFrame(*this, m_ptTarget, tmp, refs); }

void CUserMouthBox::ReturnTempPoints(POINT* tmp, POINT* out) { MapOutOfFrame(*this, tmp, out); }
