// Object zones of a whole face: the eye, nose and mouth regions framed from
// the points of every feature.
#pragma once

#include <platform/geometry.h>
#include <quorrin/quorrin_export.h>

class QUORRIN_API CUserCommon {
 public:
  CUserCommon();
  CUserCommon(const CUserCommon& other);
  CUserCommon& operator=(const CUserCommon& other);
  virtual ~CUserCommon();

  // zone: 20 points written; all: the 60 points of every feature (0-13 ears,
  // 14-25 left eye, 26-37 right eye, 38-47 nose, 48-52 mouth, 53-59 face
  // contour, each in its marker's order). Returns 1 when the zones were
  // written, 0 (writing nothing) unless the counts are 20 and 60.
  int CalObjectRegion(POINT* zone, int zoneCount, POINT* all, int allCount);
  // Rotates the 20 zone points about centre into the frame whose origin is
  // centre (the centre is not added back).
  void RotateObjectZonePoint(POINT* zone, CPoint centre, double angle);
};
