/*
 * Runs libjpeg through the Compressor and Decompressor wrappers. The first test codes a picture in
 * three steps, setup, rows and finish, and expects the same bytes as from libjpeg's own memory
 * destination. The second checks that a library error comes back as false with its code and
 * message, and that the failed object then runs nothing more.
 */
#include "image/jpeg_codec_p.h"

#include "image/dib32.h"
#include "image/testing/library_jpeg.h"

#include <gtest/gtest.h>

#include <jerror.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace jpeg_internal;

// Noise codes to far more than the destination's smallest start, so the
// vector has to grow several times.
CDib32 NoisyPicture(int width, int height) {
  CDib32 picture;
  picture.Resize(width, height);
  std::uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The unsigned product wraps, which makes the same noise on every run. The lowest 8 bits are
      // dropped because they repeat soonest in such a generator.
      state = state * 1103515245u + 12345u;
      picture.SetPixel(x, y, (state >> 8) & 0x00FFFFFFu);
    }
  return picture;
}

TEST(JpegCodec, TheMemoryDestinationHoldsExactlyWhatTheLibrarysOwnWrites) {
  const CDib32 picture = NoisyPicture(300, 200);
  const std::vector<std::uint8_t> expected =
      LibraryJpeg(picture, [](jpeg_compress_struct& info) { jpeg_set_quality(&info, 90, TRUE); });
  ASSERT_GT(expected.size(), 4u * 4096);

  std::vector<std::uint8_t> bytes{1, 2, 3};  // Attach clears what was there
  Compressor c;
  MemoryDestination destination(bytes, 1);
  const PictureSource source(picture);
  ASSERT_TRUE(c.Run([&] {
    // The destination has to be in place before jpeg_start_compress, which already begins to write
    // through it.
    destination.Attach(c.info);
    c.info.image_width = 300;
    c.info.image_height = 200;
    c.info.input_components = 4;
    c.info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, 90, TRUE);
    jpeg_start_compress(&c.info, TRUE);
  }));
  ASSERT_TRUE(WriteRows(c, source, 0, 200, RowProgress::Silent));
  ASSERT_TRUE(c.Run([&] { jpeg_finish_compress(&c.info); }));
  EXPECT_EQ(bytes, expected);
}

TEST(JpegCodec, ALibraryErrorFailsTheObjectWithItsReasonAndRefusesEveryLaterCall) {
  Decompressor d;
  const std::uint8_t notJpeg[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  EXPECT_FALSE(d.ReadHeader(notJpeg, sizeof notJpeg));
  EXPECT_TRUE(d.Failed());
  EXPECT_EQ(d.ErrorCode(), JERR_NO_SOI);
  EXPECT_NE(std::strstr(d.Message(), "Not a JPEG file"), nullptr) << d.Message();
  bool ran = false;
  // The flag shows that the callable was not entered at all, not merely that its result was
  // refused.
  EXPECT_FALSE(d.Run([&] { ran = true; }));
  EXPECT_FALSE(ran);

  // A call out of order is the library's error too, and the same trap's.
  Compressor c;
  EXPECT_FALSE(c.Run([&] { jpeg_finish_compress(&c.info); }));
  EXPECT_EQ(c.ErrorCode(), JERR_BAD_STATE);
}

}  // namespace
