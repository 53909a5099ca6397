/*
 * Holds a width by height block of 32-bit pixels, set to one value at construction and on each
 * Fill.
 */
#include <platform/surface.h>

#include <algorithm>

// A negative size counts as 0, so (-3, 5) gives no pixels. m_pixels is sized from the clamped
// members, so both must be declared before it.
CPixelSurface::CPixelSurface(int width, int height, std::uint32_t fill)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<size_t>(m_width) * m_height, fill) {}

void CPixelSurface::Fill(std::uint32_t v) { std::fill(m_pixels.begin(), m_pixels.end(), v); }
