#include "defects/defect_finder.h"

#include "core/parallel.h"
#include "core/settings.h"
#include "core/user_interface.h"
#include "defects/defect_context.h"
#include "defects/footprints.h"
#include "defects/maps_lock.h"
#include "defects/registration_p.h"
#include "exif/exif_reader.h"
#include "image/dib32.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMISAN_FINDER_AVX2 __attribute__((target("avx2")))
#endif

namespace {

constexpr int kBytesPerPixel = 4;  // blue, green, red, X
constexpr int kPad = 2;            // zero pixels either side of a padded row
// Rows the decoder may fill before the first of them is done, and the five
// the test looks at.
constexpr int kRowRing = 32;
// A count is 16 bits; photos beyond this are not counted.
constexpr int kMaxPhotosCounted = 0xFFFF;

#if defined(LUMISAN_FINDER_AVX2)
LUMISAN_FINDER_AVX2 inline __m256i Load256(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The axis test of ScanCentre 32 bytes (eight pixels) at a time, for the
// processors that have AVX2; the same flags and candidates as its SSE2
// loop. Returns the bytes done.
template <class Candidate>
LUMISAN_FINDER_AVX2 int AxisScanAvx2(const std::uint8_t* up, const std::uint8_t* down, const std::uint8_t* centre,
                                     int bytes, std::uint8_t margin, std::uint8_t brightest, std::uint8_t* judged,
                                     Candidate&& candidate) {
  const std::uint8_t* own = centre + kPad * kBytesPerPixel;
  const __m256i threshold = _mm256_set1_epi8(static_cast<char>(margin));
  const __m256i ceiling = _mm256_set1_epi8(static_cast<char>(brightest));
  const __m256i channels = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 32 <= bytes; i += 32) {
    const __m256i four =
        _mm256_max_epu8(_mm256_max_epu8(Load256(up + i + kPad * kBytesPerPixel), Load256(down + i + kPad * kBytesPerPixel)),
                        _mm256_max_epu8(Load256(centre + i), Load256(centre + i + 2 * kPad * kBytesPerPixel)));
    const auto room = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(four, ceiling), zero), channels)));
    judged[i / 16] = (room & 0xFFFFu) != 0;
    judged[i / 16 + 1] = (room >> 16) != 0;
    const __m256i over = _mm256_and_si256(_mm256_subs_epu8(_mm256_subs_epu8(Load256(own + i), four), threshold), channels);
    const auto quiet = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(over, zero)));
    if (quiet == 0xFFFFFFFFu) continue;
    for (int k = 0; k < 8; ++k)
      if ((~quiet >> (4 * k) & 0xFu) != 0) candidate(i / kBytesPerPixel + k);
  }
  return i;
}
#endif

}  // namespace

int NeededOutliers(int photos, double share) {
  if (photos <= 0) return 1;
  return std::clamp(static_cast<int>(std::floor(share * photos)) + 1, 1, photos);
}

CString PhotoGroup::RegisteredName() const { return CString::Formatted("%s-%dx%d", model.c_str(), width, height); }

std::size_t GroupFindings::FootprintPixels() const {
  std::size_t pixels = 0;
  for (const FoundDefect& defect : defects) pixels += defect.footprint.size();
  return pixels;
}

int StoredOrientation(int width, int height, bool portraitRight) { return ChooseOrientation(width, height, portraitRight); }

PhotoGrouping GroupPhotos(const std::vector<CString>& paths, int minPhotos, bool portraitRight) {
  (void)portraitRight;  // the sensor's size does not depend on the turn
  PhotoGrouping grouping;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::map<std::pair<CString, std::pair<int, int>>, std::size_t> index;  // (model, size) -> group
  for (const CString& path : paths) {
    struct stat info {};
    if (::stat(path, &info) == 0 && !seen.insert({info.st_dev, info.st_ino}).second) {
      grouping.skipped.push_back({path, SkippedPhoto::Why::GivenTwice, {}, 0});
      continue;
    }
    int width = 0;
    int height = 0;
    if (!JpegFile::GetDimensions(path, width, height) || width <= 0 || height <= 0) {
      grouping.skipped.push_back({path, SkippedPhoto::Why::Unreadable, {}, 0});
      continue;
    }
    CExifInfo& exif = TheExifInfo();
    exif.ReadExifFromSegments(path);
    const CString model = exif.m_csModel;
    if (model.IsEmpty()) {
      grouping.skipped.push_back({path, SkippedPhoto::Why::NoModel, {}, 0});
      continue;
    }
    const std::pair<int, int> size{std::max(width, height), std::min(width, height)};
    const auto [at, added] = index.emplace(std::make_pair(model, size), grouping.groups.size());
    if (added) grouping.groups.push_back({model, size.first, size.second, {}});
    grouping.groups[at->second].photos.push_back(path);
  }
  std::vector<PhotoGroup> kept;
  for (PhotoGroup& group : grouping.groups) {
    if (static_cast<int>(group.photos.size()) >= std::max(1, minPhotos)) {
      kept.push_back(std::move(group));
      continue;
    }
    for (const CString& path : group.photos)
      grouping.skipped.push_back(
          {path, SkippedPhoto::Why::TooFewInGroup, group.RegisteredName(), static_cast<int>(group.photos.size())});
  }
  grouping.groups = std::move(kept);
  return grouping;
}

// ---------------------------------------------------------------------------
// The outlier test

bool COutlierScan::Begin(int width, int height) {
  m_width = width;
  m_height = height;
  m_scanned = 0;
  const std::size_t padded = static_cast<std::size_t>(width + 2 * kPad) * kBytesPerPixel;
  m_rows.assign(padded * kRowRing, 0);
  m_judged.assign(static_cast<std::size_t>(width + 3) / 4, 0);
  m_zero.assign(padded, 0);
  return width > 0 && height > 0;
}

JpegFile::BYTE* COutlierScan::Row(int row) {
  const std::size_t padded = static_cast<std::size_t>(m_width + 2 * kPad) * kBytesPerPixel;
  return m_rows.data() + padded * static_cast<std::size_t>(row % kRowRing) + kPad * kBytesPerPixel;
}

const std::uint8_t* COutlierScan::PaddedRow(int row) const {
  if (row < 0 || row >= m_height) return m_zero.data();
  const std::size_t padded = static_cast<std::size_t>(m_width + 2 * kPad) * kBytesPerPixel;
  return m_rows.data() + padded * static_cast<std::size_t>(row % kRowRing);
}

void COutlierScan::RowDone(int row) {
  while (m_scanned <= row - kPad || (row == m_height - 1 && m_scanned < m_height)) ScanCentre(m_scanned++);
}

void COutlierScan::ScanCentre(int row) {
  // Padded rows: pixel x of the picture at byte (x + kPad) * 4.
  const std::uint8_t* rows[2 * kPad + 1];
  for (int d = -kPad; d <= kPad; ++d) rows[d + kPad] = PaddedRow(row + d);
  const std::uint8_t* up = rows[0];
  const std::uint8_t* centre = rows[kPad];
  const std::uint8_t* down = rows[2 * kPad];
  const std::uint8_t* own = centre + kPad * kBytesPerPixel;
  const auto margin = static_cast<std::uint8_t>(std::clamp(m_margin, 0, 254));
  const int brightest = 254 - margin;  // a ring above this leaves no room to stand out
  std::uint8_t* judged = m_judged.data();
  constexpr int kLeft = 0;                          // x - 2, in padded bytes from own - 8
  constexpr int kRight = 2 * kPad * kBytesPerPixel;  // x + 2
  // The whole ring, for the few pixels that pass the four axis pixels.
  auto standsOut = [&](int x) {
    const int at = x * kBytesPerPixel;  // x - 2 in padded rows
    for (int channel = 0; channel < 3; ++channel) {
      int ring = 0;
      for (int k = 0; k <= 2 * kPad; ++k)
        ring = std::max({ring, static_cast<int>(up[at + k * kBytesPerPixel + channel]),
                         static_cast<int>(down[at + k * kBytesPerPixel + channel])});
      for (int d = 1; d < 2 * kPad; ++d)
        ring = std::max({ring, static_cast<int>(rows[d][at + kLeft + channel]),
                         static_cast<int>(rows[d][at + kRight + channel])});
      if (own[at + channel] - ring > margin) return true;
    }
    return false;
  };
  // The four axis pixels of the ring (two above, two below, two either
  // side): a pixel that does not pass them cannot pass the ring, and where
  // they are all clipped light the pixel cannot be told.
  auto axisTest = [&](int x, bool& room) {
    bool may = false;
    for (int channel = 0; channel < 3; ++channel) {
      const int at = x * kBytesPerPixel + channel;
      const int four = std::max({up[at + kPad * kBytesPerPixel], down[at + kPad * kBytesPerPixel], centre[at + kLeft],
                                 centre[at + kRight]});
      if (own[at] - four > margin) may = true;
      if (four <= brightest) room = true;
    }
    return may;
  };
  const int bytes = m_width * kBytesPerPixel;
  int i = 0;
#if defined(LUMISAN_FINDER_AVX2)
  static const bool kAvx2 = __builtin_cpu_supports("avx2");
  if (kAvx2)
    i = AxisScanAvx2(up, down, centre, bytes, margin, static_cast<std::uint8_t>(brightest), judged, [&](int x) {
      if (standsOut(x)) Outlier(x, row);
    });
#endif
#if defined(__SSE2__)
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(margin));
  const __m128i ceiling = _mm_set1_epi8(static_cast<char>(brightest));
  const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
  auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 16 <= bytes; i += 16) {
    const __m128i four = _mm_max_epu8(
        _mm_max_epu8(load(up + i + kPad * kBytesPerPixel), load(down + i + kPad * kBytesPerPixel)),
        _mm_max_epu8(load(centre + i + kLeft), load(centre + i + kRight)));
    const int room =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(four, ceiling), _mm_setzero_si128()), channels));
    judged[i / 16] = room != 0;
    const __m128i over = _mm_and_si128(_mm_subs_epu8(_mm_subs_epu8(load(own + i), four), threshold), channels);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) == 0xFFFF) continue;
    for (int x = i / kBytesPerPixel; x < (i + 16) / kBytesPerPixel; ++x)
      if (standsOut(x)) Outlier(x, row);
  }
#endif
  if (i < bytes) judged[i / 16] = 0;
  for (int x = i / kBytesPerPixel; x < m_width; ++x) {
    bool room = false;
    const bool may = axisTest(x, room);
    if (room) judged[x / 4] = 1;
    if (may && standsOut(x)) Outlier(x, row);
  }
  Judged(row, judged);
}

void COutlierScan::ScanPicture(const CDib32& picture) {
  if (!Begin(picture.GetWidth(), picture.GetHeight())) return;
  for (int row = 0; row < m_height; ++row) {
    std::memcpy(Row(row), picture.Row(m_height - 1 - row), static_cast<std::size_t>(m_width) * kBytesPerPixel);
    RowDone(row);
  }
}

// ---------------------------------------------------------------------------
// Counting a group

SensorPixel TurnForOrientation(SensorPixel p, int width, int height, int orientation) {
  if (orientation == kPortraitRight) return {height - 1 - p.y, p.x};
  if (orientation == kPortraitLeft) return {p.y, width - 1 - p.x};
  return p;
}

namespace {

// Cells of kCell x kCell sensor pixels: where a photo is clipped light all
// over a cell, it tells nothing about the positions in it.
constexpr int kCell = 4;
// However few photos could tell, a position needs as many outliers as a
// group of its size would, up to this many.
constexpr int kMinOutliers = 3;

// Zeroed 16-bit counts from calloc: the system hands out zero pages as the
// threads first touch them, instead of one thread clearing them all first.
struct FreeCounts {
  void operator()(std::uint16_t* p) const { std::free(p); }
};
std::unique_ptr<std::uint16_t[], FreeCounts> ZeroedCounts(std::size_t n) {
  auto* p = static_cast<std::uint16_t*>(std::calloc(std::max<std::size_t>(n, 1), sizeof(std::uint16_t)));
  if (!p) throw std::bad_alloc();
  return std::unique_ptr<std::uint16_t[], FreeCounts>(p);
}

struct GroupCounts {
  int width = 0;
  int height = 0;
  int cellsWide = 0;
  std::unique_ptr<std::uint16_t[], FreeCounts> outliers;  // per sensor pixel, top-down
  std::vector<std::uint16_t> unjudged;                    // per cell: photos that could not tell
  std::mutex unjudgedMutex;

  GroupCounts(int w, int h)
      : width(w), height(h), cellsWide((w + kCell - 1) / kCell),
        outliers(ZeroedCounts(static_cast<std::size_t>(w) * h)),
        unjudged(static_cast<std::size_t>(cellsWide) * ((h + kCell - 1) / kCell), 0) {}
  std::size_t Cell(SensorPixel p) const {
    return static_cast<std::size_t>(p.y / kCell) * cellsWide + static_cast<std::size_t>(p.x / kCell);
  }
};

// The sensor position of a stored pixel: the inverse of TurnForOrientation.
SensorPixel TurnBack(int x, int y, int width, int height, int orientation) {
  if (orientation == kPortraitRight) return {y, height - 1 - x};
  if (orientation == kPortraitLeft) return {width - 1 - y, x};
  return {x, y};
}

// One photo's outliers added to the group's counts, and the cells of the
// sensor it could tell nothing about (clipped light all over them) to
// theirs; photos on other threads add to the same counts.
class CGroupCounter : public COutlierScan {
 public:
  CGroupCounter(GroupCounts& counts, bool portraitRight, int margin)
      : COutlierScan(margin), m_counts(counts), m_portraitRight(portraitRight) {}

  bool Begin(int width, int height) override {
    m_orientation = StoredOrientation(width, height, m_portraitRight);
    const bool fits = m_orientation == kLandscape ? width == m_counts.width && height == m_counts.height
                                                  : width == m_counts.height && height == m_counts.width;
    m_judgedCells.assign(m_counts.unjudged.size(), 0);
    return fits && COutlierScan::Begin(width, height);
  }
  // The photo was read whole: its cells without a judged pixel count. They
  // are found first and added under the lock in one go: the photos' clipped
  // areas lie at the same places, so increments of their own would fight
  // over the lines, and a sweep of every cell under the lock would make the
  // photos wait for each other.
  void Finish() {
    std::vector<std::uint32_t> unjudged;
    const std::uint8_t* judged = m_judgedCells.data();
    const std::size_t cells = m_judgedCells.size();
    std::size_t cell = 0;
    for (; cell + 8 <= cells; cell += 8) {
      std::uint64_t word;
      std::memcpy(&word, judged + cell, sizeof word);
      // Every byte 1: no cell of the eight is left out.
      if (word == 0x0101010101010101ull) continue;
      for (std::size_t k = cell; k < cell + 8; ++k)
        if (!judged[k]) unjudged.push_back(static_cast<std::uint32_t>(k));
    }
    for (; cell < cells; ++cell)
      if (!judged[cell]) unjudged.push_back(static_cast<std::uint32_t>(cell));
    if (unjudged.empty()) return;
    const std::lock_guard<std::mutex> hold(m_counts.unjudgedMutex);
    for (const std::uint32_t k : unjudged) ++m_counts.unjudged[k];
  }

 protected:
  void Outlier(int column, int row) override {
    const SensorPixel p = TurnBack(column, row, m_counts.width, m_counts.height, m_orientation);
    std::atomic_ref<std::uint16_t>(m_counts.outliers[static_cast<std::size_t>(p.y) * m_counts.width + p.x])
        .fetch_add(1, std::memory_order_relaxed);
  }
  void Judged(int row, const std::uint8_t* flags) override {
    static_assert(kCell == 4, "a flag covers the four pixels of one cell's row");
    const int groups = ((m_orientation == kLandscape ? m_counts.width : m_counts.height) + 3) / 4;
    if (m_orientation == kLandscape) {
      std::uint8_t* cells = m_judgedCells.data() + static_cast<std::size_t>(row / kCell) * m_counts.cellsWide;
      for (int k = 0; k < groups; ++k) cells[k] |= flags[k];
      return;
    }
    // Turned, the four pixels run down one sensor column, over one or two cells.
    const int last = (m_orientation == kLandscape ? m_counts.width : m_counts.height) - 1;
    for (int k = 0; k < groups; ++k) {
      if (!flags[k]) continue;
      for (const int x : {4 * k, std::min(4 * k + 3, last)})
        m_judgedCells[m_counts.Cell(TurnBack(x, row, m_counts.width, m_counts.height, m_orientation))] = 1;
    }
  }

 private:
  GroupCounts& m_counts;
  bool m_portraitRight;
  int m_orientation = kLandscape;
  std::vector<std::uint8_t> m_judgedCells;
};

// Outliers needed at each position: more than the share of the photos
// that could tell, and never fewer than a group of its size would need,
// up to kMinOutliers.
class CDefectRule {
 public:
  CDefectRule(const GroupCounts& counts, int photos, double share) : m_counts(counts), m_photos(photos) {
    for (int judged = 0; judged <= photos; ++judged)
      m_needed.push_back(std::max(NeededOutliers(judged, share), std::min(kMinOutliers, NeededOutliers(photos, share))));
  }
  bool IsDefect(int x, int y) const {
    const int count = m_counts.outliers[static_cast<std::size_t>(y) * m_counts.width + x];
    if (count == 0) return false;
    const int unjudged = std::min<int>(m_counts.unjudged[m_counts.Cell({x, y})], m_photos);
    return count >= m_needed[static_cast<std::size_t>(m_photos - unjudged)];
  }

 private:
  const GroupCounts& m_counts;
  int m_photos;
  std::vector<int> m_needed;
};

// The spots grown from candidates (top-down, every defective position
// among them): touching defective positions make one. The counts of the
// taken positions are cleared on the way.
std::vector<FoundDefect> CollectSpots(GroupCounts& group, const CDefectRule& rule,
                                      const std::vector<SensorPixel>& candidates) {
  const int width = group.width;
  const int height = group.height;
  std::uint16_t* counts = group.outliers.get();
  std::vector<FoundDefect> spots;
  std::vector<SensorPixel> pending;
  for (const SensorPixel start : candidates) {
    if (!rule.IsDefect(start.x, start.y)) continue;  // taken by an earlier spot
    std::uint16_t& first = counts[static_cast<std::size_t>(start.y) * width + start.x];
    FoundDefect spot;
    spot.centre = start;
    spot.outlierPhotos = first;
    first = 0;
    pending.assign(1, start);
    while (!pending.empty()) {
      const SensorPixel p = pending.back();
      pending.pop_back();
      spot.footprint.push_back(p);
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = p.x + dx;
          const int ny = p.y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height || !rule.IsDefect(nx, ny)) continue;
          std::uint16_t& count = counts[static_cast<std::size_t>(ny) * width + nx];
          const SensorPixel next{nx, ny};
          if (count > spot.outlierPhotos ||
              (count == spot.outlierPhotos && std::pair(ny, nx) < std::pair(spot.centre.y, spot.centre.x))) {
            spot.outlierPhotos = count;
            spot.centre = next;
          }
          count = 0;
          pending.push_back(next);
        }
    }
    std::sort(spot.footprint.begin(), spot.footprint.end(),
              [](const SensorPixel& a, const SensorPixel& b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); });
    spots.push_back(std::move(spot));
  }
  std::sort(spots.begin(), spots.end(), [](const FoundDefect& a, const FoundDefect& b) {
    return std::pair(a.centre.y, a.centre.x) < std::pair(b.centre.y, b.centre.x);
  });
  return spots;
}

}  // namespace

GroupFindings FindGroupDefects(const PhotoGroup& group, bool portraitRight,
                               const std::function<void(int)>& progress, const OutlierRule& rule) {
  GroupFindings findings;
  findings.group = group;
  const int width = group.width;
  const int height = group.height;
  GroupCounts counts(width, height);
  const int photos = std::min(static_cast<int>(group.photos.size()), kMaxPhotosCounted);
  std::vector<char> decoded(static_cast<std::size_t>(photos), 0);
  std::atomic<int> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(photos, [&](int i) {
    CGroupCounter counter(counts, portraitRight, rule.margin);
    const bool read = JpegFile::StreamRows(group.photos[static_cast<std::size_t>(i)], counter);
    if (read) counter.Finish();
    decoded[static_cast<std::size_t>(i)] = read;
    const int finished = done.fetch_add(1) + 1;
    if (progress && std::this_thread::get_id() == caller) progress(finished);
  });
  for (int i = 0; i < photos; ++i) {
    if (decoded[static_cast<std::size_t>(i)])
      ++findings.photosUsed;
    else
      findings.unreadable.push_back(group.photos[static_cast<std::size_t>(i)]);
  }
  findings.needed = NeededOutliers(findings.photosUsed, rule.share);
  // The histogram and the defective positions, in stripes of rows on every
  // core; the spots are grown from those positions alone.
  findings.histogram.assign(static_cast<std::size_t>(photos) + 1, 0);
  const CDefectRule defectRule(counts, std::max(1, findings.photosUsed), rule.share);
  const int stripes = std::max(1, std::min(height, 4 * WorkerThreads()));
  std::vector<std::vector<std::uint32_t>> histograms(static_cast<std::size_t>(stripes));
  std::vector<std::vector<SensorPixel>> candidates(static_cast<std::size_t>(stripes));
  ParallelFor(stripes, [&](int k) {
    std::vector<std::uint32_t>& histogram = histograms[static_cast<std::size_t>(k)];
    histogram.assign(findings.histogram.size(), 0);
    const int first = static_cast<int>(static_cast<long long>(height) * k / stripes);
    const int last = static_cast<int>(static_cast<long long>(height) * (k + 1) / stripes);
    for (int y = first; y < last; ++y) {
      const std::uint16_t* row = counts.outliers.get() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        if (row[x] == 0) continue;
        ++histogram[std::min<std::size_t>(row[x], static_cast<std::size_t>(photos))];
        if (findings.photosUsed > 0 && defectRule.IsDefect(x, y))
          candidates[static_cast<std::size_t>(k)].push_back({x, y});
      }
    }
  });
  std::vector<SensorPixel> all;
  for (int k = 0; k < stripes; ++k) {
    for (std::size_t i = 0; i < findings.histogram.size(); ++i)
      findings.histogram[i] += histograms[static_cast<std::size_t>(k)][i];
    all.insert(all.end(), candidates[static_cast<std::size_t>(k)].begin(), candidates[static_cast<std::size_t>(k)].end());
  }
  findings.defects = CollectSpots(counts, defectRule, all);
  return findings;
}

// ---------------------------------------------------------------------------
// Maps and their registration

std::array<DefectMap, 3> MapsFromFindings(const GroupFindings& findings) {
  std::array<DefectMap, 3> maps;
  const int width = findings.group.width;
  const int height = findings.group.height;
  const int photos = std::max(1, findings.photosUsed);
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const int orientation = kMapSetOrientations[i];
    DefectMap& map = maps[i];
    const bool turned = orientation != kLandscape;
    map.width = turned ? height : width;
    map.height = turned ? width : height;
    map.modelSize = findings.group.RegisteredName();
    map.level = kOutlierMargin;
    for (const FoundDefect& defect : findings.defects) {
      const std::uint32_t grey = static_cast<std::uint32_t>(255 * std::min(defect.outlierPhotos, photos) / photos);
      for (const SensorPixel& pixel : defect.footprint) {
        const SensorPixel p = TurnForOrientation(pixel, width, height, orientation);
        map.positions.push_back(PackPosition(p.x, map.height, map.height - 1 - p.y));
        map.values.push_back(grey << 16 | grey << 8 | grey);
      }
    }
    map.count = static_cast<std::int32_t>(map.positions.size());
  }
  return maps;
}

namespace {

// Adds the registered map's entries that found lacks, keeping the
// registered ones' values and level.
void MergeInto(DefectMap& found, const DefectMap& registered) {
  DefectMap merged = registered;
  merged.width = found.width;
  merged.height = found.height;
  merged.modelSize = found.modelSize;
  std::set<std::uint32_t> old(registered.positions.begin(), registered.positions.end());
  for (std::size_t i = 0; i < found.positions.size(); ++i) {
    if (old.count(found.positions[i])) continue;
    merged.positions.push_back(found.positions[i]);
    merged.values.push_back(found.values[i]);
  }
  merged.count = static_cast<std::int32_t>(merged.positions.size());
  found = std::move(merged);
}

}  // namespace

RegistrationResult RegisterFoundDefects(DefectContext& context, const GroupFindings& findings, bool merge) {
  RegistrationResult result;
  const CString name = findings.group.RegisteredName();
  CUserInterface& ui = UserInterface();
  if (findings.group.model.IsEmpty() || findings.photosUsed == 0) return result;
  if (!IsSafeRegisteredName(name)) {
    ui.ShowMessage(UnsafeModelNotice(findings.group.model));
    return result;
  }
  CMapsLock lock(CMapsLock::Kind::Registering);
  if (!TakeRegistrationLock(lock)) return result;

  std::array<DefectMap, 3> maps = MapsFromFindings(findings);
  std::array<Footprints, 3> footprints;
  for (std::size_t i = 0; i < maps.size(); ++i) {
    DefectMap& map = maps[i];
    // The spots alone: each save mode puts its own ring around them.
    footprints[i] = GrowFootprints(map.positions, map.width, map.height, nullptr, 0, 0);
    DefectMap registered;
    if (!merge) continue;
    switch (LoadDefectMap(registered, name, kMapSetOrientations[i])) {
      case MapLoadResult::Loaded: {
        const Footprints before = MapFootprints(registered, kMapSetOrientations[i], map.width, map.height, 0);
        MergeInto(map, registered);
        std::vector<std::uint32_t> both;
        std::set_union(before.pixels.begin(), before.pixels.end(), footprints[i].pixels.begin(),
                       footprints[i].pixels.end(), std::back_inserter(both));
        footprints[i].pixels = std::move(both);
        break;
      }
      case MapLoadResult::NotFound: break;
      case MapLoadResult::Damaged:
      case MapLoadResult::UnsafeName: return result;  // told already; nothing replaced
    }
  }
  for (const DefectMap& map : maps) {
    if (map.positions.size() > static_cast<std::size_t>(kMaxDefects)) {
      ui.ShowMessage(kTooManyDefectsNotice);
      return result;
    }
  }
  WriteMapSet(name, {&maps[0], &maps[1], &maps[2]}, result, {&footprints[0], &footprints[1], &footprints[2]});
  if (result.Complete()) {
    // The level in memory is the user's detection level, which a found map
    // does not change.
    const std::int32_t level = context.map.level;
    context.settings.m_csCCDModelSize = name;
    context.map = maps[0];
    LoadDefectMap(context.map, name, kLandscape);
    context.map.level = level;
    ui.RequestRepaint();
  }
  ui.ShowMessage(result.missing.empty() ? RegisteredNotice(name)
                                        : IncompleteNotice(name, result.missing, result.earlierSetKept));
  return result;
}

bool MapSetExists(const CString& name) {
  for (const int orientation : kMapSetOrientations) {
    const CString path = MapFilePath(name, orientation);
    struct stat info {};
    if (!path.IsEmpty() && ::lstat(path, &info) == 0) return true;
  }
  return false;
}

CString ReplaceMapsQuestion(const CString& name) {
  return name + "\r\nの欠落画素はすでに登録されています。\r\n登録済みの欠落画素を置き換えますか？\r\n";
}
