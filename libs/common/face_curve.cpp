#include "face_curve.h"

#include <vector>

namespace lumisan::face_curve {

int KnotValue(int i, int k, int n) {
  if (i < 0 || i > n + k) return i;
  if (i < k) return 0;
  if (i <= n) return i - k + 1;
  return n - k + 2;
}

void DeBoor(const POINT* P, const int* knots, double t, int r, double* out, int k) {
  if (k < 1 || k > kMaxBSplineOrder) return;
  double dx[kMaxBSplineOrder];
  double dy[kMaxBSplineOrder];
  for (int j = 0; j < k; ++j) {
    dx[j] = P[r - k + 1 + j].x;
    dy[j] = P[r - k + 1 + j].y;
  }
  for (int level = 1; level < k; ++level) {
    for (int j = k - 1; j >= level; --j) {
      const int i = r - k + 1 + j;
      const double a = t - knots[i];
      const double b = knots[i + k - level] - t;
      // Written as (B·v0 + A·v1) / (A + B), not as a lerp: hosts compare
      // stored points, and the other forms round differently.
      dx[j] = (b * dx[j - 1] + a * dx[j]) / (a + b);
      dy[j] = (b * dy[j - 1] + a * dy[j]) / (a + b);
    }
  }
  out[0] = dx[k - 1];
  out[1] = dy[k - 1];
}

void SampleBSpline(const POINT* P, int n, int k, POINT* out, int count) {
  if (count < 1) return;
  const int knotCount = n + k + 1;
  std::vector<int> knots(knotCount);
  for (int i = 0; i < knotCount; ++i) knots[i] = KnotValue(i, k, n);
  const int tMax = knots[knotCount - 1];

  int r = k - 1;
  double t = 0.0;
  for (int s = 0; t <= tMax && s < count; ++s) {
    for (int i = 0; i < knotCount - 1; ++i) {
      if (knots[i] <= t && t < knots[i + 1]) {
        r = i;
        break;
      }
    }
    double xy[2] = {0.0, 0.0};
    DeBoor(P, knots.data(), t, r, xy, k);
    out[s] = POINT{static_cast<LONG>(xy[0]), static_cast<LONG>(xy[1])};
    // Accumulated, not s * 0.05: the last sample of a curve lands just
    // below its parameter range, which decides its pixel.
    t = t + 0.05;
  }
  out[0] = P[0];
  out[count - 1] = P[n];
}

void UserFaceBSpline(const POINT* control7, POINT* out101, int count) {
  SampleBSpline(control7, kUserFaceControlPoints - 1, 3, out101, count);
}

}  // namespace lumisan::face_curve
