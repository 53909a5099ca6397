/*
 * Runs the face's markers as one set. A press is hit-tested against all of them and grabs a single
 * marker, moves go to every marker with the grabbed or topmost one last, and a release ends the
 * grab; a step of the face contour is passed on to the eyes, nose, mouth and ears. The point
 * arrays built here have a fixed order on which the plausibility check, the zone computation and
 * the ear fitting depend. Create has to run first, as it attaches the window and resets the grab
 * and the alerts.
 */
#include "face_session.h"

#include <sabrel/user_spline.h>

#include <algorithm>
#include <iterator>

namespace {

// Outline priority: the small features first, the face contour (whose region
// holds the eyes, nose and mouth) last.
constexpr Feature kHitOrder[] = {Feature::Setting, Feature::LeftEar,  Feature::RightEar,
                                 Feature::LeftEye, Feature::RightEye, Feature::Nose,
                                 Feature::Mouth,   Feature::Face};
// Point priority: the face before the ears, whose fitted upper ends lie
// exactly on the temples and would otherwise make them ungrabbable.
constexpr Feature kPointOrder[] = {Feature::Setting, Feature::Face,     Feature::LeftEar,
                                   Feature::RightEar, Feature::LeftEye, Feature::RightEye,
                                   Feature::Nose,    Feature::Mouth};

// Slots below this index are point circles, the rest outline regions.
int PointSlotCount(Feature feature) {
  switch (feature) {
    case Feature::Setting: return CImageSettingUser::kPoints;
    case Feature::LeftEar: return CUserLeftEar::kPoints;
    case Feature::RightEar: return CUserRightEar::kPoints;
    case Feature::LeftEye: return CUserLeftEye::kPoints;
    case Feature::RightEye: return CUserRightEye::kPoints;
    case Feature::Nose: return CUserNose::kPoints;
    case Feature::Mouth: return CUserMouth::kPoints;
    case Feature::Face: return CUserFace::kPoints;
    case Feature::None: break;
  }
  // Reached for None, which has no slots.
  return 0;
}

// Takes the count from the source array and returns the position after the last point written, so
// calls can be chained to pack several features without gaps.
template <class T, std::size_t N>
POINT* CopyPoints(const T (&from)[N], POINT* to) {
  return std::copy(std::begin(from), std::end(from), to);
}

}  // namespace

// The marker classes are unrelated types, so fn is a generic lambda compiled once for each of
// them; whatever member it calls must exist in all eight. For None, fn is not called.
template <class Fn>
void FaceSession::Visit(Feature feature, Fn&& fn) {
  switch (feature) {
    case Feature::Setting: fn(setting); break;
    case Feature::LeftEar: fn(leftEar); break;
    case Feature::RightEar: fn(rightEar); break;
    case Feature::LeftEye: fn(leftEye); break;
    case Feature::RightEye: fn(rightEye); break;
    case Feature::Nose: fn(nose); break;
    case Feature::Mouth: fn(mouth); break;
    case Feature::Face: fn(face); break;
    case Feature::None: break;
  }
}

void FaceSession::Create(CWnd* window) {
  m_window = window;
  constexpr int kLayout = 0;
  face.Create(window, kLayout);
  leftEye.Create(window, kLayout);
  rightEye.Create(window, kLayout);
  nose.Create(window, kLayout);
  mouth.Create(window, kLayout);
  leftEar.Create(window);
  rightEar.Create(window);
  setting.Initialize(window, kLayout);
  m_grabbed = Feature::None;
  ClearAlerts();
}

// Later markers cover earlier ones, so the eyes end up above the face line.
void FaceSession::Draw(CDC* dc) {
  leftEar.Draw(dc);
  rightEar.Draw(dc);
  face.Draw(dc);
  nose.Draw(dc);
  mouth.Draw(dc);
  leftEye.Draw(dc);
  rightEye.Draw(dc);
  setting.DrawMarkAndLine(dc);
}

MarkerHit FaceSession::HitTest(CPoint pt) {
  // A marker answers with its point circle before its own outline, so a
  // slot at or past its point count means no point of that marker was hit.
  const auto slotAt = [&](Feature feature) {
    // Stays at -1 if Visit calls nothing, which both loops below treat as a miss.
    int slot = -1;
    Visit(feature, [&](auto& marker) { slot = marker.PtInRegion(pt); });
    return slot;
  };
  // The first pass accepts point circles only. A press on an eye point inside the face also hits
  // the face region, but that slot is not below the face's point count, so the search goes on to
  // the eye. On a temple shared with a fitted ear, the face is asked first and wins.
  for (Feature feature : kPointOrder) {
    const int slot = slotAt(feature);
    if (slot >= 0 && slot < PointSlotCount(feature)) return {feature, slot};
  }
  for (Feature feature : kHitOrder) {
    const int slot = slotAt(feature);
    // A miss of -1 is below every point count, so this one comparison rejects it too.
    if (slot >= PointSlotCount(feature)) return {feature, slot};
  }
  return {};
}

void FaceSession::OnLButtonDown(CPoint pt) {
  if (m_grabbed != Feature::None) return;  // a second button while dragging
  const MarkerHit hit = HitTest(pt);
  if (hit.feature == Feature::None) return;
  // The grab lasts until OnLButtonUp, and meanwhile the moves treat this marker as the top one
  // wherever the mouse is.
  m_grabbed = hit.feature;
  Visit(m_grabbed, [&](auto& marker) { marker.OnLButtonDown(0, pt); });
}

void FaceSession::OnMouseMove(CPoint pt) {
  const auto hoverBefore = HoverIndices();
  // Every marker updates its hover index and sets the window's cursor; the
  // one that is grabbed or under the mouse goes last so its cursor stays.
  const Feature top = m_grabbed != Feature::None ? m_grabbed : HitTest(pt).feature;
  // The table lists each of the eight markers once, so all of them except top get the move here.
  // If top is None, all eight get it here and the Visit below does nothing.
  for (Feature feature : kHitOrder) {
    if (feature != top) Visit(feature, [&](auto& marker) { marker.OnMouseMove(0, pt); });
  }
  CPoint faceStep(0, 0);
  if (top == Feature::Face) {
    // The face is called directly rather than through Visit because its return value, the step of
    // the contour, is needed.
    faceStep = face.OnMouseMove(0, pt);
  } else {
    Visit(top, [&](auto& marker) { marker.OnMouseMove(0, pt); });
  }
  // Carries the features along by the same step as the face. The setting marker is not among them
  // and keeps its place.
  if (faceStep.x != 0 || faceStep.y != 0) {
    leftEye.OnMouseMoveByFace(faceStep);
    rightEye.OnMouseMoveByFace(faceStep);
    nose.OnMouseMoveByFace(faceStep);
    mouth.OnMouseMoveByFace(faceStep);
    leftEar.OnMouseMoveByFace(faceStep);
    rightEar.OnMouseMoveByFace(faceStep);
  }
  // Compared after all markers have had the move, so a hover passing from one marker to another
  // counts as one change.
  m_hoverChanged = HoverIndices() != hoverBefore;
}

// A release without a grab returns false, so the caller does not report an edit. The marker gets
// its release before the grab is forgotten.
bool FaceSession::OnLButtonUp(CPoint pt) {
  if (m_grabbed == Feature::None) return false;
  Visit(m_grabbed, [&](auto& marker) { marker.OnLButtonUp(0, pt); });
  m_grabbed = Feature::None;
  return true;
}

// One entry for each feature in enum order. The setting marker is entered as a constant -1, so it
// never causes a reported change.
std::array<int, 8> FaceSession::HoverIndices() const {
  return {-1,          leftEar.m_nHover, rightEar.m_nHover, leftEye.m_nHover,
          rightEye.m_nHover, nose.m_nHover,  mouth.m_nHover,    face.m_nHover};
}

// Works from the current contour each time; after the contour changes, the ears follow its new
// shape only when this is called again.
void FaceSession::FitEarsToFace() {
  POINT record[kFaceRecordPoints];
  FaceOutlineRecord(record);
  leftEar.FitWithFaceLine(record);
  rightEar.FitWithFaceLine(record);
}

int FaceSession::RunPlausibilityCheck() {
  POINT points[kCheckPoints];
  CheckPoints(points);
  // Must come before the flags in m_nMatch are read. The window is the one stored by Create.
  check.SetRawData(m_window, points);
  // Both ends of the range are included, hence the + 1. A flag of 0 marks an offending point.
  const auto offending = [&](int first, int last) {
    return std::any_of(check.m_nMatch + first, check.m_nMatch + last + 1,
                       [](int match) { return match == 0; });
  };
  // The ranges follow the packing order of CheckPoints: 12 points for each eye, 10 for the nose, 5
  // for the mouth and 7 for the face, 46 together. A zero at index 21, for instance, sets only the
  // right eye's brow alert and adds 1 to the result.
  leftEye.m_nEyeAlert = offending(0, 7);
  leftEye.m_nBrowAlert = offending(8, 11);
  rightEye.m_nEyeAlert = offending(12, 19);
  rightEye.m_nBrowAlert = offending(20, 23);
  nose.m_nAlert = offending(24, 33);
  mouth.m_nAlert = offending(34, 38);
  face.m_nAlert = offending(39, 45);
  return static_cast<int>(std::count(check.m_nMatch, check.m_nMatch + kCheckPoints, 0));
}

// Resets the colour flags only; check keeps its match results, and a repaint is left to the
// caller.
void FaceSession::ClearAlerts() {
  leftEye.m_nEyeAlert = leftEye.m_nBrowAlert = 0;
  rightEye.m_nEyeAlert = rightEye.m_nBrowAlert = 0;
  nose.m_nAlert = mouth.m_nAlert = face.m_nAlert = 0;
}

// The order is fixed: RunPlausibilityCheck assigns its index ranges by it, so moving a feature
// here means changing those ranges as well.
void FaceSession::CheckPoints(POINT out[kCheckPoints]) const {
  POINT* p = out;
  p = CopyPoints(leftEye.m_ptCurrent, p);
  p = CopyPoints(rightEye.m_ptCurrent, p);
  p = CopyPoints(nose.m_ptCurrent, p);
  p = CopyPoints(mouth.m_ptCurrent, p);
  CopyPoints(face.m_ptCurrent, p);
}

// The two ears' 7 points each come first, so the check points start at index 14 and fill the array
// up to 60.
void FaceSession::AllPoints(POINT out[kAllPoints]) const {
  POINT* p = CopyPoints(leftEar.m_ptPoint, out);
  p = CopyPoints(rightEar.m_ptPoint, p);
  CheckPoints(p);
}

void FaceSession::FaceOutlineRecord(POINT out[kFaceRecordPoints]) const {
  POINT contour[CUserFace::kPoints];
  CopyPoints(face.m_ptCurrent, contour);
  MakeFaceOutlineRecord(contour, out);
}

void MakeFaceOutlineRecord(const POINT contour[7], POINT record[18]) {
  constexpr int kSamples = 101;  // the face curve's fixed output size
  constexpr int kOutline = 17;
  POINT control[7];
  std::copy(contour, contour + 7, control);
  POINT curve[kSamples];
  CUserSpline().GetAssistPointsUserFace(control, curve, kSamples);
  record[0] = POINT{0, 0};
  for (int i = 0; i < kOutline; ++i) {
    // Spreads 17 samples over indices 0 to 100, rounding to the nearest: adding 8 before dividing
    // by 16 gives 6 for i = 1 (from 6.25) and 19 for i = 3 (from 18.75). The first and last
    // samples are exactly the curve's ends, 0 and 100.
    record[1 + i] = curve[(i * (kSamples - 1) + (kOutline - 1) / 2) / (kOutline - 1)];
  }
}
