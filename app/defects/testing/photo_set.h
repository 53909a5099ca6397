// Photo sets for the tests of the hot-pixel finder: scenes that differ from
// photo to photo, hot pixels planted as a camera shows them, portrait turns,
// and camera JPEGs naming a model.
#pragma once

#include "defects/defect_finder.h"
#include "exif/testing/exif_model.h"
#include "image/dib32.h"
#include "image/jpeg_file.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

inline std::uint32_t PhotoRgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A scene that differs with seed (width at least 21): a gradient, texture, an edge and a few
// bright points (stars) at places of its own.
inline CDib32 Scene(int seed, int width, int height) {
  std::mt19937 random(static_cast<unsigned>(seed) * 7919u + 1u);
  CDib32 picture;
  picture.Resize(width, height);
  const int base = 30 + seed * 17 % 60;
  const int edge = 10 + seed * 13 % (width - 20);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      int v = base + x * 40 / width + static_cast<int>(random() % 5);
      if (x > edge) v += 50;
      picture.SetPixel(x, height - 1 - y, PhotoRgb(v, v + 5, std::max(0, v - 10)));
    }
  for (int k = 0; k < 12; ++k) {
    const int x = static_cast<int>(random() % width);
    const int y = static_cast<int>(random() % height);
    picture.SetPixel(x, height - 1 - y, PhotoRgb(250, 250, 250));
  }
  return picture;
}

// A hot pixel as a camera shows it: the site itself and some of its light
// in the eight around it.
inline void Plant(CDib32& picture, int x, int y, std::uint32_t colour) {
  const int h = picture.GetHeight();
  auto add = [&](int px, int py, int share) {
    const std::uint32_t old = picture.GetPixel(px, h - 1 - py);
    int channels[3];
    for (int c = 0; c < 3; ++c) {
      const int was = static_cast<int>(old >> (8 * c) & 0xFF);
      const int light = static_cast<int>(colour >> (8 * c) & 0xFF);
      channels[c] = std::min(255, std::max(was, was + (light - was) * share / 100));
    }
    picture.SetPixel(px, h - 1 - py, PhotoRgb(channels[2], channels[1], channels[0]));
  };
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx || dy) add(x + dx, y + dy, 25);
  add(x, y, 100);
}

// The picture turned a quarter clockwise (as a portrait photo of a camera
// held to the right) or anticlockwise.
inline CDib32 Turned(const CDib32& landscape, int orientation) {
  const int w = landscape.GetWidth();
  const int h = landscape.GetHeight();
  CDib32 out;
  out.Resize(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const SensorPixel p = TurnForOrientation({x, y}, w, h, orientation);
      out.SetPixel(p.x, w - 1 - p.y, landscape.GetPixel(x, h - 1 - y));
    }
  return out;
}

// Writes the picture as a camera's JPEG (quality 95, the codec's usual
// sampling) with an EXIF block naming model (none when empty). False when
// it could not be written.
inline bool WriteCameraPhoto(const std::string& path, const CDib32& picture, const std::string& model) {
  const int w = picture.GetWidth();
  const int h = picture.GetHeight();
  std::vector<JpegFile::BYTE> rgb(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = picture.GetPixel(x, h - 1 - y);
      JpegFile::BYTE* out = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      out[0] = static_cast<JpegFile::BYTE>(p >> 16);
      out[1] = static_cast<JpegFile::BYTE>(p >> 8);
      out[2] = static_cast<JpegFile::BYTE>(p);
    }
  if (!JpegFile::WriteRgb(path.c_str(), rgb.data(), static_cast<unsigned>(w), static_cast<unsigned>(h), true, 95))
    return false;
  if (model.empty()) return true;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::vector<std::uint8_t> named = WithExifModel(jpeg, model);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(named.data()), static_cast<std::streamsize>(named.size()));
  return out.good();
}
