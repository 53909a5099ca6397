// EXIF reading and the save with EXIF, each beside its reference in the same
// run: ReadExif against a plain read of the same 90480 bytes, SavePhoto
// against the codec's own save of the same picture (the difference is what
// carrying the block over costs: the staged file, merge, stamp and landing).
#include "exif/exif_reader.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string Fixture(const char* name) { return std::string(LUMISAN_FIXTURES_DIR) + "/" + name; }

// A private scratch folder for the whole run, also its temporary folder.
// A plain array: it outlives the exit handler that removes the folder.
char g_scratch[4096];

std::string Scratch() {
  static const bool made = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_exif.XXXXXX";
    if (pattern.size() >= sizeof g_scratch) std::abort();
    std::strcpy(g_scratch, pattern.c_str());
    if (!::mkdtemp(g_scratch)) std::abort();
    ::setenv("TMPDIR", g_scratch, 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    std::atexit([] { std::filesystem::remove_all(g_scratch); });
    return true;
  }();
  (void)made;
  return g_scratch;
}

void BM_ReadExif(benchmark::State& state) {
  auto info = std::make_unique<CExifInfo>();
  const std::string path = Fixture("xiaomi-mi3.jpg");
  for (auto _ : state) benchmark::DoNotOptimize(info->ReadExif(path.c_str()));
}
BENCHMARK(BM_ReadExif);

void BM_ReadExifReference_RawRead(benchmark::State& state) {
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[CExifInfo::kHeadSize]);
  const std::string path = Fixture("xiaomi-mi3.jpg");
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    benchmark::DoNotOptimize(::read(fd, buffer.get(), CExifInfo::kHeadSize));
    ::close(fd);
  }
}
BENCHMARK(BM_ReadExifReference_RawRead);

struct SaveSetup {
  explicit SaveSetup(const char* fixture) {
    source = Scratch() + "/src-" + fixture;
    std::filesystem::copy_file(Fixture(fixture), source, std::filesystem::copy_options::overwrite_existing);
    processor.Load(picture, source.c_str());
    destination = Scratch() + "/out-" + fixture;
  }
  CDibProcessor processor;
  CDib32 picture;
  std::string source, destination;
};

void BM_SavePhoto(benchmark::State& state, const char* fixture) {
  SaveSetup s(fixture);
  const PhotoSource source = ReadPhotoSource(s.source.c_str());
  for (auto _ : state)
    benchmark::DoNotOptimize(SavePhoto(source, s.picture, s.destination.c_str(), {.quality = 90}).Saved());
}
BENCHMARK_CAPTURE(BM_SavePhoto, canon_480x360, "canon-s40.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SavePhoto, xiaomi_4208x3120, "xiaomi-mi3.jpg")->Unit(benchmark::kMillisecond);

void BM_SaveReference_CodecOnly(benchmark::State& state, const char* fixture) {
  SaveSetup s(fixture);
  for (auto _ : state) benchmark::DoNotOptimize(s.processor.Save(s.picture, s.destination.c_str(), 90));
}
BENCHMARK_CAPTURE(BM_SaveReference_CodecOnly, canon_480x360, "canon-s40.jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveReference_CodecOnly, xiaomi_4208x3120, "xiaomi-mi3.jpg")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
