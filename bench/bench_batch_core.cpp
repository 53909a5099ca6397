// The batch's median-filter work done by the core in one process, with no
// command line around it: every JPEG of a folder loaded, filtered and saved
// with its EXIF block into another folder, as `lumisan --batch --method
// median` does. bench/batch_bench.sh times the two against each other.
//
//   bench_batch_core IN_DIR OUT_DIR [QUALITY]
#include "core/paths.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "exif/exif_save.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s IN_DIR OUT_DIR [QUALITY]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path in = argv[1];
  const std::filesystem::path out = argv[2];
  const int quality = argc > 3 ? std::atoi(argv[3]) : 85;
  std::filesystem::create_directories(out);
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(in))
    if (EndsWithNoCase(CString(entry.path().string()), ".jpg")) files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  CDibProcessor processor;
  CDib32 picture;
  int failed = 0;
  for (const auto& file : files) {
    const CString source(file.string());
    const CString destination((out / file.filename()).string());
    if (!processor.Load(picture, source) || picture.PixelCount() == 0) {
      ++failed;
      continue;
    }
    processor.MedianFilter(picture);
    if (!SaveWithExif(processor, picture, quality, source, destination)) ++failed;
  }
  std::printf("%zu files, %d failed\n", files.size(), failed);
  return failed == 0 ? 0 : 1;
}
