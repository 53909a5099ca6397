// Both ears, 7 points each (0 upper attachment, 1-5 along the rim, 6 lower
// attachment), reshaped by three handles per ear and tilted.
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserSplineEar {
 public:
  CUserSplineEar();
  CUserSplineEar(const CUserSplineEar& other);
  CUserSplineEar& operator=(const CUserSplineEar& other);
  virtual ~CUserSplineEar();

  // 7 points per ear stored as (x - 20, y + 55): left into the left base and
  // left ear points, right into the right ones; then the handles.
  void Initialize(POINT* left, POINT* right);
  // Handles 20 pixels outside rim points 1, 3 and 5 of each ear.
  void CalculateCtrlPoint();
  // displacement: 6 points; current handles = start handles + displacement.
  void SetEarControlPoint(POINT* displacement);
  // Fits the ears to the face. faceRecord: a face outline record, two 32-bit
  // fields (one POINT) followed by the 17 outline points, 18 POINTs in all;
  // outline: count points of the face outline.
  void ChangeEarSpline1(POINT* faceRecord, POINT* outline, int count);
  // Reshapes the ears fitted by ChangeEarSpline1 by the handle moves and
  // tilts them (radians) about their upper attachments.
  void ChangeEarSpline2(double leftAngle, double rightAngle);
  // Tilt of p's line from point 0 to point 6 minus that of q (7 points each).
  double GetChangeAngle(POINT* p, POINT* q);

  POINT m_ptRightBase[7];
  POINT m_ptLeftBase[7];
  // 0-2 left ear (top, side, bottom), 3-5 right ear.
  POINT m_ptStartHandle[6];
  POINT m_ptCurrentHandle[6];
  POINT m_ptLeftEar[7];
  POINT m_ptRightEar[7];
  POINT m_ptLeftEarCenter;
  POINT m_ptRightEarCenter;
  int m_nSpare;
};
