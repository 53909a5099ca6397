// The save in the photograph's own coding ("repair in place") beside its
// references, each pair timed back to back in every iteration of one run:
//
//   block repair save / TurboJPEG lossless transform (TJXOP_NONE, all markers
//       copied) of the same file, file to file through the same writer  [<= 1.0]
//   block repair save / raw q85 encode of the repaired picture           [<= 2.5]
//   median save in the source's coding / raw q85 encode                  [<= 1.15]
//   block repair alone (bytes in memory) / tjTransform in memory         (shown)
//
// The photograph is 6000 x 4000, 4:2:0, made from the largest camera fixture
// (scaled up, with sensor-like noise, the fixture's EXIF block carried), and
// the repair replaces 30000 defects by the pixel above. Each figure is the
// median of the per-pair ratios; they are printed at the end.
#include "core/file_io.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_repair.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 6000, kHeight = 4000, kDefects = 30000;

struct Workspace {
  std::string folder;
  std::string photo;
  PhotoSource source;  // photo as loaded, with its decoded original
  CDib32 original, repaired, filtered;
  std::vector<unsigned char> repairedRgb;  // top-down RGB for the raw encode

  Workspace() {
    char pattern[] = "/tmp/lumisan-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    photo = folder + "/photo-6000x4000.jpg";
    MakePhoto();
    source = CDibProcessor().LoadPhotograph(original, photo.c_str(), /*keepOriginal=*/true);
    repaired = original;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> column(0, kWidth - 1), row(0, kHeight - 2);
    for (int i = 0; i < kDefects; ++i) {
      const int c = column(random), r = row(random);  // rows bottom-up: r + 1 is above
      repaired.SetPixel(c, r, repaired.GetPixel(c, r + 1));
    }
    filtered = original;
    CDibProcessor().MedianFilter(filtered);
    repairedRgb.resize(std::size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t p = repaired.GetPixel(x, kHeight - 1 - y);
        unsigned char* out = &repairedRgb[(std::size_t(y) * kWidth + x) * 3];
        out[0] = p >> 16 & 0xFF, out[1] = p >> 8 & 0xFF, out[2] = p & 0xFF;
      }
  }
  ~Workspace() { fs::remove_all(folder); }

  // The camera fixture scaled up bilinearly, with noise so that the blocks
  // carry as much detail as a real photograph's, saved at quality 92 with
  // its EXIF block.
  void MakePhoto() {
    const std::string fixture = std::string(LUMISAN_FIXTURES_DIR) + "/xiaomi-mi3.jpg";
    CDib32 small;
    CDibProcessor().Load(small, fixture.c_str());
    CDib32 large;
    large.Resize(kWidth, kHeight);
    std::mt19937 random(1);
    std::normal_distribution<float> noise(0.0f, 3.0f);
    const float sx = float(small.GetWidth() - 1) / (kWidth - 1), sy = float(small.GetHeight() - 1) / (kHeight - 1);
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c) {
        const float fx = c * sx, fy = r * sy;
        const int x0 = int(fx), y0 = int(fy);
        const int x1 = std::min(x0 + 1, small.GetWidth() - 1), y1 = std::min(y0 + 1, small.GetHeight() - 1);
        const float ax = fx - x0, ay = fy - y0;
        std::uint32_t pixel = 0;
        for (int shift : {16, 8, 0}) {
          auto at = [&](int x, int y) { return float(small.GetPixel(x, y) >> shift & 0xFF); };
          const float v = (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) +
                          (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay + noise(random);
          pixel |= std::uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
        }
        large.SetPixel(c, r, pixel);
      }
    if (!SavePhoto(ReadPhotoSource(fixture.c_str()), large, CString(photo), {.quality = 92}).Saved()) std::abort();
  }
};

Workspace& Files() {
  static Workspace workspace;
  return workspace;
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void RawEncode(const std::string& path, const unsigned char* rgb, int width, int height, int quality) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + std::size_t(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// tjTransform of source bytes with no operation; all markers are copied.
Bytes Transform(tjhandle handle, const Bytes& source) {
  tjtransform transform{};
  transform.op = TJXOP_NONE;
  unsigned char* output = nullptr;
  unsigned long size = 0;
  if (tjTransform(handle, source.data(), source.size(), 1, &output, &size, &transform, 0) != 0) std::abort();
  Bytes bytes(output, output + size);
  tjFree(output);
  return bytes;
}

bool SaveLossless(const CDib32& picture, bool whole, const std::string& destination, SaveReport* report) {
  Workspace& w = Files();
  SaveReport made = SavePhoto(w.source, picture, CString(destination),
                              {.quality = 85, .repairInPlace = true, .wholePictureChanged = whole});
  const bool saved = made.Saved();
  if (report) *report = std::move(made);
  return saved;
}

std::map<std::string, double> g_ratios;

// Times subject and reference back to back in each iteration; the
// benchmark's own time is the subject's.
template <typename Subject, typename Reference>
void Pair(benchmark::State& state, const char* name, Subject subject, Reference reference) {
  std::vector<double> ratios;
  for (auto _ : state) {
    const Clock::time_point a = Clock::now();
    subject();
    const double subjectTime = Seconds(a);
    const Clock::time_point b = Clock::now();
    reference();
    ratios.push_back(subjectTime / Seconds(b));
    state.SetIterationTime(subjectTime);
  }
  std::sort(ratios.begin(), ratios.end());
  g_ratios[name] = ratios[ratios.size() / 2];
  state.counters["median_ratio"] = g_ratios[name];
}

void BM_RepairVsTransform(benchmark::State& state) {
  Workspace& w = Files();
  const std::string out = w.folder + "/repaired.jpg", reference = w.folder + "/transformed.jpg";
  tjhandle handle = tjInitTransform();
  SaveReport report;
  Pair(
      state, "repair save / tjTransform (file to file)", [&] { SaveLossless(w.repaired, false, out, &report); },
      [&] {
        Bytes source;
        ReadWholeFile(w.photo, source, std::size_t(1) << 30);
        const Bytes result = Transform(handle, source);
        WriteWholeFile(reference, result.data(), result.size());
      });
  tjDestroy(handle);
  if (report.mode != SaveReport::Mode::RepairedBlocks) state.SkipWithError("the save did not repair in place");
  state.counters["blocks_reencoded"] = double(report.blocksReencoded);
  state.counters["blocks_total"] = double(report.blocksTotal);
}

void BM_RepairVsRawEncode(benchmark::State& state) {
  Workspace& w = Files();
  const std::string out = w.folder + "/repaired.jpg", reference = w.folder + "/raw.jpg";
  Pair(
      state, "repair save / raw q85 encode", [&] { SaveLossless(w.repaired, false, out, nullptr); },
      [&] { RawEncode(reference, w.repairedRgb.data(), kWidth, kHeight, 85); });
}

void BM_MedianSaveVsRawEncode(benchmark::State& state) {
  Workspace& w = Files();
  const std::string out = w.folder + "/median.jpg", reference = w.folder + "/raw.jpg";
  SaveReport report;
  Pair(
      state, "median save in source coding / raw q85 encode", [&] { SaveLossless(w.filtered, true, out, &report); },
      [&] { RawEncode(reference, w.repairedRgb.data(), kWidth, kHeight, 85); });
  if (report.mode != SaveReport::Mode::ReencodedInSourceCoding) state.SkipWithError("not saved in source coding");
}

void BM_RepairInMemoryVsTransform(benchmark::State& state) {
  Workspace& w = Files();
  Bytes source;
  ReadWholeFile(w.photo, source, std::size_t(1) << 30);
  const CDib32* original = w.source.original.get();
  if (!original) {
    state.SkipWithError("no decoded original");
    return;
  }
  tjhandle handle = tjInitTransform();
  Bytes output;
  Pair(
      state, "block repair / tjTransform (in memory)",
      [&] { JpegRepair::RepairChangedBlocks(source, *original, w.repaired, output); },
      [&] { benchmark::DoNotOptimize(Transform(handle, source).size()); });
  tjDestroy(handle);
}

// What the batch's save pays for holding no decoded original: the source
// decoded again as its coefficients are read, against the repair given one.
void BM_RepairDecodingAgainVsKeptOriginal(benchmark::State& state) {
  Workspace& w = Files();
  Bytes source;
  ReadWholeFile(w.photo, source, std::size_t(1) << 30);
  const CDib32* original = w.source.original.get();
  if (!original) {
    state.SkipWithError("no decoded original");
    return;
  }
  Bytes output, again;
  Pair(
      state, "block repair decoding again / with the original",
      [&] { JpegRepair::RepairChangedBlocks(source, w.repaired, again); },
      [&] { JpegRepair::RepairChangedBlocks(source, *original, w.repaired, output); });
  if (again != output) state.SkipWithError("the files differ");
}

void Setup(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9); }

BENCHMARK(BM_RepairVsTransform)->Apply(Setup);
BENCHMARK(BM_RepairVsRawEncode)->Apply(Setup);
BENCHMARK(BM_MedianSaveVsRawEncode)->Apply(Setup);
BENCHMARK(BM_RepairInMemoryVsTransform)->Apply(Setup);
BENCHMARK(BM_RepairDecodingAgainVsKeptOriginal)->Apply(Setup);

void PrintRatios() {
  const struct {
    const char* name;
    double goal;
  } rows[] = {{"repair save / tjTransform (file to file)", 1.0},
              {"repair save / raw q85 encode", 2.5},
              {"median save in source coding / raw q85 encode", 1.15},
              {"block repair / tjTransform (in memory)", 0},
              {"block repair decoding again / with the original", 0}};
  std::printf("\nMedian of the per-pair ratios, 6000 x 4000 4:2:0, %d defects (goal in brackets):\n", kDefects);
  for (const auto& row : rows) {
    const auto found = g_ratios.find(row.name);
    if (found == g_ratios.end()) {
      std::printf("  %-48s  not measured\n", row.name);
      continue;
    }
    std::printf("  %-48s %6.2f", row.name, found->second);
    if (row.goal > 0) std::printf("  [<= %.2f]%s", row.goal, found->second <= row.goal ? "" : "  MISSED");
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Files();  // the photograph is made before anything is timed
  benchmark::RunSpecifiedBenchmarks();
  PrintRatios();
  benchmark::Shutdown();
  return 0;
}
