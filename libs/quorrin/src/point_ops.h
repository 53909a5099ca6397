// Point-array operations shared by the geometry models: offset loading,
// displacement, and the two rotations of the library.
#pragma once

#include <platform/geometry.h>

#include <cmath>

#include "face_marks.h"

namespace quorrin {

using lumisan::face_marks::TruncToInt;

// Host points are stored with x shifted left and y shifted down by off.
inline void LoadWithOffset(const POINT* from, int count, CPoint off, POINT* start, POINT* current) {
  for (int i = 0; i < count; ++i) {
    start[i] = current[i] = POINT{from[i].x - off.x, from[i].y + off.y};
  }
}

inline void Load(const POINT* from, int count, POINT* start, POINT* current) {
  LoadWithOffset(from, count, CPoint(0, 0), start, current);
}

inline void Copy(const POINT* from, int count, POINT* to) {
  for (int i = 0; i < count; ++i) to[i] = from[i];
}

// to = base + displacement.
inline void Displace(const POINT* base, const POINT* displacement, int count, POINT* to) {
  for (int i = 0; i < count; ++i) {
    to[i] = POINT{base[i].x + displacement[i].x, base[i].y + displacement[i].y};
  }
}

// Mean of count points, each coordinate's sum divided toward zero.
inline POINT MeanPoint(const POINT* points, int count) {
  int sx = 0, sy = 0;
  for (int i = 0; i < count; ++i) {
    sx += points[i].x;
    sy += points[i].y;
  }
  return POINT{sx / count, sy / count};
}

struct Rotation {
  explicit Rotation(double angle) : cos(std::cos(angle)), sin(std::sin(angle)) {}
  double cos;
  double sin;
};

// Into the frame whose origin is centre: the centre is not added back, and the
// result is truncated toward zero.
inline POINT RotateRelative(POINT p, CPoint centre, const Rotation& r) {
  const double dx = static_cast<double>(p.x) - centre.x;
  const double dy = static_cast<double>(p.y) - centre.y;
  return POINT{TruncToInt(r.cos * dx - r.sin * dy), TruncToInt(r.sin * dx + r.cos * dy)};
}

inline void RotateRelative(POINT* points, int count, CPoint centre, double angle) {
  const Rotation r(angle);
  for (int i = 0; i < count; ++i) points[i] = RotateRelative(points[i], centre, r);
}

// Nearest integer, halves upwards. Adding 0.5 and truncating toward zero
// would round negative values up by one, so a rotation by 0 would move every
// point left of or above the origin (the centred frames are half negative).
inline int RoundToInt(double value) { return TruncToInt(std::floor(value + 0.5)); }

// About the origin, rounded to the nearest pixel.
inline POINT RotateAboutOrigin(POINT p, const Rotation& r) {
  const double x = p.x, y = p.y;
  return POINT{RoundToInt(r.cos * x - r.sin * y), RoundToInt(r.sin * x + r.cos * y)};
}

inline void RotateAboutOrigin(POINT* points, int count, double angle) {
  const Rotation r(angle);
  for (int i = 0; i < count; ++i) points[i] = RotateAboutOrigin(points[i], r);
}

}  // namespace quorrin
