// The defect methods on a 6000 x 4000 picture, each timed beside its
// reference in the same benchmark, so that the "ratio" counter (subject time
// over reference time) is what to compare across machines:
//   DetectDefects      against a plain loop computing every pixel's luminance;
//   CountLuminances    (the registration dialog's histogram) against the same loop;
//   SubtractDarkFrame  against the same loop, with a mostly black dark frame;
//   ReplaceDefects     30000 defects with vertical runs of 50 (absolute time);
//   RegisterDefectMap  on a 24-megapixel dark-noise JPEG against three raw
//                      TurboJPEG decodes and two raw tjTransform rotations of
//                      the same file.
// The reported time of each benchmark is the subject's alone; the reference
// runs with the timer paused.
#include "core/app_state.h"
#include "core/settings.h"
#include "defects/dark_frame.h"
#include "defects/defect_context.h"
#include "defects/defect_map.h"
#include "defects/detection.h"
#include "defects/pixel_replacement.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_file.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A private folder for the run: the program folder and the test files.
// Never destroyed, so that the removal at exit still finds its name.
const std::string& Scratch() {
  static const std::string* folder = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench_defects.XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    ::setenv("LUMISAN_HOME", pattern.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(Scratch()); });
    return new std::string(pattern);
  }();
  return *folder;
}

std::uint32_t Grey(int v) { return static_cast<std::uint32_t>(v) * 0x010101u; }

// Sensor noise in 0..noise-1 per channel, with hot pixels (one in
// hotEvery) well above the detection level of 10.
CDib32 MakeDarkNoise(unsigned noise, unsigned hotEvery) {
  CDib32 p;
  p.Resize(kWidth, kHeight);
  std::mt19937 random(1);
  for (std::size_t i = 0; i < p.PixelCount(); ++i) {
    const std::uint32_t bits = random();
    p.Bits()[i] = (bits % hotEvery == 0)
                      ? Grey(80 + bits % 170)
                      : ((bits >> 8) % noise) << 16 | ((bits >> 12) % noise) << 8 | ((bits >> 16) % noise);
  }
  return p;
}

// Noise reaching just above the level, so that many pixels need the full
// luminance test.
const CDib32& DarkNoisePicture() {
  static const CDib32 picture = MakeDarkNoise(13, 2000);
  return picture;
}

// A photograph-like picture: smooth gradients.
const CDib32& Photograph() {
  static const CDib32 picture = [] {
    CDib32 p;
    p.Resize(kWidth, kHeight);
    for (int r = 0; r < kHeight; ++r)
      for (int c = 0; c < kWidth; ++c)
        p.Row(r)[c] = static_cast<std::uint32_t>((c / 24) % 256) << 16 | static_cast<std::uint32_t>((r / 16) % 256) << 8 |
                      static_cast<std::uint32_t>((c + r) / 40 % 256);
    return p;
  }();
  return picture;
}

// Mostly black, 1 % of the pixels dim noise.
const CDib32& DarkFrame() {
  static const CDib32 picture = [] {
    CDib32 p;
    p.Resize(kWidth, kHeight);
    std::mt19937 random(2);
    for (std::size_t i = 0; i < p.PixelCount(); ++i) {
      const std::uint32_t bits = random();
      p.Bits()[i] = bits % 100 == 0 ? Grey(1 + (bits >> 8) % 60) : 0;
    }
    return p;
  }();
  return picture;
}

// The reference of the per-pixel methods: every pixel's luminance, summed
// so that nothing is left out.
unsigned LuminanceLoop(const CDib32& picture) {
  unsigned sum = 0;
  for (int r = 0; r < picture.GetHeight(); ++r)
    for (int c = 0; c < picture.GetWidth(); ++c) sum += picture.GetLuminance(c, r);
  return sum;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Runs reference with the benchmark timer paused and adds its time.
template <typename Reference>
void TimeReference(benchmark::State& state, double& total, Reference reference) {
  state.PauseTiming();
  const auto start = std::chrono::steady_clock::now();
  reference();
  total += Milliseconds(std::chrono::steady_clock::now() - start);
  state.ResumeTiming();
}

void ReportRatio(benchmark::State& state, double subjectMs, double referenceMs) {
  const double n = static_cast<double>(state.iterations());
  state.counters["subject_ms"] = subjectMs / n;
  state.counters["reference_ms"] = referenceMs / n;
  state.counters["ratio"] = subjectMs / referenceMs;
}

// Everything a DefectContext refers to, as the view would hold it.
struct ViewState {
  DefectMap map;
  Settings settings;
  CDib32 picture;
  CDib32 undo;
  CDib32 spare;
  CDibProcessor processor;
  int busy = 0;
  int marks = 0;
  DefectContext context{map, settings, undo, spare, processor, busy, marks, {}, {}};
  ViewState() { g_pImage = &picture; }
  ~ViewState() { g_pImage = nullptr; }
};

void BM_DetectDefects(benchmark::State& state) {
  const CDib32& picture = DarkNoisePicture();
  ViewState view;
  view.map.level = 10;
  double subject = 0, reference = 0;
  for (auto _ : state) {
    TimeReference(state, reference, [&] { benchmark::DoNotOptimize(LuminanceLoop(picture)); });
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(DetectDefects(view.context, picture));
    subject += Milliseconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["defects"] = static_cast<double>(view.map.count);
  ReportRatio(state, subject, reference);
}
BENCHMARK(BM_DetectDefects)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CountLuminances(benchmark::State& state) {
  const CDib32& picture = DarkNoisePicture();
  double subject = 0, reference = 0;
  for (auto _ : state) {
    TimeReference(state, reference, [&] { benchmark::DoNotOptimize(LuminanceLoop(picture)); });
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(CountLuminances(picture));
    subject += Milliseconds(std::chrono::steady_clock::now() - start);
  }
  ReportRatio(state, subject, reference);
}
BENCHMARK(BM_CountLuminances)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SubtractDarkFrame(benchmark::State& state) {
  const CDib32& dark = DarkFrame();
  CDib32 picture = Photograph();
  double subject = 0, reference = 0;
  for (auto _ : state) {
    TimeReference(state, reference, [&] { benchmark::DoNotOptimize(LuminanceLoop(picture)); });
    const auto start = std::chrono::steady_clock::now();
    SubtractDarkFramePixels(picture, dark);
    subject += Milliseconds(std::chrono::steady_clock::now() - start);
  }
  ReportRatio(state, subject, reference);
}
BENCHMARK(BM_SubtractDarkFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// 30000 defects: 400 vertical runs of 50 and 10000 single ones, in random
// list order.
std::vector<std::uint32_t> ThirtyThousandDefects() {
  std::vector<std::uint32_t> positions;
  std::mt19937 random(3);
  for (int run = 0; run < 400; ++run) {
    const int column = static_cast<int>(random() % kWidth);
    const int top = 1 + static_cast<int>(random() % (kHeight - 60));
    for (int i = 0; i < 50; ++i) positions.push_back(PackPosition(column, kHeight, kHeight - (top + i)));
  }
  while (positions.size() < 30000)
    positions.push_back(PackPosition(static_cast<int>(random() % kWidth), kHeight,
                                     static_cast<int>(random() % kHeight)));
  std::shuffle(positions.begin(), positions.end(), random);
  return positions;
}

void BM_ReplaceDefects(benchmark::State& state) {
  const std::vector<std::uint32_t> positions = ThirtyThousandDefects();
  CDib32 picture = Photograph();
  for (auto _ : state) ReplaceDefectPixels(picture, positions);
  state.counters["defects"] = static_cast<double>(positions.size());
}
BENCHMARK(BM_ReplaceDefects)->Unit(benchmark::kMillisecond);

std::vector<unsigned char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The 24-megapixel dark-noise photograph as a camera would write it
// (quality 95), made once per run; its noise is lower than the level, so
// that compression artefacts around the hot pixels stay below the limit.
const std::string& DarkNoiseJpeg() {
  static const std::string path = [] {
    const CDib32 picture = MakeDarkNoise(5, 5000);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t p = picture.GetPixel(x, kHeight - 1 - y);
        std::uint8_t* out = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        out[0] = static_cast<std::uint8_t>(p >> 16);
        out[1] = static_cast<std::uint8_t>(p >> 8);
        out[2] = static_cast<std::uint8_t>(p);
      }
    const std::string file = Scratch() + "/dark-noise.jpg";
    if (!JpegFile::WriteRgb(file.c_str(), rgb.data(), kWidth, kHeight, true, 95)) std::abort();
    return file;
  }();
  return path;
}

// What registration cannot avoid: three decodes and two lossless rotations.
void RawDecodesAndRotations(const std::string& path) {
  const std::vector<unsigned char> jpeg = ReadAll(path);
  tjhandle decoder = tjInitDecompress();
  tjhandle transformer = tjInitTransform();
  std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int i = 0; i < 3; ++i)
    tjDecompress2(decoder, jpeg.data(), jpeg.size(), pixels.data(), kWidth, 0, kHeight, TJPF_BGRX, 0);
  for (const int op : {TJXOP_ROT90, TJXOP_ROT270}) {
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    tjtransform transform{};
    transform.op = op;
    tjTransform(transformer, jpeg.data(), jpeg.size(), 1, &out, &outSize, &transform, 0);
    benchmark::DoNotOptimize(out);
    tjFree(out);
  }
  tjDestroy(transformer);
  tjDestroy(decoder);
}

void BM_RegisterDefectMap(benchmark::State& state) {
  const std::string& path = DarkNoiseJpeg();
  ViewState view;
  double subject = 0, reference = 0;
  for (auto _ : state) {
    TimeReference(state, reference, [&] { RawDecodesAndRotations(path); });
    const auto start = std::chrono::steady_clock::now();
    RegisterDefectMap(view.context, path.c_str(), "Bench camera", kWidth, kHeight, 10);
    subject += Milliseconds(std::chrono::steady_clock::now() - start);
  }
  state.counters["defects"] = static_cast<double>(view.map.positions.size());
  ReportRatio(state, subject, reference);
}
BENCHMARK(BM_RegisterDefectMap)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
