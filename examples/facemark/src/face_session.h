// FaceSession: every marker of the face on one host window, and the rules a
// host needs to use them together: which marker a press belongs to, the face
// contour carrying the other features along, ear fitting and the
// plausibility check. No toolkit here; the window is a CWnd.
#pragma once

#include <fennox/fennox.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

#include <array>

// A face outline record as the ear fitting reads it: one POINT of two
// unused 32-bit fields, then 17 points sampled evenly along the curve of the
// seven contour points, from the left temple to the right one.
void MakeFaceOutlineRecord(const POINT contour[7], POINT record[18]);

enum class Feature { None = -1, Setting, LeftEar, RightEar, LeftEye, RightEye, Nose, Mouth, Face };

struct MarkerHit {
  Feature feature = Feature::None;
  int slot = -1;
  bool operator==(const MarkerHit&) const = default;
};

class FaceSession {
 public:
  // The order the plausibility check and the zone computation read points in.
  static constexpr int kCheckPoints = CUserTrueOrFalse::kPoints;  // 46
  static constexpr int kAllPoints = 60;  // the 46 plus both ears first
  // Two leading 32-bit fields (one POINT) and 17 outline points.
  static constexpr int kFaceRecordPoints = 18;

  // Creates every marker on `window` with the layout code 0.
  void Create(CWnd* window);
  void Draw(CDC* dc);

  // Press, move and release in window pixels. A press goes to one marker
  // only: the face outline region covers the inner features, so point
  // circles are tried before outlines, the face's points before the ears'
  // (a fitted ear ends on a temple), and small outlines before large ones.
  void OnLButtonDown(CPoint pt);
  void OnMouseMove(CPoint pt);
  // True when a marker had been grabbed (its points may have changed).
  bool OnLButtonUp(CPoint pt);
  Feature Grabbed() const { return m_grabbed; }
  MarkerHit HitTest(CPoint pt);
  // True when a hover index changed at the last move: the blue highlight
  // needs a repaint.
  bool HoverChanged() const { return m_hoverChanged; }

  // Snaps both ears onto the face contour as it stands.
  void FitEarsToFace();

  // Runs the check over the current points, colours the features holding an
  // offending point red, and returns the number of offending points.
  int RunPlausibilityCheck();
  // Rings around the offending points; the colour alternates with phase.
  void DrawOffendingPoints(int phase) { check.Draw(phase); }
  void ClearAlerts();

  void CheckPoints(POINT out[kCheckPoints]) const;
  void AllPoints(POINT out[kAllPoints]) const;
  // The record of the face marker's current contour.
  void FaceOutlineRecord(POINT out[kFaceRecordPoints]) const;

  CUserFace face;
  CUserLeftEye leftEye;
  CUserRightEye rightEye;
  CUserNose nose;
  CUserMouth mouth;
  CUserLeftEar leftEar;
  CUserRightEar rightEar;
  CImageSettingUser setting;
  CUserTrueOrFalse check;

 private:
  // Calls fn with the marker object of a feature.
  template <class Fn>
  void Visit(Feature feature, Fn&& fn);
  std::array<int, 8> HoverIndices() const;

  CWnd* m_window = nullptr;
  Feature m_grabbed = Feature::None;
  bool m_hoverChanged = false;
};
