/*
 * Shared helpers for the control boxes: they place content in the panel, keep a round hit region
 * per handle, paint handles and selection marks, and turn points between the panel and a tilted
 * face's frame. Hits are tested against regions rather than points, so a handle that moves needs
 * its region rebuilt before it can be hit at the new place. ScopedDrawing brackets the pen and
 * brush of one drawing. RotatedFrame turns points in, and TakeBackChanged turns only the altered
 * ones out.
 */
#include "box_common.h"

#include <cmath>
#include <limits>

namespace tolvane_detail {

// For the 232 x 266 panel at 0, 0, content of 101 x 51 gets the offset (116 - 50, 133 - 25) = (66,
// 108).
CPoint PanelOffset(int left, int top, int width, int height, CSize size) {
  return CPoint((left + width) / 2 - size.cx / 2, (top + height) / 2 - size.cy / 2);
}

int TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  // Both int limits are exact as doubles, so the final cast only sees values that fit.
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

void RebuildHandleRegion(CRgn& region, POINT p, int margin) {
  region.CreateEllipticRgn(p.x - margin, p.y - margin, p.x + margin + 1, p.y + margin + 1);
}

void ClearHandleRegion(CRgn& region) { region.CreateEllipticRgn(-1, -1, -1, -1); }

CPoint RegionCenter(const CRgn& region) {
  RECT box;
  region.GetRgnBox(&box);
  return CRect(box).CenterPoint();
}

// Where regions overlap the lowest index wins, so array order decides which handle is taken.
int HitHandle(const CRgn* regions, int count, CPoint pt) {
  for (int i = 0; i < count; ++i) {
    if (regions[i].PtInRegion(pt)) return i;
  }
  return -1;
}

void DrawHandle(CDC* dc, POINT p) {
  if (dc) dc->Ellipse(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
}

void DrawSelectionSquare(CDC* dc, POINT p, COLORREF color) {
  if (!dc) return;
  ScopedDrawing drawing(dc, 2, color);
  drawing.RasterMode(R2_COPYPEN);
  dc->MoveTo(p.x - 10, p.y - 10);
  dc->LineTo(p.x + 10, p.y - 10);
  dc->LineTo(p.x + 10, p.y + 10);
  dc->LineTo(p.x - 10, p.y + 10);
  dc->LineTo(p.x - 10, p.y - 10);
}

void SetParentCursor(CWnd* parent, HCURSOR cursor) {
  if (parent) parent->SetClassCursor(cursor);
}

int SetDirections(int (&flags)[4], const int (&values)[4], int result) {
  for (int k = 0; k < 4; ++k) flags[k] = values[k];
  return result;
}

ScopedDrawing::ScopedDrawing(CDC* dc, int penWidth, COLORREF penColor)
    : m_dc(dc), m_pen(PS_SOLID, penWidth, penColor) {
  if (!m_dc) return;
  m_oldPen = m_dc->SelectObject(&m_pen);
  m_oldBrush = m_dc->GetCurrentBrush();
}

// This body runs before m_pen and m_brush are destroyed, so the DC has let go of both by then.
ScopedDrawing::~ScopedDrawing() {
  if (!m_dc) return;
  m_dc->SelectObject(m_oldPen);
  m_dc->SelectObject(m_oldBrush);
}

void ScopedDrawing::SolidBrush(COLORREF color) {
  if (!m_dc) return;
  m_brush.CreateSolidBrush(color);
  m_dc->SelectObject(&m_brush);
}

void ScopedDrawing::StockBlackBrush() {
  if (m_dc) m_dc->SelectStockObject(BLACK_BRUSH);
}

// The mode is left set when the drawing ends: a Draw sequence relies on the
// copy mode its first step sets.
void ScopedDrawing::RasterMode(int rop2) {
  if (m_dc) m_dc->SetROP2(rop2);
}

namespace {

// Adding 0.5 rounds non-negative results to the nearest pixel, 10.7 to 11, while truncation toward
// zero takes -2.7 to -2.
POINT Turn(double x, double y, double angle, POINT to) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return POINT{TruncToInt(x * c - y * s + to.x + 0.5), TruncToInt(x * s + y * c + to.y + 0.5)};
}

}  // namespace

POINT RotatedFrame::Into(POINT p) const {
  return Turn(static_cast<double>(p.x) - r0.x, static_cast<double>(p.y) - r0.y, -angle, origin);
}

POINT RotatedFrame::OutOf(POINT p) const {
  return Turn(static_cast<double>(p.x) - origin.x, static_cast<double>(p.y) - origin.y, angle, r0);
}

void TakeBackChanged(const RotatedFrame& frame, const POINT* before, const POINT* after,
                     CPoint* points, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (CPoint(after[k]) != before[k]) points[k] = frame.OutOf(after[k]);
  }
}

}  // namespace tolvane_detail
