/*
 * Draws lines, shapes, regions and bitmaps onto a pixel surface. Lines and shapes are first
 * reduced to pixels or region spans, then go through Plot, which clips to the surface and applies
 * the raster operation. Because that operation may be XOR, the primitives take care to plot a
 * pixel only once. SetPixel and StretchDIBits write directly and ignore the raster operation. The
 * selected pen and brush start as stock objects and are held by pointer, so they must outlive
 * their selection.
 */
#include <platform/dc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// COLORREF keeps red in the low byte and the surface keeps it in bits 16 to 23, so red 0x000000FF
// becomes 0x00FF0000.
std::uint32_t ToSurface(COLORREF c) {
  return (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(c)) << 8) | static_cast<std::uint32_t>(GetBValue(c));
}

COLORREF FromSurface(std::uint32_t v) { return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

// Process-wide stock objects; DeleteObject on them has no lasting effect
// because every selection re-reads their fixed fields.
struct StockObjects {
  CPen whitePen{PS_SOLID, 1, RGB(255, 255, 255)};
  CPen blackPen{PS_SOLID, 1, RGB(0, 0, 0)};
  CPen nullPen{PS_NULL, 1, 0};
  CBrush whiteBrush{RGB(255, 255, 255)};
  CBrush blackBrush{RGB(0, 0, 0)};
  CBrush nullBrush;
  StockObjects() { nullBrush.CreateNullBrush(); }
};

StockObjects& Stock() {
  static StockObjects stock;
  return stock;
}

// A set of pixels painted by one primitive: each pixel is touched once, so
// XOR drawing of a primitive is undone exactly by drawing it again.
class PixelSet {
 public:
  // The row sits in the high half and the column in the low half, so sorting groups pixels by row.
  // The column goes through an unsigned type because a negative x would otherwise spread its sign
  // bits over the row.
  void Add(int x, int y) { m_points.push_back((std::int64_t(y) << 32) | std::uint32_t(x)); }
  void AddSpan(int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x) Add(x, y);
  }
  template <typename F>
  void ForEach(F&& f) {
    std::sort(m_points.begin(), m_points.end());
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
    for (std::int64_t p : m_points) f(static_cast<int>(std::int32_t(p & 0xFFFFFFFF)), static_cast<int>(p >> 32));
  }
  bool Contains(int x, int y) const {
    std::int64_t key = (std::int64_t(y) << 32) | std::uint32_t(x);
    // The binary search needs sorted points, so Normalise must run after the last Add and before
    // the first query.
    return std::binary_search(m_points.begin(), m_points.end(), key);
  }
  void Normalise() {
    std::sort(m_points.begin(), m_points.end());
    m_points.erase(std::unique(m_points.begin(), m_points.end()), m_points.end());
  }

 private:
  std::vector<std::int64_t> m_points;
};

// The square nib of a pen of the given width, centred on the point.
template <typename F>
void ForNib(int width, int x, int y, F&& f) {
  // An even width has no middle pixel and reaches one further right and down: width 3 covers -1 to
  // 1, width 4 covers -1 to 2.
  const int lo = -(width - 1) / 2, hi = width / 2;
  for (int dy = lo; dy <= hi; ++dy)
    for (int dx = lo; dx <= hi; ++dx) f(x + dx, y + dy);
}

// Bresenham from (x0, y0) towards (x1, y1), the end point excluded.
template <typename F>
void ForLine(int x0, int y0, int x1, int y1, F&& f) {
  int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  // err weighs the x step against the y step. From (0,0) to (3,1) it starts at 3 - 1 = 2, and the
  // loop visits (0,0), (1,0) and (2,1), then stops at the end point.
  int err = dx + dy;
  while (x0 != x1 || y0 != y1) {
    f(x0, y0);
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

bool HasPen(const CPen* pen) { return pen && pen->Style() != PS_NULL; }
bool HasBrush(const CBrush* brush) { return brush && !brush->IsNull(); }

}  // namespace

CDC::CDC(CPixelSurface* surface)
    : m_surface(surface), m_pen(&Stock().blackPen), m_brush(&Stock().whiteBrush) {}

CDC::~CDC() = default;

// The previous pen is returned so that the caller can select it again later; null leaves the
// selection as it is.
CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = m_pen;
  if (pen) m_pen = pen;
  return old;
}

CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* old = m_brush;
  if (brush) m_brush = brush;
  return old;
}

CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (auto* pen = dynamic_cast<CPen*>(object)) return SelectObject(pen);
  if (auto* brush = dynamic_cast<CBrush*>(object)) return SelectObject(brush);
  return nullptr;
}

CGdiObject* CDC::SelectStockObject(int index) {
  StockObjects& s = Stock();
  switch (index) {
    case WHITE_BRUSH: return SelectObject(&s.whiteBrush);
    case BLACK_BRUSH: return SelectObject(&s.blackBrush);
    case NULL_BRUSH: return SelectObject(&s.nullBrush);
    case WHITE_PEN: return SelectObject(&s.whitePen);
    case BLACK_PEN: return SelectObject(&s.blackPen);
    case NULL_PEN: return SelectObject(&s.nullPen);
    default: return nullptr;
  }
}

int CDC::SetROP2(int mode) {
  int old = m_rop2;
  m_rop2 = mode;
  return old;
}

// Every result keeps the top byte zero, as the surface format requires. XOR with the same colour
// twice restores the pixel, and a mode not listed here simply copies the colour.
void CDC::Plot(int x, int y, COLORREF color) {
  if (!m_surface || !m_surface->Contains(x, y)) return;
  std::uint32_t& dst = m_surface->Row(y)[x];
  const std::uint32_t src = ToSurface(color);
  switch (m_rop2) {
    case R2_BLACK: dst = 0; break;
    case R2_WHITE: dst = 0x00FFFFFF; break;
    case R2_NOT: dst = ~dst & 0x00FFFFFF; break;
    case R2_XORPEN: dst = (dst ^ src) & 0x00FFFFFF; break;
    default: dst = src; break;
  }
}

CPoint CDC::MoveTo(int x, int y) {
  CPoint old = m_position;
  m_position = CPoint(x, y);
  return old;
}

BOOL CDC::LineTo(int x, int y) {
  POINT points[2] = {m_position, {x, y}};
  Polyline(points, 2);
  m_position = CPoint(x, y);
  return TRUE;
}

BOOL CDC::Polyline(const POINT* points, int count) {
  if (!points || count < 2) return FALSE;
  if (!HasPen(m_pen)) return TRUE;
  const int width = m_pen->Width();
  // All segments share one set, so joints and overlapping nibs are plotted once and do not cancel
  // out under XOR. The last point itself is not visited, and a line of zero length draws nothing.
  PixelSet pixels;
  for (int i = 0; i + 1 < count; ++i)
    ForLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
            [&](int x, int y) { ForNib(width, x, y, [&](int px, int py) { pixels.Add(px, py); }); });
  const COLORREF color = m_pen->Color();
  pixels.ForEach([&](int x, int y) { Plot(x, y, color); });
  return TRUE;
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom) {
  CRgn outer;
  outer.CreateEllipticRgn(left, top, right, bottom);
  PixelSet ring;
  if (HasPen(m_pen)) {
    const int w = m_pen->Width();
    CRgn inner, outline;
    inner.CreateEllipticRgn(left + w, top + w, right - w, bottom - w);
    outline.CombineRgn(&outer, &inner, RGN_DIFF);
    for (const CRgn::Span& s : outline.Spans()) ring.AddSpan(s.y, s.x0, s.x1);
  }
  // The fill below asks the ring which pixels belong to the outline and skips them, so under XOR
  // the border is not mixed with the brush colour.
  ring.Normalise();
  if (HasBrush(m_brush)) {
    const COLORREF fill = m_brush->Color();
    for (const CRgn::Span& s : outer.Spans())
      for (int x = s.x0; x < s.x1; ++x)
        if (!ring.Contains(x, s.y)) Plot(x, s.y, fill);
  }
  if (HasPen(m_pen)) {
    const COLORREF color = m_pen->Color();
    ring.ForEach([&](int x, int y) { Plot(x, y, color); });
  }
  return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Width 0 makes the edge test below false everywhere, leaving just the fill. With a one-pixel
  // pen, a box from (0,0) to (4,4) has its border in rows and columns 0 and 3 and a 2 by 2
  // interior.
  const int w = HasPen(m_pen) ? m_pen->Width() : 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      bool edge = x < left + w || x >= right - w || y < top + w || y >= bottom - w;
      if (edge)
        Plot(x, y, m_pen->Color());
      else if (HasBrush(m_brush))
        Plot(x, y, m_brush->Color());
    }
  }
  return TRUE;
}

// Keeps the pixels of the elliptical outline whose centre lies on the counter-clockwise way from
// start to end. Only the directions of those two points from the centre matter, not their
// distance. Around centre (10,10), start (20,10) is angle 0 and end (10,0) is a quarter turn,
// which gives the upper right quarter.
BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
              int yEnd) {
  if (!HasPen(m_pen)) return TRUE;
  const int w = m_pen->Width();
  CRgn outer, inner, outline;
  outer.CreateEllipticRgn(left, top, right, bottom);
  inner.CreateEllipticRgn(left + w, top + w, right - w, bottom - w);
  outline.CombineRgn(&outer, &inner, RGN_DIFF);
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  // Angles counter-clockwise as seen on screen (y grows downwards).
  auto angle = [&](double x, double y) {
    double a = std::atan2(cy - y, x - cx);
    return a < 0 ? a + 2 * M_PI : a;
  };
  const double a0 = angle(xStart, yStart), a1 = angle(xEnd, yEnd);
  double sweep = a1 - a0;
  // Equal start and end directions become a full turn, so the whole outline is drawn.
  if (sweep <= 0) sweep += 2 * M_PI;
  const COLORREF color = m_pen->Color();
  for (const CRgn::Span& s : outline.Spans()) {
    for (int x = s.x0; x < s.x1; ++x) {
      double d = angle(x + 0.5, s.y + 0.5) - a0;
      if (d < 0) d += 2 * M_PI;
      if (d <= sweep) Plot(x, s.y, color);
    }
  }
  return TRUE;
}

// Uses the brush passed in, not the selected one, and reports FALSE without drawing if it is
// missing or null.
BOOL CDC::FillRgn(const CRgn* region, CBrush* brush) {
  if (!region || !HasBrush(brush)) return FALSE;
  for (const CRgn::Span& s : region->Spans())
    for (int x = s.x0; x < s.x1; ++x) Plot(x, s.y, brush->Color());
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color) {
  // The failure value has all bits set, which no returned colour can equal because colours have a
  // zero top byte.
  if (!m_surface || !m_surface->Contains(x, y)) return static_cast<COLORREF>(-1);
  m_surface->SetPixel(x, y, ToSurface(color));
  return color & 0x00FFFFFF;
}

COLORREF CDC::GetPixel(int x, int y) const {
  if (!m_surface || !m_surface->Contains(x, y)) return static_cast<COLORREF>(-1);
  return FromSurface(m_surface->Pixel(x, y));
}

int CDC::SetStretchBltMode(int mode) {
  int old = m_stretchMode;
  m_stretchMode = mode;
  return old;
}

int CDC::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                       int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!m_surface || !bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biBitCount != 32 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight <= 0)
    return 0;
  if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return 0;
  // The source rectangle must lie wholly within the bitmap, since the copy loops do not check
  // their reads.
  if (xSrc < 0 || ySrc < 0 || xSrc + wSrc > h.biWidth || ySrc + hSrc > h.biHeight) return 0;

  const auto* src = static_cast<const std::uint32_t*>(bits);
  const std::int64_t srcWidth = h.biWidth;
  // The source rectangle's top row is its highest bottom-up row.
  const int srcTop = ySrc + hSrc - 1;

  const int x0 = std::max(xDest, 0), x1 = std::min<std::int64_t>(std::int64_t(xDest) + wDest, m_surface->Width());
  const int y0 = std::max(yDest, 0), y1 = std::min<std::int64_t>(std::int64_t(yDest) + hDest, m_surface->Height());
  // A destination fully off the surface still counts as success, unlike the rejected formats
  // above, which return 0.
  if (x0 >= x1 || y0 >= y1) return hSrc;

  // Nearest pixel: destination offset d maps to source offset d * wSrc / wDest.
  std::vector<int> column(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    column[x - x0] = xSrc + static_cast<int>(std::int64_t(x - xDest) * wSrc / wDest);

  for (int y = y0; y < y1; ++y) {
    // Offsets count from the unclipped yDest, so clipping does not shift the picture. With four
    // source rows stretched to eight, destination rows 0 and 1 read source row 3 and row 7 reads
    // row 0.
    int srcRow = srcTop - static_cast<int>(std::int64_t(y - yDest) * hSrc / hDest);
    const std::uint32_t* in = src + srcRow * srcWidth;
    std::uint32_t* out = m_surface->Row(y);
    for (int x = x0; x < x1; ++x) out[x] = in[column[x - x0]] & 0x00FFFFFFu;
  }
  return hSrc;
}
