/*
 * Lets the user drag the two ends of a line in the owner window. A press picks an end by its
 * circle, each move shifts that end and rebuilds the circle, and the release drops the selection.
 * Hits are tested on m_rgnSlot while drawing uses m_ptPoint, so whatever changes a point must
 * rebuild its circle too.
 */
#include <fennox/image_setting_user.h>

#include "marker_support.h"

using namespace fennox_detail;

namespace {

constexpr POINT kSettingLayouts[4][CImageSettingUser::kPoints] = {
    {{124, 174}, {200, 170}},
    {{268, 118}, {304, 117}},
    {{69, 142}, {115, 143}},
    {{124, 170}, {200, 170}},
};

// While a point is dragged only this part of the window is repainted; the
// release repaints the whole window.
constexpr RECT kDragRepaintArea{0, 0, 640, 480};

}  // namespace

CImageSettingUser::CImageSettingUser()
    : m_pOwner(nullptr), m_ptDragRef(-1, -1), m_ptDragStart(-1, -1), m_nSelect(-1), m_nSpare(-1) {}

CImageSettingUser::~CImageSettingUser() = default;

void CImageSettingUser::Initialize(CWnd* owner, int layout) {
  m_pOwner = owner;
  // Layout 2 loads (268, 118) and (304, 117); 0 or 7 falls through to the last row.
  const POINT* points = kSettingLayouts[LayoutRow(layout)];
  for (int i = 0; i < kPoints; ++i) {
    m_ptPoint[i] = points[i];
    MakePointCircle(m_rgnSlot[i], m_ptPoint[i]);
  }
  m_ptDragRef = CPoint(-1, -1);
  m_ptDragStart = CPoint(-1, -1);
  m_nSelect = -1;
  m_nSpare = -1;
}

void CImageSettingUser::Draw(CDC* dc) {
  dc->MoveTo(m_ptPoint[0]);
  dc->LineTo(m_ptPoint[1]);
  DrawDots(dc, m_ptPoint, kPoints);
}

void CImageSettingUser::DrawMarkAndLine(CDC* dc) {
  ScopedRop rop(dc, R2_COPYPEN);
  ScopedBrush brush(dc, kRed);
  ScopedPen pen(dc, kGreen);
  Draw(dc);
}

int CImageSettingUser::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kPoints, pt); }

void CImageSettingUser::SetMouseCursor(int index) {
  SetOwnerCursor(m_pOwner, index < 0 ? IDC_ARROW : IDC_FENNOX_SETTING);
}

void CImageSettingUser::OnLButtonDown(UINT, CPoint pt) {
  m_nSpare = -1;
  m_nSelect = PtInRegion(pt);
  if (m_nSelect < 0) return;
  m_ptDragRef = CircleCentre(m_rgnSlot[m_nSelect]);
  m_ptDragStart = m_ptDragRef;
}

void CImageSettingUser::OnMouseMove(UINT, CPoint pt) {
  SetMouseCursor(PtInRegion(pt));
  if (m_nSelect > -1) RemakePoint(pt);
}

void CImageSettingUser::OnLButtonUp(UINT, CPoint) {
  // Tested before the selection is cleared, so a release without a grabbed point repaints nothing.
  if (m_nSelect > -1 && m_pOwner) m_pOwner->Invalidate(TRUE);
  m_nSelect = -1;
}

void CImageSettingUser::RemakePoint(CPoint pt) {
  if (m_nSelect < 0 || m_nSelect >= kPoints) return;
  CPoint& point = m_ptPoint[m_nSelect];
  // With the point and reference at (124, 174) and the mouse at (130, 171), the step is (6, -3)
  // and the point lands on the mouse, even if the press was off centre.
  point += pt - m_ptDragRef;
  MakePointCircle(m_rgnSlot[m_nSelect], point);
  if (m_pOwner) m_pOwner->InvalidateRect(&kDragRepaintArea, FALSE);
  // Read back from the circle just rebuilt, so this must stay after MakePointCircle.
  m_ptDragRef = CircleCentre(m_rgnSlot[m_nSelect]);
}

void CImageSettingUser::TrickDrawMarks(CDC* dc, int index) {
  // The brush selected before the cyan one, which comes back at the end, is
  // the stock black brush: hosts have always found that brush selected.
  dc->SelectStockObject(BLACK_BRUSH);
  ScopedRop rop(dc, R2_XORPEN);
  ScopedBrush brush(dc, kCyan);
  ScopedPen pen(dc, kMagenta);
  // Two identical XOR pictures cancel, so an index without a point leaves the surface as it was.
  if (index < 0 || index >= kPoints) {
    Draw(dc);
    Draw(dc);
    return;
  }
  // Draw reads m_ptPoint, so the reference position is swapped in for the first picture and the
  // real one restored for the second.
  const CPoint own = m_ptPoint[index];
  m_ptPoint[index] = m_ptDragRef;
  Draw(dc);
  m_ptPoint[index] = own;
  Draw(dc);
}
