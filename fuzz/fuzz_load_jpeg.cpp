// CDibProcessor::Load of a JPEG file. Whatever the bytes, the result is true
// and the picture is either empty or the decoded size, within the limits. On small pictures the
// plain RGB reader must agree with it pixel for pixel, since both decode the
// same file.
#include "fuzz_support.h"

#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("input.jpg");
  static const JpegFile::CDecodeLimitsScope limits(fuzz::FuzzDecodeLimits());
  fuzz::WriteFile(path, data, size);
  const long long pixels = fuzz::ClaimedPixels(path);

  CDibProcessor processor;
  CDib32 picture;
  FUZZ_CHECK(processor.Load(picture, path.c_str()));
  FUZZ_CHECK(processor.DecodedWidth() == picture.GetWidth() && processor.DecodedHeight() == picture.GetHeight());
  FUZZ_CHECK(picture.PixelCount() <= static_cast<std::size_t>(fuzz::FuzzDecodeLimits().maxPixels));

  if (pixels > fuzz::kSmallPicturePixels) return 0;
  int width = -1, height = -1;
  JpegFile::BYTE* rgb = JpegFile::ReadRgb(path.c_str(), width, height);
  FUZZ_CHECK((rgb == nullptr) == (width == 0 && height == 0));
  if (!rgb) {
    FUZZ_CHECK(picture.PixelCount() == 0);
    return 0;
  }
  FUZZ_CHECK(width == picture.GetWidth() && height == picture.GetHeight());
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = picture.Row(height - 1 - y);  // the picture is bottom-up
    const JpegFile::BYTE* sample = rgb + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x, sample += 3)
      FUZZ_CHECK(row[x] == (static_cast<std::uint32_t>(sample[0]) << 16 | sample[1] << 8 | sample[2]));
  }
  JpegFile::FreeRgb(rgb);
  return 0;
}
