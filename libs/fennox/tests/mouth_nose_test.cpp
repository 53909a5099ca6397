/*
 * Pins the default shape, drag rules and derived points of the mouth and nose markers to exact
 * coordinates. Drag tests send press, move and release in that order, then read the marker's point
 * arrays and ask PtInRegion whether the hit circles followed. The nose rebuild tests fill the key
 * arrays and call CalculateBoundaryMarks instead. Derived coordinates are cut to whole pixels, so
 * expectations worked out by hand must truncate too.
 */
#include <fennox/fennox.h>

#include "marker_host.h"

using namespace fennox_test;

namespace {

// Entries 0 to 4 and 5 to 9 form two curves that share the corners, so each corner appears twice.
// The shoulders lie 30 and 29 in from their corners, two fifths of 75 and 73 truncated.
TEST(MouthMarker, DefaultMarks) {
  Host host;
  CUserMouth mouth(&host.wnd);  // the default layout
  // wl = 75 and wr = 73; the shoulders lie trunc(12 * 0.333333) = 3 above
  // the lip top, not 4.
  const CPoint lip[11] = {{275, 561}, {305, 546}, {350, 549}, {394, 546}, {423, 561}, {423, 561},
                          {394, 594}, {350, 594}, {305, 594}, {275, 561}, {350, 567}};
  // h = trunc(6 * 0.16666666666666666) = 1 below the centre, from the left corner.
  const CPoint centre[10] = {{275, 561}, {312, 566}, {350, 567}, {386, 566}, {423, 561},
                             {423, 561}, {386, 566}, {350, 567}, {312, 566}, {275, 561}};
  EXPECT_SAME_POINTS(mouth.m_ptLipMark, lip);
  EXPECT_SAME_POINTS(mouth.m_ptStartLipMark, lip);
  EXPECT_SAME_POINTS(mouth.m_ptCenterMark, centre);
  EXPECT_SAME_POINTS(mouth.m_ptStartCenterMark, centre);
  EXPECT_EQ(mouth.m_nHover, -1);
  EXPECT_EQ(mouth.m_nSelect, -1);
}

TEST(MouthMarker, CentreDragsTheLipsSidewaysAndTheLipTopOnlyMovesVertically) {
  Host host;
  CUserMouth mouth;
  mouth.Create(&host.wnd, 0);
  mouth.OnLButtonDown(0, CPoint(350, 567));
  // The step is (10, 2): the centre takes both parts, the lip top and bottom only the 10, so their
  // heights stay 549 and 594.
  mouth.OnMouseMove(0, CPoint(360, 569));
  mouth.OnLButtonUp(0, CPoint(360, 569));
  EXPECT_EQ(mouth.m_ptCurrent[4], CPoint(360, 569));
  EXPECT_EQ(mouth.m_ptCurrent[1], CPoint(360, 549));
  EXPECT_EQ(mouth.m_ptCurrent[3], CPoint(360, 594));
  EXPECT_EQ(mouth.m_ptLipMark[10], CPoint(360, 569)) << "marks recomputed";
  EXPECT_EQ(mouth.m_ptCenterMark[2], CPoint(360, 569));
  EXPECT_EQ(mouth.PtInRegion(CPoint(360, 549)), 1) << "the lip top's circle moved";

  mouth.OnLButtonDown(0, CPoint(360, 549));
  ASSERT_EQ(mouth.m_nSelect, 1);
  mouth.OnMouseMove(0, CPoint(375, 549));
  EXPECT_EQ(mouth.m_ptCurrent[1], CPoint(360, 549)) << "sideways motion of the lip top counts for nothing";
  mouth.OnMouseMove(0, CPoint(390, 543));
  mouth.OnLButtonUp(0, CPoint(390, 543));
  EXPECT_EQ(mouth.m_ptCurrent[1], CPoint(360, 543));
  EXPECT_EQ(mouth.m_ptStart[1], CPoint(350, 549));
}

TEST(MouthMarker, CornersAtDifferentHeightsEachShapeTheirOwnSide) {
  Host host;
  CUserMouth mouth(&host.wnd);
  // The left corner by (-13, +7) in two steps, the right one by (+9, -5).
  mouth.OnLButtonDown(0, CPoint(275, 561));
  // The steps (-5, 4) and (-8, 3) must add up to (-13, 7); measuring each from the press would
  // overshoot.
  mouth.OnMouseMove(0, CPoint(270, 565));
  mouth.OnMouseMove(0, CPoint(262, 568));
  mouth.OnLButtonUp(0, CPoint(262, 568));
  mouth.OnLButtonDown(0, CPoint(423, 561));
  mouth.OnMouseMove(0, CPoint(432, 556));
  mouth.OnLButtonUp(0, CPoint(432, 556));
  // Worked out by hand: wl = 88 and wr = 82 give shoulders 35 and 32 in;
  // they rise trunc(19 * 0.333333) = 6 and trunc(7 * 0.333333) = 2 above the
  // lip top, each over its own corner; the centre marks take the left
  // corner's height: h = trunc(-1 * 0.1666...) = 0.
  const CPoint lip[11] = {{262, 568}, {297, 543}, {350, 549}, {400, 547}, {432, 556}, {432, 556},
                          {400, 594}, {350, 594}, {297, 594}, {262, 568}, {350, 567}};
  // Truncation goes toward zero: rounding -1/6 down would give h = -1 and put the quarter points
  // at 568.
  const CPoint centre[10] = {{262, 568}, {306, 567}, {350, 567}, {391, 567}, {432, 556},
                             {432, 556}, {391, 567}, {350, 567}, {306, 567}, {262, 568}};
  EXPECT_SAME_POINTS(mouth.m_ptLipMark, lip);
  EXPECT_SAME_POINTS(mouth.m_ptCenterMark, centre);
}

// The full difference is (7, 29). Slot 3, the lip bottom, drops its x part; slot 5, the outline,
// keeps both. No window is needed for this.
TEST(MouthMarker, GetDiffPointWithoutAGrabIsThePointItself) {
  CUserMouth mouth;
  EXPECT_EQ(mouth.GetDiffPoint(CPoint(12, 34), CPoint(5, 5)), CPoint(12, 34));
  mouth.m_nSelect = 3;
  EXPECT_EQ(mouth.GetDiffPoint(CPoint(12, 34), CPoint(5, 5)), CPoint(0, 29));
  mouth.m_nSelect = 5;
  EXPECT_EQ(mouth.GetDiffPoint(CPoint(12, 34), CPoint(5, 5)), CPoint(7, 29));
}

// Slot i pairs with 9 - i: a step of (4, 2) on slot 1 moves slot 8 by (-4, 2). Slots 4 and 5 share
// the bottom point and take the same step, since mirroring it would part them.
TEST(NoseMarker, MirrorPartnersMoveSymmetrically) {
  Host host;
  CUserNose nose(&host.wnd);
  EXPECT_EQ(nose.m_ptCurrent[4], nose.m_ptCurrent[5]);
  nose.OnLButtonDown(0, CPoint(299, 466));
  nose.OnMouseMove(0, CPoint(303, 468));
  nose.OnLButtonUp(0, CPoint(303, 468));
  EXPECT_EQ(nose.m_ptCurrent[1], CPoint(303, 468));
  EXPECT_EQ(nose.m_ptCurrent[8], CPoint(397, 468));
  EXPECT_EQ(nose.PtInRegion(CPoint(397, 468)), 8);

  // The two bottom points coincide: the press grabs 4, and 5 follows it.
  nose.OnLButtonDown(0, CPoint(350, 511));
  ASSERT_EQ(nose.m_nSelect, 4);
  nose.OnMouseMove(0, CPoint(347, 516));
  nose.OnLButtonUp(0, CPoint(347, 516));
  EXPECT_EQ(nose.m_ptCurrent[4], CPoint(347, 516));
  EXPECT_EQ(nose.m_ptCurrent[5], CPoint(347, 516));

  // Dragging 5 directly (the host may select it) takes 4 along.
  nose.m_nSelect = 5;
  // No press has set the reference, so it is placed by hand; the move then measures (3, -2) from
  // it.
  nose.m_ptDragRef = nose.m_ptCurrent[5];
  nose.OnMouseMove(0, CPoint(350, 514));
  EXPECT_EQ(nose.m_ptCurrent[4], CPoint(350, 514));
}

// Argument 0 rebuilds the current points from m_ptKey, 1 the start points from m_ptStartKey. Point
// 1 lies on the line from point 0 to point 2 at height 466: 324 - 41 * 40 / 57 = 295.2, cut to
// 295.
TEST(NoseMarker, RebuildFromKeyPoints) {
  Host host;
  CUserNose nose;
  nose.Create(&host.wnd, 0);
  const CPoint startKeys[4] = {{300, 490}, {350, 505}, {400, 490}, {350, 466}};
  std::copy(std::begin(startKeys), std::end(startKeys), nose.m_ptStartKey);
  std::copy(std::begin(startKeys), std::end(startKeys), nose.m_ptKey);
  nose.m_ptKey[1] = CPoint(380, 505);  // the bottom moved right

  // Current points from the current keys, mirrored in x = 350, then the
  // bottom row levelled: 505 + trunc(88 / |(350,511) - (380,425)| * 8) = 512.
  nose.CalculateBoundaryMarks(0);
  // The distance is about 91.08, so 88 / 91.08 * 8 = 7.73 is cut to 7. Slots 3 to 6 share the
  // resulting height.
  const CPoint current[10] = {{324, 425}, {295, 466}, {284, 482}, {315, 512}, {380, 512},
                              {320, 512}, {385, 512}, {416, 482}, {405, 466}, {376, 425}};
  EXPECT_SAME_POINTS(nose.m_ptCurrent, current);
  EXPECT_EQ(nose.m_ptStart[0], CPoint(322, 425)) << "start points untouched";
  EXPECT_EQ(nose.PtInRegion(CPoint(322, 425)), 0) << "circles are not rebuilt";

  // Start points from the start keys, with no levelling.
  nose.CalculateBoundaryMarks(1);
  const CPoint start[10] = {{324, 425}, {299, 466}, {290, 482}, {309, 513}, {350, 513},
                            {350, 513}, {391, 513}, {410, 482}, {401, 466}, {376, 425}};
  EXPECT_SAME_POINTS(nose.m_ptStart, start);
}

// With keys 100 further right, points 0 to 4 shift along, but 5 to 9 are still 700 - x: 450 gives
// 250. The two bottom points no longer coincide.
TEST(NoseMarker, RebuildMirrorsInTheFixedColumnWhereverTheNoseIs) {
  Host host;
  CUserNose nose;
  nose.Create(&host.wnd, 0);
  const CPoint keys[4] = {{400, 490}, {450, 505}, {500, 490}, {450, 466}};
  std::copy(std::begin(keys), std::end(keys), nose.m_ptStartKey);
  nose.CalculateBoundaryMarks(1);
  const CPoint start[10] = {{424, 425}, {399, 466}, {390, 482}, {409, 513}, {450, 513},
                            {250, 513}, {291, 513}, {310, 482}, {301, 466}, {276, 425}};
  EXPECT_SAME_POINTS(nose.m_ptStart, start);
}

// A vertical line answers its own x at any height, even beyond its ends. On the slanted one, 324 -
// 41 * 34 / 57 = 299.5 is cut to 299.
TEST(NoseMarker, PointOnLine) {
  CUserNose nose;
  for (int y : {-50, 0, 466, 10000}) EXPECT_EQ(nose.GetPointOnLine(CPoint(7, 1), CPoint(7, 9), y), 7);
  EXPECT_EQ(nose.GetPointOnLine(CPoint(324, 425), CPoint(290, 482), 466), 299);
  EXPECT_EQ(nose.GetPointOnLine(CPoint(0, 0), CPoint(10, 20), 10), 5);
  EXPECT_DOUBLE_EQ(nose.GetTwoPointLength(CPoint(0, 0), CPoint(3, 4)), 5.0);
}

TEST(NoseMarker, HoverOnTheBottomIsHighlightedOnTheUpperOfTheTwoDots) {
  Host host;
  CUserNose nose;
  nose.Create(&host.wnd, 0);
  // Setting the point directly leaves the circles as they were, so the hover still finds slot 4;
  // the blue must then show on dot 5.
  nose.m_ptCurrent[5] = CPoint(360, 511);  // pull the two apart
  nose.OnMouseMove(0, CPoint(350, 511));
  ASSERT_EQ(nose.m_nHover, 4);
  CDC dc(&host.wnd.Surface());
  nose.DrawControlPoint(&dc);
  EXPECT_EQ(host.wnd.Surface().Pixel(360, 511), 0x0000FFu);
  EXPECT_EQ(host.wnd.Surface().Pixel(350, 511), 0x00FF00u);
}

}  // namespace
