/*
 * Keeps five mouth points and derives the drawn lips from them in two stages: lip marks from the
 * points, then centre marks from the lip marks. Curves and outline region are sampled from the lip
 * marks, so CalculateBoundaryMarks has to run after any change of m_ptCurrent and before drawing
 * or rebuilding the region. Dragging selects a slot, limits its movement in GetDiffPoint and
 * applies it in AdjustTrickMarks. The step pictures put the points back temporarily and recompute
 * the marks for each picture.
 */
#include <fennox/user_mouth.h>

#include "curves.h"
#include "face_marks.h"
#include "marker_support.h"

using namespace fennox_detail;
namespace face_marks = lumisan::face_marks;

namespace {

// Lip top, lip bottom and centre share one x in each row, for example 342 in the first. The drag
// rules below keep them in one column.
constexpr POINT kMouthLayouts[4][CUserMouth::kPoints] = {
    {{269, 576}, {342, 558}, {422, 572}, {342, 627}, {342, 585}},
    {{243, 511}, {318, 489}, {392, 510}, {318, 551}, {318, 515}},
    {{258, 548}, {317, 527}, {378, 545}, {317, 570}, {317, 545}},
    {{275, 561}, {350, 549}, {423, 561}, {350, 594}, {350, 567}},
};

enum { kLeftCorner = 0, kLipTop = 1, kRightCorner = 2, kLipBottom = 3, kCentre = 4 };

}  // namespace

CUserMouth::CUserMouth() : m_pOwner(nullptr), m_nHover(-1), m_nSelect(-1), m_nAlert(0) {}

// Runs the default constructor first and then Create with layout 0, so the object is ready to draw
// at once.
CUserMouth::CUserMouth(CWnd* owner) : CUserMouth() { Create(owner, 0); }

CUserMouth::~CUserMouth() = default;

// Resets the whole marker to one layout and can be called again later. The marks are computed
// after the points are in place, and the region last, because it is sampled from the current lip
// marks.
void CUserMouth::Create(CWnd* owner, int layout) {
  m_pOwner = owner;
  const POINT* points = kMouthLayouts[LayoutRow(layout)];
  for (int i = 0; i < kPoints; ++i) {
    m_ptStart[i] = points[i];
    m_ptCurrent[i] = points[i];
    MakePointCircle(m_rgnSlot[i], m_ptCurrent[i]);
  }
  for (CPoint& p : m_ptStartLipMark) p = CPoint();
  for (CPoint& p : m_ptLipMark) p = CPoint();
  for (CPoint& p : m_ptStartCenterMark) p = CPoint();
  for (CPoint& p : m_ptCenterMark) p = CPoint();
  for (CPoint& p : m_ptSpare) p = CPoint();
  m_nSelect = -1;
  m_nHover = -1;
  m_ptDragRef = CPoint();
  m_ptDragStart = CPoint();
  m_nAlert = 0;
  CalculateBoundaryMarks(1);
  CalculateBoundaryMarks(0);
  CreateBndRegion_LastRgn();
}

// The order matters, since the centre marks are computed from the lip marks that the first call
// writes. A value of 1 selects the start set, any other value the current set.
void CUserMouth::CalculateBoundaryMarks(int which) {
  CalculateMarksMouth(which);
  CalculateMarksMouthCenter(which);
}

void CUserMouth::CalculateMarksMouth(int which) {
  if (which == 1)
    face_marks::CalculateMarksMouth(m_ptStart, m_ptStartLipMark);
  else
    face_marks::CalculateMarksMouth(m_ptCurrent, m_ptLipMark);
}

void CUserMouth::CalculateMarksMouthCenter(int which) {
  if (which == 1)
    face_marks::CalculateMarksMouthCenter(m_ptStartLipMark, m_ptStartCenterMark);
  else
    face_marks::CalculateMarksMouthCenter(m_ptLipMark, m_ptCenterMark);
}

double CUserMouth::GetTwoPointLength(CPoint a, CPoint b) { return face_marks::GetTwoPointLength(a, b); }

void CUserMouth::Draw(CDC* dc) {
  DrawBoundary(dc);
  DrawControlPoint(dc);
}

void CUserMouth::DrawControlPoint(CDC* dc) {
  PaintControlPoints(dc, m_nAlert, [&](CDC* d) { DrawMarkAndLine(d, m_ptCurrent); },
                     HoveredPoint(m_ptCurrent, kPoints, m_nHover));
}

// Draws a cross through the centre, from corner to corner and from lip top to lip bottom, then the
// dots over its lines. Pen, brush and mode are the caller's.
void CUserMouth::DrawMarkAndLine(CDC* dc, POINT* p) {
  dc->MoveTo(p[kLeftCorner]);
  dc->LineTo(p[kCentre]);
  dc->LineTo(p[kRightCorner]);
  dc->MoveTo(p[kLipTop]);
  dc->LineTo(p[kCentre]);
  dc->LineTo(p[kLipBottom]);
  DrawDots(dc, p, kPoints);
}

void CUserMouth::DrawBoundary(CDC* dc) {
  ScopedRop rop(dc, R2_COPYPEN);
  ScopedPen pen(dc, FeatureColour(m_nAlert));
  GetBoundary(dc);
}

namespace {
// Upper lip from L0-L4, then lower lip from L5-L9.
void MouthOutline(const CUserMouth& m, POINT out[2 * kLipSamples]) {
  // Both halves come from m_ptLipMark, so moved points show up only after the marks have been
  // recomputed.
  LipCurve(&m.m_ptLipMark[0], out);
  LipCurve(&m.m_ptLipMark[5], out + kLipSamples);
}
}  // namespace

// Draws the lips with the pen and mode already selected. DrawBoundary adds copy mode and the alert
// colour; the step pictures call it directly.
void CUserMouth::GetBoundary(CDC* dc) {
  POINT samples[2 * kLipSamples];
  MouthOutline(*this, samples);
  DrawSamples(dc, samples, kLipSamples);
  DrawSamples(dc, samples + kLipSamples, kLipSamples);
}

int CUserMouth::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kSlots, pt); }

void CUserMouth::CreateBndRegion_LastRgn() {
  POINT samples[2 * kLipSamples];
  MouthOutline(*this, samples);
  MakeOutlineRegion(m_rgnSlot[kOutlineSlot], samples, 2 * kLipSamples);
}

void CUserMouth::CreateObjectRegion(CRgn* out) {
  MakeObjectRegion(out, &m_rgnSlot[kOutlineSlot], m_rgnSlot, kPoints);
}

void CUserMouth::SetMouseCursor() { SetSlotCursor(m_pOwner, m_nHover, kPoints, kSlots); }

void CUserMouth::OnLButtonDown(UINT, CPoint pt) { GrabSlot(*this, pt, kPoints); }

void CUserMouth::OnMouseMove(UINT, CPoint pt) { TrackMouse(*this, pt); }

// Follows a move of the whole face. Points, marks and region are updated before anything is drawn,
// so the mouth moves even when no device context is available. A face move equals a drag of the
// whole outline, which is why TrickDrawMarks is called with kOutlineSlot.
void CUserMouth::OnMouseMoveByFace(CPoint delta) {
  MovePoints(m_ptCurrent, m_rgnSlot, 0, kPoints, delta);
  CalculateBoundaryMarks(0);
  CreateBndRegion_LastRgn();
  CWindowDCScope dc(m_pOwner);
  if (dc.get()) TrickDrawMarks(dc.get(), delta, kOutlineSlot);
}

void CUserMouth::OnLButtonUp(UINT, CPoint) { ReleaseGrab(*this); }

void CUserMouth::RemakePoint(CPoint pt) { DragStep(*this, pt, kPoints, kSlots); }

CPoint CUserMouth::GetDiffPoint(CPoint pt, CPoint ref) {
  // With nothing selected the point itself comes back, not a difference.
  if (m_nSelect < 0) return pt;
  // The lip top and bottom only move up and down.
  if (m_nSelect == kLipTop || m_nSelect == kLipBottom) return CPoint(0, pt.y - ref.y);
  return CPoint(pt.x - ref.x, pt.y - ref.y);
}

void CUserMouth::AdjustTrickMarks(CPoint delta, int slot) {
  if (slot == kOutlineSlot) {
    MovePoints(m_ptCurrent, m_rgnSlot, 0, kPoints, delta);
  } else if (slot >= 0 && slot < kPoints) {
    MovePoints(m_ptCurrent, m_rgnSlot, slot, 1, delta);
    // The centre drags the lip top and bottom sideways with it.
    if (slot == kCentre) {
      // Only delta.x is passed on, so the lips keep their heights. In the first layout a centre
      // step of (5, 3) gives the centre (347, 588), the lip top (347, 558) and the lip bottom
      // (347, 627).
      MovePoints(m_ptCurrent, m_rgnSlot, kLipTop, 1, CPoint(delta.x, 0));
      MovePoints(m_ptCurrent, m_rgnSlot, kLipBottom, 1, CPoint(delta.x, 0));
    }
  }
  // Runs for each slot, as any of the points can change the lip marks. The region is built from
  // those marks and so comes second.
  CalculateBoundaryMarks(0);
  CreateBndRegion_LastRgn();
}

// Draws the pictures for one step and ignores slots outside the valid range. The first callback
// must undo in m_ptCurrent just what AdjustTrickMarks did for the same slot.
void CUserMouth::TrickDrawMarks(CDC* dc, CPoint delta, int slot) {
  if (slot < 0 || slot >= kSlots) return;
  XorStepPictures(
      dc, kCyan, m_ptCurrent,
      [&] {
        if (slot == kOutlineSlot) {
          Offset(m_ptCurrent, -delta);
          return;
        }
        // A single point returns to the drag reference, which must not have been advanced to the
        // new position yet.
        m_ptCurrent[slot] = m_ptDragRef;
        if (slot == kCentre) {
          // The lips were moved sideways by delta.x with the centre and have no reference of their
          // own, so they are shifted back by the same amount.
          m_ptCurrent[kLipTop].x -= delta.x;
          m_ptCurrent[kLipBottom].x -= delta.x;
        }
      },
      [&](CDC* d) {
        // GetBoundary reads the lip marks, which would otherwise still belong to the other
        // picture's points.
        CalculateBoundaryMarks(0);
        GetBoundary(d);
        DrawMarkAndLine(d, m_ptCurrent);
      });
}
