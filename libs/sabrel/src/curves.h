// Numeric core shared by the three exported classes: pixel chains of
// polylines, the interpolating curve, the Catmull-Rom chain, and the angle,
// distance and interval helpers. Inputs come first, outputs last.
#pragma once

#include <platform/types.h>

namespace sabrel_detail {

// delta / steps rounded to single precision: the step of every pixel walk.
// Written as a division of floats, which for coordinates below 2^24 is the
// same correctly rounded value as rounding the double quotient; the double
// form is not used because GCC 12's vectoriser drops its rounding to float
// inside the walk loops and moves pixels.
inline float SingleStep(int delta, int steps) {
  return static_cast<float>(delta) / static_cast<float>(steps);
}

// Walks `points` points from `from` with the step (to - from) / divisor in
// single precision, the position kept in double; each point is the position
// plus `bias` (0.5 rounds, 0 truncates), truncated. Returns the end of out.
POINT* PixelWalk(POINT from, POINT to, int divisor, int points, double bias, POINT* out);

// --- Pixel chains ----------------------------------------------------------
// Points segment A -> B yields: max(|dx|, |dy|).
int SegmentSteps(POINT a, POINT b);
// counts[0..n-2] of the polyline P[0..n-1].
void IntervalCounts(const POINT* P, int n, int* counts);
// Sum of the interval counts: the number of points DrawPoints writes.
int DrawPointCount(const POINT* P, int n);
// Each segment's points from A towards B, rounded to the nearest pixel; the
// final point P[n-1] is not written. Returns the number written.
int DrawPoints(const POINT* P, int n, POINT* out);
// The same with counts[s] points on segment s (none if counts[s] <= 0).
int DrawPointsWithCounts(const POINT* P, int n, const int* counts, POINT* out);

// --- Interpolating curve: through all of P[0..n-1] (n >= 3) ---------------
// 10n - 9, computed the way the face routine checks its callers' counts.
int InterpolatingCurveSize(int n);
void InterpolatingCurve(const POINT* P, int n, POINT* out);

// --- Catmull-Rom chain: P[1] to P[n-2], 20 samples per segment (n >= 3) ---
int CatmullRomChainSize(int n);
void CatmullRomChain(const POINT* P, int n, POINT* out);

// --- Measures ---------------------------------------------------------------
double Angle(POINT from, POINT to);
double Distance(POINT a, POINT b);
int IntervalIndex(int v, const int* bounds, int count);

}  // namespace sabrel_detail
