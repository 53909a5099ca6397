// A simulated camera for measuring hot-pixel repairs against ground truth.
//
// A clean scene (a camera photograph, downscaled so that its own noise and
// compression fade) is sampled onto an RGGB mosaic; hot pixels are planted at
// known sites (single sites and adjacent pairs, any colour site, amplitudes
// from faint to saturated) and read noise is added; the mosaic is demosaiced
// and saved as the camera would: JPEG with 4:2:2 chroma and an EXIF block
// naming the camera. The same pipeline without the hot pixels, with the same
// noise, is the ground truth; the dark-noise exposure is the same sensor on a
// black scene, with noise of its own.
//
// Coordinates here are top-down (row 0 is the top of the picture), as in a
// JPEG; CDib32 pictures are bottom-up (see image/dib32.h), so TopDownRow
// converts. Everything is deterministic for a given seed.
#pragma once

#include "image/dib32.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sensor_sim {

enum class Demosaic {
  Bilinear,     // each missing sample the mean of its nearest same-colour sites
  Directional,  // green along the direction of least change (second-order
                // corrected), red and blue as colour differences to green
};
const char* DemosaicName(Demosaic demosaic);

// Colour of a mosaic site, also the channel index of an RGB triple.
enum Channel { kRed = 0, kGreen = 1, kBlue = 2 };
// RGGB: red at even row and even column, blue at odd row and odd column.
inline Channel SiteChannel(int x, int y) {
  if ((y & 1) == 0) return (x & 1) == 0 ? kRed : kGreen;
  return (x & 1) == 0 ? kGreen : kBlue;
}

// One defective photosite: its position (top-down) and the signal it adds,
// in output levels before clipping (above 255 the site saturates).
struct Site {
  int x = 0;
  int y = 0;
  Channel channel = kRed;
  double amplitude = 0;
};

// One hot pixel as a photographer sees it: a single site, or two adjacent
// sites (8-neighbours) that show as one spot.
struct HotPixel {
  std::vector<Site> sites;
  // The channel of the strongest site: the colour the spot shows.
  Channel Colour() const;
};

struct SensorConfig {
  std::uint64_t seed = 1;
  int hotPixels = 75;
  double pairFraction = 0.15;
  // Amplitudes are log-uniform between these (levels); above 255 a site is
  // saturated, whatever the scene. amplitudeScale multiplies both.
  double minAmplitude = 10;
  double maxAmplitude = 600;
  double amplitudeScale = 1.0;
  // Standard deviation of the read noise, in output levels, per site.
  double readNoise = 1.5;
  // Sites of different hot pixels are at least this far apart (Chebyshev).
  int minSpacing = 4;
  Demosaic demosaic = Demosaic::Bilinear;
  int quality = 92;
  std::string make = "SIMULATED";
  std::string model = "RGGB-1";
};

// The camera's three files of one shot.
struct Shot {
  std::vector<HotPixel> hotPixels;    // planted, in order of placement
  std::vector<std::uint8_t> photo;    // the photograph as the camera writes it
  std::vector<std::uint8_t> truth;    // the same without the hot pixels
  std::vector<std::uint8_t> darkNoise;  // the sensor on a black scene
};

// The whole forward model on scene (any size; even sizes keep the mosaic
// whole). Photo and truth share their read noise; the dark exposure has its
// own. The hot pixels are the same in photo and dark exposure.
Shot Simulate(const CDib32& scene, const SensorConfig& config);

// The scene pipeline alone, for a caller that plants its own sites:
// mosaic, sites added, noise (seeded), demosaic, camera JPEG.
std::vector<std::uint8_t> Expose(const CDib32& scene, const std::vector<HotPixel>& hotPixels,
                                 const SensorConfig& config, std::uint64_t noiseSeed);

// Hot pixels placed as Simulate places them on a width x height sensor.
std::vector<HotPixel> PlantHotPixels(int width, int height, const SensorConfig& config);

// Camera-like JPEG of picture: 4:2:2 chroma, no JFIF header, an EXIF block
// with make, model and a date, at quality.
std::vector<std::uint8_t> CameraJpeg(const CDib32& picture, int quality, const std::string& make,
                                     const std::string& model);

// Decodes JPEG bytes with the library's defaults (the program's own decode
// gives the same pixels). An empty picture (0 x 0) when they do not decode.
CDib32 DecodeJpeg(const std::vector<std::uint8_t>& bytes);

// Scenes for the benchmark: the file decoded, halved (2 x 2 means) and cut
// into tiles of tileWidth x tileHeight from its top-left corner (at most
// maxTiles). None when the file cannot be read.
std::vector<CDib32> CutScenes(const std::string& path, int tileWidth, int tileHeight, int maxTiles);

inline int TopDownRow(const CDib32& picture, int y) { return picture.GetHeight() - 1 - y; }

}  // namespace sensor_sim
