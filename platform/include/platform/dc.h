// CDC: a software device context drawing into a CPixelSurface with the
// graphics interface's conventions: boxes exclude their right and bottom
// edge, a line excludes its end point, a pen of width w > 1 is a round
// brush of that diameter. Colours are COLORREF (0x00BBGGRR) at the interface
// and 0x00RRGGBB on the surface.
#pragma once

#include <platform/dib.h>
#include <platform/gdi.h>
#include <platform/platform_export.h>
#include <platform/surface.h>

// Raster operations of SetROP2.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;

class PLATFORM_API CDC {
 public:
  explicit CDC(CPixelSurface* surface);
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  virtual ~CDC();

  CPixelSurface* Surface() const { return m_surface; }

  // Selection returns the previously selected object of the same kind. A
  // new DC has the stock black pen and white brush selected.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CGdiObject* SelectObject(CGdiObject* object);  // a CPen or a CBrush
  CGdiObject* SelectStockObject(int index);
  CPen* GetCurrentPen() const { return m_pen; }
  CBrush* GetCurrentBrush() const { return m_brush; }

  int SetROP2(int mode);  // returns the previous mode
  int GetROP2() const { return m_rop2; }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const { return m_position; }
  // Lines through the points; the last point is not drawn. The current
  // position is not used or changed.
  BOOL Polyline(const POINT* points, int count);

  // Filled with the brush, outlined with the pen, inside the box.
  BOOL Ellipse(int left, int top, int right, int bottom);
  BOOL Ellipse(const RECT* r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
  BOOL Rectangle(int left, int top, int right, int bottom);
  BOOL Rectangle(const RECT* r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  // The counter-clockwise arc of the ellipse in the box from the ray towards
  // (xStart, yStart) to the ray towards (xEnd, yEnd), drawn with the pen.
  BOOL Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
  // Fills the region with the brush (raster operation applied).
  BOOL FillRgn(const CRgn* region, CBrush* brush);

  COLORREF SetPixel(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

  // Returns the previous mode.
  int SetStretchBltMode(int mode);
  int GetStretchBltMode() const { return m_stretchMode; }

  // Stretches the source rectangle of a 32-bit BI_RGB bottom-up pixel block
  // (ySrc counts from the bottom row, as for any bottom-up DIB) onto the
  // destination rectangle by nearest pixel, clipped to the surface. Returns
  // the number of source scan lines, 0 on failure (no surface or bits, an
  // unsupported header, a non-positive size, or a raster operation other than
  // SRCCOPY).
  int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc,
                    int hSrc, const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

 private:
  void Plot(int x, int y, COLORREF color);
  void PlotPen(int x, int y);
  void FillSpan(int y, int x0, int x1, COLORREF color);
  void DrawSegment(int x0, int y0, int x1, int y1);

  CPixelSurface* m_surface;
  CPen* m_pen;
  CBrush* m_brush;
  int m_rop2 = R2_COPYPEN;
  int m_stretchMode = BLACKONWHITE;
  CPoint m_position;
};
