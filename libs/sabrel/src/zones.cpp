// CObjSpline's zone, corner-rectangle, rotation-centre and guide-line
// members: they work on boundaries gathered with equal interval counts and
// draw nothing.
#include <sabrel/obj_spline.h>

#include <cstdlib>

#include "curves.h"

using namespace sabrel_detail;

namespace {

constexpr int kZones = 8;
// Assist segments per zone.
constexpr int kEyeZoneSegments = 10;    // eye and nose: 40 per half
constexpr int kMouthZoneSegments = 15;  // mouth and brow: 60 per half

int SumOfCounts(const int* counts, int end) {
  int total = 0;
  for (int i = 0; i < end; ++i) total += counts[i];
  return total;
}

// Start of each zone on a boundary: its first draw point.
void ZoneStarts(const int* counts, int zoneSegments, const POINT* curve, POINT* out) {
  out[0] = curve[0];
  for (int z = 1; z < kZones; ++z) out[z] = curve[SumOfCounts(counts, zoneSegments * z)];
}

// The rectangles from the box corners to the nearest zone starts, for one
// boundary's zone starts Z into rects[0..3].
void CornerRectsEyeMouth(const POINT* Z, const POINT* C, RECT* rects) {
  rects[0] = RECT{C[0].x, C[0].y, Z[1].x, Z[1].y};
  rects[1] = RECT{Z[3].x, C[1].y, C[1].x, Z[3].y};
  rects[2] = RECT{Z[5].x, Z[5].y, C[2].x, C[2].y};
  rects[3] = RECT{C[3].x, Z[7].y, Z[7].x, C[3].y};
}

// The nose box has no top edge: its two upper rectangles collapse onto the
// corners.
void CornerRectsNose(const POINT* Z, const POINT* C, RECT* rects) {
  rects[0] = RECT{C[0].x, C[0].y, C[0].x, C[0].y};
  rects[1] = RECT{C[1].x, C[1].y, C[1].x, C[1].y};
  rects[2] = RECT{Z[5].x, Z[5].y, C[2].x, C[2].y};
  rects[3] = RECT{C[3].x, Z[3].y, Z[3].x, C[3].y};
}

using CornerRectRule = void (*)(const POINT* zoneStarts, const POINT* corners, RECT* rects);

void CornerRects(RECT* rects, const int* counts, const POINT* curveA, const POINT* curveB,
                 const POINT* corners, int zoneSegments, CornerRectRule rule) {
  POINT a[kZones];
  POINT b[kZones];
  ZoneStarts(counts, zoneSegments, curveA, a);
  ZoneStarts(counts, zoneSegments, curveB, b);
  rule(a, corners, rects);
  rule(b, corners, rects + 4);
}

int ZoneOf(const int* counts, int zoneSegments, int index) {
  int ends[kZones];
  for (int z = 0; z < kZones; ++z) ends[z] = SumOfCounts(counts, zoneSegments * (z + 1));
  return IntervalIndex(index, ends, kZones);
}

// Eye and mouth: zones 0 and 7 on the left edge, 1-2 top, 3-4 right, 5-6
// bottom.
CPoint ProjectEyeMouth(const RECT* rects, POINT p, int zone) {
  switch (zone) {
    case 1: case 2: return {p.x, rects[0].top};
    case 3: case 4: return {rects[1].right, p.y};
    case 5: case 6: return {p.x, rects[2].bottom};
    default: return {rects[3].left, p.y};
  }
}

// Nose: zones 0-2 on the left edge, 3-4 bottom, 5-7 right.
CPoint ProjectNose(const RECT* rects, POINT p, int zone) {
  if (zone <= 2) return {rects[0].left, p.y};
  if (zone <= 4) return {p.x, rects[3].bottom};
  return {rects[1].right, p.y};
}

}  // namespace

void CObjSpline::GetZoneSaperatePoints(POINT* outA, POINT* outB, int* counts, POINT* curveA,
                                       POINT* curveB) {
  ZoneStarts(counts, kEyeZoneSegments, curveA, outA);
  ZoneStarts(counts, kEyeZoneSegments, curveB, outB);
}

void CObjSpline::GetZoneSaperatePointsEye(POINT* outA, POINT* outB, int* counts,
                                          POINT* curveA, POINT* curveB) {
  GetZoneSaperatePoints(outA, outB, counts, curveA, curveB);
}

void CObjSpline::GetCornerRectEye(RECT* rects, int* counts, POINT* curveA, POINT* curveB,
                                  int /*count*/, POINT* corners) {
  CornerRects(rects, counts, curveA, curveB, corners, kEyeZoneSegments, CornerRectsEyeMouth);
}

void CObjSpline::GetCornerRectMouth(RECT* rects, int* counts, POINT* curveA, POINT* curveB,
                                    int /*count*/, POINT* corners) {
  CornerRects(rects, counts, curveA, curveB, corners, kMouthZoneSegments, CornerRectsEyeMouth);
}

void CObjSpline::GetCornerRectNose(RECT* rects, int* counts, POINT* curveA, POINT* curveB,
                                   int /*count*/, POINT* corners) {
  CornerRects(rects, counts, curveA, curveB, corners, kEyeZoneSegments, CornerRectsNose);
}

CPoint CObjSpline::GetTempRotateCenterEye(RECT* rects, int* counts, POINT* pts, int index) {
  return ProjectEyeMouth(rects, pts[index], ZoneOf(counts, kEyeZoneSegments, index));
}

CPoint CObjSpline::GetTempRotateCenterMouth(RECT* rects, int* counts, POINT* pts, int index) {
  return ProjectEyeMouth(rects, pts[index], ZoneOf(counts, kMouthZoneSegments, index));
}

CPoint CObjSpline::GetTempRotateCenterNose(RECT* rects, int* counts, POINT* pts, int index) {
  return ProjectNose(rects, pts[index], ZoneOf(counts, kEyeZoneSegments, index));
}

CRect CObjSpline::GetNewImageRect(POINT* P, int count) {
  CRect box(10000, 10000, 0, 0);
  for (int i = 0; i < count; ++i) {
    if (P[i].x < box.left) box.left = P[i].x;
    if (P[i].y < box.top) box.top = P[i].y;
    if (P[i].x > box.right) box.right = P[i].x;
    if (P[i].y > box.bottom) box.bottom = P[i].y;
  }
  return box;
}

int CObjSpline::GetMeetPointXValue_OnePointAndLine(int y, CPoint A, CPoint B) {
  const double k = static_cast<double>(A.x - B.x) / (A.y - B.y);
  return static_cast<int>(A.x - A.y * k + y * k + 0.5);
}

void CObjSpline::GetGuideLinePointsNose(POINT* out, CPoint A, CPoint B, CPoint C) {
  const int r1 = std::abs(B.y - A.y);
  if (r1 == 0) return;
  // One point per row, truncated without rounding.
  out = PixelWalk(A, B, r1, r1, 0.0, out);
  const int r2 = std::abs(C.y - B.y);
  if (r2 == 0) return;
  PixelWalk(B, C, r2, r2 + 1, 0.0, out);  // C included
}

CPoint CObjSpline::GetBndAndSlopeMeetPoint(POINT* P, int count, CPoint a, CPoint b,
                                           int firstHalf) {
  const int half = count / 2;
  const int begin = firstHalf ? 0 : half;
  const int end = firstHalf ? half : count;
  // 0 doubles as "no match", so a match at index 0 does not end the search.
  int first = 0;
  int last = 0;
  for (int i = begin; i < end; ++i) {
    if (first == 0 && P[i].y == a.y) first = i;
    if (P[i].y == b.y) last = i;
  }
  return {first, last};
}
