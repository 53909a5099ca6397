// JPEG encoding. Keep in step with jpeg_decode.cpp (row order top-down,
// channels red, green, blue at the RGB interface).
#include "image/jpeg_codec_p.h"
#include "image/jpeg_file.h"
#include "image/jpeg_segments.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <memory>
#include <string>

namespace {

using namespace jpeg_internal;

// Every library call of one encode of rows [first, first + rows) of the
// source as a picture of its own, into bytes. Only the user-interface
// thread passes reportProgress.
bool EncodeInto(std::vector<std::uint8_t>& bytes, const EncodeSource& source, int width, int first, int rows,
                int quality, bool reportProgress, std::string* reason) {
  Compressor c;
  // One bit a pixel to start with, at most 64 KiB: the vector is touched
  // (zeroed) as far as it is sized, and a band of a camera picture codes
  // to about that much.
  MemoryDestination destination(bytes, std::min<std::size_t>(static_cast<std::size_t>(width) * rows / 8, 1 << 16));
  const bool done =
      c.Run([&] {
        destination.Attach(c.info);
        c.info.image_width = static_cast<JDIMENSION>(width);
        c.info.image_height = static_cast<JDIMENSION>(rows);
        c.info.input_components = source.InputSpace() == JCS_EXT_BGRX ? 4 : 3;
        c.info.in_color_space = source.InputSpace();
        jpeg_set_defaults(&c.info);
        jpeg_set_quality(&c.info, quality < 0 ? 0 : quality > 100 ? 100 : quality, TRUE);
        jpeg_start_compress(&c.info, TRUE);
      }) &&
      WriteRows(c, source, first, rows, reportProgress ? RowProgress::Encode : RowProgress::Silent) &&
      c.Run([&] { jpeg_finish_compress(&c.info); });
  if (done) return true;
  *reason = c.Message();
  bytes.clear();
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

// Offsets in one band's file: where its scan header starts, where its
// entropy-coded data starts (behind that header) and the frame header's
// height field. False when the file is not laid out as the library writes
// it with its defaults.
struct BandLayout {
  std::size_t scanHeader = 0;
  std::size_t scanData = 0;
  std::size_t heightField = 0;
};
bool FindLayout(const std::vector<std::uint8_t>& file, BandLayout* layout) {
  const jpeg_segments::HeaderWalk walk = jpeg_segments::WalkHeader(file.data(), file.size());
  if (!walk.scanHeader) return false;
  for (const jpeg_segments::Segment& s : walk.segments) {
    if (s.code != jpeg_segments::kBaselineFrame) continue;
    // Three components, luminance sampled 2 x 2: the MCU is 16 x 16.
    if (s.size < 19 || file[s.start + 9] != 3 || file[s.start + 11] != 0x22) return false;
    layout->heightField = s.start + 5;
  }
  layout->scanHeader = walk.scanHeader->start;
  layout->scanData = walk.scanHeader->End();
  return layout->heightField != 0 && layout->scanData + 2 <= file.size() && file[file.size() - 2] == 0xFF &&
         file[file.size() - 1] == jpeg_segments::kEndOfImage;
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
    if (!EncodeInto(coded[i], source, width, first, rows, quality, false, &failures[i]) && failures[i].empty())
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
  std::size_t total = 0;
  for (const auto& band : coded) total += band.size();
  // Room for the largest segment (an EXIF block) that a save puts in front,
  // so the finished file is never copied to grow.
  out.reserve(total + 2 + 65535);
  out.assign(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(first.scanData));
  out[first.heightField] = static_cast<std::uint8_t>(height >> 8);
  out[first.heightField + 1] = static_cast<std::uint8_t>(height);
  const int interval = (width + kMcuSize - 1) / kMcuSize * kBandMcuRows;
  const std::uint8_t dri[] = {0xFF, jpeg_segments::kRestartInterval, 0x00, 0x04, static_cast<std::uint8_t>(interval >> 8),
                              static_cast<std::uint8_t>(interval)};
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(first.scanHeader), std::begin(dri), std::end(dri));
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
bool EncodeAll(const EncodeSource& source, int width, int height, int quality, std::vector<std::uint8_t>& bytes,
               std::string* reason) {
  if (BandCount(width, height) <= 1) return EncodeInto(bytes, source, width, 0, height, quality, true, reason);
  return EncodeBands(source, width, height, quality < 0 ? 0 : quality > 100 ? 100 : quality, bytes, reason);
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
  std::vector<std::uint8_t> bytes;
  std::string reason;
  if (!EncodeAll(source, width, height, quality, bytes, &reason)) return IoResult::Failure(std::string(path) + ": " + reason);
  if (IoResult written = writer.Write(bytes.data(), bytes.size()); !written) return written;
  return writer.Commit();
}

IoResult EncodeJpegBytes(const EncodeSource& source, int width, int height, int quality,
                         std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (width <= 0 || height <= 0) return IoResult::Failure("nothing to encode");
  std::string reason;
  if (EncodeAll(source, width, height, quality, bytes, &reason)) return IoResult::Success();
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
