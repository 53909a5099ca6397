// Pens, brushes and regions: the graphics objects a CDC draws with and the
// markers hit-test against. Each object owns its contents; DeleteObject
// empties it and a Create* call on a live object replaces what it held.
#pragma once

#include <platform/geometry.h>
#include <platform/platform_export.h>

#include <memory>
#include <vector>

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects (CDC::SelectStockObject).
constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// CombineRgn modes and region kinds.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

class PLATFORM_API CGdiObject {
 public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  // Defined out of line so the type information lives in this library only.
  virtual ~CGdiObject();

  // Non-null while the object holds something (after a successful Create*).
  const void* GetSafeHandle() const { return m_created ? this : nullptr; }
  virtual BOOL DeleteObject();

 protected:
  bool m_created = false;
};

class PLATFORM_API CPen : public CGdiObject {
 public:
  CPen() = default;
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  ~CPen() override;
  // Widths below 1 draw 1 pixel wide, as the graphics layer does.
  BOOL CreatePen(int style, int width, COLORREF color);

  int Style() const { return m_style; }
  int Width() const { return m_width; }
  COLORREF Color() const { return m_color; }

 private:
  int m_style = PS_SOLID;
  int m_width = 1;
  COLORREF m_color = 0;
};

class PLATFORM_API CBrush : public CGdiObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  ~CBrush() override;
  BOOL CreateSolidBrush(COLORREF color);
  // A brush that fills nothing (the stock NULL_BRUSH).
  BOOL CreateNullBrush();

  bool IsNull() const { return m_null; }
  COLORREF Color() const { return m_color; }

 private:
  bool m_null = false;
  COLORREF m_color = 0;
};

// A region: a set of pixels kept as sorted, non-overlapping horizontal spans
// [x0, x1) per row. Pixel (x, y) is the unit square whose centre is
// (x + 0.5, y + 0.5); shapes take the pixels whose centre they cover.
class PLATFORM_API CRgn : public CGdiObject {
 public:
  struct Span {
    int y, x0, x1;
  };

  CRgn() = default;
  ~CRgn() override;

  BOOL CreateRectRgn(int left, int top, int right, int bottom);
  BOOL CreateRectRgnIndirect(const RECT* r) { return CreateRectRgn(r->left, r->top, r->right, r->bottom); }
  // The ellipse inscribed in the box; right and bottom edges excluded.
  BOOL CreateEllipticRgn(int left, int top, int right, int bottom);
  BOOL CreateEllipticRgnIndirect(const RECT* r) {
    return CreateEllipticRgn(r->left, r->top, r->right, r->bottom);
  }
  // A polygon through the vertices, closed, filled by WINDING or ALTERNATE.
  BOOL CreatePolygonRgn(const POINT* points, int count, int fillMode);

  // this := a <mode> b (RGN_COPY takes a alone). this may be a or b and need
  // not have been created. Returns the kind of the result or RGN_ERROR.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  // this := other, as a copy.
  int CopyRgn(const CRgn* other) { return CombineRgn(other, nullptr, RGN_COPY); }

  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  // Bounding box of the region; an empty region gives (0, 0, 0, 0) and NULLREGION.
  int GetRgnBox(RECT* box) const;
  BOOL DeleteObject() override;

  const std::vector<Span>& Spans() const { return m_spans; }

 private:
  void SetSpans(std::vector<Span> spans);

  std::vector<Span> m_spans;  // sorted by y, then x0
};
