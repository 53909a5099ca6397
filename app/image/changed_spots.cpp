/*
 * Finds the groups of touching pixels that differ between two pictures of equal size and returns
 * one bounding box per group. A scan from the top row down starts a flood fill at each changed
 * pixel not yet seen; the seen map keeps a pixel from being counted twice. Boxes count y from the
 * top and leave out their right and bottom edges.
 */
#include "image/changed_spots.h"

#include <cstdint>
#include <cstdlib>

namespace {
// The top byte is ignored. 0x30 against 0x35 differs with a tolerance of 4, but not with 5.
bool Differs(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return true;
  }
  return false;
}
}  // namespace

std::vector<CRect> FindChangedSpots(const CDib32& before, const CDib32& after, int tolerance) {
  std::vector<CRect> spots;
  const int w = after.GetWidth();
  const int h = after.GetHeight();
  if (before.GetWidth() != w || before.GetHeight() != h || w <= 0 || h <= 0) return spots;

  // Pixel index in top-down order: y * w + x, with row h - 1 - y of the
  // bottom-up picture.
  const std::uint32_t* a = before.Bits();
  const std::uint32_t* b = after.Bits();
  auto changed = [&](int x, int y) {
    const size_t i = static_cast<size_t>(h - 1 - y) * w + x;
    return a[i] != b[i] && Differs(a[i], b[i], tolerance);
  };
  std::vector<std::uint8_t> seen(static_cast<size_t>(w) * h, 0);
  std::vector<int> pending;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t start = static_cast<size_t>(y) * w + x;
      if (seen[start] || !changed(x, y)) continue;
      seen[start] = 1;
      CRect box(x, y, x + 1, y + 1);
      pending.assign(1, static_cast<int>(start));
      while (!pending.empty()) {
        const int index = pending.back();
        pending.pop_back();
        const int px = index % w;
        const int py = index / w;
        // The top needs no update: an earlier row would have started this group.
        if (px < box.left) box.left = px;
        if (px >= box.right) box.right = px + 1;
        if (py >= box.bottom) box.bottom = py + 1;
        // Diagonal neighbours join a group too.
        for (int ny = py - 1; ny <= py + 1; ++ny) {
          for (int nx = px - 1; nx <= px + 1; ++nx) {
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const size_t n = static_cast<size_t>(ny) * w + nx;
            if (seen[n] || !changed(nx, ny)) continue;
            seen[n] = 1;
            pending.push_back(static_cast<int>(n));
          }
        }
      }
      spots.push_back(box);
    }
  }
  return spots;
}
