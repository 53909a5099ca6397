// The footprint file beside a map, as MapFootprints reads it. A file that
// decodes must come out of the writer as it went in (its bytes up to the end
// of the pixel list), hold only sorted pixels of its picture, and fill a
// picture of its size without writing outside the footprints; one that does
// not must leave the footprints in memory as they were.
#include "fuzz_support.h"

#include "defects/footprint_fill.h"
#include "defects/footprints.h"
#include "image/dib32.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Footprints previous{3, 2, {1, 4}};
  Footprints footprints = previous;
  std::uint32_t hash = 7;
  if (!DecodeFootprints(data, size, &footprints, &hash)) {
    FUZZ_CHECK(footprints == previous);
    FUZZ_CHECK(hash == 7);
    return 0;
  }
  const std::vector<std::uint8_t> encoded = EncodeFootprints(footprints, hash);
  FUZZ_CHECK(encoded.size() <= size);
  FUZZ_CHECK(std::memcmp(encoded.data(), data, encoded.size()) == 0);
  const std::uint64_t pixels = static_cast<std::uint64_t>(footprints.width) * footprints.height;
  for (std::size_t i = 0; i < footprints.pixels.size(); ++i) {
    FUZZ_CHECK(footprints.pixels[i] < pixels);
    FUZZ_CHECK(i == 0 || footprints.pixels[i - 1] < footprints.pixels[i]);
  }
  // Small pictures only: the fill's cost grows with the picture.
  if (pixels == 0 || pixels > (1u << 16)) return 0;
  CDib32 picture;
  picture.Resize(footprints.width, footprints.height);
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00FFFFFF;
  const CDib32 before = picture;
  FUZZ_CHECK(FillFootprints(picture, WithRing(footprints, 1)));
  const Footprints ringed = WithRing(footprints, 1);
  std::vector<bool> inside(picture.PixelCount());
  for (const std::uint32_t index : ringed.pixels) inside[index] = true;
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) {
    if (!inside[i]) FUZZ_CHECK(picture.Bits()[i] == before.Bits()[i]);
    FUZZ_CHECK((picture.Bits()[i] & 0xFF000000u) == 0);
  }
  return 0;
}
