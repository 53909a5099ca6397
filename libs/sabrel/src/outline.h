// Feature boundaries: counting, interval counts and gathering of the outer
// boundary (each curve's own pixel chain) and the inner one (drawn with the
// outer one's counts), and the face contour offsets.
#pragma once

#include <platform/types.h>

namespace sabrel_detail {

// A two-half feature: each half is a B-spline over `controlPoints` points
// (the second half's directly after the first's), sampled into
// `assistPoints` entries.
struct HalfCurveLayout {
  int controlPoints;
  int order;
  int assistPoints;
};

inline constexpr HalfCurveLayout kEyeLayout{5, 4, 41};      // also the nose
inline constexpr HalfCurveLayout kBrowLayout{5, 3, 61};     // also the mouth
inline constexpr HalfCurveLayout kUserEyeLayout{4, 3, 41};

// Segments per half: the size of each half's slice of the interval counts.
constexpr int SegmentsPerHalf(const HalfCurveLayout& layout) { return layout.assistPoints - 1; }

void AssistPoints(const HalfCurveLayout& layout, const POINT* P, POINT* out, int count);

// halves = 2 for the whole boundary, 1 for the first half only.
int BoundaryPointCount(const HalfCurveLayout& layout, const POINT* P, int halves);
void BoundaryIntervalCounts(const HalfCurveLayout& layout, const POINT* P, int halves,
                            int* counts);
void OuterBoundary(const HalfCurveLayout& layout, const POINT* P, int halves, POINT* out);
void InnerBoundary(const HalfCurveLayout& layout, const POINT* P, int halves,
                   const int* counts, POINT* out);

// The face curve's boundary. The curve has 10n - 9 entries; n < 3 builds no
// curve: the count is 0 and nothing is written.
int FaceBoundaryPointCount(const POINT* P, int n);
void FaceBoundaryIntervalCounts(const POINT* P, int n, int* counts);
void FaceOuterBoundary(const POINT* P, int n, POINT* out);
void FaceInnerBoundary(const POINT* P, int n, const int* counts, POINT* out);
// Writes the 10n - 9 entries of the face curve if count matches; returns 1
// then, 0 otherwise.
int FaceCurve(const POINT* P, int n, POINT* out, int count);

// The seven-point contour of the markers, over its 101 assist points.
int UserFaceBoundaryPointCount(const POINT* P);
void UserFaceBoundaryIntervalCounts(const POINT* P, int* counts);
void UserFaceOuterBoundary(const POINT* P, POINT* out);
void UserFaceInnerBoundary(const POINT* P, const int* counts, POINT* out);

// Moves each of the `count` points Q = points[i] along the ray from `centre`
// through Q by margin(i) pixels (negative: towards the centre) into out[i].
// out may be points itself.
void OffsetFromCentre(POINT centre, const POINT* points, int count, int (*margin)(int i),
                      POINT* out);
// The contour centre: x midway between P[a] and P[b] (integer division),
// y of P[b].
POINT ContourCentre(const POINT* P, int a, int b);

}  // namespace sabrel_detail
