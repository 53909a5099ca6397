/*
 * Derives the outline marks of brows, lips and nose from a few key points, without shared state;
 * results go into the caller's arrays, with y growing downward. For the brow, the summed elevation
 * of its two ends picks a construction, and GetCenterPoints then shifts the ends up or down to
 * give the edges their side marks. CalculateMarksMouthCenter works on the output of
 * CalculateMarksMouth. LevelNoseBottomRow reads marks 0 and 4 of a nose, so these must be filled
 * first.
 */
#include "face_marks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace lumisan::face_marks {

namespace {

POINT Pt(int x, int y) { return POINT{x, y}; }

// Differences in 64 bits: two far-apart 32-bit coordinates do not overflow.
std::int64_t Diff(LONG a, LONG b) { return std::int64_t{a} - std::int64_t{b}; }

// The 64-bit magnitude can exceed an int, so TruncToInt caps it at the largest int.
int AbsDiff(LONG a, LONG b) { return TruncToInt(static_cast<double>(std::llabs(Diff(a, b)))); }

}  // namespace

int TruncToInt(double value) {
  // NaN must be caught first: it fails both range tests below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<int>::min();
  constexpr double kMax = std::numeric_limits<int>::max();
  if (value <= kMin) return std::numeric_limits<int>::min();
  if (value >= kMax) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

double GetTwoPointLength(POINT a, POINT b) {
  const std::int64_t dx = Diff(a.x, b.x);
  const std::int64_t dy = Diff(a.y, b.y);
  return std::sqrt(static_cast<double>(dx * dx + dy * dy));
}

// The result is an elevation on either side of a, between about -kHalfPi and kHalfPi, not a
// full-circle direction. With a at (0,0), both (10,-10) and (-10,-10) give about 0.785, so in
// GetSumAngle two raised ends add up and opposite tilts cancel.
double GetOneAngle(POINT a, POINT b) {
  const double dx = static_cast<double>(Diff(b.x, a.x));
  const double dy = static_cast<double>(Diff(a.y, b.y));
  if (dx > 0) return std::atan(dy / dx);
  // Written this way round on purpose: the rounding of the sum is part of the
  // result the brow marks have always had.
  if (dx < 0) return kPi - (std::atan(dy / dx) + kPi);
  if (dy > 0) return kHalfPi;
  if (dy < 0) return -kHalfPi;
  return 0.0;
}

double GetSumAngle(POINT a, POINT b, POINT c) { return GetOneAngle(a, b) + GetOneAngle(a, c); }

// The y is in effect c.y + a.y - b.y, but the trip through rounded angle constants can land just
// short of a whole number and lose a pixel. Replacing it with the plain sum would therefore move
// marks.
POINT GetCenterPoints(POINT a, POINT b, POINT c) {
  const std::int64_t dx = Diff(c.x, b.x);
  const std::int64_t dy = Diff(b.y, c.y);
  const double r = std::sqrt(static_cast<double>(dx * dx + dy * dy));
  double theta = 0.0;
  if (dx > 0) {
    theta = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
    if (dy < 0) theta += kTwoPi;
  } else if (dx < 0) {
    theta = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) + kPi;
  } else if (dy > 0) {
    theta = kHalfPi;
  } else if (dy < 0) {
    theta = -kHalfPi;
  }
  return Pt(c.x, a.y - TruncToInt(std::sin(theta) * r));
}

int GetPointOnLine(POINT a, POINT b, int y) {
  // Each test guards a division: equal x would divide by zero in the slope, equal y would make the
  // slope zero and divide by it in the return.
  if (a.x == b.x || a.y == b.y) return b.x;
  const double m = static_cast<double>(Diff(b.y, a.y)) / static_cast<double>(Diff(b.x, a.x));
  return TruncToInt((y - (b.y - b.x * m)) / m);
}

// Indices into the four brow points.
enum { kBrowLeftEnd = 0, kBrowPeak = 1, kBrowRightEnd = 2, kBrowThickness = 3 };

namespace {

int BrowThickness(const POINT startBrow[4]) {
  return AbsDiff(startBrow[kBrowPeak].y, startBrow[kBrowThickness].y);
}

// The thickness point mirrored through the peak.
POINT MirroredThickness(const POINT brow[4]) {
  const POINT peak = brow[kBrowPeak];
  return Pt(peak.x, 2 * peak.y - brow[kBrowThickness].y);
}

// The two edges share their end points, so the upper and lower curves meet at both brow ends.
void SetBrowFrame(const POINT brow[4], POINT marks[11]) {
  marks[0] = brow[kBrowLeftEnd];
  marks[4] = brow[kBrowRightEnd];
  marks[5] = brow[kBrowRightEnd];
  marks[9] = brow[kBrowLeftEnd];
  marks[10] = brow[kBrowPeak];
}

// The ordinary arched brow: the thickness point tops the upper edge, the
// lower edge dips by two thirds of the thickness below the peak.
void ArchedBrowMarks(const POINT brow[4], int thickness, POINT marks[11]) {
  // The side marks keep the column of their brow end. With the peak at y 100, the thickness point
  // at 90, thickness 10 and a left end at 110, marks[1] lies at about 100, marks[8] at about 120
  // and marks[7] at 106, since 6.67 truncates to 6.
  const POINT peak = brow[kBrowPeak];
  const POINT mirrored = MirroredThickness(brow);
  const int dip = TruncToInt(thickness * 0.6666666666666666);
  SetBrowFrame(brow, marks);
  marks[2] = brow[kBrowThickness];
  marks[7] = Pt(peak.x, peak.y + dip);
  marks[1] = GetCenterPoints(brow[kBrowThickness], peak, marks[0]);
  marks[3] = GetCenterPoints(marks[2], peak, marks[4]);
  marks[6] = GetCenterPoints(mirrored, peak, marks[5]);
  marks[8] = GetCenterPoints(mirrored, peak, marks[9]);
}

}  // namespace

void CalculateStartBrowMarks(const POINT startBrow[4], POINT marks[11]) {
  ArchedBrowMarks(startBrow, BrowThickness(startBrow), marks);
}

void CalculateCurrentBrowMarks(const POINT brow[4], const POINT startBrow[4], POINT marks[11]) {
  // Thickness comes from the start set, while the thickness point used below is the current one;
  // the two can differ.
  const int t = BrowThickness(startBrow);
  const POINT peak = brow[kBrowPeak];
  const double s = GetSumAngle(peak, brow[kBrowLeftEnd], brow[kBrowRightEnd]);
  if (s < 0) {
    ArchedBrowMarks(brow, t, marks);
    return;
  }
  SetBrowFrame(brow, marks);
  if (s == 0) {
    // Level brow: the lower edge mirrors the thickness point through the peak.
    marks[2] = brow[kBrowThickness];
    marks[7] = MirroredThickness(brow);
    marks[1] = GetCenterPoints(brow[kBrowThickness], peak, marks[0]);
    marks[3] = GetCenterPoints(marks[2], peak, marks[4]);
    marks[6] = GetCenterPoints(marks[7], peak, marks[5]);
    marks[8] = GetCenterPoints(marks[7], peak, marks[9]);
    return;
  }
  // Ends above the peak (a sagging brow).
  marks[2] = Pt(peak.x, peak.y - TruncToInt((1 - s) * t));
  // The more the ends rise, the lower both middle marks go. For s = 0.5 and t = 10, marks[2] is 5
  // above the peak and marks[7] is 18 below it; beyond s = 1 marks[2] drops below the peak too.
  marks[7] = Pt(peak.x, peak.y - TruncToInt(((s + 1) * t) * (-1.2)));
  // The upper side marks are shifted by two thirds of the current thickness height, not by
  // marks[2]. The integer division truncates toward zero: 10 above the peak becomes 6.
  const POINT upper = Pt(peak.x, peak.y + (2 * (brow[kBrowThickness].y - peak.y)) / 3);
  marks[1] = GetCenterPoints(upper, peak, marks[0]);
  marks[3] = GetCenterPoints(upper, peak, marks[4]);
  marks[6] = GetCenterPoints(marks[7], peak, marks[5]);
  marks[8] = GetCenterPoints(marks[7], peak, marks[9]);
}

// Indices into the five mouth points.
enum { kLeftCorner = 0, kLipTop = 1, kRightCorner = 2, kLipBottom = 3, kMouthCentre = 4 };

void CalculateMarksMouth(const POINT mouth[5], POINT m[11]) {
  const POINT p0 = mouth[kLeftCorner], p1 = mouth[kLipTop], p2 = mouth[kRightCorner];
  const POINT p3 = mouth[kLipBottom], p4 = mouth[kMouthCentre];
  m[0] = p0;
  m[2] = p1;
  m[4] = p2;
  m[5] = p2;
  m[7] = p3;
  m[9] = p0;
  m[10] = p4;
  // The centre's column at each corner's height.
  const POINT leftFoot = Pt(p4.x, p0.y);
  const POINT rightFoot = Pt(p4.x, p2.y);
  const double wl = GetTwoPointLength(p0, leftFoot);
  const double wr = GetTwoPointLength(p2, rightFoot);
  // Shoulders sit 40 percent of the way from each corner to the centre's column: a corner at x 100
  // and a centre at 150 give 120.
  const int leftX = p0.x + TruncToInt(0.4 * wl);
  const int rightX = p2.x - TruncToInt(0.4 * wr);
  // 0.333333 and not a third: the shoulders sit where they always have.
  m[1] = Pt(leftX, p1.y - TruncToInt(0.333333 * GetTwoPointLength(p1, leftFoot)));
  // The shoulder rises above the lip top by a third of the top's distance to the foot. At distance
  // 30 the product is 9.99999, which truncates to 9, where an exact third would give 10.
  m[3] = Pt(rightX, p1.y - TruncToInt(0.333333 * GetTwoPointLength(p1, rightFoot)));
  m[6] = Pt(rightX, p3.y);
  m[8] = Pt(leftX, p3.y);
}

void CalculateMarksMouthCenter(const POINT m[11], POINT z[10]) {
  z[0] = m[0];
  z[2] = m[10];
  z[4] = m[4];
  // Both shoulders of the line take the left corner's height difference.
  const int h = TruncToInt((z[2].y - z[0].y) * 0.16666666666666666);
  // With the left corner at y 105 and the centre at 120, h is 2 and both shoulders lie at 118. A
  // centre above the corner makes h negative and puts them below the centre.
  z[1] = Pt((z[0].x + z[2].x) / 2, z[2].y - h);
  z[3] = Pt((z[2].x + z[4].x) / 2, z[2].y - h);
  z[5] = z[4];
  z[6] = z[3];
  z[7] = z[2];
  z[8] = z[1];
  z[9] = z[0];
}

// Indices into the four nose key points.
enum { kLeftNostril = 0, kNoseBottom = 1, kRightNostril = 2, kWingCentre = 3 };

void CalculateNoseLeftHalf(const POINT key[4], const POINT startKey[4], int topY, POINT n[10]) {
  const POINT bottom = key[kNoseBottom];
  const int v = AbsDiff(bottom.y, topY);
  // Widths here are straight-line distances, so a height difference between nostril and bottom
  // point also widens the half.
  const double w = GetTwoPointLength(key[kLeftNostril], bottom);
  const double u = GetTwoPointLength(startKey[kLeftNostril], startKey[kNoseBottom]);
  n[4] = Pt(bottom.x, bottom.y + TruncToInt(0.1 * v));
  n[3] = Pt(bottom.x - TruncToInt(0.8 * w), n[4].y);
  n[2] = Pt(key[kLeftNostril].x - TruncToInt(0.2 * w), key[kLeftNostril].y - TruncToInt(0.1 * v));
  n[0] = Pt(startKey[kWingCentre].x - TruncToInt(0.5 * u), topY);
  const int wingY = key[kWingCentre].y;
  // Needs n[0] and n[2] already set, as the wing mark lies on the line between them. If that line
  // is vertical or horizontal, it takes the x of n[2].
  n[1] = Pt(GetPointOnLine(n[0], n[2], wingY), wingY);
}

void LevelNoseBottomRow(POINT c[10], const POINT start[10], POINT keyBottom) {
  const double reference = GetTwoPointLength(start[4], Pt(c[4].x, c[0].y));
  if (reference == 0) return;
  const double drop = static_cast<double>(std::llabs(Diff(c[4].y, c[0].y)));
  // Computed before the loop, which overwrites c[4].y. With c[0].y = 100, c[4] = (50,210),
  // start[4] = (50,200) and keyBottom = (50,200), the ratio is 110 / 100, the distance 10, and the
  // row lands at 211.
  const int y = keyBottom.y + TruncToInt(drop / reference * GetTwoPointLength(keyBottom, c[4]));
  // Only the heights change; the x values of marks 3 to 6 must already be in place.
  for (int i = 3; i <= 6; ++i) c[i].y = y;
}

}  // namespace lumisan::face_marks
