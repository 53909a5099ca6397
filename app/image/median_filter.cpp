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
// Where the processor has AVX-512, the sorted columns stay in registers and
// each row is filtered into a buffer of its own first (FilterRowAvx512):
// fewer loads and stores than the column arrays, a fifth less time.
#include "image/dib_processor.h"
#include "image/median_filter_p.h"

#include "image/dib32.h"

#include "core/parallel.h"
#include "core/user_interface.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace {

using Pixel = std::uint32_t;

// The buffers one row is filtered with. lo, mid and hi hold the sorted
// columns (index `width` is the column of zeros outside the picture on the
// right); below holds the unfiltered row below and receives the unfiltered
// current row as its columns are sorted, for the next row. out (width
// pixels) is where the AVX-512 kernel puts the row before it is copied in.
struct RowBuffers {
  Pixel* below;
  Pixel* lo;
  Pixel* mid;
  Pixel* hi;
  Pixel* out;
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

// The AVX-512 kernel keeps the sorted columns in registers: sixteen output
// pixels take the three sorted vectors at columns c - 1, c and c + 1, each
// sorted from its own loads, and no column is stored or loaded back. The
// row is filtered into out and copied in once it is done, so the loads
// never meet a filtered pixel. Keep in step with FilterRowAvx2.
#define LUMISAN_AVX512 __attribute__((target("avx512f")))

struct Sorted512 {
  __m512i lo, mid, hi;
};

LUMISAN_AVX512 inline __m512i Min512(__m512i a, __m512i b) { return _mm512_maskz_min_epu32(0xFFFF, a, b); }
LUMISAN_AVX512 inline __m512i Max512(__m512i a, __m512i b) { return _mm512_maskz_max_epu32(0xFFFF, a, b); }
LUMISAN_AVX512 inline __m512i Median3Of512(__m512i a, __m512i b, __m512i c) {
  return Max512(Min512(a, b), Min512(Max512(a, b), c));
}

LUMISAN_AVX512 inline Sorted512 SortedAt(const Pixel* below, const Pixel* row, const Pixel* above, int i) {
  const __m512i x = _mm512_loadu_si512(below + i), y = _mm512_loadu_si512(row + i), z = _mm512_loadu_si512(above + i);
  const __m512i low = Min512(x, y), high = Max512(x, y);
  const __m512i t = Max512(low, z);
  return {Min512(low, z), Min512(high, t), Max512(high, t)};
}

LUMISAN_AVX512 void FilterRowAvx512(RowBuffers b, Pixel* row, const Pixel* above, int width) {
  int c = 1;
  // The right-hand vector reads up to column c + 16, which must lie inside.
  for (; c + 17 <= width; c += 16) {
    const Sorted512 l = SortedAt(b.below, row, above, c - 1);
    const Sorted512 m = SortedAt(b.below, row, above, c);
    const Sorted512 r = SortedAt(b.below, row, above, c + 1);
    const __m512i maxLo = Max512(Max512(l.lo, m.lo), r.lo);
    const __m512i minHi = Min512(Min512(l.hi, m.hi), r.hi);
    _mm512_storeu_si512(b.out + c, Median3Of512(maxLo, Median3Of512(l.mid, m.mid, r.mid), minHi));
  }
  // The last columns through the sorted-column arrays (column `width` is
  // their preset zeros); sorting them stores into below, which is refilled
  // from the row just after.
  SortColumnsPortable(b, row, above, c - 1, width);
  CombineColumnsPortable(b, c, width, b.out);
  std::memcpy(b.below, row, static_cast<std::size_t>(width) * sizeof(Pixel));
  std::memcpy(row + 1, b.out + 1, static_cast<std::size_t>(width - 1) * sizeof(Pixel));
}

using FilterRow = void (*)(RowBuffers, Pixel*, const Pixel*, int);

FilterRow FilterRowFor(median_internal::Kernel kernel) {
  switch (kernel) {
    case median_internal::Kernel::Avx512: return FilterRowAvx512;
    case median_internal::Kernel::Avx2: return FilterRowAvx2;
    default: return FilterRowPortable;
  }
}

int RowPercent(int row, int rows) { return static_cast<int>(row / static_cast<double>(rows) * 100) + 5; }

}  // namespace

namespace median_internal {

bool Supported(Kernel kernel) {
  if (kernel == Kernel::Avx512) return __builtin_cpu_supports("avx512f");
  if (kernel == Kernel::Avx2) return __builtin_cpu_supports("avx2");
  return true;
}

Kernel BestKernel() {
  static const Kernel best = Supported(Kernel::Avx512) ? Kernel::Avx512
                             : Supported(Kernel::Avx2) ? Kernel::Avx2
                                                       : Kernel::Portable;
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
    std::vector<Pixel> lo(width + 1, 0), mid(width + 1, 0), hi(width + 1, 0), out(width, 0);
    std::vector<Pixel> below(image.Row(0), image.Row(0) + width), zeros(width, 0);
    const RowBuffers buffers{below.data(), lo.data(), mid.data(), hi.data(), out.data()};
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
    std::vector<Pixel> lo(width + 1, 0), mid(width + 1, 0), hi(width + 1, 0), out(width, 0);
    const RowBuffers buffers{part.below.data(), lo.data(), mid.data(), hi.data(), out.data()};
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
