// The eye box, written once for CUserLeftEyeBox and CUserRightEyeBox (two
// classes with the same members; the left one adds m_nRecapture).
#pragma once

#include "mark_box_impl.h"

#include <algorithm>
#include <utility>

namespace tolvane_detail::eye {

constexpr int kCount = 12;
constexpr int kBrowMiddle = 9;
constexpr int kBrowThickness = 11;
constexpr int kMargin = 5;     // handles stay this far inside the limit box
constexpr int kOpenStep = 8;   // how far MakeOpenedEye lifts each lid

// True when the class has an m_nRecapture member, so the if constexpr branches below vanish for
// the class without it.
template <class Box>
constexpr bool kHasRecapture = requires(Box b) { b.m_nRecapture; };

// The corner handles come in pairs kept on one point: 0/7 and 3/4.
inline int CornerPartner(int i) {
  switch (i) {
    case 0: return 7;
    case 7: return 0;
    case 3: return 4;
    case 4: return 3;
    default: return -1;
  }
}

// The common setup runs first, then the members particular to the eye. m_nRecapture starts at 1 so
// that the first press on the eyebrow's middle captures the offset.
template <class Box>
void Create(Box& box, CWnd* parent) {
  CreateMarkBox(box, parent);
  box.m_ptBrowOffset = CPoint();
  if constexpr (kHasRecapture<Box>) box.m_nRecapture = 1;
}

// Expects twelve points. The lines join 8, 9 and 10 along the brow and 9 to 11 for its thickness;
// the handles come last and cover the line ends.
template <class Box>
void DrawMarkAndLine(Box&, CDC* dc, const POINT* pts) {
  if (!dc || !pts) return;
  dc->MoveTo(pts[8]);
  dc->LineTo(pts[9]);
  dc->LineTo(pts[10]);
  dc->MoveTo(pts[9]);
  dc->LineTo(pts[11]);
  for (int i = 0; i < kCount; ++i) DrawHandle(dc, pts[i]);
}

template <class Box>
void SetMouseCursor(Box& box) {
  const int i = box.m_nHoverIndex;
  HCURSOR cursor = IDC_ARROW;
  if (i == kBrowThickness && box.m_nTilted == 0) cursor = IDC_SIZENS;
  else if (i >= 0 && i < kCount) cursor = IDC_SIZEALL;
  SetParentCursor(box.m_pParent, cursor);
}

// The offset runs from the middle to the thickness handle, and its y is negative when that handle
// is above: middle (100, 80) and thickness (100, 65) give (0, -15).
template <class Box>
void CaptureBrowOffset(Box& box, CPoint middleCentre) {
  box.m_ptBrowOffset = CPoint(box.m_ptCurrent[kBrowThickness] - middleCentre);
}

template <class Box>
void OnLButtonDown(Box& box, CPoint pt) {
  if (PressMark(box, pt) != kBrowMiddle) return;
  // With m_nRecapture, the offset is captured once and then held until a release that ends a drag
  // of the middle sets the flag back to 1.
  if constexpr (kHasRecapture<Box>) {
    if (box.m_nRecapture != 1) return;
    box.m_nRecapture = 0;
  }
  CaptureBrowOffset(box, box.m_ptPressAnchor);
}

// On an upright face the thickness handle takes only vertical movement, so a mouse move of (4, -6)
// counts as (0, -6).
template <class Box>
CPoint GetDiffPoint(Box& box, CPoint pt, CPoint ref) {
  if (box.m_nPressedIndex == kBrowThickness && box.m_nTilted == 0) return CPoint(0, pt.y - ref.y);
  return CPoint(pt.x - ref.x, pt.y - ref.y);
}

template <class Box>
void AdjustTrickMarks(Box& box, CPoint d, int i) {
  if (i < 0 || i >= kCount) return;
  box.m_ptCurrent[i] += d;
  box.m_ptTarget[i] += d;
  RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptCurrent[i]);
  const int partner = CornerPartner(i);
  if (partner < 0) return;
  // The partner copies the position instead of adding d itself, so the pair shares one point even
  // if it had drifted apart.
  box.m_ptCurrent[partner] = box.m_ptCurrent[i];
  box.m_ptTarget[partner] = box.m_ptTarget[i];
  RebuildHandleRegion(box.m_rgnHandle[partner], box.m_ptCurrent[partner]);
}

// Recomputed from the start points each time, so repeated calls do not add up.
template <class Box>
void SetDiffPoint(Box& box) {
  for (int k = 0; k < kCount; ++k) box.m_ptDisplacement[k] = CPoint(box.m_ptTarget[k] - box.m_ptStart[k]);
}

// The thickness handle follows the eyebrow's middle.
template <class Box>
void ResetMarkPoints(Box& box, int i, CPoint d) {
  if (i != kBrowMiddle) return;
  box.m_ptCurrent[kBrowThickness] += d;
  box.m_ptTarget[kBrowThickness] = box.m_ptCurrent[kBrowThickness];
  RebuildHandleRegion(box.m_rgnHandle[kBrowThickness], box.m_ptCurrent[kBrowThickness]);
}

// The eyebrow of a tilted face, in the rotated frame: the middle stays
// between the two ends and in the upper half of the limit box, and the
// thickness handle keeps its height above the middle, at least 5 pixels.
inline void LimitBrowInFrame(POINT* tmp, const POINT* rref, int i, CPoint browOffset) {
  POINT& middle = tmp[kBrowMiddle];
  POINT& thickness = tmp[kBrowThickness];
  if (i == kBrowThickness) {
    // The thickness handle is put straight above the middle before the box limits below, which may
    // then still shift it.
    thickness.x = middle.x;
    if (thickness.y > middle.y - kMargin) thickness.y = middle.y - kMargin;
  }
  tmp[i].x = ClampBetween(tmp[i].x, rref[0].x + kMargin, rref[1].x - kMargin);
  tmp[i].y = ClampBetween(tmp[i].y, rref[0].y + kMargin, rref[2].y - kMargin);
  if (i != kBrowMiddle) return;
  middle.x = ClampBetween(middle.x, tmp[8].x, tmp[10].x);
  // The lower bound leaves room for the thickness handle. With the box from y 20 to 120 and an
  // offset of -15, the middle stays between 40 and 70; at 40 the thickness handle sits at 25, just
  // inside the margin.
  middle.y = ClampBetween(middle.y, rref[0].y - browOffset.y + kMargin, (rref[0].y + rref[2].y) / 2);
  thickness = POINT{middle.x, middle.y + browOffset.y};
  // With a large offset the bounds above cross and ClampBetween returns the upper one, so the
  // thickness handle may still need limiting: an offset of -60 puts the middle at 70 and this
  // handle at 10, raised here to 25.
  thickness.y = ClampBetween(thickness.y, rref[0].y + kMargin, middle.y - kMargin);
}

template <class Box>
void LimitMovement(Box& box, int i) {
  if (i < 0 || i >= kCount) return;
  if (box.m_nTilted == 0) {
    const CPoint* r = box.m_ptReference;
    box.m_ptTarget[i].x = ClampBetween(box.m_ptTarget[i].x, r[0].x + kMargin, r[1].x - kMargin);
    box.m_ptTarget[i].y = ClampBetween(box.m_ptTarget[i].y, r[0].y + kMargin, r[2].y - kMargin);
  } else {
    POINT before[kCount];
    POINT tmp[kCount];
    POINT rref[4];
    box.CalTempPoints(tmp, rref);
    // An untouched copy is kept so that TakeBackChanged can tell which points the limits moved.
    std::copy(tmp, tmp + kCount, before);
    LimitBrowInFrame(tmp, rref, i, box.m_ptBrowOffset);
    TakeBackChanged(FrameOf(box), before, tmp, box.m_ptTarget, kCount);
  }
  // Either handle of a corner may have been limited; its partner follows.
  const int partner = CornerPartner(i);
  if (partner >= 0) box.m_ptTarget[partner] = box.m_ptTarget[i];
  // Limits act on the targets; copying them over makes the drawn positions agree before the
  // regions are rebuilt.
  for (int k = 0; k < kCount; ++k) box.m_ptCurrent[k] = box.m_ptTarget[k];
  RebuildAllRegions(box);
}

// Moves no handle: for an index from 0 to 7 it rebuilds the regions of those eight around their
// current positions.
template <class Box>
void ReturnStartPosition(Box& box, int i) {
  if (i < 0 || i >= 8) return;
  for (int k = 0; k < 8; ++k) RebuildHandleRegion(box.m_rgnHandle[k], box.m_ptCurrent[k]);
}

// What a release or a nudge of handle i by d commits.
template <class Box>
void CommitMove(Box& box, int i, CPoint d) {
  // The order matters: the thickness handle follows the middle before the limits look at both, and
  // the displacements are taken only once the limits have settled the targets.
  box.ResetMarkPoints(i, d);
  box.LimitMovement(i);
  box.SetDiffPoint();
  box.ReturnStartPosition(i);
  box.m_nChanged = 1;
}

template <class Box>
void OnLButtonUp(Box& box, CPoint pt) {
  const int i = box.m_nPressedIndex;
  if (i >= 0 && i < kCount && box.m_nDragging) {
    // GetDiffPoint reads m_nPressedIndex, so the index may be cleared only after this call. The
    // difference serves ResetMarkPoints; it is not added to handle i here.
    CommitMove(box, i, box.GetDiffPoint(pt, box.m_ptPressAnchor));
    if constexpr (kHasRecapture<Box>) {
      if (i == kBrowMiddle && box.m_nRecapture == 0) box.m_nRecapture = 1;
    }
  }
  box.m_nPressedIndex = -1;
  box.m_nDragging = 0;
}

template <class Box>
int OnRButtonUp(Box& box, CPoint pt) {
  const int i = box.m_nSelectedIndex = box.PtInRegion(pt);
  if (i >= 0) {
    box.m_ptPressAnchor = RegionCenter(box.m_rgnHandle[i]);
    // A nudge of the middle has no left press before it, so the offset that the tilted limits use
    // is captured at selection.
    if (i == kBrowMiddle) CaptureBrowOffset(box, box.m_ptPressAnchor);
  }
  if (i == kBrowThickness) return SetDirections(box.m_nDirection, {0, 0, 1, 1}, 1);
  if (i >= 0) return SetDirections(box.m_nDirection, {1, 1, 1, 1}, 2);
  return SetDirections(box.m_nDirection, {0, 0, 0, 0}, -1);
}

template <class Box>
void ChangePointByArrowBtn(Box& box, int dx, int dy) {
  const int i = box.m_nSelectedIndex;
  if (i < 0 || i >= kCount) return;
  // Only the target is moved; LimitMovement then copies it to the current position, so a step
  // beyond the box margin ends on the margin.
  box.m_ptTarget[i].Offset(dx, dy);
  CommitMove(box, i, CPoint(dx, dy));
}

// Changes the target alone; the drawn position and the region follow when LimitMovement next runs.
template <class Box>
void SetHeightEyeBrow(Box& box) {
  box.m_ptTarget[kBrowThickness] =
      CPoint(box.m_ptTarget[kBrowMiddle].x, box.m_ptTarget[kBrowMiddle].y + box.m_ptBrowOffset.y);
}

// Shared tail of closing and opening: the lids' middle handles 1, 2, 5, 6
// are committed as they are, without limits.
template <class Box>
void CommitLids(Box& box) {
  // The targets have to be updated before SetDiffPoint, which measures displacement from them.
  for (int k : {1, 2, 5, 6}) {
    RebuildHandleRegion(box.m_rgnHandle[k], box.m_ptCurrent[k]);
    box.m_ptTarget[k] = box.m_ptCurrent[k];
  }
  box.SetDiffPoint();
  box.m_nChanged = 1;
  box.m_nPressedIndex = -1;
  box.m_nDragging = 0;
}

template <class Box>
void MakeClosedEye(Box& box) {
  // 1 lies across from 6, and 2 across from 5.
  for (auto [upper, lower] : {std::pair{1, 6}, std::pair{2, 5}}) {
    CPoint& a = box.m_ptCurrent[upper];
    CPoint& b = box.m_ptCurrent[lower];
    // Both lids meet at the midpoint, halved in integers: (40, 50) and (42, 61) meet at (41, 55).
    // The point is computed before either handle is overwritten.
    a = b = CPoint((a.x + b.x) / 2, (a.y + b.y) / 2);
  }
  CommitLids(box);
}

// Works from the current positions, so each call widens the gap by another 16 pixels: lids closed
// at y 55 go to 47 and 63.
template <class Box>
void MakeOpenedEye(Box& box) {
  box.m_ptCurrent[1].y -= kOpenStep;
  box.m_ptCurrent[2].y -= kOpenStep;
  box.m_ptCurrent[5].y += kOpenStep;
  box.m_ptCurrent[6].y += kOpenStep;
  CommitLids(box);
}

// Clears the displacements along with the positions but leaves m_nChanged and the selection as
// they are.
template <class Box>
void ReturnToStart(Box& box) {
  for (int k = 0; k < kCount; ++k) {
    box.m_ptCurrent[k] = box.m_ptTarget[k] = box.m_ptStart[k];
    RebuildHandleRegion(box.m_rgnHandle[k], box.m_ptStart[k]);
    box.m_ptDisplacement[k] = CPoint();
  }
}

inline CString HelpText(int i) {
  if (i >= 0 && i <= 7) return "4방향 이동이 가능하며 눈의 모양을 조절할 수 있습니다.";
  switch (i) {
    case 8: return "4방향 이동이 가능하며 눈썹 왼쪽의 모양을 조절할 수 있습니다.";
    case 9: return "4방향 이동이 가능하며 눈썹 왼쪽과 오른쪽의 모양을 동시에 조절할 수 있습니다.";
    case 10: return "4방향 이동이 가능하며 눈썹 오른쪽의 모양을 조절할 수 있습니다.";
    case 11: return "상하 이동이 가능하며 눈썹의 두께를 조절할 수 있습니다.";
    default: return "눈과 눈썹의 모양을 바꿉니다.";
  }
}

}  // namespace tolvane_detail::eye
