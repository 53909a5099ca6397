// Reading and writing 24-bit Windows bitmaps (see bitmap_file.cpp for the
// layout).
#pragma once

#include "core/file_io.h"

#include <cstdint>
#include <vector>

class CDib32;

// Fills target from the bytes of a bitmap file. Every check comes before the
// target is touched: on failure it is left as it was (unless the picture
// cannot be allocated, which leaves it 0 x 0).
IoResult ReadBitmap(const std::vector<std::uint8_t>& file, CDib32& target);

// The whole file for the picture, 54 + stride * height bytes.
std::vector<std::uint8_t> BitmapBytes(const CDib32& source);
