/*
 * Supplies the hit regions, painting and cursor choice that markers share. One box from PointBox
 * shapes both the dot and its hit circle, so the visible dot is also the area that can be grabbed.
 * CircleCentre inverts that box to recover the point from the region.
 */
#include "marker_support.h"

namespace fennox_detail {

RECT PointBox(POINT p) { return RECT{p.x - 5, p.y - 5, p.x + 6, p.y + 6}; }

void MakePointCircle(CRgn& circle, POINT p) {
  circle.DeleteObject();
  const RECT box = PointBox(p);
  circle.CreateEllipticRgnIndirect(&box);
}

CPoint CircleCentre(const CRgn& circle) {
  RECT box;
  circle.GetRgnBox(&box);
  // The edges sum to 2p + 1: x = 124 gives 119 + 130 = 249 and back to 124, while x = -3 gives -8
  // + 3 = -5 and comes back as -2.
  return CPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
}

void MakeOutlineRegion(CRgn& region, const POINT* samples, int count) {
  region.DeleteObject();
  region.CreatePolygonRgn(samples, count, WINDING);
}

void MakeObjectRegion(CRgn* out, const CRgn* outline, const CRgn* circles, int count) {
  if (!out) return;
  out->DeleteObject();
  // CombineRgn needs an existing destination region, so the union starts from an empty one.
  out->CreateRectRgn(0, 0, 0, 0);
  if (outline) out->CombineRgn(out, outline, RGN_OR);
  for (int i = 0; i < count; ++i) out->CombineRgn(out, &circles[i], RGN_OR);
}

int FirstHit(const CRgn* slots, int count, POINT pt) {
  // Where regions overlap the lowest index wins, so circles stored ahead of an outline stay
  // grabbable inside it.
  for (int i = 0; i < count; ++i)
    if (slots[i].PtInRegion(pt)) return i;
  return -1;
}

void DrawDot(CDC* dc, POINT p) {
  const RECT box = PointBox(p);
  dc->Ellipse(&box);
}

void DrawDots(CDC* dc, const POINT* points, int count) {
  for (int i = 0; i < count; ++i) DrawDot(dc, points[i]);
}

void DrawSamples(CDC* dc, const POINT* samples, int count) {
  if (count <= 0) return;
  dc->MoveTo(samples[0]);
  for (int i = 0; i < count; ++i) dc->LineTo(samples[i]);
}

void SetOwnerCursor(CWnd* owner, HCURSOR cursor) {
  if (owner) owner->SetClassCursor(cursor);
}

// With 7 point slots out of 8, hover 3 gets the point cursor, 7 size-all, and -1 or 8 the arrow.
void SetSlotCursor(CWnd* owner, int hover, int pointSlots, int slots) {
  if (hover >= 0 && hover < pointSlots)
    SetOwnerCursor(owner, IDC_FENNOX_POINT);
  else if (hover >= pointSlots && hover < slots)
    SetOwnerCursor(owner, IDC_SIZEALL);
  else
    SetOwnerCursor(owner, IDC_ARROW);
}

void MovePoints(CPoint* points, CRgn* circles, int first, int count, CPoint delta) {
  for (int i = first; i < first + count; ++i) {
    points[i] += delta;
    MakePointCircle(circles[i], points[i]);
  }
}

// Members are initialised in declaration order, so m_pen must stay declared before m_previous,
// whose initialiser selects it.
ScopedPen::ScopedPen(CDC* dc, COLORREF colour, int width)
    : m_dc(dc), m_pen(PS_SOLID, width, colour), m_previous(dc->SelectObject(&m_pen)) {}

ScopedPen::~ScopedPen() { m_dc->SelectObject(m_previous); }

ScopedBrush::ScopedBrush(CDC* dc, COLORREF colour)
    : m_dc(dc), m_brush(colour), m_previous(dc->SelectObject(&m_brush)) {}

ScopedBrush::~ScopedBrush() { m_dc->SelectObject(m_previous); }

}  // namespace fennox_detail
