// Pieces every marker is made of: point circles and outline regions, dots
// and sample polylines, pens and brushes selected for the length of one
// call, the owner window's device context, and the press / step / release
// protocol over a marker's public fields.
#pragma once

#include <fennox/cursor_ids.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace fennox_detail {

inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);
inline constexpr COLORREF kCyan = RGB(0, 255, 255);
inline constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A feature is drawn green, or red once the host has raised its alert flag.
inline COLORREF FeatureColour(int alert) { return alert ? kRed : kGreen; }

// The 11 x 11 disc around a control point, (x-5, y-5)-(x+6, y+6); the same
// box is the drawn dot.
RECT PointBox(POINT p);
void MakePointCircle(CRgn& circle, POINT p);
// Centre of a circle from its bounding box, halves truncated toward zero:
// one pixel off the point when a coordinate is negative.
CPoint CircleCentre(const CRgn& circle);
void MakeOutlineRegion(CRgn& region, const POINT* samples, int count);
// out := outline (when given) united with circles[0..count-1]; its old
// contents are deleted.
void MakeObjectRegion(CRgn* out, const CRgn* outline, const CRgn* circles, int count);
// Index of the first region in slot order that contains pt, or -1.
int FirstHit(const CRgn* slots, int count, POINT pt);

void DrawDot(CDC* dc, POINT p);
void DrawDots(CDC* dc, const POINT* points, int count);
// Moves to samples[0] and draws lines to samples[0..count-1].
void DrawSamples(CDC* dc, const POINT* samples, int count);

void SetOwnerCursor(CWnd* owner, HCURSOR cursor);
// The cursor for a hover index: the point cursor over slots below
// pointSlots, size-all over the outline slots up to slots, else the arrow.
void SetSlotCursor(CWnd* owner, int hover, int pointSlots, int slots);

// Moves points[first..first+count-1] by delta and rebuilds their circles.
void MovePoints(CPoint* points, CRgn* circles, int first, int count, CPoint delta);

// A solid pen selected into a DC until the end of the scope; the previously
// selected pen comes back before this one is deleted.
class ScopedPen {
 public:
  ScopedPen(CDC* dc, COLORREF colour, int width = 1);
  ~ScopedPen();
  ScopedPen(const ScopedPen&) = delete;
  ScopedPen& operator=(const ScopedPen&) = delete;

 private:
  CDC* m_dc;
  CPen m_pen;
  CPen* m_previous;
};

class ScopedBrush {
 public:
  ScopedBrush(CDC* dc, COLORREF colour);
  ~ScopedBrush();
  ScopedBrush(const ScopedBrush&) = delete;
  ScopedBrush& operator=(const ScopedBrush&) = delete;

 private:
  CDC* m_dc;
  CBrush m_brush;
  CBrush* m_previous;
};

class ScopedRop {
 public:
  ScopedRop(CDC* dc, int mode) : m_dc(dc), m_previous(dc->SetROP2(mode)) {}
  ~ScopedRop() { m_dc->SetROP2(m_previous); }
  ScopedRop(const ScopedRop&) = delete;
  ScopedRop& operator=(const ScopedRop&) = delete;

 private:
  CDC* m_dc;
  int m_previous;
};

// The rubber band's drawing tools: brush and 1-pixel pen of one colour in
// XOR-pen mode, so that drawing the same picture twice restores the window.
class RubberBandTools {
 public:
  RubberBandTools(CDC* dc, COLORREF colour) : m_brush(dc, colour), m_pen(dc, colour), m_rop(dc, R2_XORPEN) {}

 private:
  ScopedBrush m_brush;
  ScopedPen m_pen;
  ScopedRop m_rop;
};

// Built-in layouts are tables of four rows: codes 1, 2, 3, then the one
// every other code loads.
inline int LayoutRow(int code) { return code >= 1 && code <= 3 ? code - 1 : 3; }

template <class Points, std::size_t N>
void Offset(Points (&points)[N], CPoint delta) {
  for (auto& p : points) p += delta;
}

// The control points as painted: drawDots(dc) with a black pen and the
// feature's brush, then the hovered point (nullptr for none) once more in
// blue, all in copy mode.
// The hovered control point, or nullptr when the hover index denotes none.
inline const POINT* HoveredPoint(const CPoint* points, int count, int hover) {
  return hover >= 0 && hover < count ? &points[hover] : nullptr;
}

template <class DrawDotsFn>
void PaintControlPoints(CDC* dc, int alert, DrawDotsFn drawDots, const POINT* hovered) {
  ScopedRop rop(dc, R2_COPYPEN);
  ScopedPen pen(dc, kBlack);
  {
    ScopedBrush brush(dc, FeatureColour(alert));
    drawDots(dc);
  }
  if (hovered) {
    ScopedBrush highlight(dc, kBlue);
    DrawDot(dc, *hovered);
  }
}

// --- The mouse protocol over a marker's public fields (m_pOwner, m_nSelect,
// m_ptDragRef, m_ptDragStart, m_rgnSlot) ---

// Press: grabs the slot under pt. A point slot drags from its circle's
// centre, an outline slot (a whole-feature drag) from the mouse itself.
template <class Marker>
void GrabSlot(Marker& m, CPoint pt, int pointSlots) {
  m.m_nSelect = m.PtInRegion(pt);
  if (m.m_nSelect < 0) return;
  const CPoint ref = m.m_nSelect < pointSlots ? CircleCentre(m.m_rgnSlot[m.m_nSelect]) : pt;
  m.m_ptDragRef = ref;
  m.m_ptDragStart = ref;
}

// One drag step: move, rubber band, then the new reference. A point drag's
// reference follows the moved circle rather than the mouse, so motion along
// a constrained direction is not accumulated. Slots outside the marker's
// table (a selection the host set itself) keep their reference.
template <class Marker>
void DragStep(Marker& m, CPoint pt, int pointSlots, int slots) {
  const CPoint delta = m.GetDiffPoint(pt, m.m_ptDragRef);
  const int slot = m.m_nSelect;
  if (slot < 0) return;
  {
    CWindowDCScope dc(m.m_pOwner);
    m.AdjustTrickMarks(delta, slot);
    if (dc.get()) m.TrickDrawMarks(dc.get(), delta, slot);
  }
  if (slot < pointSlots)
    m.m_ptDragRef = CircleCentre(m.m_rgnSlot[slot]);
  else if (slot < slots)
    m.m_ptDragRef = pt;
}

// Move: hover and cursor always, a step while something is grabbed.
template <class Marker>
void TrackMouse(Marker& m, CPoint pt) {
  m.m_nHover = m.PtInRegion(pt);
  m.SetMouseCursor();
  if (m.m_nSelect >= 0) m.RemakePoint(pt);
}

// Release after a grab: the host repaints everything normally.
template <class Marker>
void ReleaseGrab(Marker& m) {
  if (m.m_nSelect > -1 && m.m_pOwner) m.m_pOwner->Invalidate(TRUE);
  m.m_nSelect = -1;
}

// The rubber band of one step: the XOR picture of the feature before the
// step, which toPrevious() sets up from the current points, then the picture
// after it, with the current points put back. redraw(dc) recomputes what is
// derived from the points and draws the feature. Drawn at every step, the
// pictures of all but the press-time and the current state cancel out.
template <class Point, std::size_t N, class ToPrevious, class Redraw>
void XorStepPictures(CDC* dc, COLORREF colour, Point (&points)[N], ToPrevious toPrevious,
                     Redraw redraw) {
  RubberBandTools tools(dc, colour);
  const auto current = std::to_array(points);
  toPrevious();
  redraw(dc);
  std::copy(current.begin(), current.end(), points);
  redraw(dc);
}

}  // namespace fennox_detail
