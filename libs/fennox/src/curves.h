// The feature curves, computed by the spline library. Each wrapper makes
// its spline object on the stack and copies the control points, so callers
// keep their arrays const. Every output array is the caller's, sized by the
// constants below.
#pragma once

#include <platform/types.h>

#include <vector>

namespace fennox_detail {

inline constexpr int kFaceSamples = 101;   // seven-point face B-spline
inline constexpr int kLidSamples = 41;     // four-point eye lid
inline constexpr int kBrowSamples = 61;    // five-point brow edge
inline constexpr int kLipSamples = 61;     // five-point lip
inline constexpr int kNoseSamples = 41;    // five-point nose half
inline constexpr int kEarSamples = 61;     // seven-point interpolating ear curve
inline constexpr int kFaceLinePoints = 17; // points of a face outline record

void FaceCurve(const POINT control[7], POINT out[kFaceSamples]);
void LidCurve(const POINT control[4], POINT out[kLidSamples]);
void BrowCurve(const POINT control[5], POINT out[kBrowSamples]);
void LipCurve(const POINT control[5], POINT out[kLipSamples]);
void NoseCurve(const POINT control[5], POINT out[kNoseSamples]);
void EarCurve(const POINT control[7], POINT out[kEarSamples]);
// The pixel chain of the interpolating curve through the 17 face outline
// points, from the left end to the right end.
std::vector<POINT> FaceLinePixels(const POINT control[kFaceLinePoints]);

}  // namespace fennox_detail
