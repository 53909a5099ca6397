// CSpline: the Catmull-Rom chain, the interpolating ear curves and the
// routines that close an ear region against the face boundary.
#pragma once

#include <platform/geometry.h>
#include <sabrel/sabrel_export.h>

class SABREL_API CSpline {
 public:
  CSpline();
  CSpline(const CSpline& other);
  CSpline& operator=(const CSpline& other);
  virtual ~CSpline();

  // Polyline P[0..n-1]: out[0..n-2] = max(|dx|, |dy|) of each segment.
  void GetIntervalCount(int* out, POINT* P, int n);
  // Draw points of the polyline P[0..n-1] followed by P[n-1].
  void AllDrawPoints(POINT* out, POINT* P, int n);
  // Segment s drawn with counts[s] points (none if <= 0), then P[n-1].
  void GetInDrawPoints(POINT* out, POINT* P, int n, int* counts);

  // Catmull-Rom chain from P[1] to P[n-2] (n >= 3; P[0] and P[n-1] only
  // shape the tangents), 20 samples per segment. GetPointCount is the
  // number of points GetAllPointPos writes, its final point included; with
  // fewer than three points there is no chain (0, nothing written). The
  // size argument is not used.
  int GetPointCount(POINT* P, unsigned int n);
  void GetAllPointPos(POINT* P, unsigned int n, unsigned int size, POINT* out);

  // Interpolating curve through nine (81 entries) or seven (61 entries)
  // control points; count is not used, the output always has that size.
  void GetDrawPoints(POINT* P, POINT* out, int count);
  void GetDrawPoints_Seven(POINT* P, POINT* out, int count);

  // 1 + the draw points of the interpolating curve of P[0..n-1]: the number
  // of points GetOutAllEarPoints (n = 9) or its _Seven form (n = 7) writes;
  // 0 for fewer than three points.
  int GetPointCountEar(POINT* P, unsigned int n);
  // Draw points of the ear curve and its final point.
  void GetOutAllEarPoints(POINT* P, POINT* out);
  // counts[0..79] (nine points) or counts[0..59] (seven points).
  void GetTotalIntervalCount(POINT* P, int* counts);
  // The ear curve drawn with the given counts, final point appended; count is
  // the size of out, normally the sum of the counts + 1. Never writes more
  // than count points, nor more than the curve has.
  void GetInAllEarPoints(POINT* P, POINT* out, int count, int* counts);
  void GetOutAllEarPoints_Seven(POINT* P, POINT* out);
  void GetTotalIntervalCount_Seven(POINT* P, int* counts);
  void GetInAllEarPoints_Seven(POINT* P, POINT* out, int count, int* counts);

  // Copy count points of the face boundary src[0..srcCount-1] into dst from
  // dstIndex. ref->x < 350 (a fixed image column) takes src[count] down to
  // src[1]; otherwise src[srcCount-count-1] up to src[srcCount-2].
  void GetOutFaceEarPoints(POINT* ref, POINT* dst, POINT* src, int srcCount, int count,
                           int dstIndex);
  // Write m face boundary points resampled with the step (index - 2) /
  // (m - 2) in single precision into dst from dstIndex: from src[index]
  // towards src[2] and one step beyond when ref->x < 350, from
  // src[srcCount-index-1] towards the end of the boundary otherwise. Samples
  // that would fall outside the boundary are held at its first or last
  // point; m = 2 writes the two ends of the stretch (src[2] or
  // src[srcCount-3] second), m < 1 nothing.
  void GetInFaceEarPoints(POINT* ref, POINT* dst, POINT* src, int srcCount, int index, int m,
                          int dstIndex);
};
