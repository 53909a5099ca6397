// The median filter written plainly: a copy of the picture, nine
// bounds-checked reads, an exchange sort of nine values and one write per
// pixel. Tests and benchmarks hold the fast filter against it.
#pragma once

#include "image/dib32.h"

#include <cstdint>
#include <utility>

inline void MedianFilterReference(CDib32& image) {
  const CDib32 source(image);
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      if (c == 0 || r == 0) continue;
      std::uint32_t v[9];
      int n = 0;
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) v[n++] = source.GetPixel(c + dc, r + dr);
      for (int pass = 0; pass < 8; ++pass)
        for (int i = 0; i < 8; ++i)
          if (v[i] > v[i + 1]) std::swap(v[i], v[i + 1]);
      image.SetPixel(c, r, v[4]);
    }
  }
}
