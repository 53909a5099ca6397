// A camera JPEG made by a test: the bytes of a file the library wrote with
// an EXIF block naming the model put in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// A JPEG with an EXIF block that names the camera model (of 4 bytes or
// more with its NUL: shorter ones belong in the entry itself): an APP1 segment
// with a little-endian TIFF structure whose IFD0 holds only the Model entry,
// put right after SOI of a file the library wrote. The model is whatever the
// test wants, forged names included. IFD0 stands at ifd0 and the text at
// textAt (0: right behind the directory), both counted from the TIFF header
// as the block's offsets are, with zeros in between.
inline std::vector<std::uint8_t> WithExifModel(const std::vector<std::uint8_t>& jpeg, const std::string& model, std::uint32_t ifd0 = 8,
                           std::uint32_t textAt = 0) {
  std::vector<std::uint8_t> tiff = {'I', 'I', 42, 0};
  auto u16 = [&](std::uint32_t v) {
    tiff.push_back(static_cast<std::uint8_t>(v));
    tiff.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u32(ifd0);
  tiff.resize(ifd0, 0);
  if (textAt == 0) textAt = ifd0 + 2 + 12 + 4;
  const std::uint32_t count = static_cast<std::uint32_t>(model.size() + 1);
  u16(1);             // one entry
  u16(0x0110);        // Model
  u16(2);             // ASCII
  u32(count);
  u32(textAt);
  u32(0);             // no next IFD
  tiff.resize(std::max<std::size_t>(tiff.size(), textAt), 0);
  tiff.insert(tiff.end(), model.begin(), model.end());
  tiff.push_back(0);

  std::vector<std::uint8_t> app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
  app1.insert(app1.end(), tiff.begin(), tiff.end());
  const std::size_t length = app1.size() - 2;
  app1[2] = static_cast<std::uint8_t>(length >> 8);
  app1[3] = static_cast<std::uint8_t>(length);

  std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), app1.begin(), app1.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}
