// Where the picture stands in the window, zoom steps and the wheel step.
#include "document/view_geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewGeometry, ThePictureIsCentredOnEachSideWhereItIsSmaller) {
  struct Case {
    CSize picture, client;
    double scale;
    CPoint scroll, origin;
  } cases[] = {
      {{400, 300}, {800, 600}, 1.0, {0, 0}, {200, 150}},
      {{400, 300}, {801, 601}, 1.0, {0, 0}, {200, 150}},      // the odd pixel on the right
      {{400, 300}, {300, 200}, 1.0, {50, 40}, {-50, -40}},    // scrolled
      {{400, 300}, {1000, 500}, 2.0, {60, 70}, {100, -70}},   // wider window, taller picture
      {{400, 300}, {300, 200}, 1.0, {500, 500}, {-100, -100}},  // a stale scroll is kept in range
  };
  for (const Case& c : cases) {
    const ViewGeometry g{c.picture, c.client, c.scale, c.scroll};
    EXPECT_EQ(g.Origin(), c.origin) << c.client.cx << "x" << c.client.cy << " at " << c.scale;
  }
}

TEST(ViewGeometry, ZoomingKeepsThePointUnderTheAnchor) {
  // A 4000 x 3000 picture fitted into 800 x 600 and shown at actual size.
  const ViewGeometry fitted{{4000, 3000}, {800, 600}, 0.2, {0, 0}};
  EXPECT_EQ(fitted.ScrollKeeping(CPoint(600, 450), 1.0), CPoint(2400, 1800));
  EXPECT_EQ(fitted.ScrollKeeping(CPoint(400, 300), 1.0), CPoint(1600, 1200));
  // Beside a centred picture the scroll range ends before the point can stay.
  const ViewGeometry wide{{4000, 3000}, {800, 300}, 0.1, {0, 0}};
  EXPECT_EQ(wide.ScrollKeeping(CPoint(210, 10), 1.0), CPoint(0, 90));
  // Back to the fit: nothing to scroll.
  const ViewGeometry actual{{4000, 3000}, {800, 600}, 1.0, {2400, 1800}};
  EXPECT_EQ(actual.ScrollKeeping(CPoint(600, 450), 0.2), CPoint(0, 0));
  // Any step: the picture point under the anchor moves less than a pixel.
  for (double to : {0.5, 1.5, 3.0}) {
    const CPoint anchor(300, 200);
    ViewGeometry after = actual;
    after.scale = to;
    after.scroll = actual.ScrollKeeping(anchor, to);
    const double before = (anchor.x - actual.Origin().x) / actual.scale;
    const double now = (anchor.x - after.Origin().x) / to;
    EXPECT_NEAR(now, before, 1.0 / to) << to;
  }
  // A centred picture zoomed around a point beside it keeps its near edge.
  const ViewGeometry small{{400, 300}, {800, 600}, 1.0, {0, 0}};
  EXPECT_EQ(small.ScrollKeeping(CPoint(0, 0), 4.0), CPoint(0, 0));
}

TEST(ViewGeometry, ZoomSteps) {
  struct Case {
    double scale, in, out;
  } cases[] = {
      {1.0, 1.5, 2.0 / 3},
      {0.2, 0.25, 1.0 / 6},         // a fit scale between steps
      {2.0 / 3 + 1e-12, 1.0, 0.5},  // a step missed by a rounding
      {16.0, 16.0, 12.0},           // the top end stays
      {0.05, 1.0 / 16, 0.05},       // the bottom end stays
      {0.01, 0.05, 0.01},           // a fit below the steps is not enlarged by zooming out
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(ZoomInStep(c.scale), c.in) << c.scale;
    EXPECT_DOUBLE_EQ(ZoomOutStep(c.scale), c.out) << c.scale;
  }
}

TEST(ViewGeometry, WheelStepAndStatusTexts) {
  EXPECT_EQ(WheelScrollStep(600), 60);
  EXPECT_EQ(WheelScrollStep(5), 1);
  EXPECT_EQ(ZoomText(1.0), "100%");
  EXPECT_EQ(ZoomText(2.0 / 3), "67%");
  EXPECT_EQ(ZoomText(0.0625), "6.3%");
  EXPECT_EQ(ZoomText(16.0), "1600%");
  EXPECT_EQ(PictureSizeText(6000, 4000), "6000 x 4000");
}

}  // namespace
