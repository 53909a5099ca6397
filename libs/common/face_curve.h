// The sampled B-spline ("assist points") and the seven-point face curve.
//
// Compiled into two libraries: the spline library, where every B-spline
// producer uses it, and the control-box library, which draws the face curve
// without linking the spline library. Both must give the same pixels, so the
// curve lives here once. Internal: hidden, not part of either interface.
#pragma once

#include <platform/types.h>

namespace lumisan {
namespace [[gnu::visibility("hidden")]] face_curve {

// Highest order the de Boor work arrays hold.
constexpr int kMaxBSplineOrder = 100;

// Open uniform knot of index i for order k and last control-point index n:
// 0 for i < k, i - k + 1 up to n, then n - k + 2 (the parameter range).
// An index outside 0 .. n + k is returned unchanged.
int KnotValue(int i, int k, int n);

// De Boor evaluation at t in knot interval r (knots[r] <= t < knots[r + 1])
// of the order-k curve over P; writes x to out[0] and y to out[1], unrounded.
// An order outside 1 .. kMaxBSplineOrder writes nothing.
void DeBoor(const POINT* P, const int* knots, double t, int r, double* out, int k);

// Samples the order-k B-spline over P[0..n] at t = 0, 0.05, 0.10, ... (t
// accumulated in double) while t <= n - k + 2 and fewer than count samples
// are written, truncating each coordinate; then forces out[0] = P[0] and
// out[count - 1] = P[n]. count < 1 writes nothing.
void SampleBSpline(const POINT* P, int n, int k, POINT* out, int count);

constexpr int kUserFaceControlPoints = 7;
constexpr int kUserFaceCurvePoints = 101;

// The face contour: order 3 over seven control points, normally 101 samples
// (count as for SampleBSpline).
void UserFaceBSpline(const POINT* control7, POINT* out101, int count = kUserFaceCurvePoints);

}  // namespace face_curve
}  // namespace lumisan
