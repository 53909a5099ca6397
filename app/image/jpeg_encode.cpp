// JPEG encoding. Keep in step with jpeg_decode.cpp (row order top-down,
// channels red, green, blue at the RGB interface).
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include "core/user_interface.h"

#include <jerror.h>
#include <memory>

namespace {

using namespace jpeg_internal;

// A libjpeg destination that passes the compressed bytes to an all-or-nothing
// writer in large pieces. A write failure becomes a library error, so it
// reaches the one recovery point of the encode.
struct WriterDestination {
  jpeg_destination_mgr manager;  // first member: the library's pointer is ours
  CAtomicFileWriter* writer;
  JOCTET buffer[1 << 16];

  static WriterDestination& Of(j_compress_ptr info) { return *reinterpret_cast<WriterDestination*>(info->dest); }

  static void Init(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    self.manager.next_output_byte = self.buffer;
    self.manager.free_in_buffer = sizeof self.buffer;
  }
  static boolean Empty(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    if (!self.writer->Write(self.buffer, sizeof self.buffer)) ERREXIT(info, JERR_FILE_WRITE);
    Init(info);
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    const std::size_t used = sizeof self.buffer - self.manager.free_in_buffer;
    if (used > 0 && !self.writer->Write(self.buffer, used)) ERREXIT(info, JERR_FILE_WRITE);
  }
};

struct Compressor {
  jpeg_compress_struct info{};
  ErrorTrap trap;
  Compressor() {
    InstallErrorTrap(trap);
    info.err = &trap.manager;
  }
  ~Compressor() { jpeg_destroy_compress(&info); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
};

// Every libjpeg call of one encode; the only frame the error exit jumps to.
// Its locals are scalars: the longjmp out of it runs no destructors.
bool RunEncode(Compressor& c, WriterDestination& destination, const EncodeSource& source, int width, int height,
               int quality) {
  if (setjmp(c.trap.recovery)) return false;
  jpeg_create_compress(&c.info);
  c.info.dest = &destination.manager;
  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(height);
  c.info.input_components = source.InputSpace() == JCS_EXT_BGRX ? 4 : 3;
  c.info.in_color_space = source.InputSpace();
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality, TRUE);
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    const int row = static_cast<int>(c.info.next_scanline);
    if (const int percent = ScanlinePercent(row, height); percent % 5 == 0) UserInterface().SetProgress(percent);
    // The library never writes through the row pointer it is given.
    JSAMPROW rowPointer = const_cast<JSAMPROW>(source.Row(row));
    jpeg_write_scanlines(&c.info, &rowPointer, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

class RgbBufferSource : public EncodeSource {
 public:
  RgbBufferSource(const JSAMPLE* rgb, int width) : m_rgb(rgb), m_width(width) {}
  J_COLOR_SPACE InputSpace() const override { return JCS_RGB; }
  const JSAMPLE* Row(int row) const override { return m_rgb + static_cast<std::size_t>(row) * m_width * 3; }

 private:
  const JSAMPLE* m_rgb;
  int m_width;
};

}  // namespace

namespace jpeg_internal {

IoResult EncodeJpegFile(const char* path, const EncodeSource& source, int width, int height, int quality) {
  if (width <= 0 || height <= 0) return IoResult::Failure("nothing to encode");
  CAtomicFileWriter writer;
  if (IoResult opened = writer.Open(path); !opened) return opened;
  // Heap-held: the 64 KiB buffer is too large for a comfortable stack frame.
  auto destination = std::make_unique<WriterDestination>();
  destination->manager.init_destination = &WriterDestination::Init;
  destination->manager.empty_output_buffer = &WriterDestination::Empty;
  destination->manager.term_destination = &WriterDestination::Term;
  destination->writer = &writer;
  Compressor compressor;
  if (!RunEncode(compressor, *destination, source, width, height, quality < 0 ? 0 : quality > 100 ? 100 : quality)) {
    if (!writer.Status()) return writer.Status();
    return IoResult::Failure(std::string(path) + ": " + compressor.trap.message);
  }
  return writer.Commit();
}

}  // namespace jpeg_internal

namespace JpegFile {

bool WriteRgb(const char* path, const BYTE* rgb, unsigned width, unsigned height, bool /*colour*/, int quality) {
  if (!path || !rgb || width == 0 || height == 0) return false;
  // libjpeg's dimension limit is far below what int holds.
  if (width > JPEG_MAX_DIMENSION || height > JPEG_MAX_DIMENSION) return false;
  RgbBufferSource source(rgb, static_cast<int>(width));
  return EncodeJpegFile(path, source, static_cast<int>(width), static_cast<int>(height), quality).ok();
}

}  // namespace JpegFile
