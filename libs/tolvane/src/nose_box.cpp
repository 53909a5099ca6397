/*
 * Lets the user reshape a nose with two sides (0 and 2), a length handle (1) and a nostril handle
 * (3), on top of the shared mark box templates. There are no separate targets, so dragging and
 * limiting both work directly on the current points. A release or an arrow nudge goes through
 * CommitMove, which moves the dependent handles, applies the limits and then computes the
 * displacements. On an upright face ResetMarkPoints moves the dependent handles; on a tilted one
 * LimitTilted derives them in the rotated frame.
 */
#include <tolvane/nose_box.h>

#include "mark_box_impl.h"

#include <algorithm>

using namespace tolvane_detail;

namespace {

constexpr int kCount = CUserNoseBox::kHandleCount;
constexpr int kLength = 1;
constexpr int kNostrils = 3;
constexpr int kSideGap = 20;     // each side keeps this far from handle 1
constexpr int kNostrilGap = 25;  // nostrils at least this far above handle 1

bool IsSide(int i) { return i == 0 || i == 2; }

// The untilted rules on points p with limit corners r: the sides stay 20
// pixels from the length handle and inside the box, the length handle stays
// 25 below the nostrils and 12 above the bottom and carries the sides' height.
void LimitShape(POINT* p, const POINT* r, int i) {
  if (IsSide(i)) {
    // Both sides are limited whichever one moved, since the other has been moved with it. With
    // handle 1 at x 200 they stay at or beyond 180 and 220, unless the box edges below push them
    // back in.
    p[0].x = std::min<int>(p[0].x, p[kLength].x - kSideGap);
    p[2].x = std::max<int>(p[2].x, p[kLength].x + kSideGap);
    p[0].x = std::max<int>(p[0].x, r[0].x + 5);
    p[2].x = std::min<int>(p[2].x, r[1].x - 5);
  } else if (i == kLength) {
    p[kLength].y = std::max<int>(p[kLength].y, p[kNostrils].y + kNostrilGap);
    // Comes second, so the bottom wins over the nostril gap. With the nostrils at 150 and the
    // bottom at 200, the handle stays between 175 and 188.
    p[kLength].y = std::min<int>(p[kLength].y, r[3].y - 12);
    // Sets the sides level with handle 1, whatever height they had before.
    p[0].y = p[2].y = p[kLength].y;
  } else if (i == kNostrils) {
    p[kNostrils].y = std::max<int>(p[kNostrils].y, r[0].y + 10);
    // Comes after the top limit, so the gap to handle 1 wins if there is no room for both.
    p[kNostrils].y = std::min<int>(p[kNostrils].y, p[kLength].y - kNostrilGap);
  }
}

void LimitTilted(CUserNoseBox& box, int i) {
  POINT before[kCount];
  POINT tmp[kCount];
  POINT rref[4];
  box.CalTempPoints(tmp, rref);
  // Has to be taken before any limit is applied, as TakeBackChanged is given both states.
  std::copy(tmp, tmp + kCount, before);

  if (i == kLength) {
    // Handles 1 and 3 share one vertical line in the frame, so the one that moved takes the
    // other's x.
    tmp[kLength].x = tmp[kNostrils].x;
    tmp[0].y = tmp[2].y = tmp[kLength].y;
  } else if (i == kNostrils) {
    tmp[kNostrils].x = tmp[kLength].x;
  }
  tmp[i].x = ClampBetween(tmp[i].x, rref[0].x + 5, rref[1].x - 5);
  tmp[i].y = ClampBetween(tmp[i].y, rref[0].y + 10, rref[2].y - 10);
  // The upright rules are used again here on the frame's points and corners, on top of the box
  // margins.
  LimitShape(tmp, rref, i);

  // The sides widen or narrow together about handle 1, measured against the
  // start shape in the same frame, and share its height.
  if (IsSide(i)) {
    POINT s[kCount];
    // The start shape goes through the same frame so that its widths can be compared; the limit
    // box is not needed again.
    MapIntoFrame(box, box.m_ptStart, s, nullptr);
    // The other side gets the same change in width. With starts at 80, 100 and 120, pulling side 0
    // to 70 widens it from 20 to 30, so side 2 goes to 130.
    if (i == 0) tmp[2].x = s[2].x + ((tmp[kLength].x - tmp[0].x) - (s[kLength].x - s[0].x));
    else tmp[0].x = s[0].x - ((tmp[2].x - tmp[kLength].x) - (s[2].x - s[kLength].x));
    tmp[0].y = tmp[2].y = tmp[kLength].y;
  }
  TakeBackChanged(FrameOf(box), before, tmp, box.m_ptCurrent, kCount);
}

void CommitMove(CUserNoseBox& box, int i, CPoint d) {
  // Runs before the limits, so that they see the dependent handles in their new places.
  if (box.m_nTilted == 0) box.ResetMarkPoints(i, d);
  box.LimitMovement(i);
  box.SetDiffPoint();
  box.m_nChanged = 1;
}

}  // namespace

CUserNoseBox::CUserNoseBox() { Create(nullptr); }

CUserNoseBox::CUserNoseBox(CWnd* parent) { Create(parent); }

CUserNoseBox::~CUserNoseBox() {
  for (CRgn& region : m_rgnHandle) region.DeleteObject();
}

void CUserNoseBox::Create(CWnd* parent) {
  CreateMarkBox(*this, parent);
}

// As for the mouth, m_ptReference must be filled beforehand in the coordinates of pts, because it
// is shifted in place.
CPoint CUserNoseBox::Initialize(CSize size, POINT* pts, CPoint base, int tilted) {
  return InitializeMarks(*this, size, pts, base, tilted);
}

void CUserNoseBox::Draw(CDC* pDC) {
  DrawControlPoint(pDC);
  DrawSelectMark(pDC);
}

void CUserNoseBox::DrawControlPoint(CDC* pDC) { DrawMarkControlPoints(*this, pDC); }

// Joins the sides through handle 1 and runs a stem from there to the nostrils. The caller sets up
// the drawing mode, which lets the rubber band use the same shape.
void CUserNoseBox::DrawMarkAndLine(CDC* pDC, POINT* pts) {
  if (!pDC || !pts) return;
  pDC->MoveTo(pts[0]);
  pDC->LineTo(pts[kLength]);
  pDC->LineTo(pts[2]);
  pDC->MoveTo(pts[kLength]);
  pDC->LineTo(pts[kNostrils]);
  for (int i = 0; i < kCount; ++i) DrawHandle(pDC, pts[i]);
}

void CUserNoseBox::DrawSelectMark(CDC* pDC) { DrawMarkSelection(*this, pDC); }

void CUserNoseBox::TrickDrawMarks(CDC* pDC, int index) { TrickDraw(*this, pDC, index, kWhite); }

int CUserNoseBox::PtInRegion(CPoint pt) { return HitTest(*this, pt); }

void CUserNoseBox::SetMouseCursor() {
  const int i = m_nHoverIndex;
  HCURSOR cursor = IDC_ARROW;
  if (i >= 0 && i < kCount) {
    if (m_nTilted != 0) cursor = IDC_SIZEALL;
    else cursor = IsSide(i) ? IDC_SIZEWE : IDC_SIZENS;
  }
  SetParentCursor(m_pParent, cursor);
}

void CUserNoseBox::OnLButtonDown(UINT, CPoint pt) { PressMark(*this, pt); }

void CUserNoseBox::OnMouseMove(UINT, CPoint pt) { DragMark(*this, pt); }

void CUserNoseBox::OnLButtonUp(UINT, CPoint pt) {
  const int i = m_nPressedIndex;
  // GetDiffPoint depends on m_nPressedIndex, so the index may be cleared only after this call.
  if (i >= 0 && i < kCount && m_nDragging) CommitMove(*this, i, GetDiffPoint(pt, m_ptPressAnchor));
  m_nPressedIndex = -1;
  m_nDragging = 0;
}

int CUserNoseBox::OnRButtonUp(UINT, CPoint pt) {
  m_nSelectedIndex = PtInRegion(pt);
  // A side sets only the first two flags, the ones for left and right.
  if (IsSide(m_nSelectedIndex)) return SetDirections(m_nDirection, {1, 1, 0, 0}, 0);
  if (m_nSelectedIndex >= 0) return SetDirections(m_nDirection, {0, 0, 1, 1}, 1);
  return SetDirections(m_nDirection, {0, 0, 0, 0}, -1);
}

void CUserNoseBox::RemakePoint(CPoint pt) { RemakeMarkPoint(*this, pt); }

void CUserNoseBox::AdjustTrickMarks(CPoint d, int index) {
  if (index < 0 || index >= kCount) return;
  m_ptCurrent[index] += d;
  RebuildHandleRegion(m_rgnHandle[index], m_ptCurrent[index]);
}

CPoint CUserNoseBox::GetDiffPoint(CPoint pt, CPoint ref) {
  const CPoint d(pt.x - ref.x, pt.y - ref.y);
  if (m_nTilted != 0) return d;
  // On an upright face each handle has one axis: (7, -4) becomes (7, 0) for a side and (0, -4) for
  // handles 1 and 3.
  return IsSide(m_nPressedIndex) ? CPoint(d.x, 0) : CPoint(0, d.y);
}

// Upright face only: a side mirrors the other, the length handle carries
// both sides.
void CUserNoseBox::ResetMarkPoints(int index, CPoint d) {
  if (m_nTilted != 0) return;
  // Moves a point together with its region, so the two stay in step.
  auto move = [this](int k, int dx, int dy) {
    m_ptCurrent[k].Offset(dx, dy);
    RebuildHandleRegion(m_rgnHandle[k], m_ptCurrent[k]);
  };
  if (IsSide(index)) {
    // Mirrors the step: moving side 0 by -6 moves side 2 by +6, which keeps the nose centred on
    // handle 1.
    move(2 - index, -d.x, d.y);
  } else if (index == kLength) {
    move(0, d.x, d.y);
    move(2, d.x, d.y);
  }
}

void CUserNoseBox::LimitMovement(int index) {
  if (index < 0 || index >= kCount) return;
  if (m_nTilted == 0) LimitShape(m_ptCurrent, m_ptReference, index);
  else LimitTilted(*this, index);
  // The limits may have moved several handles, so all regions are rebuilt, not just that of index.
  RebuildAllRegions(*this);
}

void CUserNoseBox::SetDiffPoint() {
  for (int k = 0; k < kCount; ++k) m_ptDisplacement[k] = CPoint(m_ptCurrent[k] - m_ptStart[k]);
}

void CUserNoseBox::ChangePointByArrowBtn(int dx, int dy) {
  const int i = m_nSelectedIndex;
  if (i < 0 || i >= kCount) return;
  // The selected handle is moved here because CommitMove expects it in its new place and uses the
  // difference only for the dependent handles.
  m_ptCurrent[i].Offset(dx, dy);
  CommitMove(*this, i, CPoint(dx, dy));
}

CString CUserNoseBox::OnMouseMoveForHelp(UINT, CPoint pt) {
  switch (PtInRegion(pt)) {
    case 0: return "좌우로 이동이 가능하며 코의 폭을 조절할 수 있습니다.";
    case 1: return "상하로 이동이 가능하며 코의 길이를 조절할 수 있습니다.";
    case 2: return "좌우로 이동이 가능하며 코의 넓이를 조절할 수 있습니다.";
    case 3: return "상하로 이동이 가능하며 코구멍의 모양을 조절할 수 있습니다.";
    default: return "코의 모양을 바꿉니다.";
  }
}

// Clears the displacements but leaves m_nChanged as it is.
void CUserNoseBox::ReturnToStart() {
  for (int k = 0; k < kCount; ++k) {
    m_ptCurrent[k] = m_ptStart[k];
    m_ptDisplacement[k] = CPoint();
  }
  RebuildAllRegions(*this);
}

// Maps the current points, since this box limits those directly. Either output may be null and is
// then skipped.
void CUserNoseBox::CalTempPoints(POINT* tmp, POINT* refs) { MapIntoFrame(*this, m_ptCurrent, tmp, refs); }

// The way back from the frame for all handles; does nothing if either pointer is null.
void CUserNoseBox::ReturnTempPoints(POINT* tmp, POINT* out) { MapOutOfFrame(*this, tmp, out); }
