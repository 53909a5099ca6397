/*
 * Checks how the seven-point face contour is loaded, moved, rotated and turned into a bounding
 * rectangle and a four-corner zone. A test loads a contour through one of the two initializers,
 * runs the calculation under test and compares the public fields with numbers worked out by hand.
 * Rectangle and zone are stored results: they change only when a call computes, clears or shifts
 * them, so the order of calls matters. Expected limits such as 699 and 799 belong to a 700 by 800
 * image.
 */
#include <quorrin/user_spline_face.h>

#include <gtest/gtest.h>

#include <array>

#include "test_support.h"

namespace {

// Returns a copy, so a test can overwrite single points without affecting the shared layout.
std::array<POINT, 7> DefaultContour() { return layout::kFace; }

TEST(SplineFace, InitializeAppliesTheOffsetAndComputesTheRectangle) {
  auto points = DefaultContour();
  CUserSplineFace face;
  face.Initialize(points.data(), CPoint(10, 20));
  // x moves left by off.x, y down by off.y.
  EXPECT_EQ(face.m_ptStart[0], (POINT{152, 396}));
  // The rectangle below follows from points 0, 3 and 6 after the offset: left 152 - 40 = 112, top
  // 396, right 528 + 40 = 568, bottom 706 + 40 = 746.
  EXPECT_EQ(face.m_ptStart[3], (POINT{340, 706}));
  EXPECT_EQ(Points(face.m_ptCurrent), Points(face.m_ptStart));
  EXPECT_EQ(CRect(face.m_rcFace), CRect(112, 396, 568, 746));
}

TEST(SplineFace, InitializeOstrelKeepsThePointsAndOnlyClearsTheRectangle) {
  auto points = DefaultContour();
  CUserSplineFace face;
  face.Initialize(points.data(), CPoint(0, 0));
  // Makes sure there is a rectangle to clear; otherwise the null check at the end would prove
  // nothing.
  ASSERT_FALSE(CRect(face.m_rcFace).IsRectNull());
  face.Initialize_Ostrel(points.data());
  EXPECT_EQ(Points(face.m_ptStart), Points(points.data(), 7));
  EXPECT_EQ(Points(face.m_ptCurrent), Points(points.data(), 7));
  EXPECT_TRUE(CRect(face.m_rcFace).IsRectNull());
}

TEST(SplineFace, FaceRectangleStaysInsideTheWorkingImage) {
  const struct {
    POINT s0, s3, s6;
    CRect expected;
  } cases[] = {
      {{162, 376}, {350, 686}, {538, 376}, CRect(122, 376, 578, 726)},
      {{30, 376}, {350, 686}, {538, 376}, CRect(0, 376, 578, 726)},
      {{162, 376}, {350, 686}, {680, 376}, CRect(122, 376, 699, 726)},
      {{162, -5}, {350, 770}, {538, 376}, CRect(122, 0, 578, 799)},
  };
  // After the first, unclamped case, each case pushes an edge out: 30 - 40 = -10 becomes 0, 680 +
  // 40 = 720 becomes 699, and in the last one -5 becomes 0 while 770 + 40 = 810 becomes 799.
  for (const auto& c : cases) {
    auto points = DefaultContour();
    points[0] = c.s0;
    points[3] = c.s3;
    points[6] = c.s6;
    CUserSplineFace face;
    face.Initialize_Ostrel(points.data());
    face.CalculateFaceRect();
    EXPECT_EQ(CRect(face.m_rcFace), c.expected) << "S0 " << c.s0 << " S6 " << c.s6;
  }
}

TEST(SplineFace, ZoneIsClampedToTheImageThenKeptOnePixelInside) {
  auto points = DefaultContour();
  points[0] = POINT{10, -3};    // 40 left of it is outside, and above the top
  points[6] = POINT{690, 376};  // 40 right of it is outside
  points[3] = POINT{350, 900};  // below the bottom
  CUserSplineFace face;
  face.Initialize_Ostrel(points.data());

  face.CalculateFaceZonePoint(700, 800);
  EXPECT_EQ(Points(face.m_ptZone), (std::vector<POINT>{{0, 0}, {699, 0}, {699, 799}, {0, 799}}));
  // Adjusting works on the zone already stored, so it has to follow the calculation; corners on
  // the border move in by one pixel.
  face.AdjustFaceZonePoint(700, 800);
  EXPECT_EQ(Points(face.m_ptZone), (std::vector<POINT>{{1, 1}, {698, 1}, {698, 798}, {1, 798}}));

  // Inside the image the zone is the contour's box with side margins only.
  auto inside = DefaultContour();
  face.Initialize_Ostrel(inside.data());
  face.CalculateFaceZonePoint(700, 800);
  face.AdjustFaceZonePoint(700, 800);
  // The sides get 40 pixels (162 - 40 = 122, 538 + 40 = 578), but the bottom stays at the chin's
  // 686, unlike the rectangle's, which lies 40 lower.
  EXPECT_EQ(Points(face.m_ptZone),
            (std::vector<POINT>{{122, 376}, {578, 376}, {578, 686}, {122, 686}}));
}

TEST(SplineFace, RotationShiftsIntoTheCentredFrameAndLeavesTheRectangle) {
  auto points = DefaultContour();
  CUserSplineFace face;
  face.Initialize(points.data(), CPoint(0, 0));
  // The rotation shifts the stored zone rather than deriving a new one, so the zone must exist
  // first. Its corner (122, 376) becomes (-228, -24) and is pulled back to (1, 1); (578, 686)
  // becomes (228, 286) and stays.
  face.CalculateFaceZonePoint(700, 800);
  const CRect rect = face.m_rcFace;

  face.RotatePoint(CPoint(350, 400), 0.0, CSize(700, 800));
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(face.m_ptStart[i], (POINT{points[i].x - 350, points[i].y - 400})) << i;
    EXPECT_EQ(face.m_ptCurrent[i], face.m_ptStart[i]) << i;
  }
  EXPECT_EQ(CRect(face.m_rcFace), rect);
  // The zone is shifted too, then kept inside the image: the shifted corners
  // left of or above 1 come back to 1.
  EXPECT_EQ(Points(face.m_ptZone),
            (std::vector<POINT>{{1, 1}, {228, 1}, {228, 286}, {1, 286}}));
}

TEST(SplineFace, DisplacementAndReturnToStart) {
  auto points = DefaultContour();
  CUserSplineFace face;
  face.Initialize(points.data(), CPoint(0, 0));
  std::array<POINT, 7> d;
  // A different displacement for each point exposes mixed-up indices: point 3 goes from (350, 686)
  // to (353, 680).
  for (int i = 0; i < 7; ++i) d[i] = POINT{i, -2 * i};
  face.SetControlPoint(d.data());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(face.m_ptCurrent[i], (POINT{points[i].x + i, points[i].y - 2 * i})) << i;
  }
  EXPECT_EQ(Points(face.m_ptStart), Points(points.data(), 7));
  face.ReturnToStart();
  EXPECT_EQ(Points(face.m_ptCurrent), Points(points.data(), 7));
}

}  // namespace
