/*
 * Keeps a ten-point nose marker that can be drawn, hit-tested and reshaped with the mouse. Create
 * copies a table row into the start and current points, then builds a hit circle for each point
 * and an outline region from the curves through them. The circles and the outline derive from
 * m_ptCurrent, so a moved point can be hit at its new place only once they are rebuilt.
 * TrickDrawMarks works back from the moved points to the previous picture, so the move has to come
 * first.
 */
#include <fennox/user_nose.h>

#include "curves.h"
#include "face_marks.h"
#include "marker_support.h"

using namespace fennox_detail;
namespace face_marks = lumisan::face_marks;

namespace {

// Each row lists points 0-4 and 6-9; point 5 repeats point 4 (the bottom
// centre).
constexpr POINT kNoseLayouts[4][9] = {
    {{305, 443}, {288, 481}, {276, 514}, {295, 527}, {338, 526}, {383, 527}, {402, 514}, {390, 481}, {373, 443}},
    {{293, 375}, {273, 414}, {259, 445}, {281, 456}, {321, 457}, {357, 456}, {379, 445}, {365, 414}, {345, 375}},
    {{291, 407}, {271, 444}, {256, 473}, {274, 491}, {317, 490}, {358, 491}, {376, 473}, {361, 444}, {341, 407}},
    {{322, 425}, {299, 466}, {283, 497}, {306, 511}, {350, 511}, {394, 511}, {417, 497}, {401, 466}, {378, 425}},
};

// kHalf is both the number of points in one half and the index where the right half starts.
enum { kBottomLeft = 4, kBottomRight = 5, kHalf = 5 };
enum { kKeyBottom = 1 };

// The rebuilt right half mirrors the left in this image column, wherever
// the nose lies.
constexpr int kMirrorColumn = 350;

// The two indices of a pair add up to 9: 0 with 9, 2 with 7, 4 with 5.
int Partner(int i) { return 9 - i; }

}  // namespace

CUserNose::CUserNose() : m_pOwner(nullptr), m_nSelect(-1), m_nHover(-1), m_nAlert(0) {}

CUserNose::CUserNose(CWnd* owner) : CUserNose() { Create(owner, 0); }

CUserNose::~CUserNose() = default;

void CUserNose::Create(CWnd* owner, int layout) {
  m_pOwner = owner;
  const POINT* row = kNoseLayouts[LayoutRow(layout)];
  for (int i = 0; i < kPoints; ++i) {
    // From point 5 on the column lags by one, so point 5 reads column 4 again and point 9 reads
    // column 8, the last.
    m_ptStart[i] = row[i <= kBottomLeft ? i : i - 1];
    m_ptCurrent[i] = m_ptStart[i];
    MakePointCircle(m_rgnSlot[i], m_ptCurrent[i]);
  }
  for (CPoint& p : m_ptSpare) p = CPoint();
  m_ptDragRef = CPoint();
  m_ptDragStart = CPoint();
  m_nSelect = -1;
  m_nHover = -1;
  m_nAlert = 0;
  CreateBndRegion_LastRgn();
}

void CUserNose::CalculateBoundaryMarks(int which) {
  const CPoint* keys = which == 1 ? m_ptStartKey : m_ptKey;
  POINT rebuilt[kPoints];
  // The result goes to a scratch array because the current points are read here and may be
  // overwritten below.
  face_marks::CalculateNoseLeftHalf(keys, m_ptStartKey, m_ptCurrent[0].y, rebuilt);
  // Point 1 at x = 288 puts point 8 at 700 - 288 = 412, at the same height.
  for (int i = 0; i < kHalf; ++i)
    rebuilt[Partner(i)] = POINT{2 * kMirrorColumn - rebuilt[i].x, rebuilt[i].y};
  CPoint* target = which == 1 ? m_ptStart : m_ptCurrent;
  for (int i = 0; i < kPoints; ++i) target[i] = rebuilt[i];
  if (which != 1) face_marks::LevelNoseBottomRow(m_ptCurrent, m_ptStart, m_ptKey[kKeyBottom]);
}

int CUserNose::GetPointOnLine(CPoint a, CPoint b, int y) { return face_marks::GetPointOnLine(a, b, y); }

double CUserNose::GetTwoPointLength(CPoint a, CPoint b) { return face_marks::GetTwoPointLength(a, b); }

void CUserNose::Draw(CDC* dc) {
  DrawBoundary(dc);
  DrawControlPoint(dc);
}

void CUserNose::DrawControlPoint(CDC* dc) {
  // The two bottom points coincide; the later one is on top.
  const int shown = m_nHover == kBottomLeft ? kBottomRight : m_nHover;
  PaintControlPoints(dc, m_nAlert, [&](CDC* d) { DrawMarkAndLine(d, m_ptCurrent); },
                     HoveredPoint(m_ptCurrent, kPoints, shown));
}

void CUserNose::DrawMarkAndLine(CDC* dc, POINT*) { DrawDots(dc, m_ptCurrent, kPoints); }

// GetBoundary sets no pen or mix mode itself, so both are set here; the drag drawing reuses it
// with its own.
void CUserNose::DrawBoundary(CDC* dc) {
  ScopedRop rop(dc, R2_COPYPEN);
  ScopedPen pen(dc, FeatureColour(m_nAlert));
  GetBoundary(dc);
}

namespace {
// Left half from C0-C4, then right half from C5-C9.
void NoseOutline(const CUserNose& n, POINT out[2 * kNoseSamples]) {
  NoseCurve(&n.m_ptCurrent[0], out);
  NoseCurve(&n.m_ptCurrent[kHalf], out + kNoseSamples);
}
}  // namespace

void CUserNose::GetBoundary(CDC* dc) {
  POINT samples[2 * kNoseSamples];
  NoseOutline(*this, samples);
  DrawSamples(dc, samples, kNoseSamples);
  DrawSamples(dc, samples + kNoseSamples, kNoseSamples);
}

int CUserNose::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kSlots, pt); }

// The right half follows on from the left at the shared bottom, so the samples form one loop that
// closes across the top, from point 9 to point 0.
void CUserNose::CreateBndRegion_LastRgn() {
  POINT samples[2 * kNoseSamples];
  NoseOutline(*this, samples);
  MakeOutlineRegion(m_rgnSlot[kOutlineSlot], samples, 2 * kNoseSamples);
}

void CUserNose::CreateObjectRegion(CRgn* out) {
  MakeObjectRegion(out, &m_rgnSlot[kOutlineSlot], m_rgnSlot, kPoints);
}

void CUserNose::SetMouseCursor() { SetSlotCursor(m_pOwner, m_nHover, kPoints, kSlots); }

void CUserNose::OnLButtonDown(UINT, CPoint pt) { GrabSlot(*this, pt, kPoints); }

void CUserNose::OnMouseMove(UINT, CPoint pt) { TrackMouse(*this, pt); }

void CUserNose::OnMouseMoveByFace(CPoint delta) {
  // Move first: TrickDrawMarks subtracts delta from the current points to find the old ones.
  // Without a device context the points still move.
  MovePoints(m_ptCurrent, m_rgnSlot, 0, kPoints, delta);
  CreateBndRegion_LastRgn();
  CWindowDCScope dc(m_pOwner);
  if (dc.get()) TrickDrawMarks(dc.get(), delta, kOutlineSlot);
}

void CUserNose::OnLButtonUp(UINT, CPoint) { ReleaseGrab(*this); }

void CUserNose::RemakePoint(CPoint pt) { DragStep(*this, pt, kPoints, kSlots); }

CPoint CUserNose::GetDiffPoint(CPoint pt, CPoint ref) { return CPoint(pt.x - ref.x, pt.y - ref.y); }

void CUserNose::AdjustTrickMarks(CPoint delta, int slot) {
  auto place = [&](int i, CPoint p) {
    m_ptCurrent[i] = p;
    MakePointCircle(m_rgnSlot[i], p);
  };
  if (slot == kOutlineSlot) {
    for (int i = 0; i < kPoints; ++i) place(i, m_ptCurrent[i] + delta);
  } else if (slot == kBottomLeft || slot == kBottomRight) {
    place(slot, m_ptCurrent[slot] + delta);
    // Reads the point just moved, so both bottom points land on the same spot.
    place(Partner(slot), m_ptCurrent[slot]);
  } else if (slot >= 0 && slot < kPoints) {
    // The halves are edited as mirror images of each other.
    place(slot, m_ptCurrent[slot] + delta);
    // A delta of (-3, 4) on point 2 moves point 7 by (3, 4).
    place(Partner(slot), m_ptCurrent[Partner(slot)] + CPoint(-delta.x, delta.y));
  }
  CreateBndRegion_LastRgn();
}

void CUserNose::TrickDrawMarks(CDC* dc, CPoint delta, int slot) {
  if (slot < 0 || slot >= kSlots) return;
  XorStepPictures(
      dc, kCyan, m_ptCurrent,
      [&] {
        if (slot == kOutlineSlot) {
          Offset(m_ptCurrent, -delta);
        } else if (slot == kBottomLeft || slot == kBottomRight) {
          // m_ptDragRef must still hold the previous position of the dragged point here.
          m_ptCurrent[kBottomLeft] = m_ptDragRef;
          m_ptCurrent[kBottomRight] = m_ptDragRef;
        } else {
          m_ptCurrent[slot] = m_ptDragRef;
          // Takes back the partner's step from AdjustTrickMarks: for a delta of (-3, 4) the
          // partner moved by (3, 4), and this adds (-3, -4).
          m_ptCurrent[Partner(slot)] += CPoint(delta.x, -delta.y);
        }
      },
      [&](CDC* d) {
        GetBoundary(d);
        DrawMarkAndLine(d, m_ptCurrent);
      });
}
