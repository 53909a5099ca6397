// The seven-point face contour with its face rectangle and corner zone.
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserSplineFace {
 public:
  CUserSplineFace();
  CUserSplineFace(const CUserSplineFace& other);
  CUserSplineFace& operator=(const CUserSplineFace& other);
  virtual ~CUserSplineFace();

  // points: 7 contour points (left temple, ..., chin at 3, ..., right temple),
  // stored as (x - off.x, y + off.y); then the face rectangle is computed.
  void Initialize(POINT* points, CPoint off);
  // The same points unchanged; the rectangle is cleared, not computed.
  void Initialize_Ostrel(POINT* points);
  // Start points (into both sets) and zone points rotated into the frame
  // whose origin is centre; the zone is then kept inside an image of size.
  // The face rectangle stays as it is.
  void RotatePoint(CPoint centre, double angle, CSize size);
  // A 40-pixel margin around the start contour, clamped to a 700 x 800 image.
  void CalculateFaceRect();
  // The corner zone of the start contour, clamped to width x height.
  void CalculateFaceZonePoint(int width, int height);
  // Keeps the zone one pixel inside width x height.
  void AdjustFaceZonePoint(int width, int height);
  // displacement: 7 points; current = start + displacement.
  void SetControlPoint(POINT* displacement);
  void ReturnToStart();

  POINT m_ptStart[7];
  POINT m_ptCurrent[7];
  RECT m_rcFace;
  // Top-left, top-right, bottom-right, bottom-left.
  POINT m_ptZone[4];
};
