// CDib32: the program's one in-memory picture. A 32-bit device-independent
// bitmap whose block (header followed by pixels) can be handed unchanged to
// CDC::StretchDIBits.
//
// Pixel layout: each pixel is 0x00RRGGBB (blue in bits 0-7, green 8-15, red
// 16-23, bits 24-31 zero), i.e. the bytes blue, green, red, 0 in memory.
// Rows are bottom-up: row 0 is the bottom of the picture, row height-1 the
// top. Pixel (c, r) is element c + r * width of Bits(); rows have no padding
// (stride is exactly width * 4 bytes).
#pragma once

#include <platform/dib.h>

#include <cstddef>
#include <cstdint>

class CDC;

class CDib32 {
 public:
  // 1 x 1, black.
  CDib32();
  CDib32(const CDib32& other);
  CDib32(CDib32&& other) noexcept;
  CDib32& operator=(const CDib32& other);
  CDib32& operator=(CDib32&& other) noexcept;
  ~CDib32();

  // Negative width or height: false and nothing changes. Otherwise the
  // picture becomes width x height, all black, and the old pixels are lost;
  // 0 x 0 is allowed. If the block cannot be allocated the picture becomes
  // 0 x 0 and the result is false.
  bool Resize(int width, int height);

  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }

  bool Contains(int column, int row) const {
    // One unsigned compare per axis also rejects negative coordinates.
    return static_cast<unsigned>(column) < static_cast<unsigned>(m_nWidth) &&
           static_cast<unsigned>(row) < static_cast<unsigned>(m_nHeight);
  }

  // Reads outside the picture (negative coordinates included) give 0.
  std::uint32_t GetPixel(int column, int row) const {
    return Contains(column, row) ? m_pPixels[Index(column, row)] : 0;
  }
  BYTE GetRed(int column, int row) const { return static_cast<BYTE>(GetPixel(column, row) >> 16); }
  BYTE GetGreen(int column, int row) const { return static_cast<BYTE>(GetPixel(column, row) >> 8); }
  BYTE GetBlue(int column, int row) const { return static_cast<BYTE>(GetPixel(column, row)); }

  // Writes outside the picture are refused with false. SetPixel stores the
  // value unchanged; the channel setters clamp to 0..255 and clear bits 24-31.
  bool SetPixel(int column, int row, std::uint32_t value) {
    if (!Contains(column, row)) return false;
    m_pPixels[Index(column, row)] = value;
    return true;
  }
  bool SetRed(int column, int row, int value) { return SetChannel(column, row, 16, value); }
  bool SetGreen(int column, int row, int value) { return SetChannel(column, row, 8, value); }
  bool SetBlue(int column, int row, int value) { return SetChannel(column, row, 0, value); }

  // The byte the noise algorithms compare: R*0.299, + G*0.587, + B*0.114,
  // each step rounded to double in exactly this order (no fused multiply-add),
  // clamped to 0..255 and truncated. Grey (1,1,1) gives 0, (255,255,255) 255.
  // 0 outside the picture.
  BYTE GetLuminance(int column, int row) const {
    return Contains(column, row) ? LuminanceOf(m_pPixels[Index(column, row)]) : 0;
  }
  static BYTE LuminanceOf(std::uint32_t pixel) {
    const double t1 = static_cast<double>((pixel >> 16) & 0xFF) * 0.299;
    const double t2 = static_cast<double>((pixel >> 8) & 0xFF) * 0.587 + t1;
    double t3 = static_cast<double>(pixel & 0xFF) * 0.114 + t2;
    if (t3 < 0) t3 = 0;
    if (t3 > 255) t3 = 255;
    return static_cast<BYTE>(t3);
  }

  // Stretches the whole picture onto the device context at (x, y), size
  // (width * scale, height * scale) truncated, nearest pixel. True when the
  // device reports at least one line drawn.
  bool Draw(CDC* dc, int x, int y, double scale) const;

  // Fast access for whole-picture loops. Bits() is the flat bottom-up block
  // of GetWidth() * GetHeight() pixels described above, owned by the picture
  // and valid until the next Resize, assignment or destruction; it is nullptr
  // for a 0 x 0 picture. Row(r) is Bits() + r * width, r in [0, height).
  std::uint32_t* Bits() { return m_pPixels; }
  const std::uint32_t* Bits() const { return m_pPixels; }
  std::uint32_t* Row(int row) { return m_pPixels + static_cast<std::size_t>(row) * m_nWidth; }
  const std::uint32_t* Row(int row) const { return m_pPixels + static_cast<std::size_t>(row) * m_nWidth; }
  std::size_t PixelCount() const { return static_cast<std::size_t>(m_nWidth) * m_nHeight; }
  // The BITMAPINFOHEADER in front of the pixels (biHeight positive, 32 bits,
  // BI_RGB); nullptr for a 0 x 0 picture.
  const BITMAPINFOHEADER* Header() const { return m_pHeader; }

 private:
  std::size_t Index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(column);
  }
  bool SetChannel(int column, int row, int shift, int value) {
    if (!Contains(column, row)) return false;
    const std::uint32_t byte = static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value);
    std::uint32_t& pixel = m_pPixels[Index(column, row)];
    pixel = (pixel & 0x00FFFFFFu & ~(0xFFu << shift)) | (byte << shift);
    return true;
  }
  void Release();

  int m_nWidth = 0;
  int m_nHeight = 0;
  BITMAPINFOHEADER* m_pHeader = nullptr;
  std::uint32_t* m_pPixels = nullptr;
  void* m_hBlock = nullptr;  // one allocation: header, then pixels
};
