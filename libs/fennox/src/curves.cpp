/*
 * Turns control points into sampled curves by handing a mutable copy of them to one of three
 * sabrel spline classes. The fixed-size wrappers pass their sample constant as the length of the
 * caller's buffer, so the two must change together. FaceLinePixels instead asks the spline for a
 * length first and allocates the result itself.
 */
#include "curves.h"

#include <sabrel/sabrel.h>

#include <algorithm>

namespace fennox_detail {

namespace {

// The spline routines take non-const arrays; they never write the controls.
template <int N>
struct Controls {
  explicit Controls(const POINT* p) { std::copy(p, p + N, points); }
  POINT points[N];
};

}  // namespace

void FaceCurve(const POINT control[7], POINT out[kFaceSamples]) {
  Controls<7> c(control);
  CUserSpline spline;
  spline.GetAssistPointsUserFace(c.points, out, kFaceSamples);
}

void LidCurve(const POINT control[4], POINT out[kLidSamples]) {
  Controls<4> c(control);
  CUserSpline spline;
  spline.GetAssistPointsUserEye(c.points, out, kLidSamples);
}

void BrowCurve(const POINT control[5], POINT out[kBrowSamples]) {
  Controls<5> c(control);
  CObjSpline spline;
  spline.GetAssistPointsBrow(c.points, out, kBrowSamples);
}

void LipCurve(const POINT control[5], POINT out[kLipSamples]) {
  Controls<5> c(control);
  CObjSpline spline;
  spline.GetAssistPointsMouth(c.points, out, kLipSamples);
}

void NoseCurve(const POINT control[5], POINT out[kNoseSamples]) {
  Controls<5> c(control);
  CObjSpline spline;
  spline.GetAssistPointsNose(c.points, out, kNoseSamples);
}

void EarCurve(const POINT control[7], POINT out[kEarSamples]) {
  Controls<7> c(control);
  CSpline spline;
  spline.GetDrawPoints_Seven(c.points, out, kEarSamples);
}

std::vector<POINT> FaceLinePixels(const POINT control[kFaceLinePoints]) {
  Controls<kFaceLinePoints> c(control);
  CObjSpline spline;
  // This count sizes the buffer for the gathering call, so both calls must get the same control
  // points.
  const int count = spline.GetTotalMemCountFace(c.points, kFaceLinePoints);
  // A negative count is treated as zero, since converting it to the vector's unsigned size would
  // request a huge allocation.
  std::vector<POINT> pixels(count > 0 ? count : 0);
  if (!pixels.empty())
    spline.GetOutBndGatheringFace(c.points, kFaceLinePoints, pixels.data(), count);
  return pixels;
}

}  // namespace fennox_detail
