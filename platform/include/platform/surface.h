// CPixelSurface: the 32-bit pixel surface a CDC draws into. It owns its
// pixels: rows top-down (row 0 is the top of the window), no padding, each
// pixel 0x00RRGGBB (the layout of QImage::Format_RGB32, so a host can blit it
// without conversion).
#pragma once

#include <platform/platform_export.h>
#include <platform/types.h>

#include <cstdint>
#include <cstddef>
#include <vector>

class PLATFORM_API CPixelSurface {
 public:
  CPixelSurface(int width, int height, std::uint32_t fill = 0);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  // Outside the surface: reads give 0, writes are dropped.
  std::uint32_t Pixel(int x, int y) const { return Contains(x, y) ? m_pixels[Index(x, y)] : 0; }
  void SetPixel(int x, int y, std::uint32_t v) {
    if (Contains(x, y)) m_pixels[Index(x, y)] = v;
  }
  void Fill(std::uint32_t v);

  std::uint32_t* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
  const std::uint32_t* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
  std::uint32_t* Bits() { return m_pixels.data(); }
  const std::uint32_t* Bits() const { return m_pixels.data(); }

 private:
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * m_width + x; }

  int m_width;
  int m_height;
  std::vector<std::uint32_t> m_pixels;
};
