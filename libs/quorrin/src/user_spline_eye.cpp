/*
 * Keeps two versions of both eyes with their brows: a start set, which edits are measured from,
 * and a current set, which holds the edited shape. An Initialize call fills both sets alike, and
 * each Set call rebuilds one eye's current points as start plus displacement, so repeated edits
 * replace one another instead of adding up. Brow marks are then derived from the points of both
 * eyes, with `which` choosing the start or the current marks. RotatePoint turns the start sets and
 * makes the current sets equal to them again.
 */
#include <quorrin/user_spline_eye.h>

#include "face_marks.h"
#include "point_ops.h"

namespace marks = lumisan::face_marks;

namespace {

constexpr int kPoints = 12;
constexpr int kOutlinePoints = 8;
constexpr int kMarks = 11;
constexpr int kZonePoints = 6;
constexpr int kBrow = 8;  // brow points 8-11 follow the outline
// Outline indices of the eye's two ends in picture terms: in an eye with point 7 at (223,385) and
// point 3 at (308,387), 7 is the left end and 3 the right.
enum { kRightCorner = 3, kLeftCorner = 7 };
enum { kMarkLeftEnd = 0, kMarkRightEnd = 4 };

// Values of `which` throughout the class: 0 rebuilds the current marks, 1 the start marks.
enum Which { kCurrentMarks = 0, kStartMarks = 1 };

// The current marks need both brows, the edited one and the start one, whereas the start marks
// depend on the start brow alone. Any other `which` leaves both mark arrays as they were.
void BrowMarks(const POINT* start, const POINT* current, int which, POINT* startMarks,
               POINT* currentMarks) {
  if (which == kStartMarks) {
    marks::CalculateStartBrowMarks(start + kBrow, startMarks);
  } else if (which == kCurrentMarks) {
    marks::CalculateCurrentBrowMarks(current + kBrow, start + kBrow, currentMarks);
  }
}

void SetQuad(POINT* q, POINT p0, POINT p1, POINT p2, POINT p3) {
  q[0] = p0;
  q[1] = p1;
  q[2] = p2;
  q[3] = p3;
}

// Quadrilaterals from the lines x = e[0].x and x = e[1].x to the eye corners
// and the brow ends above them; the outer edge always follows the start set.
void BrowRandAreas(const POINT* start, const POINT* current, const POINT* startMarks,
                   const POINT* currentMarks, POINT* q1, POINT* q2, POINT* q3, POINT* q4,
                   const POINT* e) {
  // Only the x values of e are read. With e[0].x = 200, m0 = (206,342) and ls7 = (223,385), q1
  // becomes (200,342), (200,385), (223,385), (206,342). q2 has the same first two vertices, so the
  // outer edge stays put while the eye side moves. The right pair lists its vertices in the same
  // order, outer top, outer bottom, corner, brow end, so vertex i of q1 matches vertex i of q2,
  // and likewise for q3 and q4.
  const POINT m0 = startMarks[kMarkLeftEnd], m4 = startMarks[kMarkRightEnd];
  const POINT ls7 = start[kLeftCorner], ls3 = start[kRightCorner];
  const POINT leftTop{e[0].x, m0.y}, leftBottom{e[0].x, ls7.y};
  const POINT rightTop{e[1].x, m4.y}, rightBottom{e[1].x, ls3.y};
  SetQuad(q1, leftTop, leftBottom, ls7, m0);
  SetQuad(q2, leftTop, leftBottom, current[kLeftCorner], currentMarks[kMarkLeftEnd]);
  SetQuad(q3, rightTop, rightBottom, ls3, m4);
  SetQuad(q4, rightTop, rightBottom, current[kRightCorner], currentMarks[kMarkRightEnd]);
}

// The marks of both eyes are computed while this eye's current points stand
// upright; only this eye is turned back afterwards.
void SetTurned(CUserSplineEye& eye, const POINT* start, POINT* current, POINT* currentMarks,
               const POINT* displacement, double angle, int which) {
  // Displacement comes first because the offsets belong to the turned start points; turning by
  // -angle then brings the sum upright for the mark calculation. The marks come out upright as
  // well, so they need the same +angle turn as the points to line up with them.
  quorrin::Displace(start, displacement, kPoints, current);
  quorrin::RotateAboutOrigin(current, kPoints, -angle);
  eye.CalculateBoundaryMarks(which);
  quorrin::RotateAboutOrigin(current, kPoints, angle);
  quorrin::RotateAboutOrigin(currentMarks, kMarks, angle);
}

}  // namespace

CUserSplineEye::CUserSplineEye()
    : m_ptLeftStart{}, m_ptLeftCurrent{}, m_ptRightStart{}, m_ptRightCurrent{},
      m_ptLeftCurrentMarks{}, m_ptLeftStartMarks{}, m_ptRightCurrentMarks{},
      m_ptRightStartMarks{}, m_ptLeftEyeCenter{}, m_ptRightEyeCenter{}, m_ptLeftZone{},
      m_ptRightZone{} {}
CUserSplineEye::CUserSplineEye(const CUserSplineEye&) = default;
CUserSplineEye& CUserSplineEye::operator=(const CUserSplineEye&) = default;
CUserSplineEye::~CUserSplineEye() = default;

// Reads 12 points and 11 marks for each eye and shifts all of them by the same offset. The centres
// come last because they are averaged from the start points loaded here.
void CUserSplineEye::Initialize(POINT* leftPoints, POINT* leftMarks, POINT* rightPoints,
                                POINT* rightMarks, CPoint off) {
  quorrin::LoadWithOffset(leftPoints, kPoints, off, m_ptLeftStart, m_ptLeftCurrent);
  quorrin::LoadWithOffset(leftMarks, kMarks, off, m_ptLeftStartMarks, m_ptLeftCurrentMarks);
  quorrin::LoadWithOffset(rightPoints, kPoints, off, m_ptRightStart, m_ptRightCurrent);
  quorrin::LoadWithOffset(rightMarks, kMarks, off, m_ptRightStartMarks, m_ptRightCurrentMarks);
  CalculateCtrlPoint();
}

// Loads without an offset and leaves centres and zones alone; RotatePoint is what computes them
// afterwards.
void CUserSplineEye::Initialize_Ostrel(POINT* leftPoints, POINT* leftMarks, POINT* rightPoints,
                                       POINT* rightMarks) {
  quorrin::Load(leftPoints, kPoints, m_ptLeftStart, m_ptLeftCurrent);
  quorrin::Load(leftMarks, kMarks, m_ptLeftStartMarks, m_ptLeftCurrentMarks);
  quorrin::Load(rightPoints, kPoints, m_ptRightStart, m_ptRightCurrent);
  quorrin::Load(rightMarks, kMarks, m_ptRightStartMarks, m_ptRightCurrentMarks);
}

void CUserSplineEye::RotatePoint(CPoint centre, double angle) {
  quorrin::RotateRelative(m_ptLeftStart, kPoints, centre, angle);
  quorrin::RotateRelative(m_ptLeftStartMarks, kMarks, centre, angle);
  quorrin::RotateRelative(m_ptRightStart, kPoints, centre, angle);
  quorrin::RotateRelative(m_ptRightStartMarks, kMarks, centre, angle);
  // Copying has to follow the turning, or the current sets would keep the old orientation. It also
  // discards any displacement applied before.
  ReturnToStart_Left();
  ReturnToStart_Right();
  CalculateCtrlPoint();
}

void CUserSplineEye::CalculateCtrlPoint() {
  // Averages outline points 0-7 only, so moving the brow does not shift the centre. For x values
  // 223, 254, 284, 308, 308, 283, 256, 223 the sum is 2139, and 2139 / 8 gives 267.
  m_ptLeftEyeCenter = quorrin::MeanPoint(m_ptLeftStart, kOutlinePoints);
  m_ptRightEyeCenter = quorrin::MeanPoint(m_ptRightStart, kOutlinePoints);
  for (int i = 0; i < kZonePoints; ++i) m_ptLeftZone[i] = m_ptRightZone[i] = POINT{0, 0};
}

// Takes 12 offsets, brow included, relative to the start points: two calls with an offset of 3
// leave a point 3 away from its start, not 6.
void CUserSplineEye::SetLeftControlPoint(POINT* displacement, int which) {
  quorrin::Displace(m_ptLeftStart, displacement, kPoints, m_ptLeftCurrent);
  CalculateBoundaryMarks(which);
}

void CUserSplineEye::SetRightControlPoint(POINT* displacement, int which) {
  quorrin::Displace(m_ptRightStart, displacement, kPoints, m_ptRightCurrent);
  CalculateBoundaryMarks(which);
}

void CUserSplineEye::SetLeftControlPoint_Ostrel(POINT* displacement, double angle, int which) {
  SetTurned(*this, m_ptLeftStart, m_ptLeftCurrent, m_ptLeftCurrentMarks, displacement, angle, which);
}

void CUserSplineEye::SetRightControlPoint_Ostrel(POINT* displacement, double angle, int which) {
  SetTurned(*this, m_ptRightStart, m_ptRightCurrent, m_ptRightCurrentMarks, displacement, angle,
            which);
}

void CUserSplineEye::CalculateBoundaryMarks(int which) {
  CalculateMarksLeftEyeBrow(which);
  CalculateMarksRightEyeBrow(which);
}

void CUserSplineEye::CalculateMarksLeftEyeBrow(int which) {
  BrowMarks(m_ptLeftStart, m_ptLeftCurrent, which, m_ptLeftStartMarks, m_ptLeftCurrentMarks);
}

void CUserSplineEye::CalculateMarksRightEyeBrow(int which) {
  BrowMarks(m_ptRightStart, m_ptRightCurrent, which, m_ptRightStartMarks, m_ptRightCurrentMarks);
}

CPoint CUserSplineEye::GetCenterPoints(CPoint a, CPoint b, CPoint c) {
  return marks::GetCenterPoints(a, b, c);
}

double CUserSplineEye::GetOneAngle(CPoint a, CPoint b) { return marks::GetOneAngle(a, b); }

double CUserSplineEye::GetSumAngle(CPoint a, CPoint b, CPoint c) {
  return marks::GetSumAngle(a, b, c);
}

void CUserSplineEye::GetTransLeftBrowRandAreas(POINT* q1, POINT* q2, POINT* q3, POINT* q4,
                                               POINT* e) {
  BrowRandAreas(m_ptLeftStart, m_ptLeftCurrent, m_ptLeftStartMarks, m_ptLeftCurrentMarks, q1, q2,
                q3, q4, e);
}

void CUserSplineEye::GetTransRightBrowRandAreas(POINT* q1, POINT* q2, POINT* q3, POINT* q4,
                                                POINT* e) {
  BrowRandAreas(m_ptRightStart, m_ptRightCurrent, m_ptRightStartMarks, m_ptRightCurrentMarks, q1,
                q2, q3, q4, e);
}

// Points and marks go back together, since marks left behind would still describe the displaced
// brow. The other eye keeps its edits.
void CUserSplineEye::ReturnToStart_Left() {
  quorrin::Copy(m_ptLeftStart, kPoints, m_ptLeftCurrent);
  quorrin::Copy(m_ptLeftStartMarks, kMarks, m_ptLeftCurrentMarks);
}

void CUserSplineEye::ReturnToStart_Right() {
  quorrin::Copy(m_ptRightStart, kPoints, m_ptRightCurrent);
  quorrin::Copy(m_ptRightStartMarks, kMarks, m_ptRightCurrentMarks);
}
