// The 3 x 3 median over whole packed pixels.
//
// The median of nine values equals med3(max of the three column minima,
// median of the three column medians, min of the three column maxima) once
// each column of three is sorted. Each column is sorted once per row and
// shared by the three pixels whose windows contain it, so a pixel costs
// about 16 min/max operations instead of a nine-element sort, and the
// operations map onto unsigned 32-bit vector min/max.
//
// Rows are filtered bottom to top in place. Only two rows of source are kept:
// the unfiltered copy of the row below (its pixels were overwritten a step
// earlier) and, implicitly, the rows at and above the current one, which are
// still unfiltered in the picture.
#include "image/dib_processor.h"
#include "image/median_filter_p.h"

#include "image/dib32.h"

#include "core/user_interface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace {

using Pixel = std::uint32_t;

inline Pixel Median3(Pixel a, Pixel b, Pixel c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

// Column sorts: for every i in [from, to), lo[i] <= mid[i] <= hi[i] are
// below[i], row[i], above[i] in order.
void SortColumnsPortable(const Pixel* below, const Pixel* row, const Pixel* above, int from, int to, Pixel* lo,
                         Pixel* mid, Pixel* hi) {
  for (int i = from; i < to; ++i) {
    const Pixel a = std::min(below[i], row[i]), b = std::max(below[i], row[i]);
    const Pixel c = above[i];
    lo[i] = std::min(a, c);
    const Pixel t = std::max(a, c);
    mid[i] = std::min(b, t);
    hi[i] = std::max(b, t);
  }
}

// out[i] for i in [from, to) is the median of the window of columns i-1..i+1.
void CombineColumnsPortable(const Pixel* lo, const Pixel* mid, const Pixel* hi, int from, int to, Pixel* out) {
  for (int i = from; i < to; ++i) {
    const Pixel maxLo = std::max(std::max(lo[i - 1], lo[i]), lo[i + 1]);
    const Pixel minHi = std::min(std::min(hi[i - 1], hi[i]), hi[i + 1]);
    out[i] = Median3(maxLo, Median3(mid[i - 1], mid[i], mid[i + 1]), minHi);
  }
}

#define LUMISAN_AVX2 __attribute__((target("avx2")))

LUMISAN_AVX2 inline __m256i Load(const Pixel* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
LUMISAN_AVX2 inline void Store(Pixel* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
LUMISAN_AVX2 inline __m256i Min(__m256i a, __m256i b) { return _mm256_min_epu32(a, b); }
LUMISAN_AVX2 inline __m256i Max(__m256i a, __m256i b) { return _mm256_max_epu32(a, b); }
LUMISAN_AVX2 inline __m256i Median3(__m256i a, __m256i b, __m256i c) { return Max(Min(a, b), Min(Max(a, b), c)); }

LUMISAN_AVX2 void SortColumnsAvx2(const Pixel* below, const Pixel* row, const Pixel* above, int from, int to,
                                  Pixel* lo, Pixel* mid, Pixel* hi) {
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const __m256i x = Load(below + i), y = Load(row + i), z = Load(above + i);
    const __m256i a = Min(x, y), b = Max(x, y);
    const __m256i t = Max(a, z);
    Store(lo + i, Min(a, z));
    Store(mid + i, Min(b, t));
    Store(hi + i, Max(b, t));
  }
  SortColumnsPortable(below, row, above, i, to, lo, mid, hi);
}

LUMISAN_AVX2 void CombineColumnsAvx2(const Pixel* lo, const Pixel* mid, const Pixel* hi, int from, int to,
                                     Pixel* out) {
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const __m256i maxLo = Max(Max(Load(lo + i - 1), Load(lo + i)), Load(lo + i + 1));
    const __m256i minHi = Min(Min(Load(hi + i - 1), Load(hi + i)), Load(hi + i + 1));
    const __m256i midMid = Median3(Load(mid + i - 1), Load(mid + i), Load(mid + i + 1));
    Store(out + i, Median3(maxLo, midMid, minHi));
  }
  CombineColumnsPortable(lo, mid, hi, i, to, out);
}

struct RowKernels {
  void (*sortColumns)(const Pixel*, const Pixel*, const Pixel*, int, int, Pixel*, Pixel*, Pixel*);
  void (*combineColumns)(const Pixel*, const Pixel*, const Pixel*, int, int, Pixel*);
};

RowKernels KernelsFor(median_internal::Kernel kernel) {
  if (kernel == median_internal::Kernel::Avx2) return {SortColumnsAvx2, CombineColumnsAvx2};
  return {SortColumnsPortable, CombineColumnsPortable};
}

int RowPercent(int row, int rows) { return static_cast<int>(row / static_cast<double>(rows) * 100) + 5; }

}  // namespace

namespace median_internal {

bool Supported(Kernel kernel) {
  if (kernel == Kernel::Avx2) return __builtin_cpu_supports("avx2");
  return true;
}

Kernel BestKernel() {
  static const Kernel best = Supported(Kernel::Avx2) ? Kernel::Avx2 : Kernel::Portable;
  return best;
}

void MedianFilterWith(CDib32& image, Kernel kernel) {
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  if (width < 2 || height < 2) {
    // Only the untouched left column or bottom row: nothing changes.
    for (int r = 0; r < height; ++r) UserInterface().SetProgress(RowPercent(r, height));
    return;
  }
  const RowKernels kernels = KernelsFor(kernel);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * sizeof(Pixel);
  // Column `width` of the sorted columns stands for the zeros read outside
  // the picture on the right.
  std::vector<Pixel> lo(width + 1, 0), mid(width + 1, 0), hi(width + 1, 0);
  std::vector<Pixel> below(width), zeros(width, 0);

  UserInterface().SetProgress(RowPercent(0, height));
  std::memcpy(below.data(), image.Row(0), rowBytes);
  for (int r = 1; r < height; ++r) {
    UserInterface().SetProgress(RowPercent(r, height));
    Pixel* row = image.Row(r);
    const Pixel* above = r + 1 < height ? image.Row(r + 1) : zeros.data();
    kernels.sortColumns(below.data(), row, above, 0, width, lo.data(), mid.data(), hi.data());
    std::memcpy(below.data(), row, rowBytes);  // the next row's unfiltered neighbour
    kernels.combineColumns(lo.data(), mid.data(), hi.data(), 1, width, row);
  }
}

}  // namespace median_internal

bool CDibProcessor::MedianFilter(CDib32& image) {
  median_internal::MedianFilterWith(image, median_internal::BestKernel());
  return true;
}
