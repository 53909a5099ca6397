// Lossless rotation of JPEG files in the DCT domain.
#include "image/jpeg_file.h"

#include "core/file_io.h"

#include <cstring>
#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace {

// Rotation reads the whole source; camera files are far below this.
constexpr std::size_t kMaxSourceBytes = std::size_t(1) << 30;

struct TransformerDeleter {
  void operator()(void* handle) const { tjDestroy(handle); }
};
struct OutputDeleter {
  void operator()(unsigned char* bytes) const { tjFree(bytes); }
};

bool IsJfifApp0(const unsigned char* segment, std::size_t available) {
  return available >= 9 && segment[0] == 0xFF && segment[1] == 0xE0 && std::memcmp(segment + 4, "JFIF\0", 5) == 0;
}

// True when one of the markers before the first frame or scan is a JFIF APP0.
bool HasJfifApp0(const std::vector<std::uint8_t>& jpeg) {
  std::size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const unsigned marker = jpeg[at + 1];
    if (marker < 0xE0 && marker != 0xFE && marker != 0xDB && marker != 0xC4 && marker != 0xDD) return false;
    if (IsJfifApp0(jpeg.data() + at, jpeg.size() - at)) return true;
    at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  return false;
}

// The transformer writes a JFIF header of its own for colour files; the
// rotated file carries exactly the source's markers instead, so a file
// without one (many cameras write EXIF first) keeps its layout.
void DropAddedJfifHeader(const std::vector<std::uint8_t>& source, unsigned char* output, unsigned long& size) {
  if (HasJfifApp0(source) || size < 4 || !IsJfifApp0(output + 2, size - 2)) return;
  const std::size_t length = 2 + (static_cast<std::size_t>(output[4]) << 8 | output[5]);
  if (2 + length > size) return;
  std::memmove(output + 2, output + 2 + length, size - 2 - length);
  size -= static_cast<unsigned long>(length);
}

int TransformOperation(int direction) {
  switch (direction) {
    case 1: return TJXOP_ROT90;
    case 2: return TJXOP_ROT180;
    case 3: return TJXOP_ROT270;
    default: return -1;
  }
}

}  // namespace

namespace JpegFile {

int RotateFile(int direction, const char* source, const char* destination) {
  const int operation = TransformOperation(direction);
  if (operation < 0) return kRotateBadDirection;
  if (!source || !destination) return kRotateCannotOpenSource;

  std::vector<std::uint8_t> input;
  if (!ReadWholeFile(source, input, kMaxSourceBytes)) return kRotateCannotOpenSource;
  CAtomicFileWriter writer;
  if (!writer.Open(destination)) return kRotateCannotOpenDestination;

  std::unique_ptr<void, TransformerDeleter> transformer(tjInitTransform());
  if (!transformer) return kRotateReadError;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (input.empty() || tjDecompressHeader3(transformer.get(), input.data(), input.size(), &width, &height,
                                           &subsampling, &colourspace) != 0)
    return kRotateReadError;

  tjtransform transform{};
  transform.op = operation;
  transform.options = 0;  // no trimming, colour kept, all markers copied
  unsigned char* rawOutput = nullptr;
  unsigned long outputSize = 0;
  const int failed = tjTransform(transformer.get(), input.data(), input.size(), 1, &rawOutput, &outputSize, &transform, 0);
  std::unique_ptr<unsigned char, OutputDeleter> output(rawOutput);
  // The source decoded (its header did); what fails inside the transform is
  // reading its coefficients.
  if (failed != 0 || !output) return kRotateReadError;

  DropAddedJfifHeader(input, output.get(), outputSize);
  if (!writer.Write(output.get(), outputSize) || !writer.Commit()) return kRotateWriteError;
  return kRotateOk;
}

}  // namespace JpegFile
