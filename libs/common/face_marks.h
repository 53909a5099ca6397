// Derived marks of the eyebrow, the lips and the nose, computed from control
// points. The marker library and the geometry library both compile this file
// into themselves (neither links the other), so both derive exactly the same
// marks from the same points. Internal: hidden, not part of either interface.
//
// Point arrays are owned by the caller and must hold the stated number of
// points. Floating-point results are truncated toward zero; the angle
// constants are the ones the marks have always been computed with, not full
// precision pi, and changing them moves marks by a pixel.
#pragma once

#include <platform/types.h>

namespace lumisan {
namespace [[gnu::visibility("hidden")]] face_marks {

inline constexpr double kPi = 3.141592654;
inline constexpr double kHalfPi = 1.570796327;
inline constexpr double kTwoPi = 6.283185308;

// double -> int truncating toward zero; out-of-range values saturate and NaN
// gives 0, so wild input yields a wild point and never undefined behaviour.
int TruncToInt(double value);

// Distance of two points; the squares are exact integers, the root a double.
double GetTwoPointLength(POINT a, POINT b);

// Elevation angle of b seen from a (y counted upwards): positive when b lies
// higher than a on screen.
double GetOneAngle(POINT a, POINT b);
double GetSumAngle(POINT a, POINT b, POINT c);

// Vertical transfer: (c.x, a.y - trunc(sin(theta) * r)) with r and theta the
// polar form of c seen from b; up to that truncation c moved vertically by
// a.y - b.y.
POINT GetCenterPoints(POINT a, POINT b, POINT c);

// x at height y on the line through a and b: b.x for a vertical line, and
// also b.x for a horizontal one, where no single x exists.
int GetPointOnLine(POINT a, POINT b, int y);

// Brow marks from the four brow points (eye points 8-11: two ends, peak,
// thickness point). startBrow are the start set's brow points; their peak to
// thickness-point height is the brow thickness in both variants.
//
// Current marks: the arch of the brow (sum of the end elevations seen from the
// peak) picks one of three constructions. marks[0..4] upper edge, [5..9]
// lower edge, [10] the peak.
void CalculateCurrentBrowMarks(const POINT brow[4], const POINT startBrow[4], POINT marks[11]);
// Start marks: always the arched-brow construction, in the same order.
void CalculateStartBrowMarks(const POINT startBrow[4], POINT marks[11]);

// Lip marks from the five mouth points (left corner, upper lip top, right
// corner, lower lip bottom, centre): [0..4] along the upper lip from the left
// corner, [5..9] back along the lower lip, [10] the centre.
void CalculateMarksMouth(const POINT mouth[5], POINT lipMarks[11]);
// Mouth-centre marks from the lip marks: the line between the lips, there
// ([0..4]) and back ([5..9]).
void CalculateMarksMouthCenter(const POINT lipMarks[11], POINT centreMarks[10]);

// Left half out[0..4] of a nose rebuilt from key points (left nostril, bottom
// centre, right nostril, centre at wing height). key: the key points of the
// state being rebuilt; startKey: the start key points, which fix the width of
// the nose top and its midline; topY: height of the nose top.
void CalculateNoseLeftHalf(const POINT key[4], const POINT startKey[4], int topY, POINT out[10]);

// Levels the bottom row current[3..6] of a rebuilt nose at the height the
// current bottom key point keyBottom gives it. Leaves the row as it is when
// the start bottom point lies exactly at the reference corner, where the
// proportion is undefined.
void LevelNoseBottomRow(POINT current[10], const POINT start[10], POINT keyBottom);

}  // namespace face_marks
}  // namespace lumisan
