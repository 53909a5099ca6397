/*
 * Holds the face outline as seven points from the left temple down to the chin and up to the right
 * temple, and lets the user drag a point, the whole outline or one of four side marks. The side
 * marks sit on the edges of a rectangle spanned by temples and chin, and dragging one writes back
 * to those three points. Each step goes from OnMouseMove through RemakePoint, and AdjustTrickMarks
 * changes the points and ends by rebuilding the outline region. OnMouseMove returns the movement
 * of a whole-outline drag so that the caller can pass it on to the other features.
 */
#include <fennox/user_face.h>

#include <algorithm>

#include "curves.h"
#include "marker_support.h"

using namespace fennox_detail;

namespace {

// Both temples have the same height in each row, a rule that AdjustTrickMarks keeps when either is
// dragged.
constexpr POINT kFaceLayouts[4][CUserFace::kPoints] = {
    {{154, 384}, {159, 522}, {216, 637}, {342, 723}, {481, 639}, {530, 520}, {544, 384}},
    {{124, 329}, {130, 465}, {183, 589}, {315, 657}, {454, 569}, {496, 466}, {503, 329}},
    {{144, 347}, {143, 483}, {194, 591}, {314, 667}, {433, 593}, {479, 484}, {490, 347}},
    {{162, 376}, {165, 515}, {230, 622}, {350, 686}, {470, 622}, {535, 515}, {538, 376}},
};

// Of the seven points only these three define the face rectangle. The other four shape the curve
// alone.
enum { kLeftTemple = 0, kChin = 3, kRightTemple = 6 };
// Selections the host may set to drag a side mark: top, right, bottom, left.
enum { kTopMark = 8, kRightMark = 9, kBottomMark = 10, kLeftMark = 11 };

// Subtracting kTopMark from a slot that passes this test gives its index in the side mark arrays,
// for example 10 - 8 = 2 for the bottom.
bool IsSideMark(int slot) { return slot >= kTopMark && slot <= kLeftMark; }

}  // namespace

CUserFace::CUserFace()
    : m_pOwner(nullptr), m_nSelect(-1), m_nHover(-1), m_nAlert(0) {}

CUserFace::~CUserFace() = default;

void CUserFace::Create(CWnd* owner, int layout) {
  m_pOwner = owner;
  const POINT* points = kFaceLayouts[LayoutRow(layout)];
  for (int i = 0; i < kPoints; ++i) {
    m_ptStart[i] = points[i];
    m_ptCurrent[i] = points[i];
    m_ptPress[i] = points[0];
    MakePointCircle(m_rgnSlot[i], m_ptCurrent[i]);
  }
  CreateRectAndRegions();
  CreateBndRegion_LastRgn();
  m_nSelect = -1;
  m_nHover = -1;
  m_ptDragRef = CPoint();
  m_ptDragStart = CPoint();
  m_nAlert = 0;
}

void CUserFace::Draw(CDC* dc) {
  DrawBoundary_Copy(dc);
  DrawControlPoint(dc);
}

void CUserFace::DrawControlPoint(CDC* dc) {
  PaintControlPoints(dc, m_nAlert, [&](CDC* d) { DrawMarkAndLine(d, m_ptCurrent); },
                     HoveredPoint(m_ptCurrent, kPoints, m_nHover));
}

void CUserFace::DrawBoundary_Copy(CDC* dc) {
  ScopedRop rop(dc, R2_COPYPEN);
  ScopedPen pen(dc, FeatureColour(m_nAlert));
  DrawBoundary(dc);
}

// Uses the pen and drawing mode already selected, so it serves both DrawBoundary_Copy, which
// selects copy mode and the alert colour, and the step pictures.
void CUserFace::DrawBoundary(CDC* dc) {
  POINT samples[kFaceSamples];
  FaceCurve(m_ptCurrent, samples);
  DrawSamples(dc, samples, kFaceSamples);
}

void CUserFace::DrawMarkAndLine(CDC* dc, POINT* points) { DrawDots(dc, points, kPoints); }

// Tests the points and the outline only. The side mark circles are in m_rgnSideMark and are not
// looked at here.
int CUserFace::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kSlots, pt); }

void CUserFace::CreateBndRegion_LastRgn() {
  POINT samples[kFaceSamples];
  FaceCurve(m_ptCurrent, samples);
  MakeOutlineRegion(m_rgnSlot[kOutlineSlot], samples, kFaceSamples);
}

void CUserFace::CreateObjectRegion(CRgn* out) {
  MakeObjectRegion(out, &m_rgnSlot[kOutlineSlot], m_rgnSlot, kPoints);
}

// Derives the rectangle and then the side marks from the current points. The first layout gives
// left 154, top 384, right 544 and bottom 723, so cx is 349 and cy is 553 after integer division.
// The top mark is then (349, 384) and the right mark (544, 553).
void CUserFace::CreateRectAndRegions() {
  const CPoint& left = m_ptCurrent[kLeftTemple];
  const CPoint& right = m_ptCurrent[kRightTemple];
  m_rcFace = CRect(left.x, std::min(left.y, right.y), right.x, m_ptCurrent[kChin].y);
  const int cx = (m_rcFace.left + m_rcFace.right) / 2;
  const int cy = (m_rcFace.top + m_rcFace.bottom) / 2;
  m_ptSideMark[0] = CPoint(cx, m_rcFace.top);
  m_ptSideMark[1] = CPoint(m_rcFace.right, cy);
  m_ptSideMark[2] = CPoint(cx, m_rcFace.bottom);
  m_ptSideMark[3] = CPoint(m_rcFace.left, cy);
  for (int i = 0; i < kSideMarks; ++i) MakePointCircle(m_rgnSideMark[i], m_ptSideMark[i]);
}

// Rebuilds circles, outline region, rectangle and side marks from m_ptCurrent without moving any
// point, for use after the points have been set directly.
void CUserFace::MakeRectRgnAndFirstLast() {
  for (int i = 0; i < kPoints; ++i) MakePointCircle(m_rgnSlot[i], m_ptCurrent[i]);
  CreateBndRegion_LastRgn();
  CreateRectAndRegions();
}

void CUserFace::SetMouseCursor() {
  if (IsSideMark(m_nHover))
    SetOwnerCursor(m_pOwner, IDC_FENNOX_POINT);
  else
    SetSlotCursor(m_pOwner, m_nHover, kPoints, kSlots);
}

void CUserFace::OnLButtonDown(UINT, CPoint pt) { GrabSlot(*this, pt, kPoints); }

// Returns the step for a whole-outline drag and a zero point for anything else, including no
// selection. From a reference of (300, 500) to a pointer at (306, 497) an outline drag returns (6,
// -3).
CPoint CUserFace::OnMouseMove(UINT, CPoint pt) {
  m_nHover = PtInRegion(pt);
  SetMouseCursor();
  if (m_nSelect < 0) return CPoint();
  // Slot and delta are taken before RemakePoint, because the step can change the drag reference
  // they depend on.
  const CPoint delta = GetDiffPoint(pt, m_ptDragRef);
  const int slot = m_nSelect;
  RemakePoint(pt);
  return slot == kOutlineSlot ? delta : CPoint();
}

void CUserFace::OnLButtonUp(UINT, CPoint) { ReleaseGrab(*this); }

void CUserFace::RemakePoint(CPoint pt) {
  const int slot = m_nSelect;
  DragStep(*this, pt, kPoints, kSlots);
  // A side mark moves along one axis and is then centred again on its edge, so the next step is
  // measured from where the mark really is and not from the pointer.
  if (IsSideMark(slot)) m_ptDragRef = CircleCentre(m_rgnSideMark[slot - kTopMark]);
}

// The top and bottom marks move only vertically, the left and right ones only horizontally. The
// result depends on m_nSelect, so the selection must be set before the call.
CPoint CUserFace::GetDiffPoint(CPoint pt, CPoint ref) {
  switch (m_nSelect) {
    case kTopMark:
    case kBottomMark:
      return CPoint(0, pt.y - ref.y);
    case kRightMark:
    case kLeftMark:
      return CPoint(pt.x - ref.x, 0);
    default:
      return CPoint(pt.x - ref.x, pt.y - ref.y);
  }
}

void CUserFace::AdjustTrickMarks(CPoint delta, int slot) {
  if (slot == kOutlineSlot) {
    MovePoints(m_ptCurrent, m_rgnSlot, 0, kPoints, delta);
  } else if (slot >= 0 && slot < kPoints) {
    m_ptCurrent[slot] += delta;
    MakePointCircle(m_rgnSlot[slot], m_ptCurrent[slot]);
    // The temples stay level.
    if (slot == kLeftTemple || slot == kRightTemple) {
      const int other = slot == kLeftTemple ? kRightTemple : kLeftTemple;
      // Only the height is shared; the other temple keeps its own x, so the face width changes by
      // the dragged side alone.
      m_ptCurrent[other].y = m_ptCurrent[slot].y;
      MakePointCircle(m_rgnSlot[other], m_ptCurrent[other]);
    }
    // The remaining points do not enter the rectangle, so it is left as it is for them.
    if (slot == kLeftTemple || slot == kChin || slot == kRightTemple) CreateRectAndRegions();
  } else if (IsSideMark(slot)) {
    CPoint& mark = m_ptSideMark[slot - kTopMark];
    // The mark moves first and the face points then take its coordinate. Moving the right mark of
    // the first layout by 10 puts the right temple at x = 554.
    mark += delta;
    MakePointCircle(m_rgnSideMark[slot - kTopMark], mark);
    switch (slot) {
      case kTopMark:
        m_ptCurrent[kLeftTemple].y = mark.y;
        m_ptCurrent[kRightTemple].y = mark.y;
        break;
      case kRightMark: m_ptCurrent[kRightTemple].x = mark.x; break;
      case kBottomMark: m_ptCurrent[kChin].y = mark.y; break;
      case kLeftMark: m_ptCurrent[kLeftTemple].x = mark.x; break;
    }
    for (int i : {kLeftTemple, kRightTemple, kChin}) MakePointCircle(m_rgnSlot[i], m_ptCurrent[i]);
    // Widening one side shifts the centre of the rectangle, so all four marks are placed again.
    // With the right edge at 554, the top and bottom marks go to x = (154 + 554) / 2 = 354.
    CreateRectAndRegions();
  }
  CreateBndRegion_LastRgn();
}

void CUserFace::TrickDrawMarks(CDC* dc, CPoint delta, int slot) {
  if (slot < 0 || slot > kOutlineSlot) return;  // side-mark drags show no rubber band
  XorStepPictures(
      dc, kCyan, m_ptCurrent,
      [&] {
        if (slot == kOutlineSlot) {
          Offset(m_ptCurrent, -delta);
          return;
        }
        // The dragged point returns to m_ptDragRef, which must still hold its position before the
        // step. The temples were level then, so the same y restores the other temple too.
        m_ptCurrent[slot] = m_ptDragRef;
        if (slot == kLeftTemple) m_ptCurrent[kRightTemple].y = m_ptDragRef.y;
        if (slot == kRightTemple) m_ptCurrent[kLeftTemple].y = m_ptDragRef.y;
      },
      [&](CDC* d) {
        DrawBoundary(d);
        DrawMarkAndLine(d, m_ptCurrent);
      });
}
