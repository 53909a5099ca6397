// Both eyes with their eyebrows. Each eye has 12 points (0-7 the eye
// outline: 0-3 upper lid left to right, 4-7 lower lid back, 0/7 and 3/4 the
// shared corners; 8 and 10 the brow ends, 9 the peak, 11 the thickness point
// above it) and 11 brow marks (0-4 upper brow edge, 5-9 lower edge, 10 peak).
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserSplineEye {
 public:
  CUserSplineEye();
  CUserSplineEye(const CUserSplineEye& other);
  CUserSplineEye& operator=(const CUserSplineEye& other);
  virtual ~CUserSplineEye();

  // 12 points and 11 marks per eye, stored as (x - off.x, y + off.y) in both
  // sets; then the eye centres are computed.
  void Initialize(POINT* leftPoints, POINT* leftMarks, POINT* rightPoints, POINT* rightMarks,
                  CPoint off);
  // The same arrays unchanged; nothing is computed (the eye centres keep
  // whatever they held).
  void Initialize_Ostrel(POINT* leftPoints, POINT* leftMarks, POINT* rightPoints,
                         POINT* rightMarks);
  // Start points and start marks of both eyes rotated into the frame whose
  // origin is centre, stored in both sets; then the eye centres.
  void RotatePoint(CPoint centre, double angle);
  // Eye centres from the start outlines; the zone points are cleared.
  void CalculateCtrlPoint();

  // displacement: 12 points; current = start + displacement, then the marks
  // of both eyes (which: 0 current marks, 1 start marks).
  void SetLeftControlPoint(POINT* displacement, int which);
  void SetRightControlPoint(POINT* displacement, int which);
  // As above, with the marks computed in the frame turned upright by -angle
  // and the eye's current points and marks turned back by +angle.
  void SetLeftControlPoint_Ostrel(POINT* displacement, double angle, int which);
  void SetRightControlPoint_Ostrel(POINT* displacement, double angle, int which);

  void CalculateBoundaryMarks(int which);
  // which = 0: current marks from the current brow points; which = 1: start
  // marks from the start brow points; other values change nothing. The
  // thickness always comes from the start brow points as they are stored.
  void CalculateMarksLeftEyeBrow(int which);
  void CalculateMarksRightEyeBrow(int which);

  // c moved vertically by a.y - b.y (through the polar form of c seen from b).
  CPoint GetCenterPoints(CPoint a, CPoint b, CPoint c);
  // Elevation of b seen from a, radians, positive when b is higher on screen.
  double GetOneAngle(CPoint a, CPoint b);
  double GetSumAngle(CPoint a, CPoint b, CPoint c);

  // e: 2 points whose x values give two vertical lines. q1-q4: 4 points each,
  // the quadrilaterals from those lines to the eye corners 7 and 3 and the
  // brow ends above them (q1, q3 start positions; q2, q4 current corner and
  // brow end on the start-based outer edge).
  void GetTransLeftBrowRandAreas(POINT* q1, POINT* q2, POINT* q3, POINT* q4, POINT* e);
  void GetTransRightBrowRandAreas(POINT* q1, POINT* q2, POINT* q3, POINT* q4, POINT* e);

  void ReturnToStart_Left();
  void ReturnToStart_Right();

  POINT m_ptLeftStart[12];
  POINT m_ptLeftCurrent[12];
  POINT m_ptRightStart[12];
  POINT m_ptRightCurrent[12];
  POINT m_ptLeftCurrentMarks[11];
  POINT m_ptLeftStartMarks[11];
  POINT m_ptRightCurrentMarks[11];
  POINT m_ptRightStartMarks[11];
  POINT m_ptLeftEyeCenter;
  POINT m_ptRightEyeCenter;
  POINT m_ptLeftZone[6];
  POINT m_ptRightZone[6];
};
