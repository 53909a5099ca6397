// JpegFile::GetDimensions: reads only the header, whatever follows it.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("input.jpg");
  fuzz::WriteFile(path, data, size);
  // Neither branch accepts -1, so a call that leaves a size unset fails the check.
  int width = -1, height = -1;
  if (JpegFile::GetDimensions(path.c_str(), width, height)) {
    // A JPEG frame header stores each side in 16 bits, hence 65535.
    FUZZ_CHECK(width > 0 && height > 0 && width <= 65535 && height <= 65535);
  } else {
    FUZZ_CHECK(width == 0 && height == 0);
  }
  return 0;
}
