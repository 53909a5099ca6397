// JpegFile::RotateFile. The destination is written all or nothing: after a
// success it is a JPEG of the rotated size, after a failure it does not
// exist, and no temporary file is left beside it either way.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string source = fuzz::ScratchFile("input.jpg");
  static const std::string destination = fuzz::ScratchFile("rotated.jpg");
  static const JpegFile::CDecodeLimitsScope limits(fuzz::FuzzDecodeLimits());
  fuzz::RemoveScratchFiles();
  fuzz::WriteFile(source, data, size);

  // The direction comes from the size, so that the seeds stay valid JPEGs.
  const int direction = static_cast<int>(size % 3) + 1;
  const int result = JpegFile::RotateFile(direction, source.c_str(), destination.c_str());
  FUZZ_CHECK(result == JpegFile::kRotateOk || result == JpegFile::kRotateReadError ||
             result == JpegFile::kRotateCannotOpenSource);
  if (result != JpegFile::kRotateOk) {
    FUZZ_CHECK(fuzz::ScratchNames() == std::set<std::string>{"input.jpg"});
    return 0;
  }
  FUZZ_CHECK(fuzz::ScratchNames() == (std::set<std::string>{"input.jpg", "rotated.jpg"}));
  int width = 0, height = 0, rotatedWidth = 0, rotatedHeight = 0;
  FUZZ_CHECK(JpegFile::GetDimensions(source.c_str(), width, height));
  FUZZ_CHECK(JpegFile::GetDimensions(destination.c_str(), rotatedWidth, rotatedHeight));
  if (direction == 2) {
    FUZZ_CHECK(rotatedWidth == width && rotatedHeight == height);
  } else {
    FUZZ_CHECK(rotatedWidth == height && rotatedHeight == width);
  }
  return 0;
}
