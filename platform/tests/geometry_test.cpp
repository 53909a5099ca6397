/*
 * Checks that rectangles exclude their right and bottom edges and that point, size and rectangle
 * arithmetic stays in integers.
 */
#include <platform/geometry.h>

#include <gtest/gtest.h>

TEST(Geometry, RectIsHalfOpen) {
  CRect r(10, 20, 13, 22);
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(r.Height(), 2);
  EXPECT_TRUE(r.PtInRect({10, 20}));
  EXPECT_TRUE(r.PtInRect({12, 21}));
  EXPECT_FALSE(r.PtInRect({13, 21}));
  EXPECT_FALSE(r.PtInRect({12, 22}));
  EXPECT_FALSE(r.PtInRect({9, 20}));
}

TEST(Geometry, PointArithmeticIsIntegral) {
  CPoint a(7, -3), b(2, 5);
  CSize d = a - b;
  EXPECT_EQ(d, CSize(5, -8));
  EXPECT_EQ(b + d, a);
  CRect r(CPoint(1, 1), CSize(4, 6));
  // The corners are (1, 1) and (5, 7), so the centre is (6 / 2, 8 / 2).
  EXPECT_EQ(r.CenterPoint(), CPoint(3, 4));
  // The edges are already in order, so this changes nothing.
  r.NormalizeRect();
  r.OffsetRect(-1, -1);
  EXPECT_EQ(r, CRect(0, 0, 4, 6));
}
