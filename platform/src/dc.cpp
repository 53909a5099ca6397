#include <platform/dc.h>

#include <algorithm>
#include <cstdint>
#include <vector>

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
  if (xSrc < 0 || ySrc < 0 || xSrc + wSrc > h.biWidth || ySrc + hSrc > h.biHeight) return 0;

  const auto* src = static_cast<const std::uint32_t*>(bits);
  const int64_t srcWidth = h.biWidth;
  // The source rectangle's top row is its highest bottom-up row.
  const int srcTop = ySrc + hSrc - 1;

  const int x0 = std::max(xDest, 0), x1 = std::min(xDest + wDest, m_surface->Width());
  const int y0 = std::max(yDest, 0), y1 = std::min(yDest + hDest, m_surface->Height());
  if (x0 >= x1 || y0 >= y1) return hSrc;

  // Nearest pixel: destination offset d maps to source offset d * wSrc / wDest.
  std::vector<int> column(static_cast<size_t>(x1 - x0));
  for (int x = x0; x < x1; ++x)
    column[x - x0] = xSrc + static_cast<int>(int64_t(x - xDest) * wSrc / wDest);

  for (int y = y0; y < y1; ++y) {
    int srcRow = srcTop - static_cast<int>(int64_t(y - yDest) * hSrc / hDest);
    const std::uint32_t* in = src + srcRow * srcWidth;
    std::uint32_t* out = m_surface->Row(y);
    for (int x = x0; x < x1; ++x) out[x] = in[column[x - x0]] & 0x00FFFFFFu;
  }
  return hSrc;
}
