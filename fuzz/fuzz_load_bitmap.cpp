// CDibProcessor::Load of a bitmap file. An accepted file must hold what the
// program itself writes for that picture, pixels and padding aside, and the
// picture must not change when the load is refused.
#include "fuzz_support.h"

#include "image/dib32.h"
#include "image/dib_processor.h"

namespace {
std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("input.bmp");
  fuzz::WriteFile(path, data, size);

  CDibProcessor processor;
  CDib32 picture;  // 1 x 1, black
  picture.SetPixel(0, 0, 0x123456);
  if (!processor.Load(picture, path.c_str())) {
    FUZZ_CHECK(picture.GetWidth() == 1 && picture.GetHeight() == 1 && picture.GetPixel(0, 0) == 0x123456);
    return 0;
  }
  FUZZ_CHECK(size >= 54 && data[0] == 'B');
  FUZZ_CHECK(static_cast<std::uint32_t>(picture.GetWidth()) == Le32(data + 18));
  FUZZ_CHECK(static_cast<std::uint32_t>(picture.GetHeight()) == Le32(data + 22));
  const std::size_t stride = (static_cast<std::size_t>(picture.GetWidth()) * 3 + 3) & ~std::size_t(3);
  const std::size_t offset = Le32(data + 10);
  for (int r = 0; r < picture.GetHeight(); ++r)
    for (int c = 0; c < picture.GetWidth(); ++c) {
      const std::uint8_t* p = data + offset + r * stride + c * 3;
      FUZZ_CHECK(picture.GetPixel(c, r) == (static_cast<std::uint32_t>(p[2]) << 16 | p[1] << 8 | p[0]));
    }
  return 0;
}
