#include "image/dib_processor.h"

#include "image/dib32.h"
#include "image/jpeg_codec_p.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"

#include <cstring>
#include <vector>

namespace {

using namespace jpeg_internal;

// A bitmap larger than this is not something the program made.
constexpr std::size_t kMaxBitmapBytes = std::size_t(1) << 30;
constexpr std::size_t kBitmapHeaderBytes = 54;

// Decodes straight into the picture: rows land bottom-up as blue, green,
// red, X, and X (0xFF from the library) is cleared while the row is hot.
class PictureSink : public DecodeSink {
 public:
  explicit PictureSink(CDib32& target) : m_target(target) {}
  J_COLOR_SPACE OutputSpace() const override { return JCS_EXT_BGRX; }
  bool Begin(int width, int height) override { return m_target.Resize(width, height); }
  JSAMPLE* RowBuffer(int row) override {
    return reinterpret_cast<JSAMPLE*>(m_target.Row(m_target.GetHeight() - 1 - row));
  }
  void RowDone(int row) override {
    std::uint32_t* pixels = m_target.Row(m_target.GetHeight() - 1 - row);
    for (int i = 0, n = m_target.GetWidth(); i < n; ++i) pixels[i] &= 0x00FFFFFFu;
  }
  void Abort() override { m_target.Resize(0, 0); }

 private:
  CDib32& m_target;
};

// Encodes straight from the picture; the library ignores the X byte.
class PictureSource : public EncodeSource {
 public:
  explicit PictureSource(const CDib32& source) : m_source(source) {}
  J_COLOR_SPACE InputSpace() const override { return JCS_EXT_BGRX; }
  const JSAMPLE* Row(int row) const override {
    return reinterpret_cast<const JSAMPLE*>(m_source.Row(m_source.GetHeight() - 1 - row));
  }

 private:
  const CDib32& m_source;
};

bool IsJpegName(const CString& name) {
  return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpe") || EndsWithNoCase(name, ".jpeg");
}

std::size_t BitmapStride(std::size_t width) { return (width * 3 + 3) & ~std::size_t(3); }

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t LittleEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void PutLittleEndian32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Only what this program writes is read back: uncompressed 24-bit rows,
// bottom-up, wholly inside the file.
IoResult ReadBitmap(const std::vector<std::uint8_t>& file, CDib32& target) {
  if (file.size() < kBitmapHeaderBytes) return IoResult::Failure("shorter than a bitmap header");
  if (file[0] != 'B') return IoResult::Failure("not a bitmap");
  if (LittleEndian16(&file[28]) != 24) return IoResult::Failure("not a 24-bit bitmap");
  if (LittleEndian32(&file[30]) != BI_RGB) return IoResult::Failure("compressed bitmap");
  const std::int32_t width = static_cast<std::int32_t>(LittleEndian32(&file[18]));
  const std::int32_t height = static_cast<std::int32_t>(LittleEndian32(&file[22]));
  if (width < 0) return IoResult::Failure("negative width");
  if (height < 0) return IoResult::Failure("top-down bitmap");
  const std::size_t offset = LittleEndian32(&file[10]);
  const std::size_t stride = BitmapStride(static_cast<std::size_t>(width));
  // Both factors are below 2^32, so the product fits; the file size bounds it.
  const std::size_t dataBytes = stride * static_cast<std::size_t>(height);
  if (offset > file.size() || dataBytes > file.size() - offset)
    return IoResult::Failure("pixel data past the end of the file");
  if (!target.Resize(width, height)) return IoResult::Failure("no memory for the picture");
  for (std::int32_t r = 0; r < height; ++r) {
    const std::uint8_t* source = file.data() + offset + static_cast<std::size_t>(r) * stride;
    std::uint32_t* row = target.Row(r);
    for (std::int32_t c = 0; c < width; ++c, source += 3)
      row[c] = static_cast<std::uint32_t>(source[0]) | static_cast<std::uint32_t>(source[1]) << 8 |
               static_cast<std::uint32_t>(source[2]) << 16;
  }
  return IoResult::Success();
}

// The file as the program writes it: 54-byte header, rows bottom-up, blue,
// green, red, each row padded with zeros to a multiple of 4 bytes.
std::vector<std::uint8_t> BitmapBytes(const CDib32& source) {
  const std::size_t width = static_cast<std::size_t>(source.GetWidth());
  const std::size_t height = static_cast<std::size_t>(source.GetHeight());
  const std::size_t stride = BitmapStride(width);
  std::vector<std::uint8_t> file(kBitmapHeaderBytes + stride * height, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLittleEndian32(&file[2], static_cast<std::uint32_t>(file.size()));
  PutLittleEndian32(&file[10], kBitmapHeaderBytes);
  PutLittleEndian32(&file[14], 40);
  PutLittleEndian32(&file[18], static_cast<std::uint32_t>(width));
  PutLittleEndian32(&file[22], static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 24;
  for (std::size_t r = 0; r < height; ++r) {
    const std::uint32_t* row = source.Row(static_cast<int>(r));
    std::uint8_t* out = file.data() + kBitmapHeaderBytes + r * stride;
    for (std::size_t c = 0; c < width; ++c, out += 3) {
      out[0] = static_cast<std::uint8_t>(row[c]);
      out[1] = static_cast<std::uint8_t>(row[c] >> 8);
      out[2] = static_cast<std::uint8_t>(row[c] >> 16);
    }
  }
  return file;
}

}  // namespace

bool CDibProcessor::Load(CDib32& target, const char* path, float scaleFactor) {
  if (!path) return false;
  const CString name(path);
  if (IsJpegName(name)) {
    // Whatever fails, the caller sees an empty picture rather than a stale
    // or half-filled one.
    PictureSink sink(target);
    const int denominator = scaleFactor >= 1.0f && scaleFactor < 65536.0f ? static_cast<int>(scaleFactor) : 1;
    if (!DecodeJpegFile(path, 0, denominator, sink)) target.Resize(0, 0);
    m_nWidth = target.GetWidth();
    m_nHeight = target.GetHeight();
    return true;
  }
  std::vector<std::uint8_t> file;
  if (!ReadWholeFile(path, file, kMaxBitmapBytes)) return false;
  // Every check comes before the target is touched.
  return ReadBitmap(file, target).ok();
}

bool CDibProcessor::Save(const CDib32& source, const char* path, int quality) {
  if (!path || std::strlen(path) < 5) return false;
  const CString name(path);
  if (EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".tmp")) {
    PictureSource rows(source);
    if (EncodeJpegFile(path, rows, source.GetWidth(), source.GetHeight(), quality)) return true;
    UserInterface().ShowMessage("Write Error");
    return false;
  }
  const std::vector<std::uint8_t> file = BitmapBytes(source);
  return WriteWholeFile(path, file.data(), file.size()).ok();
}
