// The mouth: 5 points (0 left corner, 1 upper lip top, 2 right corner,
// 3 lower lip bottom, 4 centre), 11 lip marks (0-4 along the upper lip from
// the left corner, 5-9 back along the lower lip, 10 the centre) and 10
// mouth-centre marks (the line between the lips, there and back).
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserSplineMouth {
 public:
  CUserSplineMouth();
  CUserSplineMouth(const CUserSplineMouth& other);
  CUserSplineMouth& operator=(const CUserSplineMouth& other);
  virtual ~CUserSplineMouth();

  // 5 points, 11 lip marks and 10 mouth-centre marks stored as
  // (x - off.x, y + off.y) in both sets.
  void Initialize(POINT* points, POINT* lipMarks, POINT* centreMarks, CPoint off);
  // The same arrays unchanged; nothing is computed.
  void Initialize_Ostrel(POINT* points, POINT* lipMarks, POINT* centreMarks);
  // Start points, start lip marks and current mouth-centre marks rotated into
  // the frame whose origin is centre, each stored in both sets.
  void RotatePoint(CPoint centre, double angle);
  // Clears the spare points.
  void CalculateCtrlPoint();
  // displacement: 5 points; current = start + displacement, then the marks.
  void SetControlPoint(POINT* displacement, int which);
  // As above with the marks computed in the frame turned upright by -angle;
  // current points and marks are turned back by +angle.
  void SetControlPoint_Ostrel(POINT* displacement, double angle, int which);
  // which = 1: start points -> start marks; which = 0: current -> current;
  // other values change nothing.
  void CalculateBoundaryMarks(int which);
  void CalculateMarksMouth(int which);
  void CalculateMarksMouthCenter(int which);
  double GetTwoPointLength(CPoint a, CPoint b);
  void ReturnToStart();

  POINT m_ptStart[5];
  POINT m_ptCurrent[5];
  POINT m_ptStartLipMarks[11];
  POINT m_ptCurrentLipMarks[11];
  POINT m_ptStartCenterMarks[10];
  POINT m_ptCurrentCenterMarks[10];
  POINT m_ptSpare[4];
};
