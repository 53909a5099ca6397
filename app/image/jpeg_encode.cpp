// JPEG encoding. Keep in step with jpeg_decode.cpp (row order top-down,
// channels red, green, blue at the RGB interface).
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <memory>
#include <string>

namespace {

using namespace jpeg_internal;

// A libjpeg destination that passes the compressed bytes on in large pieces,
// to an all-or-nothing file writer or to memory. A write failure becomes a
// library error, so it reaches the one recovery point of the encode.
struct WriterDestination {
  jpeg_destination_mgr manager;  // first member: the library's pointer is ours
  std::function<bool(const JOCTET*, std::size_t)> write;
  JOCTET buffer[1 << 16];

  static WriterDestination& Of(j_compress_ptr info) { return *reinterpret_cast<WriterDestination*>(info->dest); }

  static void Init(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    self.manager.next_output_byte = self.buffer;
    self.manager.free_in_buffer = sizeof self.buffer;
  }
  static boolean Empty(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    if (!self.write(self.buffer, sizeof self.buffer)) ERREXIT(info, JERR_FILE_WRITE);
    Init(info);
    return TRUE;
  }
  static void Term(j_compress_ptr info) {
    WriterDestination& self = Of(info);
    const std::size_t used = sizeof self.buffer - self.manager.free_in_buffer;
    if (used > 0 && !self.write(self.buffer, used)) ERREXIT(info, JERR_FILE_WRITE);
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

// Every libjpeg call of one encode of rows [first, first + rows) of the
// source as a picture of its own; the only frame the error exit jumps to.
// Its locals are scalars: the longjmp out of it runs no destructors. Only
// the user-interface thread passes reportProgress.
bool RunEncode(Compressor& c, WriterDestination& destination, const EncodeSource& source, int width, int first,
               int rows, int quality, bool reportProgress) {
  if (setjmp(c.trap.recovery)) return false;
  jpeg_create_compress(&c.info);
  c.info.dest = &destination.manager;
  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(rows);
  c.info.input_components = source.InputSpace() == JCS_EXT_BGRX ? 4 : 3;
  c.info.in_color_space = source.InputSpace();
  jpeg_set_defaults(&c.info);
  jpeg_set_quality(&c.info, quality, TRUE);
  jpeg_start_compress(&c.info, TRUE);
  while (c.info.next_scanline < c.info.image_height) {
    const int row = static_cast<int>(c.info.next_scanline);
    if (reportProgress)
      if (const int percent = ScanlinePercent(row, rows); percent % 5 == 0) UserInterface().SetProgress(percent);
    // The library never writes through the row pointer it is given.
    JSAMPROW rowPointer = const_cast<JSAMPROW>(source.Row(first + row));
    jpeg_write_scanlines(&c.info, &rowPointer, 1);
  }
  jpeg_finish_compress(&c.info);
  return true;
}

// Runs one encode into write; the library's failure reason, if any.
bool EncodeInto(const std::function<bool(const JOCTET*, std::size_t)>& write, const EncodeSource& source, int width,
                int first, int rows, int quality, bool reportProgress, std::string* reason) {
  // Heap-held: the 64 KiB buffer is too large for a comfortable stack frame.
  auto destination = std::make_unique<WriterDestination>();
  destination->manager.init_destination = &WriterDestination::Init;
  destination->manager.empty_output_buffer = &WriterDestination::Empty;
  destination->manager.term_destination = &WriterDestination::Term;
  destination->write = write;
  Compressor compressor;
  if (RunEncode(compressor, *destination, source, width, first, rows,
                quality < 0 ? 0 : quality > 100 ? 100 : quality, reportProgress))
    return true;
  *reason = compressor.trap.message;
  return false;
}

// Large pictures are encoded in bands of MCU rows on all cores, each band a
// restart interval of one baseline file: the bands are coded apart (as
// small pictures of their own, whose DC predictions start at zero as they
// do behind a restart marker) and joined behind one header that declares
// the interval. The layout depends on the picture's size only, so the file
// is the same bytes whatever the number of threads; it is the file the
// library writes itself with that restart interval. Each band adds a
// 2-byte marker, padding and fresh DC predictions: a few bytes either way
// (a 24-megapixel photograph at quality 85 came out 60 bytes smaller).
constexpr int kMcuSize = 16;      // the library's defaults subsample chroma 2 x 2
constexpr int kBandMcuRows = 8;   // 128 rows: 32 bands for 4000 rows
constexpr long long kMinBandedPixels = 1LL << 20;

int BandCount(int width, int height) {
  if (static_cast<long long>(width) * height < kMinBandedPixels) return 1;
  const int bandRows = kMcuSize * kBandMcuRows;
  return (height + bandRows - 1) / bandRows;
}

// Offsets in one band's file: where its entropy-coded data starts (behind
// the scan header) and the frame header's height field. False when the
// file is not laid out as the library writes it with its defaults.
struct BandLayout {
  std::size_t scanData = 0;
  std::size_t heightField = 0;
};
bool FindLayout(const std::vector<std::uint8_t>& file, BandLayout* layout) {
  std::size_t at = 2;
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const std::uint8_t marker = file[at + 1];
    const std::size_t length = static_cast<std::size_t>(file[at + 2]) << 8 | file[at + 3];
    if (marker == 0xC0) {
      // Three components, luminance sampled 2 x 2: the MCU is 16 x 16.
      if (at + 2 + length > file.size() || length < 17 || file[at + 9] != 3 || file[at + 11] != 0x22) return false;
      layout->heightField = at + 5;
    }
    if (marker == 0xDA) {
      layout->scanData = at + 2 + length;
      return layout->heightField != 0 && layout->scanData + 2 <= file.size() && file[file.size() - 2] == 0xFF &&
             file[file.size() - 1] == 0xD9;
    }
    at += 2 + length;
  }
  return false;
}

// The banded file; false with the reason when a band failed.
bool EncodeBands(const EncodeSource& source, int width, int height, int quality, std::vector<std::uint8_t>& out,
                 std::string* reason) {
  const int bands = BandCount(width, height);
  const int bandRows = kMcuSize * kBandMcuRows;
  std::vector<std::vector<std::uint8_t>> coded(static_cast<std::size_t>(bands));
  std::vector<std::string> failures(static_cast<std::size_t>(bands));
  std::atomic<int> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(bands, [&](int b) {
    const auto i = static_cast<std::size_t>(b);
    const int first = b * bandRows;
    const int rows = std::min(bandRows, height - first);
    const auto write = [&](const JOCTET* data, std::size_t size) {
      coded[i].insert(coded[i].end(), data, data + size);
      return true;
    };
    if (!EncodeInto(write, source, width, first, rows, quality, false, &failures[i]) && failures[i].empty())
      failures[i] = "band " + std::to_string(b) + " could not be encoded";
    const int finished = done.fetch_add(1) + 1;
    // Only the user-interface thread reaches the user.
    if (std::this_thread::get_id() == caller) UserInterface().SetProgress(finished * 100 / bands / 5 * 5);
  });
  for (const std::string& failure : failures)
    if (!failure.empty()) {
      *reason = failure;
      return false;
    }
  BandLayout first;
  if (!FindLayout(coded[0], &first)) {
    *reason = "the encoder wrote an unexpected header";
    return false;
  }
  // Band 0's headers with the whole height, the restart interval, then
  // every band's data with a restart marker between two bands.
  const auto& head = coded[0];
  out.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(first.scanData));
  out[first.heightField] = static_cast<std::uint8_t>(height >> 8);
  out[first.heightField + 1] = static_cast<std::uint8_t>(height);
  std::size_t sosStart = 2;
  for (std::size_t at = 2; at + 4 <= head.size();) {
    if (head[at + 1] == 0xDA) {
      sosStart = at;
      break;
    }
    at += 2 + (static_cast<std::size_t>(head[at + 2]) << 8 | head[at + 3]);
  }
  const int interval = (width + kMcuSize - 1) / kMcuSize * kBandMcuRows;
  const std::uint8_t dri[] = {0xFF, 0xDD, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                              static_cast<std::uint8_t>(interval)};
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(sosStart), std::begin(dri), std::end(dri));
  for (int b = 0; b < bands; ++b) {
    const auto& band = coded[static_cast<std::size_t>(b)];
    BandLayout layout;
    if (!FindLayout(band, &layout)) {
      *reason = "the encoder wrote an unexpected header";
      return false;
    }
    if (b > 0) {
      out.push_back(0xFF);
      out.push_back(static_cast<std::uint8_t>(0xD0 + (b - 1) % 8));
    }
    out.insert(out.end(), band.begin() + static_cast<std::ptrdiff_t>(layout.scanData), band.end() - 2);
    std::vector<std::uint8_t>().swap(coded[static_cast<std::size_t>(b)]);
  }
  out.push_back(0xFF);
  out.push_back(0xD9);
  return true;
}

// The whole file, banded when the picture is large enough.
bool EncodeAll(const std::function<bool(const JOCTET*, std::size_t)>& write, const EncodeSource& source, int width,
               int height, int quality, std::string* reason) {
  if (BandCount(width, height) <= 1) return EncodeInto(write, source, width, 0, height, quality, true, reason);
  std::vector<std::uint8_t> file;
  if (!EncodeBands(source, width, height, quality < 0 ? 0 : quality > 100 ? 100 : quality, file, reason)) return false;
  if (write(file.data(), file.size())) return true;
  *reason = "the file could not be written";
  return false;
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
  std::string reason;
  const auto write = [&](const JOCTET* data, std::size_t size) { return writer.Write(data, size).ok(); };
  if (!EncodeAll(write, source, width, height, quality, &reason)) {
    if (!writer.Status()) return writer.Status();
    return IoResult::Failure(std::string(path) + ": " + reason);
  }
  return writer.Commit();
}

IoResult EncodeJpegBytes(const EncodeSource& source, int width, int height, int quality,
                         std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (width <= 0 || height <= 0) return IoResult::Failure("nothing to encode");
  std::string reason;
  const auto write = [&](const JOCTET* data, std::size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    return true;
  };
  if (EncodeAll(write, source, width, height, quality, &reason)) return IoResult::Success();
  bytes.clear();
  return IoResult::Failure(reason);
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
