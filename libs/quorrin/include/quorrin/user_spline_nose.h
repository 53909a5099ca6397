// The lower nose: 10 outline points (0 top of the left side, 1-2 down the
// left wing, 3 bottom left, 4 = 5 bottom centre, 6 bottom right, 7-8 up the
// right wing, 9 top of the right side) rebuilt from 4 key points (0 left
// nostril, 1 bottom centre, 2 right nostril, 3 centre at wing height).
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserSplineNose {
 public:
  CUserSplineNose();
  CUserSplineNose(const CUserSplineNose& other);
  CUserSplineNose& operator=(const CUserSplineNose& other);
  virtual ~CUserSplineNose();

  // 10 points stored as (x - off.x, y + off.y) in both sets; then the key
  // points are derived.
  void Initialize(POINT* points, CPoint off);
  // The same with the points unchanged.
  void Initialize_Ostrel(POINT* points);
  // Start points (into both point sets) and current key points (into both
  // key sets) rotated into the frame whose origin is centre.
  void RotatePoint(CPoint centre, double angle);
  // Key points from the current points; the reference points are cleared, so
  // the host sets the nose-top height m_ptReference[0].y before a rebuild.
  void CalculateCtrlPoint();
  // displacement: 4 points; current keys = start keys + displacement, then
  // the outline is rebuilt.
  void SetControlPoint(POINT* displacement, int which);
  // As above with the rebuild done in the frame turned upright by -angle.
  void SetControlPoint_Ostrel(POINT* displacement, double angle, int which);
  // Rebuilds the outline from the key points: which = 1 start keys into the
  // start points, which = 0 current keys into the current points (with the
  // bottom row levelled); other values change nothing.
  void CalculateBoundaryMarks(int which);
  double GetTwoPointLength(CPoint a, CPoint b);
  // x at height y on the line through a and b (b.x for a vertical or
  // horizontal line).
  int GetPointOnLine(CPoint a, CPoint b, int y);
  void ReturnToStart();

  POINT m_ptStartKey[4];
  POINT m_ptCurrentKey[4];
  POINT m_ptCurrent[10];
  POINT m_ptStart[10];
  // [0].y is the height of the nose top used by the rebuild.
  POINT m_ptReference[4];
};
