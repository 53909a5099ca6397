/*
 * Creates pens, brushes and regions, and does the geometry of regions. A region is a list of
 * half-open spans, sorted by row and then by x, and disjoint within a row. The rectangle, ellipse
 * and polygon builders turn a shape into such a list, and CombineRgn merges two lists through
 * Combine. Hit testing and the bounding box rely on that order, so a new builder must keep it or
 * pass its spans through Combine.
 */
#include <platform/gdi.h>

#include <algorithm>
#include <cmath>

CGdiObject::~CGdiObject() = default;
CPen::~CPen() = default;
CBrush::~CBrush() = default;
CRgn::~CRgn() = default;

// Clears just the created flag, so a second call returns FALSE; the other fields keep their
// values.
BOOL CGdiObject::DeleteObject() {
  bool was = m_created;
  m_created = false;
  return was ? TRUE : FALSE;
}

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  m_style = style;
  // A width of zero or less becomes one pixel, so the drawing code can count on a nib of at least
  // one.
  m_width = std::max(width, 1);
  m_color = color & 0x00FFFFFFu;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  m_null = false;
  m_color = color & 0x00FFFFFFu;
  m_created = true;
  return TRUE;
}

BOOL CBrush::CreateNullBrush() {
  m_null = true;
  m_color = 0;
  m_created = true;
  return TRUE;
}

namespace {

using Span = CRgn::Span;

// Appends [x0, x1) on row y, merging with the previous span of that row.
void AddSpan(std::vector<Span>& out, int y, int x0, int x1) {
  if (x0 >= x1) return;
  // Touching spans are joined as well: [2, 5) followed by [5, 8) becomes [2, 8).
  if (!out.empty() && out.back().y == y && out.back().x1 >= x0) {
    out.back().x1 = std::max(out.back().x1, x1);
    return;
  }
  out.push_back({y, x0, x1});
}

// Pixels whose centres x + 0.5 lie in [a, b).
void AddCoveredSpan(std::vector<Span>& out, int y, double a, double b) {
  // For [1.5, 3.5) this gives x0 = 1 and x1 = 3, so pixel 3, whose centre is exactly 3.5, is left
  // to the shape that begins there. Shapes sharing an edge neither overlap nor leave a gap.
  int x0 = static_cast<int>(std::ceil(a - 0.5));
  int x1 = static_cast<int>(std::ceil(b - 0.5));
  AddSpan(out, y, x0, x1);
}

bool Inside(bool inA, bool inB, int mode) {
  switch (mode) {
    case RGN_AND: return inA && inB;
    case RGN_OR: return inA || inB;
    case RGN_XOR: return inA != inB;
    case RGN_DIFF: return inA && !inB;
    default: return inA;
  }
}

// Boolean combination of two span lists (each sorted by row, then x), one
// row at a time by a sweep over the span edges of that row.
std::vector<Span> Combine(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
  struct Edge {
    int x;
    int which;  // 0 = a, 1 = b
  };
  std::vector<Span> out;
  std::vector<Edge> edges;
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    // Takes the lower of the two current rows; the size tests keep an exhausted list from being
    // read.
    const int y = j >= b.size() || (i < a.size() && a[i].y < b[j].y) ? a[i].y : b[j].y;
    edges.clear();
    for (; i < a.size() && a[i].y == y; ++i) {
      edges.push_back({a[i].x0, 0});
      edges.push_back({a[i].x1, 0});
    }
    for (; j < b.size() && b[j].y == y; ++j) {
      edges.push_back({b[j].x0, 1});
      edges.push_back({b[j].x1, 1});
    }
    std::sort(edges.begin(), edges.end(), [](const Edge& l, const Edge& r) { return l.x < r.x; });
    bool in[2] = {false, false};
    bool wasInside = false;
    int start = 0;
    for (size_t k = 0; k < edges.size();) {
      const int x = edges[k].x;
      // All edges at one x are applied before testing, so spans that merely touch cause no break.
      // For [0, 10) minus [4, 6), the state changes at 0, 4, 6 and 10 and yields [0, 4) and [6,
      // 10). Two overlapping spans in one list would switch each other off.
      for (; k < edges.size() && edges[k].x == x; ++k) in[edges[k].which] = !in[edges[k].which];
      const bool inside = Inside(in[0], in[1], mode);
      if (inside && !wasInside) start = x;
      if (!inside && wasInside) AddSpan(out, y, start, x);
      wasInside = inside;
    }
  }
  return out;
}

}  // namespace

void CRgn::SetSpans(std::vector<Span> spans) {
  m_spans = std::move(spans);
  m_created = true;
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  std::vector<Span> spans;
  for (int y = top; y < bottom && left < right; ++y) spans.push_back({y, left, right});
  SetSpans(std::move(spans));
  return TRUE;
}

BOOL CRgn::CreateEllipticRgn(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  std::vector<Span> spans;
  const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  if (rx > 0 && ry > 0) {
    for (int y = top; y < bottom; ++y) {
      // Each row is measured at its pixel centres. In a 4 by 4 box, row 0 has dy = -0.75 and half
      // about 1.32, which covers columns 1 and 2; row 1 covers all four.
      double dy = (y + 0.5 - cy) / ry;
      if (dy * dy > 1.0) continue;
      double half = rx * std::sqrt(1.0 - dy * dy);
      // Half-open on the right, so a pixel centre exactly on the edge counts once.
      AddCoveredSpan(spans, y, cx - half, std::nextafter(cx + half, cx + half + 1));
    }
  }
  SetSpans(std::move(spans));
  return TRUE;
}

// Scans each row at its centre line, sorts the crossings with the polygon's edges by x, and fills
// between neighbours that the fill mode counts as inside. Fewer than three points give an empty
// region.
BOOL CRgn::CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  std::vector<Span> spans;
  if (!points || count < 3) {
    SetSpans({});
    return count >= 0 ? TRUE : FALSE;
  }
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min<int>(top, points[i].y);
    bottom = std::max<int>(bottom, points[i].y);
  }
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  for (int y = top; y < bottom; ++y) {
    const double sy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& p = points[i];
      const POINT& q = points[(i + 1) % count];
      // Horizontal edges never cross a centre line, and would divide by zero below.
      if (p.y == q.y) continue;
      const bool down = q.y > p.y;
      const double y0 = down ? p.y : q.y, y1 = down ? q.y : p.y;
      if (sy < y0 || sy >= y1) continue;
      double x = p.x + (sy - p.y) * double(q.x - p.x) / double(q.y - p.y);
      crossings.push_back({x, down ? 1 : -1});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // WINDING adds edge directions, while other modes just count crossings. For two nested
      // squares drawn the same way round, the counts are 1, 2, 1 and everything is filled; by
      // parity they are 1, 2, 3 and the middle stays a hole.
      winding += fillMode == WINDING ? crossings[i].dir : 1;
      bool inside = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
      if (inside) AddCoveredSpan(spans, y, crossings[i].x, crossings[i + 1].x);
    }
  }
  // Spans of one row may arrive out of order across windings; normalise.
  SetSpans(Combine(spans, {}, RGN_COPY));
  return TRUE;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  if (!a || (mode != RGN_COPY && !b)) return RGN_ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  static const std::vector<Span> none;
  // The result is complete before this region changes, so a or b may be this region itself.
  std::vector<Span> result = Combine(a->m_spans, mode == RGN_COPY ? none : b->m_spans, mode);
  SetSpans(std::move(result));
  RECT box;
  return GetRgnBox(&box);
}

BOOL CRgn::PtInRegion(int x, int y) const {
  // The search by row works because spans are sorted; the loop then checks the spans of that one
  // row.
  auto it = std::lower_bound(m_spans.begin(), m_spans.end(), y,
                             [](const Span& s, int row) { return s.y < row; });
  for (; it != m_spans.end() && it->y == y; ++it)
    if (x >= it->x0 && x < it->x1) return TRUE;
  return FALSE;
}

int CRgn::GetRgnBox(RECT* box) const {
  if (m_spans.empty()) {
    if (box) *box = RECT{0, 0, 0, 0};
    // Tells a region that was created empty from one never created or already deleted.
    return m_created ? NULLREGION : RGN_ERROR;
  }
  RECT r{m_spans.front().x0, m_spans.front().y, m_spans.front().x1, m_spans.back().y + 1};
  bool rectangular = true;
  for (const Span& s : m_spans) {
    r.left = std::min<LONG>(r.left, s.x0);
    r.right = std::max<LONG>(r.right, s.x1);
    // A rectangle needs identical x limits in all spans and, as checked next, rows without gaps.
    if (s.x0 != m_spans.front().x0 || s.x1 != m_spans.front().x1) rectangular = false;
  }
  for (size_t i = 1; i < m_spans.size() && rectangular; ++i)
    if (m_spans[i].y != m_spans[i - 1].y + 1) rectangular = false;
  if (box) *box = r;
  return rectangular ? SIMPLEREGION : COMPLEXREGION;
}

BOOL CRgn::DeleteObject() {
  // GetRgnBox looks at the spans before the created flag, so leftover spans would make a deleted
  // region still look valid.
  m_spans.clear();
  return CGdiObject::DeleteObject();
}
