// 24-bit Windows bitmaps as this program writes them: a 54-byte header
// (file header and 40-byte info header, little-endian), rows bottom-up,
// each pixel blue, green, red, each row padded with zeros to a multiple of 4
// bytes. The reader takes exactly this layout and nothing else; the writer
// and the reader mirror each other (a round-trip test holds them together).
#include "image/bitmap_file_p.h"

#include "image/dib32.h"

namespace {

constexpr std::size_t kBitmapHeaderBytes = 54;

std::size_t BitmapStride(std::size_t width) { return (width * 3 + 3) & ~std::size_t(3); }

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t LittleEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void PutLittleEndian32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Only what this program writes is read back: uncompressed 24-bit rows,
// bottom-up, wholly inside the file. Only the first byte of the signature
// is checked, so every file the program ever accepted still loads.
IoResult ReadBitmap(const std::vector<std::uint8_t>& file, CDib32& target) {
  if (file.size() < kBitmapHeaderBytes) return IoResult::Failure("shorter than a bitmap header");
  if (file[0] != 'B') return IoResult::Failure("not a bitmap");
  if (LittleEndian16(&file[28]) != 24) return IoResult::Failure("not a 24-bit bitmap");
  if (LittleEndian32(&file[30]) != BI_RGB) return IoResult::Failure("compressed bitmap");
  const std::int32_t width = static_cast<std::int32_t>(LittleEndian32(&file[18]));
  const std::int32_t height = static_cast<std::int32_t>(LittleEndian32(&file[22]));
  if (width < 0) return IoResult::Failure("negative width");
  if (height < 0) return IoResult::Failure("top-down bitmap");
  // A side of 0 needs no pixel data, so 54 bytes could otherwise claim a
  // 0 x 2^31 picture that every later loop would walk row by row.
  if ((width == 0) != (height == 0)) return IoResult::Failure("a bitmap with one side of 0 pixels");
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

