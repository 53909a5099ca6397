// The EXIF orientation as a way of showing a picture: which stored pixel
// stands at each place of the upright picture. The stored pixels are never
// changed by it; only what is drawn, and the mapping between the two.
#pragma once

#include "image/dib32.h"

#include <platform/geometry.h>

class CPixelSurface;

// Points are top-based (x to the right, y down from the top row).
struct Orientation {
  // TIFF's values: 1 as stored, 2 mirrored left-right, 3 turned 180°, 4
  // mirrored top-bottom, 5 transposed, 6 turned 90° clockwise, 7
  // transversed, 8 turned 90° anticlockwise. Anything else counts as 1.
  int code = 1;

  bool Swaps() const { return code >= 5 && code <= 8; }
  // The upright picture's size for a stored one.
  CSize Shown(CSize stored) const { return Swaps() ? CSize(stored.cy, stored.cx) : stored; }
  // Where a stored pixel stands upright, and back; stored is the stored
  // picture's size. ToStored(ToShown(p)) == p for every pixel.
  CPoint ToShown(CPoint p, CSize stored) const;
  CPoint ToStored(CPoint p, CSize stored) const;
  // A box of stored pixels (right and bottom exclusive) as the box of the
  // same pixels upright.
  CRect ToShown(const CRect& box, CSize stored) const;
};

// Draws the picture upright into surface with its top-left corner at
// (x, y) and scale, each surface pixel taking its nearest picture pixel
// (the rule of CDib32::Draw, which it is for orientation 1).
void DrawOriented(const CDib32& picture, CPixelSurface& surface, int x, int y, double scale, Orientation orientation);
