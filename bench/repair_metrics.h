// How clean a repaired photograph is, measured against the simulated
// sensor's ground truth (sensor_sim.h).
//
// A hot pixel is *clearly visible* when anywhere in the 5 x 5 neighbourhood
// of one of its sites the result differs from the truth by more than 20
// levels of luminance (0.299 R + 0.587 G + 0.114 B) or by a CIE76 colour
// difference above 15 (sRGB, D65). Its worst ΔY and ΔE are the largest over
// those neighbourhoods. "Near" pixels lie within 4 pixels (Chebyshev) of a
// site, "away" pixels more than 32 from every site, beyond any JPEG block or
// chroma unit a repair of the site can touch (a spot with the JPEG ringing
// a dark frame shows and its ring reach about 15 pixels, a 4:2:2 unit 15
// more, chroma upsampling 2).
#pragma once

#include "sensor_sim.h"

#include <array>
#include <cstdint>
#include <vector>

namespace sensor_sim {

constexpr double kVisibleLuminance = 20;
constexpr double kVisibleDeltaE = 15;

// One flag per pixel, top-down, width * height.
using Mask = std::vector<std::uint8_t>;

struct Percentiles {
  double p50 = 0, p90 = 0, p99 = 0, max = 0;
};

struct QualityFigures {
  int planted = 0;
  int visible = 0;            // of all planted
  int detected = 0;           // planted hot pixels the map found
  int visibleDetected = 0;    // clearly visible among the detected
  int madeVisible = 0;        // clearly visible now, not in the photo before the repair
  Percentiles deltaE, deltaY;  // per hot pixel, its worst
  double psnrWhole = 0, psnrNear = 0, psnrAway = 0;  // dB, over R, G and B

  double VisibleFraction() const { return planted ? static_cast<double>(visible) / planted : 0; }
  double VisibleOfDetected() const { return detected ? static_cast<double>(visibleDetected) / detected : 0; }
  // Sums counts, and averages the rest weighted by planted (for tables
  // over several scenes; the PSNR is averaged in dB).
  void Add(const QualityFigures& other);
};

// Per hot pixel: clearly visible in picture against truth?
std::vector<bool> VisibleHotPixels(const CDib32& picture, const CDib32& truth, const std::vector<HotPixel>& hotPixels);

// The figures of result against truth; detected (one flag per hot pixel, or
// empty for "all") selects the ones counted as detected, visibleBefore (the
// same, or empty) says which were clearly visible before the repair.
QualityFigures Measure(const CDib32& result, const CDib32& truth, const std::vector<HotPixel>& hotPixels,
                       const std::vector<bool>& detected, const std::vector<bool>& visibleBefore = {});

// A hot pixel is detected when the mask holds a pixel within one pixel of
// one of its sites.
std::vector<bool> DetectedHotPixels(const Mask& found, int width, int height, const std::vector<HotPixel>& hotPixels);

// Detection against the planted hot pixels, per colour (the hot pixel's
// Colour()). A found spot (8-connected pixels of the mask) is right when
// it holds a pixel within two pixels of a site; a wrong one counts for the
// channel in which the dark exposure is brightest at its brightest pixel.
struct DetectionFigures {
  std::array<int, 3> planted{}, found{};          // hot pixels, and those found
  std::array<int, 3> spots{}, rightSpots{};       // found spots, and those at a hot pixel
  std::array<int, 3> visible{}, visibleFound{};  // hot pixels clearly visible in the photo
  double Recall(int channel) const { return planted[channel] ? double(found[channel]) / planted[channel] : 1; }
  double VisibleRecall(int channel) const {
    return visible[channel] ? double(visibleFound[channel]) / visible[channel] : 1;
  }
  double Precision(int channel) const { return spots[channel] ? double(rightSpots[channel]) / spots[channel] : 1; }
  double VisibleRecall() const {
    const int all = visible[0] + visible[1] + visible[2];
    return all ? double(visibleFound[0] + visibleFound[1] + visibleFound[2]) / all : 1;
  }
  void Add(const DetectionFigures& other);
};
DetectionFigures MeasureDetection(const Mask& found, const CDib32& darkNoise, const std::vector<HotPixel>& hotPixels,
                                  const std::vector<bool>& visibleInPhoto);

// The mask of a defect map's positions (column | (height - row) << 16,
// rows bottom-up) on a width x height picture.
Mask MaskOfPositions(const std::vector<std::uint32_t>& positions, int width, int height);

}  // namespace sensor_sim
