#include <quorrin/user_common.h>

#include <algorithm>

#include "point_ops.h"

namespace {

constexpr int kZoneCount = 20;
constexpr int kAllCount = 60;

// Where each feature starts in the 60-point array (ears 0-13 are not read).
constexpr int kLeftEye = 14;
constexpr int kRightEye = 26;
constexpr int kEyePoints = 12;
constexpr int kNose = 38;
constexpr int kMouth = 48;
constexpr int kFace = 53;

// Eye searches start from these values, so an eye beyond them leaves them.
constexpr int kSearchHigh = 10000;
constexpr int kSearchLow = 0;

constexpr int kAboveEye = 12;
constexpr int kBesideNose = 16;
constexpr int kAroundMouth = 20;

}  // namespace

CUserCommon::CUserCommon() = default;
CUserCommon::CUserCommon(const CUserCommon&) = default;
CUserCommon& CUserCommon::operator=(const CUserCommon&) = default;
CUserCommon::~CUserCommon() = default;

int CUserCommon::CalObjectRegion(POINT* zone, int zoneCount, POINT* all, int allCount) {
  if (zoneCount != kZoneCount || allCount != kAllCount || zone == nullptr || all == nullptr) return 0;

  const POINT* leftEye = all + kLeftEye;
  const POINT* rightEye = all + kRightEye;
  const POINT* nose = all + kNose;
  const POINT* mouth = all + kMouth;
  const POINT* face = all + kFace;

  int eL = kSearchHigh, tL = kSearchHigh, eR = kSearchLow, tR = kSearchHigh;
  for (int i = 0; i < kEyePoints; ++i) {
    eL = std::min<int>(eL, leftEye[i].x);
    tL = std::min<int>(tL, leftEye[i].y);
    eR = std::max<int>(eR, rightEye[i].x);
    tR = std::min<int>(tR, rightEye[i].y);
  }
  const int midline = (mouth[4].x + nose[4].x) / 2;
  const int noseTop = nose[0].y;
  const int belowNose = (mouth[1].y + nose[4].y) / 2;
  const int belowMouth = mouth[3].y + kAroundMouth;

  POINT z[kZoneCount] = {};
  // Left eye region: halfway between temple and eye to the midline.
  z[0] = POINT{(face[0].x + eL) / 2, tL - kAboveEye};
  z[1] = POINT{midline, tL - kAboveEye};
  z[2] = POINT{midline, noseTop};
  z[3] = POINT{z[0].x, noseTop};
  // Right eye region.
  z[6] = POINT{midline, tR - kAboveEye};
  z[7] = POINT{(face[6].x + eR) / 2, tR - kAboveEye};
  z[8] = POINT{z[7].x, noseTop};
  z[9] = POINT{midline, noseTop};
  // Nose region: beyond the wings, down to halfway to the lip top.
  z[12] = POINT{nose[2].x - kBesideNose, noseTop};
  z[13] = POINT{nose[7].x + kBesideNose, noseTop};
  z[14] = POINT{z[13].x, belowNose};
  z[15] = POINT{z[12].x, belowNose};
  // Mouth region: beyond the corners, down below the lower lip.
  z[16] = POINT{mouth[0].x - kAroundMouth, belowNose};
  z[17] = POINT{mouth[2].x + kAroundMouth, belowNose};
  z[18] = POINT{z[17].x, belowMouth};
  z[19] = POINT{z[16].x, belowMouth};

  quorrin::Copy(z, kZoneCount, zone);
  return 1;
}

void CUserCommon::RotateObjectZonePoint(POINT* zone, CPoint centre, double angle) {
  if (zone == nullptr) return;
  quorrin::RotateRelative(zone, kZoneCount, centre, angle);
}
