/*
 * Drives a ten-point nose outline from four key points. Loading derives the keys from the outline;
 * later edits displace the keys, and CalculateBoundaryMarks builds the outline anew from them,
 * left half first and then its mirrored right half. Keys and outline both have start and current
 * versions, and displacements count from the start keys. The height of the nose top comes from
 * m_ptReference[0].y, which loading sets to zero, so it has to be set after loading and before the
 * outline is rebuilt.
 */
#include <quorrin/user_spline_nose.h>

#include "face_marks.h"
#include "point_ops.h"

namespace marks = lumisan::face_marks;

namespace {

constexpr int kPoints = 10;
constexpr int kKeys = 4;
enum { kLeftNostril = 0, kNoseBottom = 1, kRightNostril = 2, kWingCentre = 3 };
// The key points sit this far above the bottom row they are derived from.
constexpr int kKeyAboveBottom = 8;

enum Which { kCurrentSet = 0, kStartSet = 1 };

// The right half mirrors the left one's offsets about the nose's own bottom
// key point and start midline (not a fixed line of the picture), with the
// right nostril as its wing anchor. n[0..4] hold the left half.
void BuildRightHalf(const POINT key[4], const POINT startKey[4], POINT n[10]) {
  const POINT bottom = key[kNoseBottom];
  // Taking differences of already truncated coordinates repeats the left half's rounding on the
  // right. With the left nostril at 294, bottom at 350, and n[2].x = 283, n[3].x = 306, n[0].x =
  // 322, the offsets are 11, 44 and 28. A right nostril at 405 then puts n[7] at 416, n[6] at 394
  // and n[9] at 378.
  const int wingOut = key[kLeftNostril].x - n[2].x;  // trunc(0.2 w)
  const int cornerOut = bottom.x - n[3].x;           // trunc(0.8 w)
  const int topHalfWidth = startKey[kWingCentre].x - n[0].x;  // trunc(0.5 u)
  n[5] = n[4];
  n[6] = POINT{bottom.x + cornerOut, n[4].y};
  n[7] = POINT{key[kRightNostril].x + wingOut, n[2].y};
  n[9] = POINT{startKey[kWingCentre].x + topHalfWidth, n[0].y};
  const int wingY = key[kWingCentre].y;
  // Finds the x at wing height on the line between top and wing, so n[7] and n[9] must be set
  // first.
  n[8] = POINT{marks::GetPointOnLine(n[9], n[7], wingY), wingY};
}

}  // namespace

CUserSplineNose::CUserSplineNose()
    : m_ptStartKey{}, m_ptCurrentKey{}, m_ptCurrent{}, m_ptStart{}, m_ptReference{} {}
CUserSplineNose::CUserSplineNose(const CUserSplineNose&) = default;
CUserSplineNose& CUserSplineNose::operator=(const CUserSplineNose&) = default;
CUserSplineNose::~CUserSplineNose() = default;

void CUserSplineNose::Initialize(POINT* points, CPoint off) {
  quorrin::LoadWithOffset(points, kPoints, off, m_ptStart, m_ptCurrent);
  CalculateCtrlPoint();
}

void CUserSplineNose::Initialize_Ostrel(POINT* points) {
  quorrin::Load(points, kPoints, m_ptStart, m_ptCurrent);
  CalculateCtrlPoint();
}

void CUserSplineNose::RotatePoint(CPoint centre, double angle) {
  quorrin::RotateRelative(m_ptStart, kPoints, centre, angle);
  quorrin::Copy(m_ptStart, kPoints, m_ptCurrent);
  // Turns the existing keys instead of calling CalculateCtrlPoint, which would give the three
  // lower keys one common y and clear the reference. Displaced keys become the new start keys.
  quorrin::RotateRelative(m_ptCurrentKey, kKeys, centre, angle);
  quorrin::Copy(m_ptCurrentKey, kKeys, m_ptStartKey);
}

void CUserSplineNose::CalculateCtrlPoint() {
  const POINT* c = m_ptCurrent;
  const int keyY = c[4].y - kKeyAboveBottom;
  // For c[3].x = 306, c[2].x = 283 and c[4].y = 511 this gives (294,503): 589 / 2 drops the half,
  // and 511 - 8 is 503.
  m_ptStartKey[kLeftNostril] = POINT{(c[3].x + c[2].x) / 2, keyY};
  m_ptStartKey[kNoseBottom] = POINT{c[4].x, keyY};
  m_ptStartKey[kRightNostril] = POINT{(c[6].x + c[7].x) / 2, keyY};
  m_ptStartKey[kWingCentre] = POINT{c[4].x, c[1].y};
  quorrin::Copy(m_ptStartKey, kKeys, m_ptCurrentKey);
  for (POINT& g : m_ptReference) g = POINT{0, 0};
}

// Takes four offsets, one per key point, not one per outline point.
void CUserSplineNose::SetControlPoint(POINT* displacement, int which) {
  quorrin::Displace(m_ptStartKey, displacement, kKeys, m_ptCurrentKey);
  CalculateBoundaryMarks(which);
}

void CUserSplineNose::SetControlPoint_Ostrel(POINT* displacement, double angle, int which) {
  POINT startKey[kKeys], reference[kKeys];
  quorrin::Copy(m_ptStartKey, kKeys, startKey);
  quorrin::Copy(m_ptReference, kKeys, reference);

  quorrin::Displace(m_ptStartKey, displacement, kKeys, m_ptCurrentKey);
  // The start keys and the reference are turned upright too, because the rebuild reads the midline
  // and top height from them; mixing them with upright current keys would combine two
  // orientations.
  quorrin::RotateAboutOrigin(m_ptCurrentKey, kKeys, -angle);
  quorrin::RotateAboutOrigin(m_ptStartKey, kKeys, -angle);
  quorrin::RotateAboutOrigin(m_ptReference, kKeys, -angle);
  CalculateBoundaryMarks(which);
  quorrin::RotateAboutOrigin(m_ptCurrentKey, kKeys, angle);
  // Turning the start keys and the reference back would round them off.
  quorrin::Copy(startKey, kKeys, m_ptStartKey);
  quorrin::Copy(reference, kKeys, m_ptReference);
  quorrin::RotateAboutOrigin(m_ptCurrent, kPoints, angle);
}

void CUserSplineNose::CalculateBoundaryMarks(int which) {
  if (which != kStartSet && which != kCurrentSet) return;
  const POINT* key = which == kStartSet ? m_ptStartKey : m_ptCurrentKey;
  const int topY = m_ptReference[0].y;
  // Both halves are finished in a local array before anything is stored. Only the current outline
  // has its bottom row levelled, which compares it with the start outline and so needs the copy
  // done first.
  POINT n[kPoints];
  marks::CalculateNoseLeftHalf(key, m_ptStartKey, topY, n);
  BuildRightHalf(key, m_ptStartKey, n);
  if (which == kStartSet) {
    quorrin::Copy(n, kPoints, m_ptStart);
  } else {
    quorrin::Copy(n, kPoints, m_ptCurrent);
    marks::LevelNoseBottomRow(m_ptCurrent, m_ptStart, m_ptCurrentKey[kNoseBottom]);
  }
}

double CUserSplineNose::GetTwoPointLength(CPoint a, CPoint b) {
  return marks::GetTwoPointLength(a, b);
}

int CUserSplineNose::GetPointOnLine(CPoint a, CPoint b, int y) {
  return marks::GetPointOnLine(a, b, y);
}

// Keys are restored with the outline so that both describe the same nose.
void CUserSplineNose::ReturnToStart() {
  quorrin::Copy(m_ptStart, kPoints, m_ptCurrent);
  quorrin::Copy(m_ptStartKey, kKeys, m_ptCurrentKey);
}
