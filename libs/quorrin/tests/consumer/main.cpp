// Calls through each exported class of the installed library.
#include <quorrin/quorrin.h>

#include <cstdio>

// Feeds each model small fixed inputs and compares one or two results per class with known
// numbers; the exit code is 0 only if all of them match.
int main() {
  POINT face[7] = {{162, 376}, {165, 515}, {230, 622}, {350, 686},
                   {470, 622}, {535, 515}, {538, 376}};
  CUserSplineFace contour;
  contour.Initialize(face, CPoint(0, 0));

  POINT all[60] = {};
  POINT zone[20];
  CUserCommon* common = new CUserCommon;  // destroyed through its virtual destructor
  // An all-zero face is enough here, since just the return value is checked; 20 and 60 are the
  // counts the call accepts.
  const int zones = common->CalObjectRegion(zone, 20, all, 60);
  delete common;

  POINT eye[12] = {{223, 385}, {254, 365}, {284, 370}, {308, 387}, {308, 387}, {283, 390},
                   {256, 389}, {223, 385}, {206, 342}, {239, 323}, {323, 342}, {239, 308}};
  POINT marks[11] = {};
  POINT none[12] = {};
  CUserSplineEye eyes;
  eyes.Initialize(eye, marks, eye, marks, CPoint(0, 0));
  // Zero offsets still make the current brow marks be derived from the points, so the expected 327
  // cannot come from the zeros loaded as marks.
  eyes.SetLeftControlPoint(none, 0);

  POINT mouth[5] = {{275, 561}, {350, 549}, {423, 561}, {350, 594}, {350, 567}};
  POINT lips[11] = {}, centre[10] = {};
  CUserSplineMouth lipModel;
  lipModel.Initialize(mouth, lips, centre, CPoint(0, 0));
  lipModel.SetControlPoint(none, 0);

  POINT nose[10] = {{322, 425}, {299, 466}, {283, 497}, {306, 511}, {350, 511},
                    {350, 511}, {394, 511}, {417, 497}, {401, 466}, {378, 425}};
  CUserSplineNose noseModel;
  noseModel.Initialize(nose, CPoint(0, 0));
  // Has to follow Initialize, which clears the reference point.
  noseModel.m_ptReference[0].y = 425;
  // Passing 1 rebuilds the start outline from the keys, so m_ptStart no longer holds the loaded
  // points when it is checked.
  noseModel.CalculateBoundaryMarks(1);

  POINT left[7] = {{162, 426}, {138, 414}, {121, 452}, {129, 493}, {145, 530}, {166, 560}, {185, 554}};
  CUserSplineEar ears;
  ears.Initialize(left, left);
  ears.ChangeEarSpline2(0.0, 0.0);

  // Expected values follow from the inputs: 162 - 40 = 122 for the face, and 414 + 55 - 20 = 449
  // for the top ear handle.
  const bool ok = contour.m_rcFace.left == 122 && zones == 1 &&
                  eyes.m_ptLeftCurrentMarks[1].y == 327 && lipModel.m_ptCurrentLipMarks[1].y == 546 &&
                  noseModel.m_ptStart[1].x == 299 && ears.m_ptStartHandle[0].y == 449 &&
                  ears.GetChangeAngle(left, left) == 0.0;
  std::printf("face left %d, brow mark 1 (%d,%d), lip mark 1 (%d,%d), nose point 1 (%d,%d)\n",
              contour.m_rcFace.left, eyes.m_ptLeftCurrentMarks[1].x, eyes.m_ptLeftCurrentMarks[1].y,
              lipModel.m_ptCurrentLipMarks[1].x, lipModel.m_ptCurrentLipMarks[1].y,
              noseModel.m_ptStart[1].x, noseModel.m_ptStart[1].y);
  return ok ? 0 : 1;
}
