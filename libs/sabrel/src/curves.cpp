#include "curves.h"

#include <cmath>
#include <cstdlib>

namespace sabrel_detail {

namespace {

// The weights below are written term by term, left to right, and summed in
// the order of their control points. Stored host points depend on every
// rounding step, so none of them may be refactored (no Horner form, no t²
// temporaries); the build also forbids fused multiply-adds.

// Quadratic through a (t = 0), b (t = 0.5) and c (t = 1).
int QuadraticSample(double t, int a, int b, int c) {
  const double l0 = 2 * t * t - 3 * t + 1;
  const double l1 = 4 * t - 4 * t * t;
  const double l2 = 2 * t * t - t;
  return static_cast<int>(l0 * a + l1 * b + l2 * c);
}

// Catmull-Rom segment from b (t = 0) to c (t = 1) with doubled weights; the
// halving is an integer division of the truncated sum.
int CatmullRomSample(double t, int a, int b, int c, int d) {
  const double b0 = -t * t * t + 2 * t * t - t;
  const double b1 = 3 * t * t * t - 5 * t * t + 2;
  const double b2 = -3 * t * t * t + 4 * t * t + t;
  const double b3 = t * t * t - t * t;
  return static_cast<int>(b0 * a + b1 * b + b2 * c + b3 * d) / 2;
}

POINT QuadraticPoint(double t, const POINT* p) {
  return {QuadraticSample(t, p[0].x, p[1].x, p[2].x), QuadraticSample(t, p[0].y, p[1].y, p[2].y)};
}

POINT CatmullRomPoint(double t, const POINT* p) {
  return {CatmullRomSample(t, p[0].x, p[1].x, p[2].x, p[3].x),
          CatmullRomSample(t, p[0].y, p[1].y, p[2].y, p[3].y)};
}

}  // namespace

POINT* PixelWalk(POINT from, POINT to, int divisor, int points, double bias, POINT* out) {
  const float sx = SingleStep(to.x - from.x, divisor);
  const float sy = SingleStep(to.y - from.y, divisor);
  double x = from.x;
  double y = from.y;
  for (int i = 0; i < points; ++i) {
    *out++ = POINT{static_cast<LONG>(x + bias), static_cast<LONG>(y + bias)};
    x += sx;
    y += sy;
  }
  return out;
}

int SegmentSteps(POINT a, POINT b) {
  const int dx = std::abs(b.x - a.x);
  const int dy = std::abs(b.y - a.y);
  return dx > dy ? dx : dy;
}

void IntervalCounts(const POINT* P, int n, int* counts) {
  for (int s = 0; s + 1 < n; ++s) counts[s] = SegmentSteps(P[s], P[s + 1]);
}

int DrawPointCount(const POINT* P, int n) {
  int total = 0;
  for (int s = 0; s + 1 < n; ++s) total += SegmentSteps(P[s], P[s + 1]);
  return total;
}

int DrawPoints(const POINT* P, int n, POINT* out) {
  POINT* const start = out;
  for (int s = 0; s + 1 < n; ++s) {
    const int steps = SegmentSteps(P[s], P[s + 1]);
    if (steps > 0) out = PixelWalk(P[s], P[s + 1], steps, steps, 0.5, out);
  }
  return static_cast<int>(out - start);
}

int DrawPointsWithCounts(const POINT* P, int n, const int* counts, POINT* out) {
  POINT* const start = out;
  for (int s = 0; s + 1 < n; ++s) {
    if (counts[s] > 0) out = PixelWalk(P[s], P[s + 1], counts[s], counts[s], 0.5, out);
  }
  return static_cast<int>(out - start);
}

int InterpolatingCurveSize(int n) {
  return 1 - static_cast<int>((n - 1) * -10.0);
}

void InterpolatingCurve(const POINT* P, int n, POINT* out) {
  // The loops run on accumulated t: their sample counts (10, 10 per middle
  // segment, 9) and their last t just below the segment end are fixed.
  *out++ = P[0];
  for (double t = 0.05; t <= 0.5; t += 0.05) *out++ = QuadraticPoint(t, P);
  for (int k = 0; k + 4 <= n; ++k) {
    for (double t = 0.1; t <= 1.0; t += 0.1) *out++ = CatmullRomPoint(t, P + k);
  }
  for (double t = 0.55; t < 1.0; t += 0.05) *out++ = QuadraticPoint(t, P + n - 3);
  *out = P[n - 1];
}

int CatmullRomChainSize(int n) {
  return 1 - static_cast<int>((n - 3) * -20.0);
}

void CatmullRomChain(const POINT* P, int n, POINT* out) {
  *out++ = P[1];
  for (int k = 0; k + 4 <= n; ++k) {
    // Twenty samples, the last at t = 1.0000000000000002.
    for (double t = 0.05; t < 1.05; t += 0.05) *out++ = CatmullRomPoint(t, P + k);
  }
}

double Angle(POINT from, POINT to) {
  // The written-out constants are part of the result: hosts feed it to
  // cos and sin with a length and store the truncated point.
  const int dx = to.x - from.x;
  const int dy = from.y - to.y;
  if (dx == 0) {
    if (dy > 0) return 1.570796;
    if (dy < 0) return -1.570796;
    return 0.0;
  }
  const double slope = std::atan(static_cast<double>(dy) / dx);
  if (dx < 0) return slope + 3.141592;
  return dy < 0 ? slope + 6.283184 : slope;
}

double Distance(POINT a, POINT b) {
  // The squares are 32-bit integers (wrapping like the original arithmetic
  // instead of overflowing); only their sum is a double.
  const auto square = [](int v) {
    return static_cast<int>(static_cast<unsigned>(v) * static_cast<unsigned>(v));
  };
  return std::sqrt(static_cast<double>(square(a.x - b.x)) + static_cast<double>(square(a.y - b.y)));
}

int IntervalIndex(int v, const int* bounds, int count) {
  if (count < 2) return 0;
  for (int i = 1; i < count; ++i) {
    if (v < bounds[0]) return 0;
    if (bounds[i - 1] <= v && v < bounds[i]) return i;
  }
  return 0;
}

}  // namespace sabrel_detail
