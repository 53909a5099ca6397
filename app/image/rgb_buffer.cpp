// In-place transforms of packed pixel buffers.
#include "image/jpeg_file.h"

#include <algorithm>
#include <utility>

namespace JpegFile {

bool SwapRedBlue(BYTE* buffer, unsigned width, unsigned height) {
  if (!buffer) return false;
  // Widened before multiplying, so the count is computed in size_t rather than wrapping in
  // unsigned.
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  for (std::size_t i = 0; i < pixels; ++i) std::swap(buffer[3 * i], buffer[3 * i + 2]);
  return true;
}

bool FlipVertically(BYTE* buffer, std::size_t bytesPerRow, unsigned rows) {
  if (!buffer) return false;
  // Zero rows start with both indexes at 0 and swap nothing; five rows swap 0 with 4 and 1 with 3.
  for (unsigned top = 0, bottom = rows ? rows - 1 : 0; top < bottom; ++top, --bottom)
    std::swap_ranges(buffer + top * bytesPerRow, buffer + (top + 1) * bytesPerRow, buffer + bottom * bytesPerRow);
  return true;
}

}  // namespace JpegFile
