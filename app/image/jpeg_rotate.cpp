// Lossless rotation of JPEG files in the DCT domain: the transform is
// TurboJPEG's, the header check and its limits the codec layer's.
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include "core/file_io.h"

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

bool WithinDecodeLimits(const std::vector<std::uint8_t>& input) {
  jpeg_internal::Decompressor d;
  return d.ReadHeader(input.data(), input.size()) && d.ApplyLimits();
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

  // The transform holds every coefficient of the picture; what a decode may
  // not take, a rotation may not either.
  if (input.empty() || !WithinDecodeLimits(input)) return kRotateReadError;
  std::unique_ptr<void, TransformerDeleter> transformer(tjInitTransform());
  if (!transformer) return kRotateReadError;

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

  if (!writer.Write(output.get(), outputSize) || !writer.Commit()) return kRotateWriteError;
  return kRotateOk;
}

}  // namespace JpegFile
