/*
 * Builds boundaries in two stages: control points are sampled into a dense row of assist points,
 * then neighbouring assist points are joined by pixel chains. Nothing is kept between calls, so
 * counting, interval counting and drawing each sample P again and agree only if P is unchanged. A
 * caller sizes its buffer from the point count before drawing the outer boundary. For the inner
 * one it passes the outer curve's interval counts, which gives both boundaries the same number of
 * points in each segment.
 */
#include "outline.h"

#include <cmath>
#include <vector>

#include "curves.h"
#include "face_curve.h"

namespace face_curve = lumisan::face_curve;

namespace sabrel_detail {

// The sampler is given the last control index rather than their number: five points pass 4.
void AssistPoints(const HalfCurveLayout& layout, const POINT* P, POINT* out, int count) {
  face_curve::SampleBSpline(P, layout.controlPoints - 1, layout.order, out, count);
}

namespace {

// Calls visit(halfIndex, assistPoints) for each half in turn; the assist
// points live only for the call.
template <typename Visit>
void ForEachHalf(const HalfCurveLayout& layout, const POINT* P, int halves, Visit visit) {
  // One buffer serves both halves, the second overwriting the first.
  std::vector<POINT> assist(layout.assistPoints);
  for (int h = 0; h < halves; ++h) {
    // The halves share no control point: with five per half, the second starts at P[5].
    AssistPoints(layout, P + h * layout.controlPoints, assist.data(), layout.assistPoints);
    visit(h, assist.data());
  }
}

// The face curve of P[0..n-1] for the call's duration; empty when n < 3.
std::vector<POINT> FaceAssistPoints(const POINT* P, int n) {
  // Without this exit n = 2 would still size a vector of 11, FaceCurve would refuse to fill it,
  // and the unfilled entries would be drawn as a curve.
  if (n < 3) return {};
  std::vector<POINT> assist(InterpolatingCurveSize(n));
  // The vector has exactly the size FaceCurve checks for, so its result needs no test here.
  FaceCurve(P, n, assist.data(), static_cast<int>(assist.size()));
  return assist;
}

std::vector<POINT> UserFaceAssistPoints(const POINT* P) {
  std::vector<POINT> assist(face_curve::kUserFaceCurvePoints);
  face_curve::UserFaceBSpline(P, assist.data());
  return assist;
}

int Size(const std::vector<POINT>& v) { return static_cast<int>(v.size()); }

}  // namespace

int BoundaryPointCount(const HalfCurveLayout& layout, const POINT* P, int halves) {
  int total = 0;
  ForEachHalf(layout, P, halves, [&](int, const POINT* assist) {
    total += DrawPointCount(assist, layout.assistPoints);
  });
  return total;
}

void BoundaryIntervalCounts(const HalfCurveLayout& layout, const POINT* P, int halves,
                            int* counts) {
  ForEachHalf(layout, P, halves, [&](int h, const POINT* assist) {
    // Each slice starts at a fixed offset set by the layout, 40 for the eye, however many pixels
    // the first half has.
    IntervalCounts(assist, layout.assistPoints, counts + h * SegmentsPerHalf(layout));
  });
}

void OuterBoundary(const HalfCurveLayout& layout, const POINT* P, int halves, POINT* out) {
  ForEachHalf(layout, P, halves, [&](int, const POINT* assist) {
    // out is captured by reference and advanced by the number written, so the second half follows
    // the first without a gap.
    out += DrawPoints(assist, layout.assistPoints, out);
  });
}

void InnerBoundary(const HalfCurveLayout& layout, const POINT* P, int halves,
                   const int* counts, POINT* out) {
  ForEachHalf(layout, P, halves, [&](int h, const POINT* assist) {
    // Two strides are at work: counts moves by segments per half, out by the points actually
    // drawn.
    out += DrawPointsWithCounts(assist, layout.assistPoints,
                                counts + h * SegmentsPerHalf(layout), out);
  });
}

int FaceCurve(const POINT* P, int n, POINT* out, int count) {
  // n < 3 has no curve (the quadratic ends need three points).
  if (n < 3 || count != InterpolatingCurveSize(n)) return 0;
  InterpolatingCurve(P, n, out);
  return 1;
}

int FaceBoundaryPointCount(const POINT* P, int n) {
  const std::vector<POINT> assist = FaceAssistPoints(P, n);
  return DrawPointCount(assist.data(), Size(assist));
}

void FaceBoundaryIntervalCounts(const POINT* P, int n, int* counts) {
  const std::vector<POINT> assist = FaceAssistPoints(P, n);
  IntervalCounts(assist.data(), Size(assist), counts);
}

void FaceOuterBoundary(const POINT* P, int n, POINT* out) {
  const std::vector<POINT> assist = FaceAssistPoints(P, n);
  DrawPoints(assist.data(), Size(assist), out);
}

void FaceInnerBoundary(const POINT* P, int n, const int* counts, POINT* out) {
  const std::vector<POINT> assist = FaceAssistPoints(P, n);
  DrawPointsWithCounts(assist.data(), Size(assist), counts, out);
}

int UserFaceBoundaryPointCount(const POINT* P) {
  const std::vector<POINT> assist = UserFaceAssistPoints(P);
  return DrawPointCount(assist.data(), Size(assist));
}

// The contour's 101 assist points give 100 entries.
void UserFaceBoundaryIntervalCounts(const POINT* P, int* counts) {
  const std::vector<POINT> assist = UserFaceAssistPoints(P);
  IntervalCounts(assist.data(), Size(assist), counts);
}

void UserFaceOuterBoundary(const POINT* P, POINT* out) {
  const std::vector<POINT> assist = UserFaceAssistPoints(P);
  DrawPoints(assist.data(), Size(assist), out);
}

void UserFaceInnerBoundary(const POINT* P, const int* counts, POINT* out) {
  const std::vector<POINT> assist = UserFaceAssistPoints(P);
  DrawPointsWithCounts(assist.data(), Size(assist), counts, out);
}

// The arguments are not interchangeable, because only b sets the height: P[a] = (101, 50) and P[b]
// = (200, 60) give (150, 60).
POINT ContourCentre(const POINT* P, int a, int b) {
  return {(P[a].x + P[b].x) / 2, P[b].y};
}

// centre is passed by value, so writing over points cannot shift it midway.
void OffsetFromCentre(POINT centre, const POINT* points, int count, int (*margin)(int i),
                      POINT* out) {
  for (int i = 0; i < count; ++i) {
    const double theta = Angle(centre, points[i]);
    // A negative margin larger than the distance makes d negative, which puts the result beyond
    // the centre: 20 with -30 gives -10.
    const double d = Distance(centre, points[i]) + margin(i);
    // The cast truncates the offset, not the coordinate, so rounding pulls towards the centre on
    // either side: -70.6 becomes -70. y is subtracted because image rows grow downwards.
    out[i] = POINT{centre.x + static_cast<LONG>(d * std::cos(theta)),
                   centre.y - static_cast<LONG>(d * std::sin(theta))};
  }
}

}  // namespace sabrel_detail
