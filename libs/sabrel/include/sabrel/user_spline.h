// CUserSpline: the curves of the markers' own face contour (seven control
// points) and eyes (four per lid), with their boundaries and offsets.
#pragma once

#include <platform/geometry.h>
#include <sabrel/sabrel_export.h>

class SABREL_API CUserSpline {
 public:
  CUserSpline();
  CUserSpline(const CUserSpline& other);
  CUserSpline& operator=(const CUserSpline& other);
  virtual ~CUserSpline();

  // --- Core (the same routines as CObjSpline's) -----------------------------
  int Cal_Knot(int i, int k, int n);
  void Cox_de_boor(POINT* P, int* knots, double t, int r, double* out, int n, int k);
  void GetIntervalCount(int* out, POINT* P, int n);
  int GetPointCount(POINT* P, int n);
  void GetDrawPoints(POINT* out, POINT* P, int n);
  void GetInDrawPoints(POINT* out, POINT* P, int n, int* counts);
  double GetAngle(CPoint a, CPoint b);
  double GetTwoPointLength(CPoint a, CPoint b);

  // --- Curves: order-3 B-splines; count is the output size (101 for the face
  // over seven points, 41 for an eye lid over four): out[0] is the first
  // control point and out[count-1] the last.
  void GetAssistPointsUserFace(POINT* P, POINT* out, int count);
  void GetAssistPointsUserEye(POINT* P, POINT* out, int count);

  // --- Eye boundary: halves P[0..3] and P[4..7], 40 interval counts each.
  // The size argument of the gathering routines is not used.
  int GetTotalMemCountUserEye(POINT* P);
  void GetTotalIntervalCountUserEye(int* counts, POINT* P);
  void GetOutBndGatheringUserEye(POINT* P, POINT* out, int size);
  void GetInBndGatheringUserEye(POINT* P, POINT* out, int size, int* counts);
  int GetHalfMemCountUserEye(POINT* P);
  void GetHalfIntervalCountUserEye(int* counts, POINT* P);
  void GetOutBndHalfGatheringUserEye(POINT* P, POINT* out, int size);
  void GetInBndHalfGatheringUserEye(POINT* P, POINT* out, int size, int* counts);

  // --- Face boundary over the 101 assist points, 100 interval counts.
  int GetTotalMemCountUserFace(POINT* P);
  void GetTotalIntervalCountUserFace(int* counts, POINT* P);
  void GetOutBndGatheringUserFace(POINT* P, POINT* out, int size);
  void GetInBndGatheringUserFace(POINT* P, POINT* out, int size, int* counts);

  // --- Face contour offsets of P[0..6] along the rays from the centre
  // ((P[0].x + P[6].x) / 2, P[0].y): inwards by 40..50, outwards by 30..40,
  // and outwards by 8..10 in place, the margin growing towards the chin.
  void GetInBndDownPointsUserFace(POINT* P, POINT* out);
  void GetOutBndDownPointsUserFace(POINT* P, POINT* out);
  void SetSafetyValueInFacePoints(POINT* P);
};
