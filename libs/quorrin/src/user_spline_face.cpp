/*
 * Holds a seven-point face contour as a start and a current version, and derives two frames from
 * the start version: an upright rectangle and a four-corner zone that can be turned. Displacements
 * change only the current contour, so neither frame follows an edit. The zone is not filled on
 * loading; CalculateFaceZonePoint has to run before RotatePoint for the turn to act on a real
 * zone.
 */
#include <quorrin/user_spline_face.h>

#include "point_ops.h"

namespace {

constexpr int kPoints = 7;
enum { kLeftTemple = 0, kChin = 3, kRightTemple = 6 };

constexpr int kMargin = 40;
// The face rectangle is always kept inside the 700 x 800 working image.
constexpr int kImageRight = 699;
constexpr int kImageBottom = 799;

}  // namespace

CUserSplineFace::CUserSplineFace() : m_ptStart{}, m_ptCurrent{}, m_rcFace{}, m_ptZone{} {}
CUserSplineFace::CUserSplineFace(const CUserSplineFace&) = default;
CUserSplineFace& CUserSplineFace::operator=(const CUserSplineFace&) = default;
CUserSplineFace::~CUserSplineFace() = default;

void CUserSplineFace::Initialize(POINT* points, CPoint off) {
  quorrin::LoadWithOffset(points, kPoints, off, m_ptStart, m_ptCurrent);
  m_rcFace = RECT{0, 0, 0, 0};
  CalculateFaceRect();
}

// The rectangle stays empty here, unlike in Initialize, until CalculateFaceRect is called.
void CUserSplineFace::Initialize_Ostrel(POINT* points) {
  quorrin::Load(points, kPoints, m_ptStart, m_ptCurrent);
  m_rcFace = RECT{0, 0, 0, 0};
}

void CUserSplineFace::RotatePoint(CPoint centre, double angle, CSize size) {
  quorrin::RotateRelative(m_ptStart, kPoints, centre, angle);
  quorrin::Copy(m_ptStart, kPoints, m_ptCurrent);
  // The turn can push corners out of the picture, so the clamp comes after it. m_rcFace is not
  // turned.
  quorrin::RotateRelative(m_ptZone, 4, centre, angle);
  AdjustFaceZonePoint(size.cx, size.cy);
}

void CUserSplineFace::CalculateFaceRect() {
  RECT& r = m_rcFace;
  // Temples at (162,376) and (538,376) with the chin at (350,686) give left 122, top 376, right
  // 578, bottom 726.
  r.left = m_ptStart[kLeftTemple].x - kMargin;
  r.top = m_ptStart[kLeftTemple].y;
  r.right = m_ptStart[kRightTemple].x + kMargin;
  r.bottom = m_ptStart[kChin].y + kMargin;
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > kImageRight) r.right = kImageRight;
  if (r.bottom > kImageBottom) r.bottom = kImageBottom;
}

void CUserSplineFace::CalculateFaceZonePoint(int width, int height) {
  const int left = m_ptStart[kLeftTemple].x - kMargin;
  const int right = m_ptStart[kRightTemple].x + kMargin;
  const int top = m_ptStart[kLeftTemple].y;
  const int bottom = m_ptStart[kChin].y;  // no margin below the chin
  m_ptZone[0] = POINT{left, top};
  m_ptZone[1] = POINT{right, top};
  m_ptZone[2] = POINT{right, bottom};
  m_ptZone[3] = POINT{left, bottom};
  // Corners sharing an edge are clamped in pairs, which keeps the zone a rectangle. In a picture
  // 700 wide, a right temple at 670 gives 710, cut to 699.
  if (left < 0) m_ptZone[0].x = m_ptZone[3].x = 0;
  if (right > width - 1) m_ptZone[1].x = m_ptZone[2].x = width - 1;
  if (top < 0) m_ptZone[0].y = m_ptZone[1].y = 0;
  if (bottom > height - 1) m_ptZone[2].y = m_ptZone[3].y = height - 1;
}

// Keeps corners one pixel inside the picture border, from 1 to size - 2. Each corner is tested by
// itself, because after a turn two corners no longer share an x or y, and only against the two
// borders it faces.
void CUserSplineFace::AdjustFaceZonePoint(int width, int height) {
  POINT* z = m_ptZone;
  if (z[0].x < 1) z[0].x = 1;
  if (z[3].x < 1) z[3].x = 1;
  if (z[1].x > width - 2) z[1].x = width - 2;
  if (z[2].x > width - 2) z[2].x = width - 2;
  if (z[0].y < 1) z[0].y = 1;
  if (z[1].y < 1) z[1].y = 1;
  if (z[2].y > height - 2) z[2].y = height - 2;
  if (z[3].y > height - 2) z[3].y = height - 2;
}

void CUserSplineFace::SetControlPoint(POINT* displacement) {
  quorrin::Displace(m_ptStart, displacement, kPoints, m_ptCurrent);
}

void CUserSplineFace::ReturnToStart() { quorrin::Copy(m_ptStart, kPoints, m_ptCurrent); }
