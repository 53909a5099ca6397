// The references the whole-process benchmarks compare lumisan against, each
// a plain program doing the same work with the libraries called directly,
// and the maker of the benchmark's photographs.
//
//   reference_tools decode-encode IN OUT QUALITY   TurboJPEG decode + encode
//   reference_tools glued-median IN OUT QUALITY    + OpenCV's 3 x 3 median on
//                                                  huge-page buffers, one thread
//   reference_tools rotations IN FOLDER            decode, two lossless
//                                                  rotations and their decodes
//   reference_tools make-photo FIXTURE OUT WIDTH HEIGHT SEED
//                                                  a photograph of that size from
//                                                  the fixture, noise added, its
//                                                  EXIF block kept, 4:2:0 q92
//   reference_tools make-dark FIXTURE OUT WIDTH HEIGHT HOT_PIXELS
//                                                  a dark-noise exposure with that
//                                                  many hot pixels, the fixture's
//                                                  EXIF block
//
// Every failure prints a reason and exits 1, so no benchmark measures a
// reference that did not do its work.
#include <turbojpeg.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if LUMISAN_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "reference_tools: %s\n", what.c_str());
  std::exit(1);
}

std::vector<unsigned char> ReadFile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) Die(std::string("cannot open ") + path);
  std::vector<unsigned char> bytes;
  unsigned char buffer[1 << 16];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(file);
  return bytes;
}

void WriteFile(const char* path, const unsigned char* data, std::size_t size) {
  std::FILE* file = std::fopen(path, "wb");
  if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
    Die(std::string("cannot write ") + path);
}

// Pixel buffers on transparent huge pages where the kernel gives them: what a
// tuned program does for a picture of 100 MiB.
struct HugeBuffer {
  unsigned char* data = nullptr;
  std::size_t size = 0;
  explicit HugeBuffer(std::size_t bytes) : size(bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) Die("no memory");
    ::madvise(p, bytes, MADV_HUGEPAGE);
    data = static_cast<unsigned char*>(p);
  }
  ~HugeBuffer() { ::munmap(data, size); }
  HugeBuffer(const HugeBuffer&) = delete;
  HugeBuffer& operator=(const HugeBuffer&) = delete;
};

struct Picture {
  int width = 0;
  int height = 0;
};

Picture Decode(tjhandle tj, const std::vector<unsigned char>& jpeg, unsigned char* into, int pixelFormat) {
  Picture p;
  int subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj, jpeg.data(), jpeg.size(), &p.width, &p.height, &subsampling, &colourspace) != 0)
    Die(std::string("decode header: ") + tjGetErrorStr2(tj));
  if (into && tjDecompress2(tj, jpeg.data(), jpeg.size(), into, p.width, 0, p.height, pixelFormat, 0) != 0)
    Die(std::string("decode: ") + tjGetErrorStr2(tj));
  return p;
}

void EncodeToFile(const unsigned char* pixels, Picture p, int pixelFormat, int quality, const char* out,
                  const std::vector<unsigned char>& app1 = {}) {
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, pixels, p.width, 0, p.height, pixelFormat, &jpeg, &size, TJSAMP_420, quality, 0) != 0)
    Die(std::string("encode: ") + tjGetErrorStr2(tj));
  if (app1.empty()) {
    WriteFile(out, jpeg, size);
  } else {
    // The camera's block right behind the start of image, as cameras write it.
    std::vector<unsigned char> file(jpeg, jpeg + 2);
    file.insert(file.end(), app1.begin(), app1.end());
    file.insert(file.end(), jpeg + 2, jpeg + size);
    WriteFile(out, file.data(), file.size());
  }
  tjFree(jpeg);
  tjDestroy(tj);
}

// The first APP1 segment (marker included) of a JPEG file.
std::vector<unsigned char> App1Of(const std::vector<unsigned char>& jpeg) {
  for (std::size_t at = 2; at + 4 <= jpeg.size() && jpeg[at] == 0xFF;) {
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (jpeg[at + 1] == 0xE1) return {jpeg.begin() + at, jpeg.begin() + at + 2 + length};
    if (jpeg[at + 1] == 0xDA) break;
    at += 2 + length;
  }
  return {};
}

int DecodeEncode(const char* in, const char* out, int quality) {
  const std::vector<unsigned char> jpeg = ReadFile(in);
  tjhandle tj = tjInitDecompress();
  const Picture p = Decode(tj, jpeg, nullptr, TJPF_BGRX);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(p.width) * p.height * 4);
  Decode(tj, jpeg, pixels.data(), TJPF_BGRX);
  tjDestroy(tj);
  EncodeToFile(pixels.data(), p, TJPF_BGRX, quality, out);
  return 0;
}

int GluedMedian(const char* in, const char* out, int quality) {
#if LUMISAN_BENCH_OPENCV
  const std::vector<unsigned char> jpeg = ReadFile(in);
  tjhandle tj = tjInitDecompress();
  const Picture p = Decode(tj, jpeg, nullptr, TJPF_BGRX);
  const std::size_t bytes = static_cast<std::size_t>(p.width) * p.height * 4;
  HugeBuffer source(bytes), filtered(bytes);
  Decode(tj, jpeg, source.data, TJPF_BGRX);
  tjDestroy(tj);
  cv::setNumThreads(1);
  const cv::Mat from(p.height, p.width, CV_8UC4, source.data);
  cv::Mat to(p.height, p.width, CV_8UC4, filtered.data);
  cv::medianBlur(from, to, 3);
  EncodeToFile(filtered.data, p, TJPF_BGRX, quality, out);
  return 0;
#else
  (void)in, (void)out, (void)quality;
  Die("built without OpenCV (install libopencv-dev and reconfigure)");
#endif
}

int Rotations(const char* in, const std::string& folder) {
  const std::vector<unsigned char> jpeg = ReadFile(in);
  tjhandle decoder = tjInitDecompress();
  const Picture p = Decode(decoder, jpeg, nullptr, TJPF_BGRX);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(p.width) * p.height * 4);
  Decode(decoder, jpeg, pixels.data(), TJPF_BGRX);
  tjhandle transformer = tjInitTransform();
  const int operations[] = {TJXOP_ROT90, TJXOP_ROT270};
  for (int op : operations) {
    tjtransform transform{};
    transform.op = op;
    unsigned char* rotated = nullptr;
    unsigned long size = 0;
    if (tjTransform(transformer, jpeg.data(), jpeg.size(), 1, &rotated, &size, &transform, 0) != 0)
      Die(std::string("transform: ") + tjGetErrorStr2(transformer));
    const std::string path = folder + (op == TJXOP_ROT90 ? "/rotated-90.jpg" : "/rotated-270.jpg");
    WriteFile(path.c_str(), rotated, size);
    tjFree(rotated);
    const std::vector<unsigned char> again = ReadFile(path.c_str());
    Decode(decoder, again, pixels.data(), TJPF_BGRX);
  }
  tjDestroy(transformer);
  tjDestroy(decoder);
  return 0;
}

// The fixture scaled to width x height (nearest pixel) with sensor-like
// noise, so that every made photograph is different and as hard to code.
int MakePhoto(const char* fixture, const char* out, int width, int height, unsigned seed) {
  const std::vector<unsigned char> jpeg = ReadFile(fixture);
  tjhandle tj = tjInitDecompress();
  const Picture p = Decode(tj, jpeg, nullptr, TJPF_RGB);
  std::vector<unsigned char> source(static_cast<std::size_t>(p.width) * p.height * 3);
  Decode(tj, jpeg, source.data(), TJPF_RGB);
  tjDestroy(tj);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 4.0f);
  const int shiftX = static_cast<int>(seed * 7 % 64), shiftY = static_cast<int>(seed * 5 % 64);
  for (int y = 0; y < height; ++y) {
    const int sy = std::min(p.height - 1, (y + shiftY) * p.height / (height + 64));
    for (int x = 0; x < width; ++x) {
      const int sx = std::min(p.width - 1, (x + shiftX) * p.width / (width + 64));
      const unsigned char* from = &source[(static_cast<std::size_t>(sy) * p.width + sx) * 3];
      unsigned char* to = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      for (int c = 0; c < 3; ++c) to[c] = static_cast<unsigned char>(std::clamp(from[c] + noise(random), 0.0f, 255.0f));
    }
  }
  EncodeToFile(pixels.data(), {width, height}, TJPF_RGB, 92, out, App1Of(jpeg));
  return 0;
}

int MakeDark(const char* fixture, const char* out, int width, int height, int hotPixels) {
  const std::vector<unsigned char> jpeg = ReadFile(fixture);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> low(0, 6);
  for (unsigned char& v : pixels) v = static_cast<unsigned char>(low(random));
  std::uniform_int_distribution<std::size_t> where(0, static_cast<std::size_t>(width) * height - 1);
  for (int i = 0; i < hotPixels; ++i) std::fill_n(&pixels[where(random) * 3], 3, 255);
  // High quality, so the hot pixels survive the coding.
  tjhandle tj = tjInitCompress();
  unsigned char* coded = nullptr;
  unsigned long size = 0;
  if (tjCompress2(tj, pixels.data(), width, 0, height, TJPF_RGB, &coded, &size, TJSAMP_444, 98, 0) != 0)
    Die(std::string("encode: ") + tjGetErrorStr2(tj));
  const std::vector<unsigned char> app1 = App1Of(jpeg);
  std::vector<unsigned char> file(coded, coded + 2);
  file.insert(file.end(), app1.begin(), app1.end());
  file.insert(file.end(), coded + 2, coded + size);
  WriteFile(out, file.data(), file.size());
  tjFree(coded);
  tjDestroy(tj);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "decode-encode" && argc == 5) return DecodeEncode(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "glued-median" && argc == 5) return GluedMedian(argv[2], argv[3], std::atoi(argv[4]));
  if (mode == "rotations" && argc == 4) return Rotations(argv[2], argv[3]);
  if (mode == "make-photo" && argc == 7)
    return MakePhoto(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), static_cast<unsigned>(std::atoi(argv[6])));
  if (mode == "make-dark" && argc == 7)
    return MakeDark(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
  std::fprintf(stderr, "usage: see the comment at the top of reference_tools.cpp\n");
  return 2;
}
