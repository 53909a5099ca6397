// One bit per pixel of a picture, indexed as the footprints are (c + r *
// width): the membership test of the footprint code. A bit, not a byte: a
// 24-megapixel picture's set is 3 MB, cleared and scanned in a millisecond,
// where the repair of a whole photograph must cost a few.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class CPixelBits {
 public:
  CPixelBits(int width, int height)
      : m_width(width), m_height(height), m_words((static_cast<std::size_t>(width) * height + 63) / 64, 0) {}
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  bool Test(std::size_t index) const { return (m_words[index >> 6] >> (index & 63)) & 1u; }
  // True when the bit was clear.
  bool Set(std::size_t index) {
    std::uint64_t& word = m_words[index >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (index & 63);
    if (word & bit) return false;
    word |= bit;
    return true;
  }
  // The set pixels in ascending order.
  std::vector<std::uint32_t> Indices() const {
    std::vector<std::uint32_t> out;
    for (std::size_t w = 0; w < m_words.size(); ++w)
      for (std::uint64_t word = m_words[w]; word; word &= word - 1)
        out.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
    return out;
  }

 private:
  int m_width, m_height;
  std::vector<std::uint64_t> m_words;
};
