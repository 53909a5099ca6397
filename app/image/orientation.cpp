/*
 * Maps pixel positions between a stored picture and its upright view, and draws through that
 * mapping. One table of cases takes stored points to shown ones; the inverse and the box mapping
 * are both built on it. Drawing runs backwards, from surface pixel to stored pixel, so scaling up
 * leaves no gaps.
 */
#include "image/orientation.h"

#include <platform/surface.h>

#include <algorithm>
#include <cstdint>

// s is the size of the picture p lies in. With code 6 and a stored 4 x 3 picture, (0, 0) goes to
// (2, 0), the top right of the 3 x 4 view.
CPoint Orientation::ToShown(CPoint p, CSize s) const {
  const int w = s.cx;
  const int h = s.cy;
  switch (code) {
    case 2: return {w - 1 - p.x, p.y};
    case 3: return {w - 1 - p.x, h - 1 - p.y};
    case 4: return {p.x, h - 1 - p.y};
    case 5: return {p.y, p.x};
    case 6: return {h - 1 - p.y, p.x};
    case 7: return {h - 1 - p.y, w - 1 - p.x};
    case 8: return {p.y, w - 1 - p.x};
    default: return p;
  }
}

CPoint Orientation::ToStored(CPoint p, CSize s) const {
  // Every orientation undoes itself but the two quarter turns, which undo
  // each other; the inverse maps from the shown picture's size.
  const Orientation inverse{code == 6 ? 8 : code == 8 ? 6 : code};
  return inverse.ToShown(p, Shown(s));
}

CRect Orientation::ToShown(const CRect& box, CSize stored) const {
  const CPoint a = ToShown(CPoint(box.left, box.top), stored);
  const CPoint b = ToShown(CPoint(box.right - 1, box.bottom - 1), stored);
  // Mirroring can swap the corners, hence min and max. Code 2, width 10, columns 2 to 5 exclusive:
  // pixels 2 and 4 land on 7 and 5, giving 5 to 8.
  return CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1);
}

void DrawOriented(const CDib32& picture, CPixelSurface& surface, int x, int y, double scale, Orientation o) {
  const CSize stored(picture.GetWidth(), picture.GetHeight());
  const CSize shown = o.Shown(stored);
  const int width = static_cast<int>(shown.cx * scale);
  const int height = static_cast<int>(shown.cy * scale);
  if (width <= 0 || height <= 0) return;
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(surface.Width(), x + width);
  const int y1 = std::min(surface.Height(), y + height);
  const std::uint32_t* bits = picture.Bits();
  std::uint32_t* out = surface.Bits();
  for (int sy = y0; sy < y1; ++sy) {
    // Since sy - y stays below height, v stays below shown.cy.
    const int v = static_cast<int>(static_cast<std::int64_t>(sy - y) * shown.cy / height);
    std::uint32_t* line = out + static_cast<std::size_t>(sy) * surface.Width();
    for (int sx = x0; sx < x1; ++sx) {
      const int u = static_cast<int>(static_cast<std::int64_t>(sx - x) * shown.cx / width);
      const CPoint p = o.ToStored(CPoint(u, v), stored);
      // Stored rows are bottom-up.
      line[sx] = bits[static_cast<std::size_t>(stored.cy - 1 - p.y) * stored.cx + p.x] & 0x00FFFFFFu;
    }
  }
}
