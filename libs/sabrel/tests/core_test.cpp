#include <sabrel/sabrel.h>

#include <gtest/gtest.h>

TEST(Smoke, Builds) {
  CObjSpline s;
  EXPECT_EQ(s.Cal_Knot(3, 3, 4), 1);
}
