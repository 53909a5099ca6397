/*
 * Checks a 3 x 3 median filter that ranks pixels as whole 32-bit values, first on pictures small
 * enough to work out by hand, then against a plain reference filter. The hand-made cases go
 * through the processor and cover dots, borders, tiny sizes and progress reports. The random ones
 * start from one picture, filter a copy by each route and demand equal pixels, once per supported
 * kernel and once per thread count. Seeds are fixed, so a failure can be repeated.
 */
#include "image/dib_processor.h"
#include "image/dib32.h"
#include "image/median_filter_p.h"
#include "image/testing/median_reference.h"

#include "core/parallel.h"
#include "core/testing/scripted_user_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

using median_internal::Kernel;

CDib32 Filled(int width, int height, std::uint32_t value) {
  CDib32 dib;
  EXPECT_TRUE(dib.Resize(width, height));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) dib.SetPixel(c, r, value);
  return dib;
}

// Takes the picture by value so that a test can pass a temporary or keep its own variable to
// compare with the result.
CDib32 Filtered(CDib32 dib) {
  CDibProcessor processor;
  EXPECT_TRUE(processor.MedianFilter(dib));
  return dib;
}

TEST(MedianFilter, RemovesIsolatedDots) {
  // The window at the centre holds eight equal pixels and one dot. Sorted, the dot comes first or
  // last, so the fifth of nine is the background.
  CDib32 dark = Filled(5, 5, 0);
  dark.SetPixel(2, 2, 0x00FFFFFF);
  EXPECT_EQ(Filtered(dark).GetPixel(2, 2), 0u);

  CDib32 light = Filled(5, 5, 0x00FFFFFF);
  light.SetPixel(2, 2, 0);
  EXPECT_EQ(Filtered(light).GetPixel(2, 2), 0x00FFFFFFu);
}

TEST(MedianFilter, RanksWholePixelsSoRedOutranksGreenAndBlue) {
  // Five pure red and four cyan: a per-channel median would mix them.
  CDib32 dib = Filled(3, 3, 0x0000FFFF);
  // Sorted as numbers, the four 0x0000FFFF come before the five 0x00FF0000, so the fifth value,
  // the median, is red.
  for (const auto& [c, r] : {std::pair{0, 0}, {2, 0}, {1, 1}, {0, 2}, {2, 2}}) dib.SetPixel(c, r, 0x00FF0000);
  EXPECT_EQ(Filtered(dib).GetPixel(1, 1), 0x00FF0000u);
}

TEST(MedianFilter, BordersFollowTheZerosOutsideThePicture) {
  // Row 0 is the bottom row. A pixel on the right edge between the corners has three zeros outside
  // and six white pixels, so the fifth value is still white. At the top right, five zeros
  // outnumber four whites and the result is 0. The other three corners are expected to stay white,
  // so the loops leave out only (5, 3).
  const CDib32 result = Filtered(Filled(6, 4, 0x00FFFFFF));
  for (int c = 0; c < 6; ++c) EXPECT_EQ(result.GetPixel(c, 0), 0x00FFFFFFu) << "bottom row, column " << c;
  for (int r = 0; r < 4; ++r) EXPECT_EQ(result.GetPixel(0, r), 0x00FFFFFFu) << "left column, row " << r;
  for (int c = 1; c < 5; ++c) EXPECT_EQ(result.GetPixel(c, 3), 0x00FFFFFFu) << "top row, column " << c;
  for (int r = 1; r < 3; ++r) EXPECT_EQ(result.GetPixel(5, r), 0x00FFFFFFu) << "right column, row " << r;
  // Five of the top-right pixel's nine neighbours lie outside.
  EXPECT_EQ(result.GetPixel(5, 3), 0u);
}

TEST(MedianFilter, PicturesWithoutInnerPixelsStayAsTheyAre) {
  const struct { int width, height; } sizes[] = {{1, 1}, {7, 1}, {1, 7}, {0, 0}};
  std::mt19937 random(7);
  // For 0 x 0 the pixel loops do nothing, and what remains checked is that the filter reports
  // success.
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    CDib32 dib;
    dib.Resize(size.width, size.height);
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c) dib.SetPixel(c, r, random() & 0xFFFFFF);
    const CDib32 before = dib;
    const CDib32 after = Filtered(dib);
    for (int r = 0; r < size.height; ++r)
      for (int c = 0; c < size.width; ++c) EXPECT_EQ(after.GetPixel(c, r), before.GetPixel(c, r));
  }
}

TEST(MedianFilter, ReportsProgressPerRow) {
  // Declared before the scope that points to it, so it is destroyed after that scope ends.
  CScriptedUserInterface ui;
  CUserInterfaceScope scope(&ui);
  Filtered(Filled(3, 100, 0x123456));
  // One report per row: the 100 values from 5 to 104 match the 100 rows.
  ASSERT_EQ(ui.progress.size(), 100u);
  EXPECT_EQ(ui.progress.front(), 5);
  EXPECT_EQ(ui.progress.back(), 104);
  EXPECT_EQ(ui.pendingEventCalls, 0);  // the filter does not let events through
}

// Random pictures from a small palette (ties are where sorting mistakes
// show), with the top byte set in some pixels: values compare as unsigned.
CDib32 RandomPicture(int width, int height, std::mt19937& random) {
  // As signed numbers 0xFF000001 would sort below 0; unsigned, it ranks above 0x7F000000. A kernel
  // comparing signed values would pick other medians.
  const std::uint32_t palette[] = {0, 0x00FFFFFF, 0x00FF0000, 0x0000FFFF, 0x00808080, 0xFF000001, 0x7F000000, 0x00000001};
  CDib32 dib;
  EXPECT_TRUE(dib.Resize(width, height));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      dib.SetPixel(c, r, random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : palette[random() % 8]);
  return dib;
}

TEST(MedianFilter, EveryKernelEqualsThePlainFullSort) {
  std::mt19937 random(2024);
  std::vector<std::pair<int, int>> sizes = {{2, 2}, {3, 3}, {8, 2}, {9, 3}, {16, 5}, {17, 4}, {18, 3}, {31, 6},
                                            {33, 4}, {257, 63}, {512, 3}, {513, 4}, {1100, 5}};  // across the row chunks
  // Adds widths from 2 to 41 and heights from 2 to 13.
  for (int i = 0; i < 20; ++i) sizes.emplace_back(2 + static_cast<int>(random() % 40), 2 + static_cast<int>(random() % 12));
  for (Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512}) {
    // A kernel this processor cannot run is passed over without failing the test.
    if (!median_internal::Supported(kernel)) continue;
    for (const auto& [width, height] : sizes) {
      SCOPED_TRACE(testing::Message() << "kernel " << static_cast<int>(kernel) << ", " << width << " x " << height);
      CDib32 fast = RandomPicture(width, height, random);
      // Copied before filtering, because both filters work in place and need the same input.
      CDib32 plain = fast;
      median_internal::MedianFilterWith(fast, kernel);
      MedianFilterReference(plain);
      // Ends both loops at the first difference, so a bad picture gives one failure instead of one
      // per pixel.
      bool same = true;
      for (int r = 0; r < height && same; ++r)
        for (int c = 0; c < width && same; ++c)
          if (fast.GetPixel(c, r) != plain.GetPixel(c, r)) {
            same = false;
            ADD_FAILURE() << "first difference at (" << c << ", " << r << "): " << std::hex << fast.GetPixel(c, r)
                          << " instead of " << plain.GetPixel(c, r);
          }
    }
  }
}

// Stripes on several threads: each stripe reads the unfiltered rows on
// either side of it, whatever its neighbours have written meanwhile.
TEST(MedianFilter, StripesOnThreadsEqualThePlainFullSort) {
  std::mt19937 random(7);
  const struct { int width, height, threads; } rows[] = {{1000, 700, 2}, {1300, 1000, 7}, {700, 1500, 16}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << " on " << row.threads << " threads");
    SetWorkerThreads(row.threads);
    CDib32 fast = RandomPicture(row.width, row.height, random);
    CDib32 plain = fast;
    CDibProcessor processor;
    processor.MedianFilter(fast);
    MedianFilterReference(plain);
    // Compares four bytes per pixel, top byte included.
    ASSERT_EQ(std::memcmp(fast.Bits(), plain.Bits(), fast.PixelCount() * 4), 0);
  }
  // The worker count outlives the loop, whose last row set 16, so it is set again for tests that
  // run later in the same process.
  SetWorkerThreads(ProcessorsAvailable());
}

}  // namespace
