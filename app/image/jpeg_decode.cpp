// JPEG decoding. Keep in step with jpeg_encode.cpp: a round-trip test holds
// the row order and channel order of the two together.
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include "core/progress.h"

#include <algorithm>
#include <cerrno>
#include <jerror.h>
#include <new>
#include <type_traits>
#include <utility>

namespace jpeg_internal {

void InstallErrorTrap(ErrorTrap& trap) {
  jpeg_std_error(&trap.manager);
  trap.manager.error_exit = [](j_common_ptr info) {
    // manager is the first member, so the library's pointer is the trap's.
    ErrorTrap* self = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, self->message);
    std::longjmp(self->recovery, 1);
  };
  trap.manager.output_message = [](j_common_ptr) {};
  trap.manager.emit_message = [](j_common_ptr info, int level) {
    if (level >= 0) return;  // trace messages
    ++info->err->num_warnings;
    ErrorTrap* self = reinterpret_cast<ErrorTrap*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF) self->sawEndOfFile = true;
    if (info->err->msg_code == JWRN_HIT_MARKER) self->sawMarkerInScan = true;
  };
  trap.message[0] = '\0';
  trap.sawEndOfFile = false;
  trap.sawMarkerInScan = false;
}

int ScanlinePercent(int row, int rows) { return static_cast<int>((row + 2) / static_cast<double>(rows) * 100); }

}  // namespace jpeg_internal

namespace {

using namespace jpeg_internal;

struct FileCloser {
  std::FILE* file;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

// Destroying a decompressor that was never created (or only half) is safe:
// the library only frees what its memory manager holds.
struct Decompressor {
  jpeg_decompress_struct info{};
  ErrorTrap trap;
  bool outOfMemory = false;
  // The data ended before the picture was complete.
  bool cutShort = false;
  Decompressor() {
    InstallErrorTrap(trap);
    info.err = &trap.manager;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;
};

// Four-component files hold ink amounts; Adobe's writers store them
// inverted (255 = no ink), which is what YCCK decodes to as well.
void CmykRowToRgb(const JSAMPLE* cmyk, JSAMPLE* out, int width, bool inverted, J_COLOR_SPACE space) {
  const bool bgrx = space == JCS_EXT_BGRX;
  for (int i = 0; i < width; ++i, cmyk += 4) {
    unsigned c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    const JSAMPLE red = static_cast<JSAMPLE>((c * k + 127) / 255);
    const JSAMPLE green = static_cast<JSAMPLE>((m * k + 127) / 255);
    const JSAMPLE blue = static_cast<JSAMPLE>((y * k + 127) / 255);
    if (bgrx) {
      out[0] = blue;
      out[1] = green;
      out[2] = red;
      out[3] = 0xFF;
      out += 4;
    } else {
      out[0] = red;
      out[1] = green;
      out[2] = blue;
      out += 3;
    }
  }
}

// The data ended and the library had to make up the rest: a scan still
// needed data, or a progressive file's scans never refined every
// coefficient to full precision. A file that lacks only its end marker
// behind complete data draws the premature-end warning too, but is whole.
bool EndedBeforeThePictureWasComplete(const Decompressor& d) {
  if (!d.trap.sawEndOfFile) return false;
  if (d.trap.sawMarkerInScan) return true;
  if (!d.info.progressive_mode || !d.info.coef_bits) return false;
  for (int c = 0; c < d.info.num_components; ++c)
    for (int k = 0; k < DCTSIZE2; ++k)
      if (d.info.coef_bits[c][k] != 0) return true;  // -1: never sent; above 0: not refined
  return false;
}

// Where the coded data comes from: an open file, or bytes in memory.
struct CodedInput {
  std::FILE* file = nullptr;
  const unsigned char* data = nullptr;
  std::size_t size = 0;
};

// Runs inside the caller's recovery frame (a library error jumps past it).
bool ReadHeader(Decompressor& d, const CodedInput& input) {
  jpeg_create_decompress(&d.info);
  if (input.file)
    jpeg_stdio_src(&d.info, input.file);
  else
    jpeg_mem_src(&d.info, input.data, static_cast<unsigned long>(input.size));
  if (jpeg_read_header(&d.info, FALSE) == JPEG_HEADER_OK) return true;
  std::snprintf(d.trap.message, sizeof d.trap.message, "no image in the file");
  return false;
}

// What RunDecode keeps across library calls. The error exit longjmps out of
// RunDecode without running destructors, so nothing here may have one; the
// loop's own locals are scalars.
constexpr int kRowsPerRead = 16;

struct DecodeFrame {
  JSAMPROW targets[kRowsPerRead] = {};
  bool fourComponents = false;
  int width = 0;
  int height = 0;
  JSAMPARRAY cmykRow = nullptr;
  CEventPacer events;
};
static_assert(std::is_trivially_destructible_v<DecodeFrame>, "a longjmp out of RunDecode skips destructors");

// Every libjpeg call of one decode; the only frame the error exit jumps to.
bool RunDecode(Decompressor& d, const CodedInput& input, int scaleDenominator, DecodeSink& sink) {
  if (setjmp(d.trap.recovery)) return false;
  if (!ReadHeader(d, input)) return false;
  DecodeFrame f;
  d.info.scale_num = 1;
  d.info.scale_denom = static_cast<unsigned>(scaleDenominator);
  f.fourComponents = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
  d.info.out_color_space = f.fourComponents ? JCS_CMYK : sink.OutputSpace();
  if (!ApplyDecodeLimits(d.info, d.trap.message, sizeof d.trap.message)) return false;
  jpeg_start_decompress(&d.info);

  f.width = static_cast<int>(d.info.output_width);
  f.height = static_cast<int>(d.info.output_height);
  if (!sink.Begin(f.width, f.height)) {
    d.outOfMemory = true;
    return false;
  }
  if (f.fourComponents)
    f.cmykRow = (*d.info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&d.info), JPOOL_IMAGE,
                                            static_cast<JDIMENSION>(f.width) * 4, 1);
  while (d.info.output_scanline < d.info.output_height) {
    const int row = static_cast<int>(d.info.output_scanline);
    // Several rows a call: the library then works through whole row groups
    // (two rows for 4:2:0) without a round trip per row.
    const int wanted = f.fourComponents ? 1 : std::min(kRowsPerRead, f.height - row);
    for (int k = 0; k < wanted; ++k) f.targets[k] = sink.RowBuffer(row + k);
    f.events.Tick();
    JSAMPARRAY destination = f.fourComponents ? f.cmykRow : f.targets;
    const int got = static_cast<int>(jpeg_read_scanlines(&d.info, destination, static_cast<JDIMENSION>(wanted)));
    if (got < 1) {
      std::snprintf(d.trap.message, sizeof d.trap.message, "the decoder stopped at row %d", row);
      return false;
    }
    for (int k = 0; k < got; ++k) {
      const int done = row + k;
      if (done == f.height - 1) {
        UserInterface().SetProgress(0);
      } else if (const int percent = ScanlinePercent(done, f.height); percent % 5 == 0) {
        UserInterface().SetProgress(percent);
      }
      if (f.fourComponents) CmykRowToRgb(f.cmykRow[0], f.targets[k], f.width, d.info.saw_Adobe_marker, sink.OutputSpace());
      sink.RowDone(done);
    }
  }
  d.cutShort = EndedBeforeThePictureWasComplete(d);
  jpeg_finish_decompress(&d.info);
  return true;
}

bool RunHeader(Decompressor& d, std::FILE* file, int& width, int& height) {
  if (setjmp(d.trap.recovery)) return false;
  CodedInput input;
  input.file = file;
  if (!ReadHeader(d, input)) return false;
  width = static_cast<int>(d.info.image_width);
  height = static_cast<int>(d.info.image_height);
  return true;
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

}  // namespace

namespace {

IoResult Decode(const CodedInput& input, const char* name, int scaleDenominator, DecodeSink& sink, bool* endedEarly) {
  Decompressor decompressor;
  if (RunDecode(decompressor, input, scaleDenominator < 1 ? 1 : scaleDenominator, sink)) {
    if (endedEarly) *endedEarly = decompressor.cutShort;
    return IoResult::Success();
  }
  sink.Abort();
  if (decompressor.outOfMemory) return IoResult::Failure(std::string("no memory for the picture of ") + name);
  return IoResult::Failure(std::string(name) + ": " + decompressor.trap.message);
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
  Decompressor decompressor;
  int w = 0, h = 0;
  if (!RunHeader(decompressor, file, w, h)) return IoResult::Failure(std::string(path) + ": " + decompressor.trap.message);
  width = w;
  height = h;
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

bool GetDimensions(const char* path, int& width, int& height) {
  return path && ReadJpegDimensions(path, width, height).ok();
}

}  // namespace JpegFile
