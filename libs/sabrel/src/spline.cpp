// CSpline's members: pixel chains with their final point, the Catmull-Rom
// chain, and the ear curves (interpolating curves through nine or seven
// control points) with the routines that close an ear against the face.
#include <sabrel/spline.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "curves.h"

using namespace sabrel_detail;

namespace {

constexpr int kEarControlPoints = 9;
constexpr int kEarSevenControlPoints = 7;
// Image column that tells the two sides of the face apart.
constexpr int kFaceSideColumn = 350;

// Draw points of P[0..n-1] and then P[n-1]; returns the number written.
int DrawPointsWithEnd(const POINT* P, int n, POINT* out) {
  if (n < 1) return 0;
  const int written = DrawPoints(P, n, out);
  out[written] = P[n - 1];
  return written + 1;
}

int DrawPointsWithCountsAndEnd(const POINT* P, int n, const int* counts, POINT* out) {
  if (n < 1) return 0;
  const int written = DrawPointsWithCounts(P, n, counts, out);
  out[written] = P[n - 1];
  return written + 1;
}

// The interpolating curve of P[0..n-1] for the call's duration.
std::vector<POINT> EarCurve(const POINT* P, int n) {
  std::vector<POINT> assist(InterpolatingCurveSize(n));
  InterpolatingCurve(P, n, assist.data());
  return assist;
}

int Size(const std::vector<POINT>& v) { return static_cast<int>(v.size()); }

int EarPointCount(const POINT* P, int n) {
  const std::vector<POINT> assist = EarCurve(P, n);
  return 1 + DrawPointCount(assist.data(), Size(assist));
}

void OuterEar(const POINT* P, int n, POINT* out) {
  const std::vector<POINT> assist = EarCurve(P, n);
  DrawPointsWithEnd(assist.data(), Size(assist), out);
}

void EarIntervalCounts(const POINT* P, int n, int* counts) {
  const std::vector<POINT> assist = EarCurve(P, n);
  IntervalCounts(assist.data(), Size(assist), counts);
}

// The inner ear is drawn in full into a temporary sized from the counts
// themselves, so a count argument that disagrees with them can neither
// overrun it nor copy points that were never drawn.
void InnerEar(const POINT* P, int n, int count, const int* counts, POINT* out) {
  const std::vector<POINT> assist = EarCurve(P, n);
  int needed = 1;
  for (int s = 0; s + 1 < Size(assist); ++s) needed += std::max(counts[s], 0);
  std::vector<POINT> inner(needed);
  const int drawn = DrawPointsWithCountsAndEnd(assist.data(), Size(assist), counts, inner.data());
  std::copy_n(inner.begin(), std::clamp(count, 0, drawn), out);
}

// Boundary index of a resampled point, held inside 0 .. last: the walk of
// GetInFaceEarPoints goes one step beyond its end, which for a long stretch
// and few samples lies outside the boundary.
int HeldIndex(double position, int last) {
  if (position < 0.0) return 0;
  if (position > last) return last;
  return static_cast<int>(position);
}

}  // namespace

CSpline::CSpline() = default;
CSpline::CSpline(const CSpline&) = default;
CSpline& CSpline::operator=(const CSpline&) { return *this; }
CSpline::~CSpline() = default;

void CSpline::GetIntervalCount(int* out, POINT* P, int n) { IntervalCounts(P, n, out); }

void CSpline::AllDrawPoints(POINT* out, POINT* P, int n) { DrawPointsWithEnd(P, n, out); }

void CSpline::GetInDrawPoints(POINT* out, POINT* P, int n, int* counts) {
  DrawPointsWithCountsAndEnd(P, n, counts, out);
}

int CSpline::GetPointCount(POINT* P, unsigned int n) {
  if (n < 3) return 0;
  std::vector<POINT> chain(CatmullRomChainSize(static_cast<int>(n)));
  CatmullRomChain(P, static_cast<int>(n), chain.data());
  return 1 + DrawPointCount(chain.data(), Size(chain));
}

void CSpline::GetAllPointPos(POINT* P, unsigned int n, unsigned int /*size*/, POINT* out) {
  if (n < 3) return;
  std::vector<POINT> chain(CatmullRomChainSize(static_cast<int>(n)));
  CatmullRomChain(P, static_cast<int>(n), chain.data());
  DrawPointsWithEnd(chain.data(), Size(chain), out);
}

void CSpline::GetDrawPoints(POINT* P, POINT* out, int /*count*/) {
  InterpolatingCurve(P, kEarControlPoints, out);
}

void CSpline::GetDrawPoints_Seven(POINT* P, POINT* out, int /*count*/) {
  InterpolatingCurve(P, kEarSevenControlPoints, out);
}

int CSpline::GetPointCountEar(POINT* P, unsigned int n) {
  if (n < 3) return 0;
  return EarPointCount(P, static_cast<int>(n));
}

void CSpline::GetOutAllEarPoints(POINT* P, POINT* out) { OuterEar(P, kEarControlPoints, out); }

void CSpline::GetTotalIntervalCount(POINT* P, int* counts) {
  EarIntervalCounts(P, kEarControlPoints, counts);
}

void CSpline::GetInAllEarPoints(POINT* P, POINT* out, int count, int* counts) {
  InnerEar(P, kEarControlPoints, count, counts, out);
}

void CSpline::GetOutAllEarPoints_Seven(POINT* P, POINT* out) {
  OuterEar(P, kEarSevenControlPoints, out);
}

void CSpline::GetTotalIntervalCount_Seven(POINT* P, int* counts) {
  EarIntervalCounts(P, kEarSevenControlPoints, counts);
}

void CSpline::GetInAllEarPoints_Seven(POINT* P, POINT* out, int count, int* counts) {
  InnerEar(P, kEarSevenControlPoints, count, counts, out);
}

void CSpline::GetOutFaceEarPoints(POINT* ref, POINT* dst, POINT* src, int srcCount, int count,
                                  int dstIndex) {
  if (ref->x < kFaceSideColumn) {
    for (int i = 0; i < count; ++i) dst[dstIndex + i] = src[count - i];
  } else {
    for (int i = 0; i < count; ++i) dst[dstIndex + i] = src[srcCount - count - 1 + i];
  }
}

void CSpline::GetInFaceEarPoints(POINT* ref, POINT* dst, POINT* src, int srcCount, int index,
                                 int m, int dstIndex) {
  if (m < 1) return;
  const bool leftSide = ref->x < kFaceSideColumn;
  dst[dstIndex] = leftSide ? src[index] : src[srcCount - index - 1];
  if (m == 2) {
    // No step can be formed (it would divide by zero): the second sample is
    // the end of the stretch, src[2] or its mirror.
    dst[dstIndex + 1] = leftSide ? src[2] : src[srcCount - 3];
    return;
  }
  const float step = SingleStep(index - 2, m - 2);
  double c = step;
  for (int j = 1; j < m; ++j, c += step) {
    const int at = leftSide ? HeldIndex(index - c, std::numeric_limits<int>::max())
                            : HeldIndex((srcCount - index) + c - 1, srcCount - 1);
    dst[dstIndex + j] = src[at];
  }
}
