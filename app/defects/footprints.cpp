/*
 * Builds the set of pixels each defect covers, its footprint, and stores such sets on disk. A set
 * comes either from known defect positions grown through a dark picture, or from a scan of a whole
 * dark frame; both compare pixels with a noise floor and collect them in a CPixelSet, which widens
 * them by a ring at the end. Saving puts a hash of the map's positions in the file, and loading
 * uses the file only if that hash and the picture size match. Otherwise the positions alone, with
 * their ring, serve as footprints.
 */
#include "defects/footprints.h"

#include "core/file_io.h"
#include "defects/defect_map.h"
#include "defects/pixel_bits_p.h"
#include "image/dib32.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The 25-entry arrays below are sized for this radius; a larger one would write past their end.
constexpr int kMedianRadius = 2;  // 5 x 5
// The noise floor is estimated on a regular grid of about this many pixels
// (every 4th column of every 4th row at most): enough for a stable mean, and
// a registration of a 24-megapixel exposure takes no longer for it.
constexpr double kNoiseSamples = 200000;

inline int ChannelOf(std::uint32_t pixel, int channel) { return static_cast<int>((pixel >> (8 * channel)) & 0xFF); }

// The brightest channel: no excess over a median of non-negative values can
// pass a floor the pixel itself does not.
inline int Brightest(std::uint32_t pixel) {
  return std::max({ChannelOf(pixel, 0), ChannelOf(pixel, 1), ChannelOf(pixel, 2)});
}

// The brightness test comes first because it is cheap and spares most dark pixels the median. With
// a floor of 10, a pixel of 12 over a median of 5 passes the first test but not the second, its
// excess being 7.
bool StandsOut(const CDib32& picture, int c, int r, int floor) {
  return Brightest(picture.GetPixel(c, r)) > floor && ExcessOverLocalMedian(picture, c, r) > floor;
}

// The pixels of a set, and the order they were added in (the growth walks
// them; the ring is not recorded).
class CPixelSet {
 public:
  CPixelSet(int width, int height) : m_bits(width, height) {}
  bool Contains(int c, int r) const { return m_bits.Test(Index(c, r)); }
  void Add(int c, int r) {
    // The index is listed only when Set returns true, so adding a pixel again does not make Dilate
    // walk it twice.
    if (m_bits.Set(Index(c, r))) m_added.push_back(static_cast<std::uint32_t>(Index(c, r)));
  }
  std::size_t Size() const { return m_added.size(); }
  // Every pixel within ring (Chebyshev) of a pixel of the set; the ring's
  // pixels are not added to the order (nothing walks them).
  void Dilate(int ring) {
    if (ring <= 0) return;
    const int width = m_bits.Width(), height = m_bits.Height();
    // Walking the list and not the bits keeps the ring from feeding on itself: a ring of 1 around
    // a lone inner pixel gives 9 pixels, however the loop proceeds.
    for (const std::uint32_t index : m_added) {
      const int c = static_cast<int>(index % static_cast<std::uint32_t>(width));
      const int r = static_cast<int>(index / static_cast<std::uint32_t>(width));
      for (int y = std::max(0, r - ring); y <= std::min(height - 1, r + ring); ++y)
        for (int x = std::max(0, c - ring); x <= std::min(width - 1, c + ring); ++x) m_bits.Set(Index(x, y));
    }
  }
  // Read from the bits, since m_added lacks the ring and follows the order of growth.
  Footprints Take() const { return Footprints{m_bits.Width(), m_bits.Height(), m_bits.Indices()}; }

 private:
  std::size_t Index(int c, int r) const { return static_cast<std::size_t>(r) * m_bits.Width() + c; }
  CPixelBits m_bits;
  std::vector<std::uint32_t> m_added;
};

constexpr char kTag[4] = {'L', 'M', 'F', 'P'};
constexpr std::uint32_t kVersion = 1;
// The tag's 4 bytes and five 32-bit numbers; it must change together with EncodeFootprints.
constexpr std::size_t kHeaderBytes = 24;

// Writes the low byte first on any machine, so 0x0102 becomes 02 01 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as a plain int, a top byte of 0x80 or more would be
  // shifted into the sign bit.
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Takes the largest excess of the three channels over their own medians, never below 0. The window
// is cut at the picture's edges: a corner has 9 values, the second column 20, where v[10] is the
// upper of the two middle ones. A channel of 90 over a median of 4 gives 86.
int ExcessOverLocalMedian(const CDib32& picture, int c, int r) {
  std::array<std::array<std::uint8_t, 25>, 3> values;
  int n = 0;
  const int top = std::min(picture.GetHeight() - 1, r + kMedianRadius);
  const int right = std::min(picture.GetWidth() - 1, c + kMedianRadius);
  for (int y = std::max(0, r - kMedianRadius); y <= top; ++y) {
    const std::uint32_t* row = picture.Row(y);
    for (int x = std::max(0, c - kMedianRadius); x <= right; ++x, ++n)
      for (int channel = 0; channel < 3; ++channel) values[channel][n] = static_cast<std::uint8_t>(ChannelOf(row[x], channel));
  }
  if (n == 0) return 0;
  const std::uint32_t pixel = picture.GetPixel(c, r);
  int excess = 0;
  for (int channel = 0; channel < 3; ++channel) {
    auto& v = values[channel];
    // Only the first n entries were filled, so the search must stop there.
    std::nth_element(v.begin(), v.begin() + n / 2, v.begin() + n);
    excess = std::max(excess, ChannelOf(pixel, channel) - static_cast<int>(v[n / 2]));
  }
  return excess;
}

// Returns 4 to 100, as the deviations that count are at most 8, or 1 without samples. A mean
// deviation of 1.2 gives 4 + 14.4, rounded up to 19.
int NoiseFloor(const CDib32& darkNoise) {
  // The mean distance of each channel from its local median, over the
  // samples within kDeviationCap of it (the hot pixels' spikes are left
  // out, their spread is too rare to matter), scales the noise; the largest
  // excess pure noise reaches through a camera's demosaic and JPEG was
  // found (simulated sensors, read noise 0.5 to 5 levels) to stay below
  // 3 + 10 times that mean; 4 + 12 times keeps a margin, so that even a
  // noisy exposure leaves no clean pixel in a footprint.
  constexpr int kDeviationCap = 8;
  double sum = 0;
  double samples = 0;
  std::array<std::uint8_t, 25> values;
  const int width = darkNoise.GetWidth(), height = darkNoise.GetHeight();
  // For 24 million pixels the root of 120 is 10.95, so every 10th column of every 10th row is
  // read.
  const int step = std::max(4, static_cast<int>(std::sqrt(static_cast<double>(darkNoise.PixelCount()) / kNoiseSamples)));
  for (int r = step / 2; r < height; r += step)
    for (int c = step / 2; c < width; c += step) {
      const std::uint32_t pixel = darkNoise.GetPixel(c, r);
      for (int channel = 0; channel < 3; ++channel) {
        int n = 0;
        for (int y = std::max(0, r - kMedianRadius); y <= std::min(height - 1, r + kMedianRadius); ++y)
          for (int x = std::max(0, c - kMedianRadius); x <= std::min(width - 1, c + kMedianRadius); ++x)
            values[n++] = static_cast<std::uint8_t>(ChannelOf(darkNoise.Row(y)[x], channel));
        std::nth_element(values.begin(), values.begin() + n / 2, values.begin() + n);
        const int deviation = std::abs(ChannelOf(pixel, channel) - static_cast<int>(values[n / 2]));
        // A spike is left out of the divisor as well as the sum, so it does not pull the mean
        // down.
        if (deviation > kDeviationCap) continue;
        sum += deviation;
        samples += 1;
      }
    }
  // A picture at most 2 pixels wide or high has no grid point, as the first lies at 2; this also
  // avoids a division by zero.
  if (samples == 0) return 1;
  return std::clamp(static_cast<int>(std::ceil(4 + 12 * sum / samples)), 1, 254);
}

// Floods outward from each position through the eight neighbours that stand out from the noise.
// Without a dark picture of exactly this size nothing grows, and the result is the positions and
// their ring.
Footprints GrowFootprints(const std::vector<std::uint32_t>& positions, int width, int height,
                          const CDib32* darkNoise, int noiseFloor, int ring) {
  if (width <= 0 || height <= 0) return Footprints{std::max(width, 0), std::max(height, 0), {}};
  const bool grow = darkNoise && darkNoise->GetWidth() == width && darkNoise->GetHeight() == height;
  CPixelSet set(width, height);
  std::vector<std::pair<int, int>> stack;
  for (const std::uint32_t position : positions) {
    const int c0 = PositionColumn(position);
    // Row values count from the other end: at height 3000, 3000 is row 0 and 1 is row 2999, while
    // 0 gives row 3000 and is skipped.
    const int r0 = height - PositionRowValue(position);
    if (c0 >= width || r0 < 0 || r0 >= height) continue;
    // The position itself is added untested, so a registered defect stays in its footprint even if
    // it is below the noise floor.
    set.Add(c0, r0);
    if (!grow) continue;
    stack.assign(1, {c0, r0});
    while (!stack.empty()) {
      const auto [c, r] = stack.back();
      stack.pop_back();
      for (int y = std::max(0, r - 1); y <= std::min(height - 1, r + 1); ++y)
        for (int x = std::max(0, c - 1); x <= std::min(width - 1, c + 1); ++x) {
          // The reach is measured from the starting position, not from the current pixel, which
          // bounds the spot even in a large bright area. Skipping pixels already in the set is
          // what ends the loop.
          if (std::max(std::abs(x - c0), std::abs(y - r0)) > kMaxSpotReach || set.Contains(x, y)) continue;
          if (!StandsOut(*darkNoise, x, y, noiseFloor)) continue;
          set.Add(x, y);
          stack.emplace_back(x, y);
        }
    }
  }
  // The ring waits until all spots are grown; ring pixels set earlier would count as contained and
  // stop the growth of a neighbouring spot.
  set.Dilate(ring);
  return set.Take();
}

// Applies the same two tests as StandsOut to each pixel by itself, so no starting positions are
// needed and no reach limits a spot.
bool FootprintsOfDarkFrame(const CDib32& darkFrame, int noiseFloor, Footprints& footprints, int ring,
                           std::size_t maxPixels) {
  const int width = darkFrame.GetWidth(), height = darkFrame.GetHeight();
  CPixelSet set(width, height);
  for (int r = 0; r < height; ++r) {
    const std::uint32_t* row = darkFrame.Row(r);
    for (int c = 0; c < width; ++c) {
      if (Brightest(row[c]) <= noiseFloor || ExcessOverLocalMedian(darkFrame, c, r) <= noiseFloor) continue;
      set.Add(c, r);
      // The limit counts pixels before the ring is added. With a limit of 100 the 101st ends the
      // scan, and the caller gets the right size with an empty list.
      if (set.Size() > maxPixels) {
        footprints = Footprints{width, height, {}};
        return false;
      }
    }
  }
  set.Dilate(ring);
  footprints = set.Take();
  return true;
}

// An empty map path is passed on as empty, without the suffix, because the callers take emptiness
// as the sign of an unusable name.
CString FootprintFilePath(const CString& name, int orientation) {
  const CString map = MapFilePath(name, orientation);
  return map.IsEmpty() ? map : map + ".fp";
}

// The 32-bit FNV-1a hash over each position's bytes, low byte first. It depends on the order of
// the list, so the same positions rearranged normally no longer match a stored file.
std::uint32_t PositionsHash(const std::vector<std::uint32_t>& positions) {
  std::uint32_t hash = 2166136261u;
  for (const std::uint32_t position : positions)
    for (int i = 0; i < 4; ++i) hash = (hash ^ ((position >> (8 * i)) & 0xFF)) * 16777619u;
  return hash;
}

// The pixels must already be strictly ascending, or DecodeFootprints will refuse the result. Two
// pixels make 24 + 8 = 32 bytes.
std::vector<std::uint8_t> EncodeFootprints(const Footprints& footprints, std::uint32_t positionsHash) {
  std::vector<std::uint8_t> out(kTag, kTag + 4);
  Put32(out, kVersion);
  Put32(out, static_cast<std::uint32_t>(footprints.width));
  Put32(out, static_cast<std::uint32_t>(footprints.height));
  Put32(out, positionsHash);
  Put32(out, static_cast<std::uint32_t>(footprints.pixels.size()));
  out.reserve(out.size() + 4 * footprints.pixels.size());
  for (const std::uint32_t index : footprints.pixels) Put32(out, index);
  return out;
}

// Both outputs are written only after every check has passed, so a failure leaves them as they
// were; reason may be null.
bool DecodeFootprints(const std::uint8_t* data, std::size_t size, Footprints* out, std::uint32_t* positionsHash,
                      std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  if (size < kHeaderBytes || std::memcmp(data, kTag, 4) != 0) return fail("not a footprint file");
  if (Get32(data + 4) != kVersion) return fail("unknown footprint file version");
  const std::uint32_t width = Get32(data + 8), height = Get32(data + 12), hash = Get32(data + 16);
  const std::uint32_t count = Get32(data + 20);
  // With both sides at most 65535, every pixel index fits in 32 bits.
  if (width > 0xFFFF || height > 0xFFFF) return fail("picture size out of range");
  // Dividing the size avoids an overflow of 4 * count, and checking before the reserve keeps a
  // false count from claiming memory. A 32-byte file holds 2 pixels, so a count of 3 fails;
  // surplus bytes are accepted.
  if ((size - kHeaderBytes) / 4 < count) return fail("truncated pixel list");
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
  Footprints footprints{static_cast<int>(width), static_cast<int>(height), {}};
  footprints.pixels.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t index = Get32(data + kHeaderBytes + 4 * static_cast<std::size_t>(i));
    if (index >= pixels) return fail("pixel outside the picture");
    // This refuses duplicates too, and FillFootprints relies on the last index being the largest.
    if (i > 0 && index <= footprints.pixels.back()) return fail("pixels out of order");
    footprints.pixels.push_back(index);
  }
  *out = std::move(footprints);
  *positionsHash = hash;
  return true;
}

bool SaveMapFootprints(const DefectMap& map, const Footprints& footprints, const CString& name, int orientation,
                       std::string* reason) {
  const CString path = FootprintFilePath(name, orientation);
  if (path.IsEmpty()) {
    if (reason) *reason = "unsafe registered name";
    return false;
  }
  // The hash ties the file to these positions: once the map's list changes, MapFootprints stops
  // using it.
  const std::vector<std::uint8_t> bytes = EncodeFootprints(footprints, PositionsHash(map.positions));
  const IoResult written = WriteWholeFile(path.str(), bytes.data(), bytes.size());
  if (!written && reason) *reason = written.reason();
  return written.ok();
}

Footprints WithRing(const Footprints& footprints, int ring) {
  CPixelSet set(footprints.width, footprints.height);
  // At least 1, so that a width of 0 can never be a divisor.
  const auto width = static_cast<std::uint32_t>(std::max(footprints.width, 1));
  for (const std::uint32_t index : footprints.pixels) set.Add(static_cast<int>(index % width), static_cast<int>(index / width));
  set.Dilate(ring);
  return set.Take();
}

Footprints MapFootprints(const DefectMap& map, int orientation, int width, int height, int ring) {
  const CString path = FootprintFilePath(map.modelSize, orientation);
  std::vector<std::uint8_t> bytes;
  Footprints stored;
  std::uint32_t hash = 0;
  // The order matters: decoding needs the bytes read, and the hash and size mean something only
  // after decoding succeeds. Any failure falls through to the positions alone, without an error.
  if (!path.IsEmpty() && ReadWholeFile(path.str(), bytes, kMaxMapFileBytes) &&
      DecodeFootprints(bytes.data(), bytes.size(), &stored, &hash) && hash == PositionsHash(map.positions) &&
      stored.width == width && stored.height == height)
    return WithRing(stored, ring);
  return GrowFootprints(map.positions, width, height, nullptr, 0, ring);
}

// Keeps each pixel's column and row and does not scale: index 205 at width 100 is column 5 of row
// 2, which becomes 245 at width 120. Pixels beyond the new size are dropped, and the ascending
// order survives.
Footprints PlaceFootprints(const Footprints& footprints, int width, int height) {
  if (footprints.width == width && footprints.height == height) return footprints;
  Footprints placed{std::max(width, 0), std::max(height, 0), {}};
  const auto from = static_cast<std::uint32_t>(std::max(footprints.width, 1));
  for (const std::uint32_t index : footprints.pixels) {
    const std::uint32_t c = index % from, r = index / from;
    if (c < static_cast<std::uint32_t>(width) && r < static_cast<std::uint32_t>(height))
      placed.pixels.push_back(r * static_cast<std::uint32_t>(width) + c);
  }
  return placed;
}
