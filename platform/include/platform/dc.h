// CDC: a software device context drawing into a CPixelSurface with the
// graphics interface's conventions (boxes exclude their right and bottom
// edge, a line excludes its end point).
#pragma once

#include <platform/dib.h>
#include <platform/platform_export.h>
#include <platform/surface.h>

class PLATFORM_API CDC {
 public:
  explicit CDC(CPixelSurface* surface) : m_surface(surface) {}
  virtual ~CDC() = default;

  CPixelSurface* Surface() const { return m_surface; }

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
  CPixelSurface* m_surface;
  int m_stretchMode = BLACKONWHITE;
};
