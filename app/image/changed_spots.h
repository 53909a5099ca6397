// Where a processed picture differs from the picture before it, so that the
// user can visit each repair.
#pragma once

#include "image/dib32.h"

#include <platform/geometry.h>

#include <vector>

// The spots where `after` differs from `before`: 8-connected groups of
// pixels in which some channel changed by more than `tolerance` levels,
// each as its bounding box in picture coordinates (x to the right, y down
// from the top row; right and bottom exclusive), ordered by the group's
// first pixel in reading order (top row first, left to right). Pictures of
// different sizes have no spots.
std::vector<CRect> FindChangedSpots(const CDib32& before, const CDib32& after, int tolerance);
