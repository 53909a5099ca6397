// CObjSpline: the B-spline and interpolating curves of the eye, nose, brow,
// mouth and face outlines, their boundary counting and gathering, the face
// contour offsets, and the zone and guide-line routines built on boundaries.
#pragma once

#include <platform/geometry.h>
#include <sabrel/sabrel_export.h>

class SABREL_API CObjSpline {
 public:
  CObjSpline();
  CObjSpline(const CObjSpline& other);
  CObjSpline& operator=(const CObjSpline& other);
  virtual ~CObjSpline();

  // --- Core --------------------------------------------------------------
  // Open uniform knot of index i for order k, n the last control-point index.
  int Cal_Knot(int i, int k, int n);
  // De Boor at t in knot interval r: out[0] = x, out[1] = y (unrounded).
  // n is not used; k is at most 100.
  void Cox_de_boor(POINT* P, int* knots, double t, int r, double* out, int n, int k);
  // Polyline P[0..n-1]: out[0..n-2] = points per segment; their sum; the
  // draw points (final point not emitted); the same with given counts.
  void GetIntervalCount(int* out, POINT* P, int n);
  int GetPointCount(POINT* P, int n);
  void GetDrawPoints(POINT* out, POINT* P, int n);
  void GetInDrawPoints(POINT* out, POINT* P, int n, int* counts);
  // i with bounds[i-1] <= v < bounds[i] in the sorted bounds[0..count-1];
  // 0 before the first bound, at or after the last one, or if count < 2.
  int DefineStep(int v, int* bounds, int count);
  // Direction of b seen from a in radians, y pointing up: atan of the slope
  // shifted by the constants 3.141592 (b to the left) or 6.283184 (right
  // and below), and ±1.570796 straight up or down; 0 when a == b.
  double GetAngle(CPoint a, CPoint b);
  double GetTwoPointLength(CPoint a, CPoint b);

  // --- Curves --------------------------------------------------------------
  // B-splines over five control points; count is the output size (61 for
  // Brow and Mouth, 41 for Eye and Nose): out[0] = P[0], out[count-1] = P[4].
  void GetAssistPointsBrow(POINT* P, POINT* out, int count);
  void GetAssistPointsMouth(POINT* P, POINT* out, int count);
  void GetAssistPointsEye(POINT* P, POINT* out, int count);
  void GetAssistPointsNose(POINT* P, POINT* out, int count);
  // Interpolating curve through P[0..n-1] (n >= 3) into 10n - 9 entries.
  // Returns 0 and writes nothing unless count is 10n - 9.
  int GetAssistPointsFace(POINT* P, int n, POINT* out, int count);

  // --- Boundaries of two-half features (ten control points, halves P[0..4]
  // and P[5..9]; 40 interval counts per half for Eye and Nose, 60 for Brow
  // and Mouth). The size argument of the gathering routines is not used.
  int GetTotalMemCountEye(POINT* P);
  int GetTotalMemCountNose(POINT* P);
  void GetTotalIntervalCountEye(int* counts, POINT* P);
  void GetTotalIntervalCountNose(int* counts, POINT* P);
  void GetOutBndGatheringEye(POINT* P, POINT* out, int size);
  void GetOutBndGatheringNose(POINT* P, POINT* out, int size);
  void GetInBndGatheringEye(POINT* P, POINT* out, int size, int* counts);
  void GetInBndGatheringNose(POINT* P, POINT* out, int size, int* counts);
  int GetHalfMemCountEye(POINT* P);
  void GetHalfIntervalCountEye(int* counts, POINT* P);
  void GetOutBndHalfGatheringEye(POINT* P, POINT* out, int size);
  void GetInBndHalfGatheringEye(POINT* P, POINT* out, int size, int* counts);

  int GetTotalMemCountBrow(POINT* P);
  int GetTotalMemCountMouth(POINT* P);
  void GetTotalIntervalCountBrow(int* counts, POINT* P);
  void GetTotalIntervalCountMouth(int* counts, POINT* P);
  void GetOutBndGatheringBrow(POINT* P, POINT* out, int size);
  void GetOutBndGatheringMouth(POINT* P, POINT* out, int size);
  void GetInBndGatheringBrow(POINT* P, POINT* out, int size, int* counts);
  void GetInBndGatheringMouth(POINT* P, POINT* out, int size, int* counts);
  int GetHalfMemCountBrow(POINT* P);
  void GetHalfIntervalCountBrow(int* counts, POINT* P);
  void GetOutBndHalfGatheringBrow(POINT* P, POINT* out, int size);
  void GetInBndHalfGatheringBrow(POINT* P, POINT* out, int size, int* counts);

  // --- Face boundary: the interpolating curve of P[0..n-1], 10n - 10
  // interval counts. GetTotalMemCountFace is 0 when no curve can be built
  // (n < 3), and the other three then write nothing.
  int GetTotalMemCountFace(POINT* P, int n);
  void GetTotalIntervalCountFace(int* counts, POINT* P, int n);
  void GetOutBndGatheringFace(POINT* P, int n, POINT* out, int size);
  void GetInBndGatheringFace(POINT* P, int n, POINT* out, int size, int* counts);

  // --- Face contour offsets: out[0..count-1] = P[1..count] moved along the
  // ray from a centre (x midway between P[17] or P[13] and P[1], y of P[1]).
  // P must hold at least max(count, 17) + 1 points (at least 14 for Up); n is
  // not used.
  void GetInBndDownPointsFace(POINT* P, int n, POINT* out, int count);
  void GetInBndUpPointsFace(POINT* P, int n, POINT* out, int count);

  // --- Zones and guide lines. Boundaries A (outer) and B (inner) are drawn
  // with the same interval counts, so index i is the same point on both.
  // Zone separation points: the starts of zones 0..7, 10 assist segments each.
  void GetZoneSaperatePoints(POINT* outA, POINT* outB, int* counts, POINT* curveA,
                             POINT* curveB);
  void GetZoneSaperatePointsEye(POINT* outA, POINT* outB, int* counts, POINT* curveA,
                                POINT* curveB);
  // rects[0..7] between the box corners (corners[0..3]: top-left, top-right,
  // bottom-right, bottom-left) and the zone separation points: 0..3 from
  // curve A, 4..7 from curve B, not normalised. count is not used.
  void GetCornerRectEye(RECT* rects, int* counts, POINT* curveA, POINT* curveB, int count,
                        POINT* corners);
  void GetCornerRectMouth(RECT* rects, int* counts, POINT* curveA, POINT* curveB, int count,
                          POINT* corners);
  void GetCornerRectNose(RECT* rects, int* counts, POINT* curveA, POINT* curveB, int count,
                         POINT* corners);
  // pts[index] projected onto the box edge of its zone.
  CPoint GetTempRotateCenterEye(RECT* rects, int* counts, POINT* pts, int index);
  CPoint GetTempRotateCenterMouth(RECT* rects, int* counts, POINT* pts, int index);
  CPoint GetTempRotateCenterNose(RECT* rects, int* counts, POINT* pts, int index);
  // Bounding box of P[0..count-1], edges included; (10000, 10000, 0, 0) if
  // empty.
  CRect GetNewImageRect(POINT* P, int count);
  // Column, rounded, where the line AB crosses row y; A.y must differ from B.y.
  int GetMeetPointXValue_OnePointAndLine(int y, CPoint A, CPoint B);
  // One point per row from A over B to C: |B.y - A.y| + |C.y - B.y| + 1
  // points, or nothing when A and B share a row (then only the A-B part
  // when B and C do).
  void GetGuideLinePointsNose(POINT* out, CPoint A, CPoint B, CPoint C);
  // (first index on a's row, last index on b's row) within one half of
  // P[0..count-1]; 0 for no match.
  CPoint GetBndAndSlopeMeetPoint(POINT* P, int count, CPoint a, CPoint b, int firstHalf);
};
