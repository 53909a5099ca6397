// Small JPEG files made by the tests themselves with the library, for the
// colour spaces the camera fixtures do not cover, and byte-level edits of
// existing files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace test_jpegs {

// Sample (x, y, channel) of a picture with rows top-down.
using SampleFunction = std::function<int(int x, int y, int channel)>;

struct Layout {
  int components;
  J_COLOR_SPACE input;   // what the samples are
  J_COLOR_SPACE stored;  // what the file holds
  bool adobeMarker = true;
  bool progressive = false;
};
inline const Layout kRgb{3, JCS_RGB, JCS_YCbCr};
inline const Layout kGrey{1, JCS_GRAYSCALE, JCS_GRAYSCALE};
inline const Layout kAdobeCmyk{4, JCS_CMYK, JCS_CMYK};
inline const Layout kAdobeYcck{4, JCS_CMYK, JCS_YCCK};
inline const Layout kPlainCmyk{4, JCS_CMYK, JCS_CMYK, false};
inline const Layout kProgressiveRgb{3, JCS_RGB, JCS_YCbCr, true, true};

inline void Write(const std::string& path, int width, int height, const Layout& layout, const SampleFunction& sample,
                  int quality = 100) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = width;
  info.image_height = height;
  info.input_components = layout.components;
  info.in_color_space = layout.input;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, layout.stored);
  info.write_Adobe_marker = layout.adobeMarker;
  jpeg_set_quality(&info, quality, TRUE);
  if (layout.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * layout.components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < layout.components; ++k) row[x * layout.components + k] = static_cast<JSAMPLE>(sample(x, y, k));
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Marker segments (marker byte, payload without the length) before the
// first scan.
struct Segment {
  int marker;
  std::vector<std::uint8_t> payload;
};
inline std::vector<Segment> Segments(const std::vector<std::uint8_t>& jpeg) {
  std::vector<Segment> out;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF && jpeg[at + 1] != 0xDA) {
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (at + 2 + length > jpeg.size()) break;
    out.push_back({jpeg[at + 1], std::vector<std::uint8_t>(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length)});
    at += 2 + length;
  }
  return out;
}

// Points the first scan component at Huffman tables 3 that the file never
// defines: the header still reads, the decode then fails. Segments are
// walked, so a thumbnail inside the EXIF block is not mistaken for the scan.
inline std::vector<std::uint8_t> WithUndefinedHuffmanTable(std::vector<std::uint8_t> jpeg) {
  std::size_t at = 2;
  while (at + 7 < jpeg.size() && jpeg[at] == 0xFF) {
    if (jpeg[at + 1] == 0xDA) {
      jpeg[at + 6] = 0x33;  // FF DA, length (2), Ns (1), Cs (1), Td/Ta
      return jpeg;
    }
    at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  ADD_FAILURE() << "no scan found";
  return jpeg;
}

// Rewrites the frame header's size, leaving the data as it is.
inline std::vector<std::uint8_t> WithFrameSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  std::size_t at = 2;
  while (at + 9 < jpeg.size() && jpeg[at] == 0xFF) {
    if (jpeg[at + 1] == 0xC0 || jpeg[at + 1] == 0xC2) {
      jpeg[at + 5] = static_cast<std::uint8_t>(height >> 8);  // FF C0, length (2), precision (1), height, width
      jpeg[at + 6] = static_cast<std::uint8_t>(height);
      jpeg[at + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[at + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
    at += 2 + (static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3]);
  }
  ADD_FAILURE() << "no frame header found";
  return jpeg;
}

}  // namespace test_jpegs
