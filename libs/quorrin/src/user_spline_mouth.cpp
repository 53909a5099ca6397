/*
 * Models the mouth as a chain of three point sets: five control points, the lip marks derived from
 * them, and the centre-line marks derived from the lip marks. Each set exists in a start and a
 * current version, and an edit always begins from the start control points. Because each stage
 * reads the one before it, lips have to be rebuilt before the centre line, with the same `which`.
 */
#include <quorrin/user_spline_mouth.h>

#include "face_marks.h"
#include "point_ops.h"

namespace marks = lumisan::face_marks;

namespace {

constexpr int kPoints = 5;
constexpr int kLipMarks = 11;
constexpr int kCenterMarks = 10;
constexpr int kSparePoints = 4;

enum Which { kCurrentMarks = 0, kStartMarks = 1 };

}  // namespace

CUserSplineMouth::CUserSplineMouth()
    : m_ptStart{}, m_ptCurrent{}, m_ptStartLipMarks{}, m_ptCurrentLipMarks{},
      m_ptStartCenterMarks{}, m_ptCurrentCenterMarks{}, m_ptSpare{} {}
CUserSplineMouth::CUserSplineMouth(const CUserSplineMouth&) = default;
CUserSplineMouth& CUserSplineMouth::operator=(const CUserSplineMouth&) = default;
CUserSplineMouth::~CUserSplineMouth() = default;

// Expects 5 control points, 11 lip marks and 10 centre marks. The loaded marks are kept as given
// until a later call derives new ones.
void CUserSplineMouth::Initialize(POINT* points, POINT* lipMarks, POINT* centreMarks, CPoint off) {
  quorrin::LoadWithOffset(points, kPoints, off, m_ptStart, m_ptCurrent);
  quorrin::LoadWithOffset(lipMarks, kLipMarks, off, m_ptStartLipMarks, m_ptCurrentLipMarks);
  quorrin::LoadWithOffset(centreMarks, kCenterMarks, off, m_ptStartCenterMarks,
                          m_ptCurrentCenterMarks);
  CalculateCtrlPoint();
}

void CUserSplineMouth::Initialize_Ostrel(POINT* points, POINT* lipMarks, POINT* centreMarks) {
  quorrin::Load(points, kPoints, m_ptStart, m_ptCurrent);
  quorrin::Load(lipMarks, kLipMarks, m_ptStartLipMarks, m_ptCurrentLipMarks);
  quorrin::Load(centreMarks, kCenterMarks, m_ptStartCenterMarks, m_ptCurrentCenterMarks);
}

void CUserSplineMouth::RotatePoint(CPoint centre, double angle) {
  quorrin::RotateRelative(m_ptStart, kPoints, centre, angle);
  quorrin::Copy(m_ptStart, kPoints, m_ptCurrent);
  quorrin::RotateRelative(m_ptStartLipMarks, kLipMarks, centre, angle);
  quorrin::Copy(m_ptStartLipMarks, kLipMarks, m_ptCurrentLipMarks);
  // The centre line is taken from the current marks, not the start ones.
  quorrin::RotateRelative(m_ptCurrentCenterMarks, kCenterMarks, centre, angle);
  // Here the copy runs from current to start, so a centre line changed by an earlier edit becomes
  // the new start line, while edited control points and lips are overwritten by their start
  // versions.
  quorrin::Copy(m_ptCurrentCenterMarks, kCenterMarks, m_ptStartCenterMarks);
  CalculateCtrlPoint();
}

void CUserSplineMouth::CalculateCtrlPoint() {
  for (int i = 0; i < kSparePoints; ++i) m_ptSpare[i] = POINT{0, 0};
}

// Offsets are relative to the start points, so passing five zero offsets with `which` 0 puts the
// points back and derives fresh current marks from them.
void CUserSplineMouth::SetControlPoint(POINT* displacement, int which) {
  quorrin::Displace(m_ptStart, displacement, kPoints, m_ptCurrent);
  CalculateBoundaryMarks(which);
}

void CUserSplineMouth::SetControlPoint_Ostrel(POINT* displacement, double angle, int which) {
  quorrin::Displace(m_ptStart, displacement, kPoints, m_ptCurrent);
  // Marks are derived from an upright mouth, so the displaced points are turned by -angle first.
  // With `which` 0 both mark sets are rebuilt upright and then turned by +angle along with the
  // points; leaving one out would separate it from the mouth.
  quorrin::RotateAboutOrigin(m_ptCurrent, kPoints, -angle);
  CalculateBoundaryMarks(which);
  quorrin::RotateAboutOrigin(m_ptCurrent, kPoints, angle);
  quorrin::RotateAboutOrigin(m_ptCurrentLipMarks, kLipMarks, angle);
  quorrin::RotateAboutOrigin(m_ptCurrentCenterMarks, kCenterMarks, angle);
}

void CUserSplineMouth::CalculateBoundaryMarks(int which) {
  // The centre line reads the lip marks written by this call, so swapping the two would build it
  // from the previous lips.
  CalculateMarksMouth(which);
  CalculateMarksMouthCenter(which);
}

// Values of `which` other than 0 and 1 change nothing, here and in the centre-line step.
void CUserSplineMouth::CalculateMarksMouth(int which) {
  if (which == kStartMarks) {
    marks::CalculateMarksMouth(m_ptStart, m_ptStartLipMarks);
  } else if (which == kCurrentMarks) {
    marks::CalculateMarksMouth(m_ptCurrent, m_ptCurrentLipMarks);
  }
}

void CUserSplineMouth::CalculateMarksMouthCenter(int which) {
  if (which == kStartMarks) {
    marks::CalculateMarksMouthCenter(m_ptStartLipMarks, m_ptStartCenterMarks);
  } else if (which == kCurrentMarks) {
    marks::CalculateMarksMouthCenter(m_ptCurrentLipMarks, m_ptCurrentCenterMarks);
  }
}

double CUserSplineMouth::GetTwoPointLength(CPoint a, CPoint b) {
  return marks::GetTwoPointLength(a, b);
}

// All three sets are restored by copying, not derived again, so loaded marks come back exactly.
void CUserSplineMouth::ReturnToStart() {
  quorrin::Copy(m_ptStart, kPoints, m_ptCurrent);
  quorrin::Copy(m_ptStartLipMarks, kLipMarks, m_ptCurrentLipMarks);
  quorrin::Copy(m_ptStartCenterMarks, kCenterMarks, m_ptCurrentCenterMarks);
}
