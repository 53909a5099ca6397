// Picture codec and median filter, each beside its reference: Load against
// TurboJPEG decoding the same file into the same kind of picture (a fresh
// CDib32, BGRX rows bottom-up), Save against TurboJPEG encoding the same
// picture and writing the file, the median against one memcpy of the
// picture's bytes and (when built with OpenCV) its 3 x 3 median of the
// 4-channel picture. The ratios printed at the end are measured in pairs,
// subject and reference back to back in alternating order, and are the
// median of the per-pair ratios, so a load that comes and goes moves both
// halves of a pair alike; the Google Benchmark table above them gives each
// case's own time. `bench_image --peak-memory FILE` runs open, median and
// save once in this process and prints its peak resident size; the PeakMemory
// benchmark starts that in a fresh process.
#include "core/parallel.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/median_filter_p.h"
#include "image/testing/median_reference.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if LUMISAN_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#endif

// Times the program's own load, save and median filter against direct uses of the JPEG libraries,
// memcpy and OpenCV. An index, 0 or 1, picks the input picture throughout: PathOf turns it into a
// path, and the benchmark cases receive it as range(0). Inputs and outputs share one temporary
// folder, which is made on first use and lives until the process exits. After the benchmark table,
// PrintPairedRatios repeats the main comparisons on one thread and then on as many threads as
// ProcessorsAvailable reports. BM_PeakMemory starts this same executable again with a flag that
// main handles before anything else, and reads the figure back through a pipe.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Owns the temporary folder and removes it with everything in it, so the saved test files need no
// cleanup of their own. The constructor only composes the photo's path; PathOf writes the file on
// first request. The camera picture lies outside the folder and is left alone.
struct Workspace {
  std::string folder;
  std::string photo;   // 6000 x 4000, made here
  std::string camera;  // the camera fixture
  Workspace() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/lumisan-bench-XXXXXX";
    folder = ::mkdtemp(pattern);
    photo = folder + "/photo-6000x4000.jpg";
    camera = std::string(LUMISAN_FIXTURES_DIR) + "/xiaomi-mi3.jpg";
  }
  ~Workspace() { fs::remove_all(folder); }
};

// The static is built on the first call, so a process started with --peak-memory, which never
// calls this, makes no workspace folder.
Workspace& Files() {
  static Workspace workspace;
  return workspace;
}

// The reference decode: what a program using the library directly does.
std::unique_ptr<JSAMPLE[]> RawDecode(const std::string& path, int& width, int& height) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  jpeg_decompress_struct info{};
  jpeg_error_mgr error{};
  // The standard error manager prints a message and exits the process on a fatal error, so the
  // calls below have no error path.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Must stand between jpeg_read_header, which fills in the default output format, and
  // jpeg_start_decompress, which fixes it. The output dimensions read below are settled by the
  // latter.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  width = static_cast<int>(info.output_width);
  height = static_cast<int>(info.output_height);
  // new[] without an initialiser leaves the samples unset, so no time goes into zeroing memory
  // that the decoder fills anyway. At 6000 x 4000 this is 72,000,000 bytes; the cast makes the
  // product 64-bit on a 64-bit platform.
  std::unique_ptr<JSAMPLE[]> rgb(new JSAMPLE[static_cast<std::size_t>(width) * height * 3]);
  // The library advances output_scanline itself, so the row address follows from it and no
  // separate counter is kept.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.get() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return rgb;
}

void RawEncode(const std::string& path, const JSAMPLE* rgb, int width, int height, int quality) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also reset the quantisation
  // tables, so the quality has to come after them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // libjpeg's row type is not const, although the compressor only reads the samples.
    JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(info.next_scanline) * width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Writes out what is still buffered, so it has to come before the file is closed.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// Smooth shading, edges and sensor-like noise, so the encoder and decoder
// work as hard as on a photograph.
void MakePhotoLikeJpeg(const std::string& path, int width, int height) {
  // A fixed seed gives the same noise on each run with the same standard library, which keeps
  // timings comparable.
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, 6.0f);
  std::vector<JSAMPLE> rgb(static_cast<std::size_t>(width) * height * 3);
  JSAMPLE* out = rgb.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // shade stays within 0 to 1. At x = 0, y = 0 it is 0.5 and the tile is an edge tile, so the
      // base colour is 130, 115, 140 before noise.
      const float shade = 0.5f + 0.5f * std::sin(x * 0.002f) * std::cos(y * 0.003f);
      // A checkerboard of 300 x 200 tiles that lifts red by 30 on every other tile, giving sharp
      // steps on top of the smooth shading.
      const bool edge = ((x / 300) + (y / 200)) % 2 == 0;
      const float base[3] = {200 * shade + (edge ? 30 : 0), 150 * shade + 40, 90 + 100 * (1 - shade)};
      for (float channel : base) {
        // Noise can carry a channel below 0 or above 255, and converting such a float to JSAMPLE
        // would be undefined, hence the clamp on the next line.
        const float v = channel + noise(random);
        *out++ = static_cast<JSAMPLE>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  RawEncode(path, rgb.data(), width, height, 92);
}

// Index 0 is the generated photograph; any other value gives the camera picture. The first request
// for 0 also creates and encodes the file, which is slow, so callers fetch the path before their
// timed loop. The reference stays valid until exit.
const std::string& PathOf(int which) {
  Workspace& files = Files();
  if (which == 0) {
    if (!fs::exists(files.photo)) MakePhotoLikeJpeg(files.photo, 6000, 4000);
    return files.photo;
  }
  return files.camera;
}
const char* NameOf(int which) { return which == 0 ? "photo6000x4000" : "xiaomi-mi3"; }

CDib32 LoadPicture(int which) {
  CDib32 picture;
  CDibProcessor processor;
  processor.Load(picture, PathOf(which).c_str());
  return picture;
}

// The total over all iterations makes the table show pixels per second, which can be compared
// between pictures of different sizes.
void SetPixelsProcessed(benchmark::State& state, std::size_t pixels) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pixels));
}

void BM_Load(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  std::size_t pixels = 0;
  for (auto _ : state) {
    CDib32 picture;  // fresh each time, like opening a file
    CDibProcessor processor;
    processor.Load(picture, path.c_str());
    pixels = picture.PixelCount();
    benchmark::DoNotOptimize(picture.Bits());
  }
  SetPixelsProcessed(state, pixels);
}

// Allocates a new buffer in each iteration, as BM_Load does with its picture, but the result is
// packed RGB of three bytes per pixel.
void BM_RawDecode(benchmark::State& state) {
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  int width = 0, height = 0;
  for (auto _ : state) {
    std::unique_ptr<JSAMPLE[]> rgb = RawDecode(path, width, height);
    benchmark::DoNotOptimize(rgb.get());
  }
  SetPixelsProcessed(state, static_cast<std::size_t>(width) * height);
}

void BM_Save(benchmark::State& state) {
  const CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  // Each iteration writes to the same path, so the folder does not grow with the iteration count.
  // BM_RawEncode uses the same quality of 85.
  const std::string out = Files().folder + "/saved.jpg";
  CDibProcessor processor;
  for (auto _ : state) processor.Save(picture, out.c_str(), 85);
  SetPixelsProcessed(state, picture.PixelCount());
}

void BM_RawEncode(benchmark::State& state) {
  int width = 0, height = 0;
  const std::unique_ptr<JSAMPLE[]> rgb = RawDecode(PathOf(static_cast<int>(state.range(0))), width, height);
  const std::string out = Files().folder + "/raw.jpg";
  for (auto _ : state) RawEncode(out, rgb.get(), width, height, 85);
  SetPixelsProcessed(state, static_cast<std::size_t>(width) * height);
}

void BM_MedianFilter(benchmark::State& state) {
  CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  CDibProcessor processor;
  // The filter costs the same on filtered and unfiltered pixels (no
  // data-dependent branches), so it runs on the same picture again.
  for (auto _ : state) processor.MedianFilter(picture);
  SetPixelsProcessed(state, picture.PixelCount());
}

void BM_MedianPortable(benchmark::State& state) {
  CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  for (auto _ : state) median_internal::MedianFilterWith(picture, median_internal::Kernel::Portable);
  SetPixelsProcessed(state, picture.PixelCount());
}

void BM_MedianFullSort(benchmark::State& state) {
  CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  for (auto _ : state) MedianFilterReference(picture);
  SetPixelsProcessed(state, picture.PixelCount());
}

void BM_Memcpy(benchmark::State& state) {
  const CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  std::vector<std::uint32_t> copy(picture.PixelCount(), 1);  // touched before timing
  for (auto _ : state) {
    std::memcpy(copy.data(), picture.Bits(), picture.PixelCount() * 4);
    // Makes the compiler assume that memory is read here, so that it cannot drop repeated copies
    // as unused.
    benchmark::ClobberMemory();
  }
  SetPixelsProcessed(state, picture.PixelCount());
}

#if LUMISAN_BENCH_OPENCV
void BM_OpenCvMedian(benchmark::State& state) {
  const CDib32 picture = LoadPicture(static_cast<int>(state.range(0)));
  cv::setNumThreads(1);
  // The Mat only wraps the picture's pixels without copying them, so the picture must outlive it.
  // The constructor wants a non-const pointer, but medianBlur only reads its source.
  cv::Mat source(picture.GetHeight(), picture.GetWidth(), CV_8UC4, const_cast<std::uint32_t*>(picture.Bits()));
  // Has the right size and type beforehand, so medianBlur does not allocate its result inside the
  // timed loop.
  cv::Mat result(source.size(), source.type());
  for (auto _ : state) cv::medianBlur(source, result, 3);
  SetPixelsProcessed(state, picture.PixelCount());
}
#endif

// The high-water mark of this process's resident memory, from the kernel's
// per-process accounting (ru_maxrss would also count the parent that
// started it).
long PeakResidentKiB() {
  // Returns -1 if the file cannot be opened or has no VmHWM line. The space in the scan pattern
  // matches any run of blanks or tabs before the number.
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

// Runs open, median and save in a fresh process and reports its peak
// resident size against the size of the 32-bit picture.
void BM_PeakMemory(benchmark::State& state) {
  // Fetching the path here also makes sure that the photograph exists before the child is told to
  // open it.
  const std::string& path = PathOf(static_cast<int>(state.range(0)));
  int width = 0, height = 0;
  // Decoded only for the dimensions; the pixels are freed at once, and this process's memory is
  // not what is measured.
  RawDecode(path, width, height);
  long peakKiB = -1;
  for (auto _ : state) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, so its printf arrives here.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char self[] = "/proc/self/exe";
    char flag[] = "--peak-memory";
    std::string file = path;
    char* argv[] = {self, flag, file.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    // Reads until end of file, which comes only because the parent has already closed its own
    // write end; with that still open, this loop would wait forever.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) ::waitpid(child, &status, 0);
    if (spawned != 0 || std::sscanf(output.c_str(), "peak_kib %ld", &peakKiB) != 1) {
      state.SkipWithError("the measuring process failed");
      return;
    }
  }
  // For 6000 x 4000 pixels of four bytes this is about 91.6 MiB. A peak_per_picture of 2 then
  // means that the process held twice that at its highest point.
  const double pictureMiB = static_cast<double>(width) * height * 4 / (1 << 20);
  state.counters["peak_MiB"] = peakKiB / 1024.0;
  state.counters["picture_MiB"] = pictureMiB;
  state.counters["peak_per_picture"] = peakKiB / 1024.0 / pictureMiB;
}

int RunPeakMemory(const char* path) {
  CDib32 picture;
  CDibProcessor processor;
  processor.Load(picture, path);
  processor.MedianFilter(picture);
  char pattern[] = "/tmp/lumisan-peak-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  const bool saved = processor.Save(picture, (folder + "/out.jpg").c_str(), 85);
  fs::remove_all(folder);
  // The leading "peak_kib %ld" is what BM_PeakMemory scans for, so both must change together.
  // Reading the mark last is enough, since it keeps the highest value reached during load, filter
  // and save.
  std::printf("peak_kib %ld (%dx%d picture, saved: %s)\n", PeakResidentKiB(), picture.GetWidth(),
              picture.GetHeight(), saved ? "yes" : "no");
  return saved ? 0 : 1;
}

// Real time is used because work done on other threads does not appear in the main thread's CPU
// time.
void BothFiles(benchmark::internal::Benchmark* b) {
  b->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Load)->Apply(BothFiles);
BENCHMARK(BM_RawDecode)->Apply(BothFiles);
BENCHMARK(BM_Save)->Apply(BothFiles);
BENCHMARK(BM_RawEncode)->Apply(BothFiles);
BENCHMARK(BM_MedianFilter)->Apply(BothFiles);
BENCHMARK(BM_Memcpy)->Apply(BothFiles);
BENCHMARK(BM_MedianPortable)->Apply(BothFiles);
BENCHMARK(BM_MedianFullSort)->Apply(BothFiles)->Iterations(2);
#if LUMISAN_BENCH_OPENCV
BENCHMARK(BM_OpenCvMedian)->Apply(BothFiles);
#endif
BENCHMARK(BM_PeakMemory)->Apply(BothFiles)->Iterations(1);

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The median of the per-pair ratios subject / reference.
double PairedRatio(const std::function<void()>& subject, const std::function<void()>& reference, int pairs) {
  subject();
  reference();  // warm both
  std::vector<double> ratios;
  for (int i = 0; i < pairs; ++i) {
    double s = 0, r = 0;
    // Even pairs run the subject first and odd pairs the reference, so an advantage from running
    // second does not always fall to the same side.
    if (i % 2 == 0) {
      s = Seconds(subject);
      r = Seconds(reference);
    } else {
      r = Seconds(reference);
      s = Seconds(subject);
    }
    ratios.push_back(s / r);
  }
  std::sort(ratios.begin(), ratios.end());
  // With 15 pairs this is index 7, the exact middle; with an even number it is the upper of the
  // two middle values. pairs must be at least 1, or there is no element to return.
  return ratios[ratios.size() / 2];
}

// TurboJPEG decoding into a fresh picture of the program's layout.
void TurboDecodeIntoPicture(const std::vector<unsigned char>& jpeg, tjhandle tj) {
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &width, &height, &subsampling, &colourspace);
  CDib32 picture;
  picture.Resize(width, height);
  // A pitch of 0 means tightly packed rows of width times four bytes. The input is already in
  // memory, while Load on the other side of the ratio starts from a path.
  tjDecompress2(tj, jpeg.data(), jpeg.size(), reinterpret_cast<unsigned char*>(picture.Bits()), width, 0, height,
                TJPF_BGRX, TJFLAG_BOTTOMUP);
  benchmark::DoNotOptimize(picture.Bits());
}

void TurboEncodeToFile(const CDib32& picture, tjhandle tj, const std::string& path) {
  // A null pointer with size 0 makes TurboJPEG allocate the output itself, so it has to be
  // released with tjFree, also when the file could not be opened.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, reinterpret_cast<const unsigned char*>(picture.Bits()), picture.GetWidth(), 0, picture.GetHeight(),
              TJPF_BGRX, &jpeg, &size, TJSAMP_420, 85, TJFLAG_BOTTOMUP);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file) {
    std::fwrite(jpeg, 1, size, file);
    std::fclose(file);
  }
  tjFree(jpeg);
}

// Returns an empty vector if the file cannot be opened. Reads go in pieces of 65536 bytes until
// one yields nothing.
std::vector<unsigned char> FileBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return bytes;
  unsigned char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

void PrintPairedRatios(int pairs) {
  std::printf("\nRatios measured in interleaved pairs (median of %d per-pair ratios; goal in brackets):\n", pairs);
  tjhandle decoder = tjInitDecompress();
  tjhandle encoder = tjInitCompress();
  // On a machine with one processor both entries are 1 and the same rows are printed twice.
  for (int threads : {1, ProcessorsAvailable()})
  for (int which = 0; which < 2; ++which) {
    SetWorkerThreads(threads);
    const std::string& path = PathOf(which);
    const std::vector<unsigned char> jpeg = FileBytes(path);
    CDib32 picture = LoadPicture(which);
    const std::string ours = Files().folder + "/paired-ours.jpg", theirs = Files().folder + "/paired-turbo.jpg";
    // Filling the buffer with ones touches its pages now, so the timed memcpy does not pay for
    // their first use.
    std::vector<std::uint32_t> copy(picture.PixelCount(), 1);
    CDibProcessor processor;
    // A goal of 0 leaves out the bracket. Goals are only printed for comparison; a ratio above one
    // does not change the exit code.
    auto row = [&](const char* what, double ratio, double goal) {
      std::printf("  %-14s %2d thread%s %-40s %6.2f", NameOf(which), threads, threads == 1 ? " " : "s", what, ratio);
      if (goal > 0) std::printf("  [<= %.2f]", goal);
      std::printf("\n");
    };
    row("Load / TurboJPEG decode into a CDib32",
        PairedRatio(
            [&] {
              CDib32 loaded;
              processor.Load(loaded, path.c_str());
              benchmark::DoNotOptimize(loaded.Bits());
            },
            [&] { TurboDecodeIntoPicture(jpeg, decoder); }, pairs),
        1.15);
    row("Save / TurboJPEG encode + write",
        PairedRatio([&] { processor.Save(picture, ours.c_str(), 85); },
                    [&] { TurboEncodeToFile(picture, encoder, theirs); }, pairs),
        1.15);
    // The median overwrites its picture, so it works on a copy and the original stays unchanged as
    // the source for memcpy and OpenCV.
    CDib32 filtered = picture;
    row("MedianFilter / memcpy",
        PairedRatio([&] { processor.MedianFilter(filtered); },
                    [&] {
                      std::memcpy(copy.data(), picture.Bits(), picture.PixelCount() * 4);
                      benchmark::ClobberMemory();
                    },
                    pairs),
        2.5);
#if LUMISAN_BENCH_OPENCV
    cv::setNumThreads(1);
    const cv::Mat source(picture.GetHeight(), picture.GetWidth(), CV_8UC4, picture.Bits());
    cv::Mat result(source.size(), source.type());
    row("MedianFilter / OpenCV median (1 thread)",
        PairedRatio([&] { processor.MedianFilter(filtered); }, [&] { cv::medianBlur(source, result, 3); }, pairs), 0);
#endif
  }
  tjDestroy(decoder);
  tjDestroy(encoder);
}

}  // namespace

int main(int argc, char** argv) {
  // Checked before the benchmark library is initialised, so that the child measures little beyond
  // the picture work and its output starts with the line the parent expects.
  if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) return RunPeakMemory(argv[2]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // Runs whatever benchmark filter was given, so even a run limited to one case ends with the full
  // set of ratios.
  PrintPairedRatios(15);
  benchmark::Shutdown();
  return 0;
}
