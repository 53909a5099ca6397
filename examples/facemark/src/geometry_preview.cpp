/*
 * Copies the edited markers into one spline model per feature, moves those models by control-box
 * displacements and derives the ears' shape and the object zones from the result. Load sets the
 * start points and ends in Apply with zero displacements, so ears and zones are filled from the
 * outset. Apply depends on its order: the ears are fitted to the moved face contour, and the zones
 * are computed from the fitted ears. The ear model works in a shifted frame, so points are
 * converted on their way in from the face and on their way out to the image.
 */
#include "geometry_preview.h"

#include <sabrel/obj_spline.h>

#include <algorithm>
#include <iterator>

namespace {

// The ear model keeps its points shifted by (-20, +55) from the image (its
// Initialize does that); everything handed to it goes through the same shift.
constexpr CPoint kEarModelShift(-20, 55);

// Image (100, 100) becomes (80, 155) here, and FromEarModel takes it back to (100, 100).
POINT ToEarModel(POINT p) { return {p.x + kEarModelShift.x, p.y + kEarModelShift.y}; }
POINT FromEarModel(POINT p) { return {p.x - kEarModelShift.x, p.y - kEarModelShift.y}; }

// N is deduced from both arrays, so copying between arrays of different lengths does not compile.
template <std::size_t N>
void CopyMarkerPoints(const CPoint (&from)[N], POINT (&to)[N]) {
  std::copy(std::begin(from), std::end(from), to);
}

}  // namespace

void GeometryPreview::Load(const FaceSession& s) {
  const CPoint noOffset(0, 0);

  POINT facePoints[7];
  CopyMarkerPoints(s.face.m_ptCurrent, facePoints);
  face.Initialize(facePoints, noOffset);

  POINT leftPoints[12], rightPoints[12], leftMarks[11], rightMarks[11];
  CopyMarkerPoints(s.leftEye.m_ptCurrent, leftPoints);
  CopyMarkerPoints(s.rightEye.m_ptCurrent, rightPoints);
  // B0-B10: the marks of the current brow points.
  std::copy(s.leftEye.m_ptBrowMark, s.leftEye.m_ptBrowMark + 11, leftMarks);
  // An explicit count of 11 is used for the brow marks, so the compiler does not compare the array
  // sizes here as it does in CopyMarkerPoints.
  std::copy(s.rightEye.m_ptBrowMark, s.rightEye.m_ptBrowMark + 11, rightMarks);
  eyes.Initialize(leftPoints, leftMarks, rightPoints, rightMarks, noOffset);

  POINT mouthPoints[5], lipMarks[11], centreMarks[10];
  CopyMarkerPoints(s.mouth.m_ptCurrent, mouthPoints);
  CopyMarkerPoints(s.mouth.m_ptLipMark, lipMarks);
  CopyMarkerPoints(s.mouth.m_ptCenterMark, centreMarks);
  mouth.Initialize(mouthPoints, lipMarks, centreMarks, noOffset);

  POINT nosePoints[10];
  CopyMarkerPoints(s.nose.m_ptCurrent, nosePoints);
  nose.Initialize(nosePoints, noOffset);
  // The rebuild puts the top of the nose at this height; it is the host's.
  nose.m_ptReference[0].y = nosePoints[0].y;

  POINT leftEar[7], rightEar[7];
  CopyMarkerPoints(s.leftEar.m_ptPoint, leftEar);
  CopyMarkerPoints(s.rightEar.m_ptPoint, rightEar);
  // The ears go in unshifted, because Initialize applies the shift itself.
  ears.Initialize(leftEar, rightEar);

  Apply(BoxDisplacements{});
}

void GeometryPreview::Apply(const BoxDisplacements& d) {
  // The setters read the arrays only; they take non-const pointers.
  BoxDisplacements copy = d;
  face.SetControlPoint(copy.face);
  eyes.SetLeftControlPoint(copy.leftEye, 0);
  eyes.SetRightControlPoint(copy.rightEye, 0);
  mouth.SetControlPoint(copy.mouth, 0);
  nose.SetControlPoint(copy.nose, 0);
  ears.SetEarControlPoint(copy.ears);
  FitEars();
  ComputeZones();
}

void GeometryPreview::FitEars() {
  // The record and the pixel chain of the moved contour, in the ear
  // model's frame.
  constexpr int kOutline = FaceSession::kFaceRecordPoints - 1;
  POINT record[FaceSession::kFaceRecordPoints];
  MakeFaceOutlineRecord(face.m_ptCurrent, record);
  // Entry 0 stays as MakeFaceOutlineRecord left it; the contour points start at 1, which is why
  // the spline calls get record + 1.
  for (int i = 1; i <= kOutline; ++i) record[i] = ToEarModel(record[i]);
  CObjSpline spline;
  // This count sizes the chain, so both spline calls must get the same points.
  const int count = spline.GetTotalMemCountFace(record + 1, kOutline);
  // Without a pixel chain the ears keep the shape they had, and Apply goes on to the zones.
  if (count <= 0) return;
  std::vector<POINT> chain(static_cast<std::size_t>(count));
  spline.GetOutBndGatheringFace(record + 1, kOutline, chain.data(), count);
  ears.ChangeEarSpline1(record, chain.data(), count);
  ears.ChangeEarSpline2(0.0, 0.0);
}

void GeometryPreview::ComputeZones() {
  // The order is that of FaceSession::AllPoints: ears, eyes, nose, mouth, face.
  POINT all[FaceSession::kAllPoints];
  POINT* p = all;
  for (const POINT& e : ears.m_ptLeftEar) *p++ = FromEarModel(e);
  for (const POINT& e : ears.m_ptRightEar) *p++ = FromEarModel(e);
  p = std::copy(std::begin(eyes.m_ptLeftCurrent), std::end(eyes.m_ptLeftCurrent), p);
  p = std::copy(std::begin(eyes.m_ptRightCurrent), std::end(eyes.m_ptRightCurrent), p);
  p = std::copy(std::begin(nose.m_ptCurrent), std::end(nose.m_ptCurrent), p);
  p = std::copy(std::begin(mouth.m_ptCurrent), std::end(mouth.m_ptCurrent), p);
  std::copy(std::begin(face.m_ptCurrent), std::end(face.m_ptCurrent), p);
  CUserCommon().CalObjectRegion(m_zones, kZonePoints, all, FaceSession::kAllPoints);
}

// The order here differs from ComputeZones (face first, ears last), so indices cannot be carried
// from one to the other.
std::vector<POINT> GeometryPreview::ModelPoints() const {
  std::vector<POINT> points;
  const auto add = [&](const auto& array) { points.insert(points.end(), std::begin(array), std::end(array)); };
  add(face.m_ptCurrent);
  add(eyes.m_ptLeftCurrent);
  add(eyes.m_ptRightCurrent);
  add(mouth.m_ptCurrent);
  add(nose.m_ptCurrent);
  for (const POINT& e : ears.m_ptLeftEar) points.push_back(FromEarModel(e));
  for (const POINT& e : ears.m_ptRightEar) points.push_back(FromEarModel(e));
  return points;
}

void GeometryPreview::EarHandles(POINT out[6]) const {
  for (int i = 0; i < 6; ++i) out[i] = FromEarModel(ears.m_ptStartHandle[i]);
}
