// CObjSpline's curve and boundary members. Members listed under two names
// (Eye and Nose, Brow and Mouth) forward to one routine.
#include <sabrel/obj_spline.h>

#include "curves.h"
#include "outline.h"
#include "face_curve.h"

using namespace sabrel_detail;
namespace face_curve = lumisan::face_curve;

CObjSpline::CObjSpline() = default;
CObjSpline::CObjSpline(const CObjSpline&) = default;
CObjSpline& CObjSpline::operator=(const CObjSpline&) { return *this; }
CObjSpline::~CObjSpline() = default;

int CObjSpline::Cal_Knot(int i, int k, int n) { return face_curve::KnotValue(i, k, n); }

// n has no effect on the result: the evaluation sees only P, knots, t, r and k.
void CObjSpline::Cox_de_boor(POINT* P, int* knots, double t, int r, double* out, int /*n*/,
                             int k) {
  face_curve::DeBoor(P, knots, t, r, out, k);
}

void CObjSpline::GetIntervalCount(int* out, POINT* P, int n) { IntervalCounts(P, n, out); }
// Sizes the buffer for GetDrawPoints, so both need the same P and n. The count leaves out the end
// point P[n - 1], which GetDrawPoints does not add either.
int CObjSpline::GetPointCount(POINT* P, int n) { return DrawPointCount(P, n); }
void CObjSpline::GetDrawPoints(POINT* out, POINT* P, int n) { DrawPoints(P, n, out); }
// Draws P with another curve's number of points per segment: counts holds n - 1 entries, and out
// receives as many points as they add up to.
void CObjSpline::GetInDrawPoints(POINT* out, POINT* P, int n, int* counts) {
  DrawPointsWithCounts(P, n, counts, out);
}
int CObjSpline::DefineStep(int v, int* bounds, int count) {
  return IntervalIndex(v, bounds, count);
}
double CObjSpline::GetAngle(CPoint a, CPoint b) { return Angle(a, b); }
double CObjSpline::GetTwoPointLength(CPoint a, CPoint b) { return Distance(a, b); }

// --- Curves ----------------------------------------------------------------

void CObjSpline::GetAssistPointsBrow(POINT* P, POINT* out, int count) {
  // Covers one half: five control points from P, at order 3. The second half takes its own call
  // with P + 5.
  AssistPoints(kBrowLayout, P, out, count);
}
void CObjSpline::GetAssistPointsMouth(POINT* P, POINT* out, int count) {
  GetAssistPointsBrow(P, out, count);
}
void CObjSpline::GetAssistPointsEye(POINT* P, POINT* out, int count) {
  // Also one half of five control points, but at order 4.
  AssistPoints(kEyeLayout, P, out, count);
}
void CObjSpline::GetAssistPointsNose(POINT* P, POINT* out, int count) {
  GetAssistPointsEye(P, out, count);
}
// count must match exactly, not just be large enough: 17 points need 161 entries, and passing 200
// returns 0 with out untouched.
int CObjSpline::GetAssistPointsFace(POINT* P, int n, POINT* out, int count) {
  return FaceCurve(P, n, out, count);
}

// --- Eye and nose boundaries -------------------------------------------------

int CObjSpline::GetTotalMemCountEye(POINT* P) { return BoundaryPointCount(kEyeLayout, P, 2); }
int CObjSpline::GetTotalMemCountNose(POINT* P) { return GetTotalMemCountEye(P); }
// Fills 80 entries: 0 to 39 for the half at P[0..4], 40 to 79 for the half at P[5..9].
void CObjSpline::GetTotalIntervalCountEye(int* counts, POINT* P) {
  BoundaryIntervalCounts(kEyeLayout, P, 2, counts);
}
void CObjSpline::GetTotalIntervalCountNose(int* counts, POINT* P) {
  GetTotalIntervalCountEye(counts, P);
}
// Writes GetTotalMemCountEye(P) points, first half then second. size does not limit the writing,
// so out must already be large enough.
void CObjSpline::GetOutBndGatheringEye(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kEyeLayout, P, 2, out);
}
void CObjSpline::GetOutBndGatheringNose(POINT* P, POINT* out, int size) {
  GetOutBndGatheringEye(P, out, size);
}
// P is the inner outline while counts comes from the outer one, so equal indices in the two
// boundaries fall in the same segment.
void CObjSpline::GetInBndGatheringEye(POINT* P, POINT* out, int /*size*/, int* counts) {
  InnerBoundary(kEyeLayout, P, 2, counts, out);
}
void CObjSpline::GetInBndGatheringNose(POINT* P, POINT* out, int size, int* counts) {
  GetInBndGatheringEye(P, out, size, counts);
}
// Reads P[0..4] only, so the half members give the leading part of what the total members give.
int CObjSpline::GetHalfMemCountEye(POINT* P) { return BoundaryPointCount(kEyeLayout, P, 1); }
void CObjSpline::GetHalfIntervalCountEye(int* counts, POINT* P) {
  BoundaryIntervalCounts(kEyeLayout, P, 1, counts);
}
void CObjSpline::GetOutBndHalfGatheringEye(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kEyeLayout, P, 1, out);
}
// Uses counts[0..39] only, so the counts of a full boundary work here too.
void CObjSpline::GetInBndHalfGatheringEye(POINT* P, POINT* out, int /*size*/, int* counts) {
  InnerBoundary(kEyeLayout, P, 1, counts, out);
}

// --- Brow and mouth boundaries -----------------------------------------------

int CObjSpline::GetTotalMemCountBrow(POINT* P) { return BoundaryPointCount(kBrowLayout, P, 2); }
int CObjSpline::GetTotalMemCountMouth(POINT* P) { return GetTotalMemCountBrow(P); }
// Needs 120 entries, 60 for each half, against the eye's 80; counts made for one layout do not fit
// the other.
void CObjSpline::GetTotalIntervalCountBrow(int* counts, POINT* P) {
  BoundaryIntervalCounts(kBrowLayout, P, 2, counts);
}
void CObjSpline::GetTotalIntervalCountMouth(int* counts, POINT* P) {
  GetTotalIntervalCountBrow(counts, P);
}
void CObjSpline::GetOutBndGatheringBrow(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kBrowLayout, P, 2, out);
}
void CObjSpline::GetOutBndGatheringMouth(POINT* P, POINT* out, int size) {
  GetOutBndGatheringBrow(P, out, size);
}
void CObjSpline::GetInBndGatheringBrow(POINT* P, POINT* out, int /*size*/, int* counts) {
  InnerBoundary(kBrowLayout, P, 2, counts, out);
}
void CObjSpline::GetInBndGatheringMouth(POINT* P, POINT* out, int size, int* counts) {
  GetInBndGatheringBrow(P, out, size, counts);
}
int CObjSpline::GetHalfMemCountBrow(POINT* P) { return BoundaryPointCount(kBrowLayout, P, 1); }
void CObjSpline::GetHalfIntervalCountBrow(int* counts, POINT* P) {
  BoundaryIntervalCounts(kBrowLayout, P, 1, counts);
}
void CObjSpline::GetOutBndHalfGatheringBrow(POINT* P, POINT* out, int /*size*/) {
  OuterBoundary(kBrowLayout, P, 1, out);
}
void CObjSpline::GetInBndHalfGatheringBrow(POINT* P, POINT* out, int /*size*/, int* counts) {
  InnerBoundary(kBrowLayout, P, 1, counts, out);
}

// --- Face boundary -------------------------------------------------------------

int CObjSpline::GetTotalMemCountFace(POINT* P, int n) { return FaceBoundaryPointCount(P, n); }
// Needs 10n - 10 entries, one fewer than the curve has samples: 160 for 17 points.
void CObjSpline::GetTotalIntervalCountFace(int* counts, POINT* P, int n) {
  FaceBoundaryIntervalCounts(P, n, counts);
}
void CObjSpline::GetOutBndGatheringFace(POINT* P, int n, POINT* out, int /*size*/) {
  FaceOuterBoundary(P, n, out);
}
// counts must come from an outer contour with the same n, since n alone decides how many entries
// are read.
void CObjSpline::GetInBndGatheringFace(POINT* P, int n, POINT* out, int /*size*/, int* counts) {
  FaceInnerBoundary(P, n, counts, out);
}

// --- Face contour offsets --------------------------------------------------------

namespace {

// Margins by position of the moved point: the contour is pulled in less at
// its ends (the temples) than along the jaw.
int FaceDownMargin(int i) {
  // i counts from P[1], because the callers pass P + 1: i = 3 is P[4] and moves 35 pixels. The
  // values mirror around i = 8, and an index above 16 falls through to -40.
  if (i <= 2 || (i >= 14 && i <= 16)) return -30;
  if (i == 3 || i == 13) return -35;
  return -40;
}

int FaceUpMargin(int) { return -30; }

}  // namespace

// P[1] and P[17] fix the centre whatever count is, so P needs 18 entries. With P[1] = (100, 200)
// and P[17] = (300, 210) the centre is (200, 200), and P[1] moves from distance 100 to 70, landing
// on (130, 200).
void CObjSpline::GetInBndDownPointsFace(POINT* P, int /*n*/, POINT* out, int count) {
  OffsetFromCentre(ContourCentre(P, 17, 1), P + 1, count, FaceDownMargin, out);
}

// Here the far end is P[13], so P needs at least 14 entries. P[0] is not used, and out[0] belongs
// to P[1].
void CObjSpline::GetInBndUpPointsFace(POINT* P, int /*n*/, POINT* out, int count) {
  OffsetFromCentre(ContourCentre(P, 13, 1), P + 1, count, FaceUpMargin, out);
}
