// JPEG decoding. Keep in step with jpeg_encode.cpp: a round-trip test holds
// the row order and channel order of the two together.
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace {

using namespace jpeg_internal;

struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// Where the coded data comes from: an open file, or bytes in memory.
struct CodedInput {
  std::FILE* file = nullptr;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

bool ReadHeader(Decompressor& d, const CodedInput& input) {
  return input.file ? d.ReadHeader(input.file) : d.ReadHeader(input.data, input.size);
}

// The RGB buffer of JpegFile::ReadRgb.
class RgbBufferSink : public DecodeSink {
 public:
  J_COLOR_SPACE OutputSpace() const override { return JCS_RGB; }
  bool Begin(int width, int height) override {
    m_width = width;
    m_height = height;
    m_buffer = new (std::nothrow) JSAMPLE[static_cast<std::size_t>(width) * height * 3];
    return m_buffer != nullptr;
  }
  JSAMPLE* RowBuffer(int row) override { return m_buffer + static_cast<std::size_t>(row) * m_width * 3; }
  void Abort() override {
    delete[] m_buffer;
    m_buffer = nullptr;
    m_width = m_height = 0;
  }
  JSAMPLE* Release(int& width, int& height) {
    width = m_width;
    height = m_height;
    return std::exchange(m_buffer, nullptr);
  }
  ~RgbBufferSink() override { delete[] m_buffer; }

 private:
  JSAMPLE* m_buffer = nullptr;
  int m_width = 0;
  int m_height = 0;
};

// The coded bytes left behind the header: in the source's buffer, and in
// the file past it.
std::uint64_t BytesLeft(const Decompressor& d, const CodedInput& input) {
  std::uint64_t left = d.info.src ? d.info.src->bytes_in_buffer : 0;
  if (input.file) {
    struct stat info {};
    const long at = std::ftell(input.file);
    if (::fstat(::fileno(input.file), &info) == 0 && at >= 0 && info.st_size > at)
      left += static_cast<std::uint64_t>(info.st_size - at);
  }
  return left;
}

// True when the data cannot hold the picture the header claims: Huffman
// coding spends at least 2 bits on every block of a sequential file (a DC
// difference and an end of block) and 1 on every block of a progressive
// one (its first DC scan). So a few kilobytes claiming 23170 x 23170 are
// known cut short before gigabytes are given to them. Arithmetic coding
// has no such floor.
bool ClaimsMoreThanItHolds(const Decompressor& d, std::uint64_t bytesLeft) {
  if (d.info.arith_code) return false;
  std::uint64_t blocks = 0;
  for (int c = 0; c < d.info.num_components; ++c)
    blocks += std::uint64_t{d.info.comp_info[c].width_in_blocks} * d.info.comp_info[c].height_in_blocks;
  const std::uint64_t leastBits = blocks * (d.info.progressive_mode ? 1 : 2);
  return bytesLeft * 8 < leastBits;
}

IoResult Decode(const CodedInput& input, const char* name, int scaleDenominator, DecodeSink& sink, bool* endedEarly) {
  Decompressor d;
  bool outOfMemory = false;
  if (ReadHeader(d, input)) {
    if (ClaimsMoreThanItHolds(d, BytesLeft(d, input))) {
      if (endedEarly) *endedEarly = true;
      sink.Abort();
      return IoResult::Failure(std::string(name) + ": its data holds far less than the picture its header claims");
    }
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned>(scaleDenominator < 1 ? 1 : scaleDenominator);
    const bool fourComponents = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = fourComponents ? JCS_CMYK : sink.OutputSpace();
    if (d.ApplyLimits() && d.Start() && ReadRows(d, sink, sink.Silent() ? RowProgress::Silent : RowProgress::Decode, &outOfMemory)) {
      const bool cutShort = d.EndedBeforeThePictureWasComplete();
      if (d.Run([&] { jpeg_finish_decompress(&d.info); })) {
        if (endedEarly) *endedEarly = cutShort;
        return IoResult::Success();
      }
    }
  }
  sink.Abort();
  if (outOfMemory) return IoResult::Failure(std::string("no memory for the picture of ") + name);
  return IoResult::Failure(std::string(name) + ": " + d.Message());
}

}  // namespace

namespace jpeg_internal {

IoResult DecodeJpegFile(const char* path, long startOffset, int scaleDenominator, DecodeSink& sink,
                        bool* endedEarly) {
  if (endedEarly) *endedEarly = false;
  IoResult opened = IoResult::Success();
  std::FILE* file = OpenRegularFileStream(path, &opened);
  if (!file) return opened;
  FileCloser closer{file};
  // The library asks for 4 KiB at a time; a camera file is read in a few
  // large pieces instead.
  std::setvbuf(file, nullptr, _IOFBF, 1 << 20);
  if (startOffset > 0 && std::fseek(file, startOffset, SEEK_SET) != 0) {
    sink.Abort();
    return IoResult::FromErrno(std::string("cannot seek in ") + path, errno);
  }
  CodedInput input;
  input.file = file;
  return Decode(input, path, scaleDenominator, sink, endedEarly);
}

IoResult DecodeJpegBytes(const std::uint8_t* data, std::size_t size, const char* name, int scaleDenominator,
                         DecodeSink& sink, bool* endedEarly) {
  if (endedEarly) *endedEarly = false;
  CodedInput input;
  input.data = data;
  input.size = size;
  return Decode(input, name, scaleDenominator, sink, endedEarly);
}

IoResult ReadJpegDimensions(const char* path, int& width, int& height) {
  width = height = 0;
  IoResult opened = IoResult::Success();
  std::FILE* file = OpenRegularFileStream(path, &opened);
  if (!file) return opened;
  FileCloser closer{file};
  Decompressor d;
  if (!d.ReadHeader(file)) return IoResult::Failure(std::string(path) + ": " + d.Message());
  width = static_cast<int>(d.info.image_width);
  height = static_cast<int>(d.info.image_height);
  return IoResult::Success();
}

}  // namespace jpeg_internal

namespace JpegFile {

BYTE* ReadRgb(const char* path, int& width, int& height, float scaleFactor, long startOffset) {
  width = height = 0;
  if (!path) return nullptr;
  RgbBufferSink sink;
  const int denominator = scaleFactor >= 1.0f && scaleFactor < 65536.0f ? static_cast<int>(scaleFactor) : 1;
  if (!DecodeJpegFile(path, startOffset, denominator, sink)) return nullptr;
  return sink.Release(width, height);
}

void FreeRgb(BYTE* buffer) { delete[] buffer; }

namespace {

class ReceiverSink : public DecodeSink {
 public:
  explicit ReceiverSink(CRowReceiver& receiver) : m_receiver(receiver) {}
  J_COLOR_SPACE OutputSpace() const override { return JCS_EXT_BGRX; }
  bool Begin(int width, int height) override { return m_receiver.Begin(width, height); }
  JSAMPLE* RowBuffer(int row) override { return m_receiver.Row(row); }
  void RowDone(int row) override { m_receiver.RowDone(row); }
  void Abort() override {}
  bool Silent() const override { return true; }

 private:
  CRowReceiver& m_receiver;
};

}  // namespace

bool StreamRows(const char* path, CRowReceiver& receiver, std::string* reason) {
  if (!path) return false;
  ReceiverSink sink(receiver);
  const IoResult decoded = DecodeJpegFile(path, 0, 1, sink);
  if (!decoded && reason) *reason = decoded.reason();
  return decoded.ok();
}

bool GetDimensions(const char* path, int& width, int& height) {
  return path && ReadJpegDimensions(path, width, height).ok();
}

}  // namespace JpegFile
