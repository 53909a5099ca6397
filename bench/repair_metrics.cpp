/*
 * Scores a repaired picture against the truth picture at known hot pixel sites, and a detection
 * mask against the same sites. Measure takes the worst colour and luminance error around each hot
 * pixel, condenses these into percentiles, then runs over the whole picture once for the PSNR
 * figures, using a distance map to sort pixels into near and away. MeasureDetection matches mask
 * and sites in both directions: which hot pixels were found, and which connected spots of the mask
 * lie at a hot pixel. The flag vectors passed between these functions are indexed like hotPixels,
 * so its order must not change between calls. Coordinates are top-down throughout, and At turns
 * them into picture rows.
 */
#include "repair_metrics.h"

#include <algorithm>
#include <cmath>

namespace sensor_sim {
namespace {

struct Lab {
  double l, a, b;
};

// Caches the 256 possible sRGB decodings, so that std::pow runs once per level and not three times
// per pixel. The table is built on the first call and then shared.
const std::array<double, 256>& LinearTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      t[i] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return t;
  }();
  return table;
}

Lab ToLab(std::uint32_t pixel) {
  const auto& lin = LinearTable();
  const double r = lin[(pixel >> 16) & 0xFF], g = lin[(pixel >> 8) & 0xFF], b = lin[pixel & 0xFF];
  // x and z are divided by the D65 white, while the white's y is 1 already. Full white therefore
  // gives 1, 1, 1 and ends as l = 100 with a and b near 0.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  // The two branches meet at the threshold: the cube root of 216/24389 is 6/29, and the straight
  // line gives (8 + 16) / 116, the same value. The line avoids the cube root's steep slope near
  // black.
  auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double Luminance(std::uint32_t pixel) {
  return 0.299 * ((pixel >> 16) & 0xFF) + 0.587 * ((pixel >> 8) & 0xFF) + 0.114 * (pixel & 0xFF);
}

double DeltaE(std::uint32_t p, std::uint32_t q) {
  // Converting to Lab costs three cube roots per pixel, so equal pixels leave early.
  if (p == q) return 0;
  const Lab a = ToLab(p), b = ToLab(q);
  return std::sqrt((a.l - b.l) * (a.l - b.l) + (a.a - b.a) * (a.a - b.a) + (a.b - b.b) * (a.b - b.b));
}

std::uint32_t At(const CDib32& picture, int x, int y) { return picture.GetPixel(x, TopDownRow(picture, y)); }

struct Worst {
  // The two maxima are kept apart and may come from different pixels. Both limits are strict: a
  // luminance difference of exactly 20 is not yet visible.
  double deltaE = 0, deltaY = 0;
  bool Visible() const { return deltaY > kVisibleLuminance || deltaE > kVisibleDeltaE; }
};

// Takes the maxima over the 5 x 5 squares of all sites of the hot pixel, clipped to the picture.
// The bounds come from picture alone, so truth must be at least as large. Overlapping squares of a
// pair are read twice, which does not alter a maximum.
Worst WorstAround(const CDib32& picture, const CDib32& truth, const HotPixel& hot) {
  Worst worst;
  const int w = picture.GetWidth(), h = picture.GetHeight();
  for (const Site& site : hot.sites)
    for (int y = std::max(0, site.y - 2); y <= std::min(h - 1, site.y + 2); ++y)
      for (int x = std::max(0, site.x - 2); x <= std::min(w - 1, site.x + 2); ++x) {
        const std::uint32_t p = At(picture, x, y), t = At(truth, x, y);
        if (p == t) continue;
        worst.deltaY = std::max(worst.deltaY, std::fabs(Luminance(p) - Luminance(t)));
        worst.deltaE = std::max(worst.deltaE, DeltaE(p, t));
      }
  return worst;
}

Percentiles PercentilesOf(std::vector<double> values) {
  Percentiles p;
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  // Picks the nearest rank without interpolating. With 75 values, q = 0.9 gives 0.9 * 74 + 0.5 =
  // 67.1, hence index 67 of the sorted list. The size is at least 1 here, because the empty case
  // has returned.
  auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * (values.size() - 1) + 0.5))]; };
  p.p50 = at(0.5), p.p90 = at(0.9), p.p99 = at(0.99), p.max = values.back();
  return p;
}

// Chebyshev distance from every pixel to the nearest site, capped at cap + 1.
std::vector<std::uint8_t> DistanceToSites(int w, int h, const std::vector<HotPixel>& hotPixels, int cap) {
  // Starts at cap + 1, which stands for "farther than cap", so that value has to fit in a byte.
  // With cap 32 a pixel far from all sites reads 33.
  std::vector<std::uint8_t> distance(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(cap + 1));
  for (const HotPixel& hot : hotPixels)
    for (const Site& site : hot.sites)
      for (int y = std::max(0, site.y - cap); y <= std::min(h - 1, site.y + cap); ++y)
        for (int x = std::max(0, site.x - cap); x <= std::min(w - 1, site.x + cap); ++x) {
          std::uint8_t& d = distance[static_cast<std::size_t>(y) * w + x];
          // Squares of neighbouring sites overlap, so the smaller distance is kept, whatever the
          // order of the sites.
          d = std::min<std::uint8_t>(d, static_cast<std::uint8_t>(std::max(std::abs(x - site.x), std::abs(y - site.y))));
        }
  return distance;
}

// squaredError is the sum over all samples, not the mean. A mean error of 1 per sample gives 10 *
// log10(65025), about 48.1 dB. Identical pictures would divide by zero and get 99, and an empty
// region gets 0.
double Psnr(double squaredError, double samples) {
  if (samples == 0) return 0;
  if (squaredError == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * samples / squaredError);
}

// Pixels at distances 5 to 32 count neither as near nor as away; they enter the whole-picture
// figure alone.
constexpr int kNear = 4;
constexpr int kAway = 32;

}  // namespace

void QualityFigures::Add(const QualityFigures& o) {
  const double total = planted + o.planted;
  // Weights by the counts before they are summed, so planted may be updated only after the last
  // mean. 75 hot pixels at 40 dB and 25 at 30 dB give 37.5 dB. Adding to fresh figures returns the
  // other's values, since their own weight is 0.
  auto mean = [&](double a, double b) { return total ? (a * planted + b * o.planted) / total : 0; };
  auto meanP = [&](const Percentiles& a, const Percentiles& b) {
    // The percentiles are averages of each scene's percentiles, not percentiles of the pooled hot
    // pixels; max alone is exact over all scenes.
    return Percentiles{mean(a.p50, b.p50), mean(a.p90, b.p90), mean(a.p99, b.p99), std::max(a.max, b.max)};
  };
  deltaE = meanP(deltaE, o.deltaE);
  deltaY = meanP(deltaY, o.deltaY);
  psnrWhole = mean(psnrWhole, o.psnrWhole);
  psnrNear = mean(psnrNear, o.psnrNear);
  psnrAway = mean(psnrAway, o.psnrAway);
  planted += o.planted;
  visible += o.visible;
  detected += o.detected;
  visibleDetected += o.visibleDetected;
  madeVisible += o.madeVisible;
}

std::vector<bool> VisibleHotPixels(const CDib32& picture, const CDib32& truth, const std::vector<HotPixel>& hotPixels) {
  std::vector<bool> visible;
  for (const HotPixel& hot : hotPixels) visible.push_back(WorstAround(picture, truth, hot).Visible());
  return visible;
}

QualityFigures Measure(const CDib32& result, const CDib32& truth, const std::vector<HotPixel>& hotPixels,
                       const std::vector<bool>& detected, const std::vector<bool>& visibleBefore) {
  QualityFigures figures;
  std::vector<double> deltaE, deltaY;
  for (std::size_t i = 0; i < hotPixels.size(); ++i) {
    const Worst worst = WorstAround(result, truth, hotPixels[i]);
    // An empty vector means that the method has no map and counts every hot pixel as found.
    // Otherwise there must be one flag for each hot pixel.
    const bool found = detected.empty() || detected[i];
    ++figures.planted;
    figures.visible += worst.Visible();
    figures.detected += found;
    figures.visibleDetected += found && worst.Visible();
    // Without flags from before the repair nothing can be called new, so the count stays 0.
    figures.madeVisible += !visibleBefore.empty() && !visibleBefore[i] && worst.Visible();
    deltaE.push_back(worst.deltaE);
    deltaY.push_back(worst.deltaY);
  }
  figures.deltaE = PercentilesOf(std::move(deltaE));
  figures.deltaY = PercentilesOf(std::move(deltaY));
  const int w = truth.GetWidth(), h = truth.GetHeight();
  // The cap has to be kAway: the map then holds 33 for pixels beyond it, which is what the test
  // dist > kAway looks for.
  const std::vector<std::uint8_t> distance = DistanceToSites(w, h, hotPixels, kAway);
  double whole = 0, near = 0, away = 0, nearCount = 0, awayCount = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = At(result, x, y), t = At(truth, x, y);
      double e = 0;
      for (int shift : {0, 8, 16}) {
        const double d = static_cast<double>((p >> shift) & 0xFF) - static_cast<double>((t >> shift) & 0xFF);
        e += d * d;
      }
      whole += e;
      const int dist = distance[static_cast<std::size_t>(y) * w + x];
      // Each pixel adds three samples, one per colour channel, to match the three squared
      // differences in e.
      if (dist <= kNear) near += e, nearCount += 3;
      if (dist > kAway) away += e, awayCount += 3;
    }
  figures.psnrWhole = Psnr(whole, 3.0 * w * h);
  figures.psnrNear = Psnr(near, nearCount);
  figures.psnrAway = Psnr(away, awayCount);
  return figures;
}

std::vector<bool> DetectedHotPixels(const Mask& found, int width, int height, const std::vector<HotPixel>& hotPixels) {
  std::vector<bool> detected;
  for (const HotPixel& hot : hotPixels) {
    bool any = false;
    for (const Site& site : hot.sites)
      for (int y = std::max(0, site.y - 1); y <= std::min(height - 1, site.y + 1) && !any; ++y)
        for (int x = std::max(0, site.x - 1); x <= std::min(width - 1, site.x + 1) && !any; ++x)
          any = found[static_cast<std::size_t>(y) * width + x] != 0;
    detected.push_back(any);
  }
  return detected;
}

void DetectionFigures::Add(const DetectionFigures& o) {
  for (int c = 0; c < 3; ++c) {
    planted[c] += o.planted[c], found[c] += o.found[c];
    spots[c] += o.spots[c], rightSpots[c] += o.rightSpots[c];
  }
  for (int c = 0; c < 3; ++c) visible[c] += o.visible[c], visibleFound[c] += o.visibleFound[c];
}

DetectionFigures MeasureDetection(const Mask& found, const CDib32& darkNoise, const std::vector<HotPixel>& hotPixels,
                                  const std::vector<bool>& visibleInPhoto) {
  DetectionFigures figures;
  const int w = darkNoise.GetWidth(), h = darkNoise.GetHeight();
  const std::vector<bool> detected = DetectedHotPixels(found, w, h, hotPixels);
  for (std::size_t i = 0; i < hotPixels.size(); ++i) {
    const int c = hotPixels[i].Colour();
    ++figures.planted[c];
    figures.found[c] += detected[i];
    // Unlike in Measure, an empty vector is not accepted here: visibleInPhoto is read for each hot
    // pixel.
    if (visibleInPhoto[i]) ++figures.visible[c], figures.visibleFound[c] += detected[i];
  }
  const std::vector<std::uint8_t> distance = DistanceToSites(w, h, hotPixels, 2);
  // Marks pixels already taken into a spot. They are marked when pushed, not when popped, so each
  // enters the stack once and belongs to one spot.
  std::vector<std::uint8_t> seen(found.size(), 0);
  std::vector<int> stack;
  for (std::size_t start = 0; start < found.size(); ++start) {
    if (!found[start] || seen[start]) continue;
    bool right = false;
    std::uint32_t brightest = 0;
    // Below any luminance, so that even a spot that is black in the dark exposure sets brightest
    // from its first pixel.
    double brightestY = -1;
    stack.assign(1, static_cast<int>(start));
    seen[start] = 1;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      const int x = i % w, y = i / w;
      // The distance map was made with cap 2, so anything farther reads 3. One pixel close enough
      // makes the whole spot right.
      right = right || distance[i] <= 2;
      const std::uint32_t p = At(darkNoise, x, y);
      if (Luminance(p) > brightestY) brightestY = Luminance(p), brightest = p;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
          const int j = ny * w + nx;
          if (found[j] && !seen[j]) seen[j] = 1, stack.push_back(j);
        }
    }
    const int r = (brightest >> 16) & 0xFF, g = (brightest >> 8) & 0xFF, b = brightest & 0xFF;
    // Ties go to red, then to green: a grey pixel of 40, 40, 40 counts as red.
    const int c = r >= g && r >= b ? kRed : g >= b ? kGreen : kBlue;
    ++figures.spots[c];
    figures.rightSpots[c] += right;
  }
  return figures;
}

Mask MaskOfPositions(const std::vector<std::uint32_t>& positions, int width, int height) {
  Mask mask(static_cast<std::size_t>(width) * height, 0);
  // Position 0x00050003 means column 3 and y = 5 - 1 = 4. Positions outside the picture are
  // dropped, among them those with a high half of 0, which give y = -1. Duplicates set the same
  // entry again.
  for (const std::uint32_t position : positions) {
    const int x = static_cast<int>(position & 0xFFFF);
    const int y = static_cast<int>(position >> 16) - 1;  // height - row, row bottom-up: top-down y + 1
    if (x < width && y >= 0 && y < height) mask[static_cast<std::size_t>(y) * width + x] = 1;
  }
  return mask;
}

}  // namespace sensor_sim
