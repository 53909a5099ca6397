#include "defects/footprint_fill.h"

#include "core/parallel.h"
#include "defects/pixel_bits_p.h"
#include "image/dib32.h"

#include <algorithm>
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

// Tables instead of divisions: the fill of a photograph with 30000 defects
// must cost a few milliseconds. kWeightOfDifference[d] is 1 / (d +
// kFlatDifference)^2 for a summed channel difference d; kInverse[n] is 1 / n.
struct Tables {
  float weightOfDifference[3 * 255 + 1];
  float inverse[2 * kMaxFillReach + 1];
  Tables() {
    for (int d = 0; d <= 3 * 255; ++d)
      weightOfDifference[d] = static_cast<float>(1.0 / ((d + kFlatDifference) * (d + kFlatDifference)));
    inverse[0] = 0;
    for (int n = 1; n <= 2 * kMaxFillReach; ++n) inverse[n] = 1.0f / static_cast<float>(n);
  }
};
const Tables& FillTables() {
  static const Tables tables;
  return tables;
}

}  // namespace

bool FillFootprints(CDib32& image, const Footprints& footprints) {
  const int width = image.GetWidth(), height = image.GetHeight();
  if (width != footprints.width || height != footprints.height) return false;
  if (footprints.pixels.empty()) return true;
  // Sorted, so the last is the largest: a list made by hand that reaches
  // outside the picture is refused rather than written through.
  if (footprints.pixels.back() >= image.PixelCount()) return false;
  CPixelBits inFootprint(width, height);
  for (const std::uint32_t index : footprints.pixels) inFootprint.Set(index);
  const Tables& tables = FillTables();
  // Filled in place: the lines read only pixels outside the footprints,
  // which nothing writes.
  std::uint32_t* bits = image.Bits();

  // Away from the picture's edges a line needs no bounds checks.
  auto interior = [&](int c, int r) {
    return c >= kMaxFillReach && r >= kMaxFillReach && c < width - kMaxFillReach && r < height - kMaxFillReach;
  };
  auto findInteriorEnd = [&](std::size_t index, std::ptrdiff_t step) {
    for (int distance = 1; distance <= kMaxFillReach; ++distance) {
      index += step;
      if (!inFootprint.Test(index)) return End{bits[index], distance};
    }
    return End{};
  };
  auto findEnd = [&](int c, int r, int dc, int dr, std::size_t index) {
    const std::ptrdiff_t step = dc + static_cast<std::ptrdiff_t>(dr) * width;
    if (interior(c, r)) return findInteriorEnd(index, step);
    for (int distance = 1; distance <= kMaxFillReach; ++distance) {
      c += dc;
      r += dr;
      if (static_cast<unsigned>(c) >= static_cast<unsigned>(width) || static_cast<unsigned>(r) >= static_cast<unsigned>(height))
        return End{};
      index += step;
      if (!inFootprint.Test(index)) return End{bits[index], distance};
    }
    return End{};
  };

  auto fill = [&](std::uint32_t index) {
    const int c = static_cast<int>(index % static_cast<std::uint32_t>(width));
    const int r = static_cast<int>(index / static_cast<std::uint32_t>(width));
    float both[3] = {0, 0, 0}, bothWeight = 0;
    float one[3] = {0, 0, 0}, oneWeight = 0;
    for (const auto& line : kLines) {
      const End a = findEnd(c, r, line[0], line[1], index);
      const End b = findEnd(c, r, -line[0], -line[1], index);
      if (a.distance && b.distance) {
        int av[3], bv[3], difference = 0;
        for (int channel = 0; channel < 3; ++channel) {
          av[channel] = ChannelOf(a.pixel, channel);
          bv[channel] = ChannelOf(b.pixel, channel);
          difference += std::abs(av[channel] - bv[channel]);
        }
        const int span = a.distance + b.distance;
        // The line's weight, 1 / ((difference + flat)^2 * span), times the
        // 1 / span of its interpolation.
        const float weight = tables.weightOfDifference[difference] * tables.inverse[span];
        const float scaled = weight * tables.inverse[span];
        for (int channel = 0; channel < 3; ++channel)
          both[channel] += scaled * static_cast<float>(av[channel] * b.distance + bv[channel] * a.distance);
        bothWeight += weight;
      } else {
        for (const End& end : {a, b}) {
          if (!end.distance) continue;
          const float weight = tables.inverse[end.distance];
          for (int channel = 0; channel < 3; ++channel)
            one[channel] += weight * static_cast<float>(ChannelOf(end.pixel, channel));
          oneWeight += weight;
        }
      }
    }
    const float* sum = bothWeight > 0 ? both : one;
    const float weight = bothWeight > 0 ? bothWeight : oneWeight;
    if (weight <= 0) return;
    const float inverse = 1.0f / weight;
    std::uint32_t pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const int value = static_cast<int>(sum[channel] * inverse + 0.5f);
      pixel |= static_cast<std::uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value) << (8 * channel);
    }
    bits[index] = pixel;
  };
  // Pieces of the list side by side: each writes only its own footprint
  // pixels and reads only pixels outside the footprints, so the result is
  // the same on any number of threads.
  constexpr std::size_t kPiece = 16384;
  const std::size_t count = footprints.pixels.size();
  const int pieces = static_cast<int>((count + kPiece - 1) / kPiece);
  ParallelFor(pieces, [&](int piece) {
    const std::size_t first = static_cast<std::size_t>(piece) * kPiece;
    for (std::size_t i = first; i < std::min(count, first + kPiece); ++i) fill(footprints.pixels[i]);
  });
  return true;
}
