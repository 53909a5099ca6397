// CUserSpline's members. The core members are CObjSpline's routines under
// this class's name.
#include <sabrel/user_spline.h>

#include "curves.h"
#include "outline.h"
#include "face_curve.h"

using namespace sabrel_detail;
namespace face_curve = lumisan::face_curve;

CUserSpline::CUserSpline() = default;
CUserSpline::CUserSpline(const CUserSpline&) = default;
CUserSpline& CUserSpline::operator=(const CUserSpline&) { return *this; }
CUserSpline::~CUserSpline() = default;

int CUserSpline::Cal_Knot(int i, int k, int n) { return face_curve::KnotValue(i, k, n); }

// As in CObjSpline, n is accepted but does not enter the evaluation.
void CUserSpline::Cox_de_boor(POINT* P, int* knots, double t, int r, double* out, int /*n*/,
                              int k) {
  face_curve::DeBoor(P, knots, t, r, out, k);
}

void CUserSpline::GetIntervalCount(int* out, POINT* P, int n) { IntervalCounts(P, n, out); }
int CUserSpline::GetPointCount(POINT* P, int n) { return DrawPointCount(P, n); }
void CUserSpline::GetDrawPoints(POINT* out, POINT* P, int n) { DrawPoints(P, n, out); }
// counts needs n - 1 entries and decides how many points go to out, so size out from their sum,
// not from GetPointCount(P, n).
void CUserSpline::GetInDrawPoints(POINT* out, POINT* P, int n, int* counts) {
  DrawPointsWithCounts(P, n, counts, out);
}
double CUserSpline::GetAngle(CPoint a, CPoint b) { return Angle(a, b); }
double CUserSpline::GetTwoPointLength(CPoint a, CPoint b) { return Distance(a, b); }

// --- Curves ----------------------------------------------------------------

void CUserSpline::GetAssistPointsUserFace(POINT* P, POINT* out, int count) {
  // count is passed on here, while the boundary members below use the fixed kUserFaceCurvePoints
  // sampling.
  face_curve::UserFaceBSpline(P, out, count);
}

// One half is four control points at order 3, so the second half starts at P + 4, not P + 5 as for
// CObjSpline's eye.
void CUserSpline::GetAssistPointsUserEye(POINT* P, POINT* out, int count) {
  AssistPoints(kUserEyeLayout, P, out, count);
}

// --- Eye boundary ------------------------------------------------------------

int CUserSpline::GetTotalMemCountUserEye(POINT* P) {
  // Reads P[0..7] and gives the length needed by GetOutBndGatheringUserEye for the same points.
  return BoundaryPointCount(kUserEyeLayout, P, 2);
}
// Fills 80 entries, the second half's from index 40.
void CUserSpline::GetTotalIntervalCountUserEye(int* counts, POINT* P) {
  BoundaryIntervalCounts(kUserEyeLayout, P, 2, counts);
}
void CUserSpline::GetOutBndGatheringUserEye(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kUserEyeLayout, P, 2, out);
}
// Takes the outer eye's counts with the inner eye's points; size is ignored, and out needs the
// outer boundary's length.
void CUserSpline::GetInBndGatheringUserEye(POINT* P, POINT* out, int /*size*/, int* counts) {
  InnerBoundary(kUserEyeLayout, P, 2, counts, out);
}
int CUserSpline::GetHalfMemCountUserEye(POINT* P) {
  return BoundaryPointCount(kUserEyeLayout, P, 1);
}
// Fills only the first 40 entries, from P[0..3].
void CUserSpline::GetHalfIntervalCountUserEye(int* counts, POINT* P) {
  BoundaryIntervalCounts(kUserEyeLayout, P, 1, counts);
}
void CUserSpline::GetOutBndHalfGatheringUserEye(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kUserEyeLayout, P, 1, out);
}
void CUserSpline::GetInBndHalfGatheringUserEye(POINT* P, POINT* out, int /*size*/,
                                               int* counts) {
  InnerBoundary(kUserEyeLayout, P, 1, counts, out);
}

// --- Face boundary -------------------------------------------------------------

int CUserSpline::GetTotalMemCountUserFace(POINT* P) { return UserFaceBoundaryPointCount(P); }
// Fills 100 entries, one for each step between the contour's 101 assist points.
void CUserSpline::GetTotalIntervalCountUserFace(int* counts, POINT* P) {
  UserFaceBoundaryIntervalCounts(P, counts);
}
void CUserSpline::GetOutBndGatheringUserFace(POINT* P, POINT* out, int /*size*/) {
  UserFaceOuterBoundary(P, out);
}
// counts must hold the outer contour's 100 entries, so that index i marks the same segment on both
// contours.
void CUserSpline::GetInBndGatheringUserFace(POINT* P, POINT* out, int /*size*/, int* counts) {
  UserFaceInnerBoundary(P, counts, out);
}

// --- Face contour offsets --------------------------------------------------------

namespace {

// Margins by control point, temples (0, 6) to chin (3).
constexpr int kInwardMargins[face_curve::kUserFaceControlPoints] = {-40, -45, -50, -50, -50, -45, -40};
// Positive values lengthen the ray from the centre, so these push the contour outwards. Each table
// needs one entry per control point, since the index is not checked.
constexpr int kOutwardMargins[face_curve::kUserFaceControlPoints] = {30, 35, 40, 40, 40, 35, 30};
constexpr int kSafetyMargins[face_curve::kUserFaceControlPoints] = {8, 9, 10, 10, 10, 9, 8};

// P[0] alone sets the height: P[0] = (100, 200) and P[6] = (300, 220) give (200, 200).
POINT UserFaceCentre(const POINT* P) { return ContourCentre(P, 6, 0); }

}  // namespace

// With the centre at (200, 200), a chin point at (200, 400) goes from distance 200 to 150 and
// lands on (200, 350). P stays unchanged if out is a separate array of seven.
void CUserSpline::GetInBndDownPointsUserFace(POINT* P, POINT* out) {
  OffsetFromCentre(UserFaceCentre(P), P, face_curve::kUserFaceControlPoints,
                   [](int i) { return kInwardMargins[i]; }, out);
}

// The same chin point goes out to distance 240, landing on (200, 440).
void CUserSpline::GetOutBndDownPointsUserFace(POINT* P, POINT* out) {
  OffsetFromCentre(UserFaceCentre(P), P, face_curve::kUserFaceControlPoints,
                   [](int i) { return kOutwardMargins[i]; }, out);
}

// Works in place, so repeated calls add up: each one pushes the contour out again from its already
// moved points.
void CUserSpline::SetSafetyValueInFacePoints(POINT* P) {
  // The centre is taken before any point moves; each point is read before
  // it is overwritten.
  OffsetFromCentre(UserFaceCentre(P), P, face_curve::kUserFaceControlPoints,
                   [](int i) { return kSafetyMargins[i]; }, P);
}
