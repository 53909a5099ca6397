// The interpolating repair: every footprint pixel (defects/footprints.h) is
// filled from the good pixels around its footprint, and nothing else is
// written.
//
// For each footprint pixel the nearest good pixel is sought on both sides
// along four lines (across, down, both diagonals; at most kMaxFillReach
// away). Each line with a good pixel on both sides proposes their linear
// interpolation, weighted by how little the two ends differ: the fill runs
// along edges and beside lights, never across them, so a hot pixel below a
// bright light takes the dark of its left and right, not a notch of light.
// All three channels come from the surroundings, so neither the spike's
// brightness nor its colour stays. A line that meets a good pixel on one
// side only (the picture's edge, a long footprint) counts only where no
// line meets good pixels on both.
//
// Only good pixels are read, so the result does not depend on the order in
// which footprint pixels are filled, and the footprints may touch each
// other. A footprint pixel with no good pixel on any line keeps its value.
// For the same reason the work is shared over WorkerThreads() threads
// (core/parallel.h) with the same result on any number of them.
#pragma once

#include "defects/footprints.h"

class CDib32;

constexpr int kMaxFillReach = 16;

// Fills the footprints in image, which must be of their size and hold only
// pixels inside it, sorted (otherwise nothing is done and false returned).
bool FillFootprints(CDib32& image, const Footprints& footprints);
