#include "image/dib32.h"

#include <platform/dc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <utility>

namespace {

// The header sits just before a 64-byte boundary so that the pixels that
// follow it start on one (whole cache lines for the vector loops).
constexpr std::size_t kHeaderOffset = 64 - sizeof(BITMAPINFOHEADER);
constexpr std::size_t kPixelOffset = 64;
// Large blocks come straight from the kernel: already zero, faulted in on
// first touch, and eligible for huge pages, which makes that first touch of a
// camera-sized picture several times cheaper.
constexpr std::size_t kMapThreshold = std::size_t(1) << 20;

// Beyond this the block size would not fit in size_t.
constexpr std::size_t kMaxPixels = (SIZE_MAX - kPixelOffset) / sizeof(std::uint32_t);

std::size_t BlockSize(std::size_t pixels) { return kPixelOffset + pixels * sizeof(std::uint32_t); }

void* AllocateZeroed(std::size_t size) {
  if (size < kMapThreshold) return std::calloc(1, size);
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  ::madvise(block, size, MADV_HUGEPAGE);
#endif
  return block;
}

void FreeBlock(void* block, std::size_t size) {
  if (!block) return;
  if (size < kMapThreshold)
    std::free(block);
  else
    ::munmap(block, size);
}

}  // namespace

CDib32::CDib32() { Resize(1, 1); }

CDib32::CDib32(const CDib32& other) { *this = other; }  // from 0 x 0, so one allocation

CDib32::CDib32(CDib32&& other) noexcept
    : m_nWidth(std::exchange(other.m_nWidth, 0)),
      m_nHeight(std::exchange(other.m_nHeight, 0)),
      m_pHeader(std::exchange(other.m_pHeader, nullptr)),
      m_pPixels(std::exchange(other.m_pPixels, nullptr)),
      m_hBlock(std::exchange(other.m_hBlock, nullptr)) {}

CDib32& CDib32::operator=(const CDib32& other) {
  if (this == &other) return *this;
  if ((m_nWidth != other.m_nWidth || m_nHeight != other.m_nHeight) && !Resize(other.m_nWidth, other.m_nHeight))
    return *this;  // no memory: left 0 x 0
  if (other.PixelCount() != 0) std::memcpy(m_pPixels, other.m_pPixels, other.PixelCount() * sizeof(std::uint32_t));
  return *this;
}

CDib32& CDib32::operator=(CDib32&& other) noexcept {
  if (this == &other) return *this;
  Release();
  m_nWidth = std::exchange(other.m_nWidth, 0);
  m_nHeight = std::exchange(other.m_nHeight, 0);
  m_pHeader = std::exchange(other.m_pHeader, nullptr);
  m_pPixels = std::exchange(other.m_pPixels, nullptr);
  m_hBlock = std::exchange(other.m_hBlock, nullptr);
  return *this;
}

CDib32::~CDib32() { Release(); }

void CDib32::Release() {
  FreeBlock(m_hBlock, BlockSize(PixelCount()));
  m_hBlock = nullptr;
  m_pHeader = nullptr;
  m_pPixels = nullptr;
  m_nWidth = 0;
  m_nHeight = 0;
}

bool CDib32::Resize(int width, int height) {
  if (width < 0 || height < 0) return false;
  Release();
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  if (pixels == 0) {  // an empty picture has no block to draw from
    m_nWidth = width;
    m_nHeight = height;
    return true;
  }
  void* block = pixels <= kMaxPixels ? AllocateZeroed(BlockSize(pixels)) : nullptr;
  if (!block) return false;  // stays 0 x 0: nothing can write into a missing block
  m_hBlock = block;
  m_pHeader = reinterpret_cast<BITMAPINFOHEADER*>(static_cast<char*>(block) + kHeaderOffset);
  m_pPixels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(block) + kPixelOffset);
  m_nWidth = width;
  m_nHeight = height;
  m_pHeader->biSize = sizeof(BITMAPINFOHEADER);
  m_pHeader->biWidth = width;
  m_pHeader->biHeight = height;
  m_pHeader->biPlanes = 1;
  m_pHeader->biBitCount = 32;
  m_pHeader->biCompression = BI_RGB;
  return true;
}

bool CDib32::Draw(CDC* dc, int x, int y, double scale) const {
  if (!dc || !m_pHeader) return false;
  dc->SetStretchBltMode(COLORONCOLOR);
  const int width = static_cast<int>(m_nWidth * scale);
  const int height = static_cast<int>(m_nHeight * scale);
  const int lines = dc->StretchDIBits(x, y, width, height, 0, 0, m_nWidth, m_nHeight, m_pPixels,
                                      reinterpret_cast<const BITMAPINFO*>(m_pHeader), DIB_RGB_COLORS, SRCCOPY);
  return lines > 0;
}
