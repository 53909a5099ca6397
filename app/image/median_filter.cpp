// The 3 x 3 median over whole packed pixels.
//
// The median of nine values equals med3(max of the three column minima,
// median of the three column medians, min of the three column maxima) once
// each column of three is sorted. Each column is sorted once per row and
// shared by the three pixels whose windows contain it, so a pixel costs
// about 16 min/max operations instead of a nine-element sort, and the
// operations map onto unsigned 32-bit vector min/max.
//
// Rows are filtered bottom to top in place, and each row left to right in
// short steps so that the sorted columns are still in the first-level cache
// when they are combined. Only one row of source is kept: the unfiltered
// copy of the row below (its pixels were overwritten a step earlier); the
// rows at and above the current one are still unfiltered in the picture.
#include "image/dib_processor.h"
#include "image/median_filter_p.h"

#include "image/dib32.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <immintrin.h>
#include <vector>

namespace {

using Pixel = std::uint32_t;

// The buffers one row is filtered with. lo, mid and hi hold the sorted
// columns (index `width` is the column of zeros outside the picture on the
// right); below holds the unfiltered row below and receives the unfiltered
// current row as its columns are sorted, for the next row.
struct RowBuffers {
  Pixel* below;
  Pixel* lo;
  Pixel* mid;
  Pixel* hi;
};

// Filters row (columns 1 .. width-1) in place, left to right in chunks.
// Before a chunk writes columns [c, end) every column up to `end` is sorted,
// and column `end` itself is still unfiltered, so writes never reach a
// column that has yet to be read. A chunk's sorted columns (6 KiB) stay in
// the first-level cache until they are combined, and are not reloaded right
// after being stored, which would stall on store forwarding.
constexpr int kChunk = 512;

// The chunk starting at output column c: outputs [c, end), columns sorted up
// to `need` (column `width` is the preset zeros).
struct Chunk {
  int end;
  int need;
};
inline Chunk ChunkAt(int c, int width) {
  const int end = std::min(c + kChunk, width);
  return {end, std::min(end + 1, width)};
}

// Branch-free: on photographs the order of neighbours is unpredictable, and
// compilers turn some std::min/std::max into branches that then mispredict.
inline Pixel Lower(Pixel a, Pixel b) { return b ^ ((a ^ b) & (0u - static_cast<Pixel>(a < b))); }
inline Pixel Higher(Pixel a, Pixel b) { return a ^ ((a ^ b) & (0u - static_cast<Pixel>(a < b))); }
inline Pixel Median3(Pixel a, Pixel b, Pixel c) { return Higher(Lower(a, b), Lower(Higher(a, b), c)); }

inline void SortColumn(RowBuffers& b, const Pixel* row, const Pixel* above, int i) {
  const Pixel x = b.below[i], y = row[i], z = above[i];
  b.below[i] = y;
  const Pixel low = Lower(x, y), high = Higher(x, y);
  const Pixel t = Higher(low, z);
  b.lo[i] = Lower(low, z);
  b.mid[i] = Lower(high, t);
  b.hi[i] = Higher(high, t);
}

inline Pixel CombineColumn(const RowBuffers& b, int i) {
  const Pixel maxLo = Higher(Higher(b.lo[i - 1], b.lo[i]), b.lo[i + 1]);
  const Pixel minHi = Lower(Lower(b.hi[i - 1], b.hi[i]), b.hi[i + 1]);
  return Median3(maxLo, Median3(b.mid[i - 1], b.mid[i], b.mid[i + 1]), minHi);
}

// Sorts columns [from, to); returns to.
inline int SortColumnsPortable(RowBuffers& b, const Pixel* row, const Pixel* above, int from, int to) {
  for (int i = from; i < to; ++i) SortColumn(b, row, above, i);
  return to;
}

inline void CombineColumnsPortable(const RowBuffers& b, int from, int to, Pixel* out) {
  for (int i = from; i < to; ++i) out[i] = CombineColumn(b, i);
}

// Keep in step with FilterRowAvx2.
void FilterRowPortable(RowBuffers b, Pixel* row, const Pixel* above, int width) {
  for (int c = 1, sorted = 0; c < width; c += kChunk) {
    const Chunk chunk = ChunkAt(c, width);
    sorted = SortColumnsPortable(b, row, above, sorted, chunk.need);
    CombineColumnsPortable(b, c, chunk.end, row);
  }
}

#define LUMISAN_AVX2 __attribute__((target("avx2")))

LUMISAN_AVX2 inline __m256i Load(const Pixel* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
LUMISAN_AVX2 inline void Store(Pixel* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
LUMISAN_AVX2 inline __m256i Min(__m256i a, __m256i b) { return _mm256_min_epu32(a, b); }
LUMISAN_AVX2 inline __m256i Max(__m256i a, __m256i b) { return _mm256_max_epu32(a, b); }
LUMISAN_AVX2 inline __m256i Median3(__m256i a, __m256i b, __m256i c) { return Max(Min(a, b), Min(Max(a, b), c)); }

LUMISAN_AVX2 inline int SortColumnsAvx2(RowBuffers& b, const Pixel* row, const Pixel* above, int from, int to) {
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const __m256i x = Load(b.below + i), y = Load(row + i), z = Load(above + i);
    Store(b.below + i, y);
    const __m256i low = Min(x, y), high = Max(x, y);
    const __m256i t = Max(low, z);
    Store(b.lo + i, Min(low, z));
    Store(b.mid + i, Min(high, t));
    Store(b.hi + i, Max(high, t));
  }
  for (; i < to; ++i) SortColumn(b, row, above, i);
  return to;
}

LUMISAN_AVX2 inline void CombineColumnsAvx2(const RowBuffers& b, int from, int to, Pixel* out) {
  int i = from;
  for (; i + 8 <= to; i += 8) {
    const __m256i maxLo = Max(Max(Load(b.lo + i - 1), Load(b.lo + i)), Load(b.lo + i + 1));
    const __m256i minHi = Min(Min(Load(b.hi + i - 1), Load(b.hi + i)), Load(b.hi + i + 1));
    const __m256i midMid = Median3(Load(b.mid + i - 1), Load(b.mid + i), Load(b.mid + i + 1));
    Store(out + i, Median3(maxLo, midMid, minHi));
  }
  CombineColumnsPortable(b, i, to, out);
}

LUMISAN_AVX2 void FilterRowAvx2(RowBuffers b, Pixel* row, const Pixel* above, int width) {
  for (int c = 1, sorted = 0; c < width; c += kChunk) {
    const Chunk chunk = ChunkAt(c, width);
    sorted = SortColumnsAvx2(b, row, above, sorted, chunk.need);
    CombineColumnsAvx2(b, c, chunk.end, row);
  }
}

using FilterRow = void (*)(RowBuffers, Pixel*, const Pixel*, int);

FilterRow FilterRowFor(median_internal::Kernel kernel) {
  return kernel == median_internal::Kernel::Avx2 ? FilterRowAvx2 : FilterRowPortable;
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
  const FilterRow filterRow = FilterRowFor(kernel);
  const int stripes = StripeCount(height - 1, width);
  if (stripes == 1) {
    std::vector<Pixel> lo(width + 1, 0), mid(width + 1, 0), hi(width + 1, 0);
    std::vector<Pixel> below(image.Row(0), image.Row(0) + width), zeros(width, 0);
    const RowBuffers buffers{below.data(), lo.data(), mid.data(), hi.data()};
    UserInterface().SetProgress(RowPercent(0, height));
    for (int r = 1; r < height; ++r) {
      UserInterface().SetProgress(RowPercent(r, height));
      const Pixel* above = r + 1 < height ? image.Row(r + 1) : zeros.data();
      filterRow(buffers, image.Row(r), above, width);
    }
    return;
  }

  // Horizontal stripes of rows [first, last), filtered side by side. A
  // stripe overwrites its own rows only, but reads one row on either side:
  // those two rows are copied unfiltered before any stripe starts.
  struct Stripe {
    int first, last;
    std::vector<Pixel> below, above;
  };
  std::vector<Stripe> parts(static_cast<std::size_t>(stripes));
  for (int k = 0; k < stripes; ++k) {
    Stripe& part = parts[static_cast<std::size_t>(k)];
    part.first = 1 + static_cast<int>(static_cast<long long>(height - 1) * k / stripes);
    part.last = 1 + static_cast<int>(static_cast<long long>(height - 1) * (k + 1) / stripes);
    part.below.assign(image.Row(part.first - 1), image.Row(part.first - 1) + width);
    if (part.last < height)
      part.above.assign(image.Row(part.last), image.Row(part.last) + width);
    else
      part.above.assign(static_cast<std::size_t>(width), 0);
  }
  UserInterface().SetProgress(RowPercent(0, height));
  std::atomic<int> rowsDone{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(stripes, [&](int k) {
    Stripe& part = parts[static_cast<std::size_t>(k)];
    std::vector<Pixel> lo(width + 1, 0), mid(width + 1, 0), hi(width + 1, 0);
    const RowBuffers buffers{part.below.data(), lo.data(), mid.data(), hi.data()};
    for (int r = part.first; r < part.last; ++r) {
      const Pixel* above = r + 1 < part.last ? image.Row(r + 1) : part.above.data();
      filterRow(buffers, image.Row(r), above, width);
    }
    rowsDone.fetch_add(part.last - part.first, std::memory_order_relaxed);
    // Only the user-interface thread reaches the user.
    if (std::this_thread::get_id() == caller) UserInterface().SetProgress(RowPercent(rowsDone.load(), height));
  });
  UserInterface().SetProgress(RowPercent(height - 1, height));
}

}  // namespace median_internal

bool CDibProcessor::MedianFilter(CDib32& image) {
  median_internal::MedianFilterWith(image, median_internal::BestKernel());
  return true;
}
