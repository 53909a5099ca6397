// LoadDefectMap on a map file in the program's folder. A file that loads must
// survive a round trip through the writer unchanged; one that does not must
// leave the map in memory exactly as it was.
#include "fuzz_support.h"

#include "defects/defect_map.h"
#include "defects/defect_map_file.h"

namespace {

const char kName[] = "Fuzz Camera-640x480";

bool SameMap(const DefectMap& a, const DefectMap& b) {
  return a.width == b.width && a.height == b.height && a.positions == b.positions && a.values == b.values &&
         a.modelSize == b.modelSize && a.level == b.level && a.count == b.count && a.reserved1 == b.reserved1 &&
         a.reserved2 == b.reserved2 && a.reserved3 == b.reserved3 && a.reserved4 == b.reserved4 &&
         a.reserved5 == b.reserved5;
}

DefectMap Previous() {
  DefectMap map;
  map.width = 7;
  map.height = 5;
  map.positions = {1 | 2 << 16};
  map.values = {0xFFFFFF};
  map.modelSize = "Previous-7x5";
  map.level = 10;
  map.count = 1;
  return map;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool home = ::setenv("LUMISAN_HOME", fuzz::ScratchFolder().c_str(), 1) == 0;
  FUZZ_CHECK(home);
  static const std::string path = MapFilePath(kName, kLandscape).str();
  fuzz::WriteFile(path, data, size);

  DefectMap map = Previous();
  const MapLoadResult result = LoadDefectMap(map, kName, kLandscape);
  if (result != MapLoadResult::Loaded) {
    FUZZ_CHECK(result == MapLoadResult::Damaged);
    FUZZ_CHECK(SameMap(map, Previous()));
    return 0;
  }
  FUZZ_CHECK(map.positions.size() == map.values.size());
  const std::vector<std::uint8_t> encoded = EncodeDefectMap(map);
  DefectMap again;
  FUZZ_CHECK(DecodeDefectMap(encoded.data(), encoded.size(), &again));
  FUZZ_CHECK(SameMap(map, again));
  FUZZ_CHECK(EncodeDefectMap(again) == encoded);
  return 0;
}
