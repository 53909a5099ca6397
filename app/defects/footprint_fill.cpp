#include "defects/footprint_fill.h"

#include "image/dib32.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kLines[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
// Keeps a flat neighbourhood's lines alike in weight, so that their noise
// averages out, while a line across an edge differing by tens of levels
// weighs hundreds of times less.
constexpr double kFlatDifference = 6.0;

inline int ChannelOf(std::uint32_t pixel, int channel) { return static_cast<int>((pixel >> (8 * channel)) & 0xFF); }

struct End {
  std::uint32_t pixel = 0;
  int distance = 0;  // 0: none within reach
};

}  // namespace

bool FillFootprints(CDib32& image, const Footprints& footprints) {
  const int width = image.GetWidth(), height = image.GetHeight();
  if (width != footprints.width || height != footprints.height) return false;
  if (footprints.pixels.empty()) return true;
  std::vector<std::uint8_t> inFootprint(image.PixelCount(), 0);
  for (const std::uint32_t index : footprints.pixels) inFootprint[index] = 1;
  // Filled in place: the lines read only pixels outside the footprints,
  // which nothing writes.
  std::uint32_t* bits = image.Bits();

  auto findEnd = [&](int c, int r, int dc, int dr) {
    End end;
    for (int step = 1; step <= kMaxFillReach; ++step) {
      const int x = c + dc * step, y = r + dr * step;
      if (x < 0 || y < 0 || x >= width || y >= height) return end;
      const std::size_t index = static_cast<std::size_t>(y) * width + x;
      if (!inFootprint[index]) return End{bits[index], step};
    }
    return end;
  };

  for (const std::uint32_t index : footprints.pixels) {
    const int c = static_cast<int>(index % static_cast<std::uint32_t>(width));
    const int r = static_cast<int>(index / static_cast<std::uint32_t>(width));
    double both[3] = {0, 0, 0}, bothWeight = 0;
    double one[3] = {0, 0, 0}, oneWeight = 0;
    for (const auto& line : kLines) {
      const End a = findEnd(c, r, line[0], line[1]);
      const End b = findEnd(c, r, -line[0], -line[1]);
      if (a.distance && b.distance) {
        double difference = 0;
        for (int channel = 0; channel < 3; ++channel)
          difference += std::abs(ChannelOf(a.pixel, channel) - ChannelOf(b.pixel, channel));
        const double span = a.distance + b.distance;
        const double weight = 1.0 / ((difference + kFlatDifference) * (difference + kFlatDifference) * span);
        for (int channel = 0; channel < 3; ++channel)
          both[channel] += weight * (ChannelOf(a.pixel, channel) * b.distance + ChannelOf(b.pixel, channel) * a.distance) / span;
        bothWeight += weight;
      } else {
        for (const End& end : {a, b}) {
          if (!end.distance) continue;
          const double weight = 1.0 / end.distance;
          for (int channel = 0; channel < 3; ++channel) one[channel] += weight * ChannelOf(end.pixel, channel);
          oneWeight += weight;
        }
      }
    }
    const double* sum = bothWeight > 0 ? both : one;
    const double weight = bothWeight > 0 ? bothWeight : oneWeight;
    if (weight <= 0) continue;
    std::uint32_t pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const long value = std::lround(sum[channel] / weight);
      pixel |= static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value) << (8 * channel);
    }
    bits[index] = pixel;
  }
  return true;
}
