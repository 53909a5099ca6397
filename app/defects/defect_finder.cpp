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
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kBytesPerPixel = 4;  // blue, green, red, X
constexpr int kPad = 2;            // zero pixels either side of a padded row
// Rows the decoder may fill before the first of them is done, and the five
// the test looks at.
constexpr int kRowRing = 32;
constexpr int kMaximaRing = 8;
// A count is 16 bits; photos beyond this are not counted.
constexpr int kMaxPhotosCounted = 0xFFFF;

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
  m_maxima5.assign(static_cast<std::size_t>(width) * kBytesPerPixel * kMaximaRing, 0);
  m_column3.assign(padded, 0);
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

const std::uint8_t* COutlierScan::RingRowMaxima(int row) const {
  if (row < 0 || row >= m_height) return m_zero.data();
  return m_maxima5.data() + static_cast<std::size_t>(m_width) * kBytesPerPixel * static_cast<std::size_t>(row % kMaximaRing);
}

void COutlierScan::RowDone(int row) {
  // The maximum of the five pixels centred on each pixel of the row: the
  // ring's top and bottom sides of the rows two above and two below.
  const std::uint8_t* in = PaddedRow(row);
  std::uint8_t* out = m_maxima5.data() + static_cast<std::size_t>(m_width) * kBytesPerPixel * (row % kMaximaRing);
  const int bytes = m_width * kBytesPerPixel;
  int i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= bytes; i += 16) {
    __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    for (int k = 1; k <= 2 * kPad; ++k)
      m = _mm_max_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k * kBytesPerPixel)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), m);
  }
#endif
  for (; i < bytes; ++i) {
    std::uint8_t m = in[i];
    for (int k = 1; k <= 2 * kPad; ++k) m = std::max(m, in[i + k * kBytesPerPixel]);
    out[i] = m;
  }
  while (m_scanned <= row - kPad || (row == m_height - 1 && m_scanned < m_height)) ScanCentre(m_scanned++);
}

void COutlierScan::ScanCentre(int row) {
  const std::uint8_t* above = PaddedRow(row - 1);
  const std::uint8_t* centre = PaddedRow(row);
  const std::uint8_t* below = PaddedRow(row + 1);
  const std::uint8_t* top = RingRowMaxima(row - kPad);
  const std::uint8_t* bottom = RingRowMaxima(row + kPad);
  std::uint8_t* column3 = m_column3.data();
  const int paddedBytes = (m_width + 2 * kPad) * kBytesPerPixel;
  // The ring's left and right sides: the 3-high maxima two columns away.
  int i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= paddedBytes; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(centre + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(column3 + i), _mm_max_epu8(a, _mm_max_epu8(b, c)));
  }
#endif
  for (; i < paddedBytes; ++i) column3[i] = std::max({above[i], centre[i], below[i]});

  const std::uint8_t* own = centre + kPad * kBytesPerPixel;
  const int bytes = m_width * kBytesPerPixel;
  const auto margin = static_cast<std::uint8_t>(std::clamp(m_margin, 0, 255));
  auto pixelStandsOut = [&](int x) {
    for (int channel = 0; channel < 3; ++channel) {
      const int at = x * kBytesPerPixel + channel;
      const int ring = std::max({top[at], bottom[at], column3[at], column3[at + 2 * kPad * kBytesPerPixel]});
      if (own[at] - ring > margin) return true;
    }
    return false;
  };
  i = 0;
#if defined(__SSE2__)
  const __m128i threshold = _mm_set1_epi8(static_cast<char>(margin));
  const __m128i channels = _mm_set1_epi32(0x00FFFFFF);
  for (; i + 16 <= bytes; i += 16) {
    __m128i ring = _mm_max_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i)),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i)));
    ring = _mm_max_epu8(ring, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column3 + i)));
    ring = _mm_max_epu8(ring, _mm_loadu_si128(reinterpret_cast<const __m128i*>(column3 + i + 16)));
    const __m128i excess = _mm_subs_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(own + i)), ring);
    const __m128i over = _mm_and_si128(_mm_subs_epu8(excess, threshold), channels);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(over, _mm_setzero_si128())) == 0xFFFF) continue;
    for (int x = i / kBytesPerPixel; x < (i + 16) / kBytesPerPixel; ++x)
      if (pixelStandsOut(x)) Outlier(x, row);
  }
#endif
  for (int x = i / kBytesPerPixel; x < m_width; ++x)
    if (pixelStandsOut(x)) Outlier(x, row);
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

// The sensor position of a stored pixel: the inverse of TurnForOrientation.
SensorPixel TurnBack(int x, int y, int width, int height, int orientation) {
  if (orientation == kPortraitRight) return {y, height - 1 - x};
  if (orientation == kPortraitLeft) return {width - 1 - y, x};
  return {x, y};
}

// One photo's outliers added to the group's counts; photos on other threads
// add to the same counts.
class CGroupCounter : public COutlierScan {
 public:
  CGroupCounter(std::vector<std::uint16_t>& counts, int width, int height, bool portraitRight, int margin)
      : COutlierScan(margin),
        m_counts(counts), m_width(width), m_height(height), m_portraitRight(portraitRight) {}

  bool Begin(int width, int height) override {
    m_orientation = StoredOrientation(width, height, m_portraitRight);
    const bool fits = m_orientation == kLandscape ? width == m_width && height == m_height
                                                  : width == m_height && height == m_width;
    return fits && COutlierScan::Begin(width, height);
  }

 protected:
  void Outlier(int column, int row) override {
    const SensorPixel p = TurnBack(column, row, m_width, m_height, m_orientation);
    std::atomic_ref<std::uint16_t>(m_counts[static_cast<std::size_t>(p.y) * m_width + p.x])
        .fetch_add(1, std::memory_order_relaxed);
  }

 private:
  std::vector<std::uint16_t>& m_counts;
  int m_width;
  int m_height;
  bool m_portraitRight;
  int m_orientation = kLandscape;
};

// The touching positions counted at least needed times, as spots; the
// counts of the taken positions are cleared on the way.
std::vector<FoundDefect> CollectSpots(std::vector<std::uint16_t>& counts, int width, int height, int needed) {
  std::vector<FoundDefect> spots;
  std::vector<SensorPixel> pending;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t& first = counts[static_cast<std::size_t>(y) * width + x];
      if (first < needed) continue;
      FoundDefect spot;
      spot.centre = {x, y};
      spot.outlierPhotos = first;
      first = 0;
      pending.assign(1, {x, y});
      while (!pending.empty()) {
        const SensorPixel p = pending.back();
        pending.pop_back();
        spot.footprint.push_back(p);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = p.x + dx;
            const int ny = p.y + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            std::uint16_t& count = counts[static_cast<std::size_t>(ny) * width + nx];
            if (count < needed) continue;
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
  std::vector<std::uint16_t> counts(static_cast<std::size_t>(width) * height, 0);
  const int photos = std::min(static_cast<int>(group.photos.size()), kMaxPhotosCounted);
  std::vector<char> decoded(static_cast<std::size_t>(photos), 0);
  std::atomic<int> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(photos, [&](int i) {
    CGroupCounter counter(counts, width, height, portraitRight, rule.margin);
    decoded[static_cast<std::size_t>(i)] = JpegFile::StreamRows(group.photos[static_cast<std::size_t>(i)], counter);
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
  findings.histogram.assign(static_cast<std::size_t>(photos) + 1, 0);
  for (const std::uint16_t count : counts)
    if (count > 0) ++findings.histogram[std::min<std::size_t>(count, photos)];
  if (findings.photosUsed > 0) findings.defects = CollectSpots(counts, width, height, findings.needed);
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
