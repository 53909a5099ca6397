// GeometryPreview: the geometry library's models of one face, loaded from the
// markers, moved by the control boxes' displacements, and the object zones
// derived from them.
#pragma once

#include "face_session.h"

#include <platform/geometry.h>
#include <quorrin/quorrin.h>

#include <vector>

// Displacements of every control box, in image pixels as the boxes report
// them (the face box reports twice its panel movement).
struct BoxDisplacements {
  POINT face[7] = {};
  POINT leftEye[12] = {};
  POINT rightEye[12] = {};
  POINT mouth[5] = {};
  POINT nose[4] = {};  // the nose model's key points
  POINT ears[6] = {};  // left ear handles 0-2, right ear handles 3-5
};

class GeometryPreview {
 public:
  static constexpr int kZonePoints = 20;

  // Starts every model from the markers' current points.
  void Load(const FaceSession& session);
  // current = start + displacement for every model, then the ears are fitted
  // to the moved face contour and the zones recomputed.
  void Apply(const BoxDisplacements& displacements);

  // The 20 zone points of the current models (entries 4, 5, 10, 11 unused).
  const POINT* Zones() const { return m_zones; }
  // Current points of every model in image pixels, for the overlay.
  std::vector<POINT> ModelPoints() const;
  // The ear handles in image pixels: left 0-2, right 3-5.
  void EarHandles(POINT out[6]) const;
  // The nose model's start key points (the nose box's handles).
  const POINT* NoseKeys() const { return nose.m_ptStartKey; }

  CUserSplineFace face;
  CUserSplineEye eyes;
  CUserSplineMouth mouth;
  CUserSplineNose nose;
  CUserSplineEar ears;

 private:
  void FitEars();
  void ComputeZones();

  POINT m_zones[kZonePoints] = {};
};
