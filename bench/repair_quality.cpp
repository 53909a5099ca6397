// How clean each repair leaves a photograph, against ground truth: scenes
// cut from the camera photographs go through the simulated sensor
// (sensor_sim.h) with hot pixels at known sites; each method repairs the
// photo with the map or dark frame the program would have, the result is
// saved as the program saves it (a full save at quality 95, or the block
// mode) and compared with the truth (repair_metrics.h). Deterministic: the
// same options print the same tables.
//
//   repair_quality [--scenes N] [--hot N] [--noise SIGMA] [--amplitude SCALE]
//                  [--seed N] [--levels L1,L2,...] [--fixture FILE]
//
// Stages: "pixels" is the repaired picture before encoding, "q95" its full
// save, "block" the block mode (only the changed blocks re-coded).
#include "repair_metrics.h"
#include "sensor_sim.h"

#include "defects/dark_frame.h"
#include "defects/detection.h"
#include "defects/footprint_fill.h"
#include "defects/footprints.h"
#include "defects/pixel_replacement.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/image_format.h"
#include "image/jpeg_repair.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace sensor_sim;

struct Options {
  // Shots: the tiles of the photograph in turn, each with a sensor of its
  // own (seed). 8 shots of 75 hot pixels: 600 in all, about 95 a megapixel.
  int scenes = 8;
  SensorConfig sensor;
  std::vector<int> levels = {10, 20};
  std::string fixture = LUMISAN_FIXTURES_DIR "/xiaomi-mi3.jpg";
  int saveQuality = 95;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return false;
    if (word == "--scenes") o.scenes = std::atoi(value);
    else if (word == "--hot") o.sensor.hotPixels = std::atoi(value);
    else if (word == "--noise") o.sensor.readNoise = std::atof(value);
    else if (word == "--amplitude") o.sensor.amplitudeScale = std::atof(value);
    else if (word == "--seed") o.sensor.seed = std::strtoull(value, nullptr, 10);
    else if (word == "--fixture") o.fixture = value;
    else if (word == "--levels") {
      o.levels.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) o.levels.push_back(std::atoi(item.c_str()));
    } else return false;
    ++i;
  }
  return o.scenes > 0 && !o.levels.empty();
}

// One simulated shot as the program sees it.
struct Case {
  Shot shot;
  CDib32 photo, truth, dark;
  std::vector<bool> visibleInPhoto;
  int noiseFloor = 0;
};

// What a method hands back: the repaired picture, and which hot pixels its
// map found (empty: it has no map, every hot pixel counts). blockMode says
// the result is saved in the block mode, which puts a wider ring around
// each spot.
struct Repair {
  CDib32 picture;
  Mask found;
};
using Method = std::function<Repair(const Case&, bool blockMode)>;

// The map a registration at level makes from the case's dark exposure.
std::vector<std::uint32_t> Detect(const Case& c, int level, DetectionRule rule = DetectionRule::Luminance) {
  std::vector<std::uint32_t> positions, values;
  std::int32_t count = 0;
  FindDefects(c.dark, level, positions, values, &count, rule);
  return positions;
}

Repair ReplaceAtLevel(const Case& c, int level) {
  const std::vector<std::uint32_t> positions = Detect(c, level);
  Repair repair{c.photo, MaskOfPositions(positions, c.dark.GetWidth(), c.dark.GetHeight())};
  ReplaceDefectPixels(repair.picture, positions);
  return repair;
}

// What ReplaceDefects does with --interpolate: the spots the registration
// stores (grown through the exposure, or the positions alone when
// grown is false: a map registered before footprints were stored), with
// the save mode's ring, filled.
Repair Interpolate(const Case& c, int level, bool grown, bool blockMode, bool truthInside = false) {
  const std::vector<std::uint32_t> positions = Detect(c, level);
  Repair repair{c.photo, MaskOfPositions(positions, c.dark.GetWidth(), c.dark.GetHeight())};
  const Footprints spots =
      GrowFootprints(positions, c.photo.GetWidth(), c.photo.GetHeight(), grown ? &c.dark : nullptr, c.noiseFloor, 0);
  const Footprints footprints = WithRing(spots, RepairRing(blockMode));
  if (truthInside) {
    for (const std::uint32_t index : footprints.pixels) repair.picture.Bits()[index] = c.truth.Bits()[index];
  } else {
    FillFootprints(repair.picture, footprints);
  }
  return repair;
}

Repair Subtract(const Case& c) {
  Repair repair{c.photo, {}};
  SubtractDarkFramePixels(repair.picture, c.dark);
  return repair;
}

enum Stage { kPixels, kFull, kBlock, kStages };
const char* const kStageNames[kStages] = {"pixels", "q95", "block"};

CDib32 Saved(const Case& c, const CDib32& picture, Stage stage, int quality) {
  if (stage == kPixels) return picture;
  std::vector<std::uint8_t> bytes;
  if (stage == kFull) {
    if (!CDibProcessor::Encode(picture, ImageFormat::Jpeg, quality, bytes)) std::abort();
  } else {
    const JpegRepair::Result result = JpegRepair::RepairChangedBlocks(c.shot.photo, c.photo, picture, bytes);
    if (!result.ok()) {
      std::fprintf(stderr, "block mode refused: %s\n", result.reason.c_str());
      std::exit(1);
    }
  }
  return DecodeJpeg(bytes);
}

struct Row {
  std::string method;
  QualityFigures stage[kStages];
};

void PrintTable(const char* title, const std::vector<Row>& rows, bool ofDetected) {
  std::printf("\n%s\n", title);
  std::printf("%-22s %-6s %8s %8s %6s %7s %7s %7s %7s %7s %7s %8s %8s %8s\n", "method", "stage", "vis/all", "vis/det",
              "newvis", "dE50", "dE90", "dE99", "dY50", "dY90", "dY99", "PSNR", "near", "away");
  for (const Row& row : rows)
    for (int s = 0; s < kStages; ++s) {
      const QualityFigures& f = row.stage[s];
      char detected[16] = "-";
      if (ofDetected) std::snprintf(detected, sizeof detected, "%.1f%%", 100 * f.VisibleOfDetected());
      std::printf("%-22s %-6s %7.1f%% %8s %6d %7.1f %7.1f %7.1f %7.1f %7.1f %7.1f %8.2f %8.2f %8.2f\n",
                  s == 0 ? row.method.c_str() : "", kStageNames[s], 100 * f.VisibleFraction(), detected, f.madeVisible, f.deltaE.p50,
                  f.deltaE.p90, f.deltaE.p99, f.deltaY.p50, f.deltaY.p90, f.deltaY.p99, f.psnrWhole, f.psnrNear,
                  f.psnrAway);
    }
}

// The level the registration dialog suggests: the exposure's noise floor.
constexpr int kFloorLevel = -1;

void PrintDetection(const std::map<std::pair<int, DetectionRule>, DetectionFigures>& detection) {
  std::printf("\ndetection (the registration's map against the planted hot pixels, by the colour of the hot pixel; "
              "prec: found spots within 2 px of a site; visrec: recall of those clearly visible in the photo)\n");
  std::printf("%-8s %-12s %8s %6s %6s %8s %6s %6s %8s %6s %6s\n", "level", "compares", "recall R", "G", "B",
              "prec R", "G", "B", "visrec R", "G", "B");
  for (const auto& [key, d] : detection) {
    const std::string level = key.first == kFloorLevel ? "floor" : std::to_string(key.first);
    std::printf("%-8s %-12s %8.3f %6.3f %6.3f %8.3f %6.3f %6.3f %8.3f %6.3f %6.3f\n", level.c_str(),
                key.second == DetectionRule::Luminance ? "luminance" : "each channel", d.Recall(kRed),
                d.Recall(kGreen), d.Recall(kBlue), d.Precision(kRed), d.Precision(kGreen), d.Precision(kBlue),
                d.VisibleRecall(kRed), d.VisibleRecall(kGreen), d.VisibleRecall(kBlue));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: repair_quality [--scenes N] [--hot N] [--noise SIGMA] [--amplitude SCALE] [--seed N] "
                 "[--levels L1,L2,...] [--fixture FILE]\n");
    return 2;
  }
  const std::vector<CDib32> tiles = CutScenes(options.fixture, 1024, 768, 4);
  if (tiles.empty()) {
    std::fprintf(stderr, "repair_quality: no scene could be cut from %s\n", options.fixture.c_str());
    return 1;
  }
  std::printf("repair_quality: %d shots of the %zu tiles of 1024 x 768 of %s (halved), %d hot pixels each "
              "(%.0f %% pairs), read noise %.2f, amplitudes %.0f-%.0f x %.2f, seed %llu; camera JPEG q%d 4:2:2; "
              "saves q%d\n",
              options.scenes, tiles.size(), options.fixture.c_str(), options.sensor.hotPixels, 100 * options.sensor.pairFraction,
              options.sensor.readNoise, options.sensor.minAmplitude, options.sensor.maxAmplitude,
              options.sensor.amplitudeScale, static_cast<unsigned long long>(options.sensor.seed),
              options.sensor.quality, options.saveQuality);

  for (const Demosaic demosaic : {Demosaic::Bilinear, Demosaic::Directional}) {
    std::vector<std::pair<std::string, Method>> methods;
    methods.emplace_back("none (photo)", [](const Case& c, bool) { return Repair{c.photo, {}}; });
    for (const int level : options.levels)
      methods.emplace_back("replace L" + std::to_string(level),
                           [level](const Case& c, bool) { return ReplaceAtLevel(c, level); });
    methods.emplace_back("dark subtraction", [](const Case& c, bool) { return Subtract(c); });
    for (const int level : options.levels)
      methods.emplace_back("interpolate L" + std::to_string(level),
                           [level](const Case& c, bool block) { return Interpolate(c, level, true, block); });
    methods.emplace_back("interpolate Lfloor",
                         [](const Case& c, bool block) { return Interpolate(c, c.noiseFloor, true, block); });
    methods.emplace_back("  map alone, Lfloor",
                         [](const Case& c, bool block) { return Interpolate(c, c.noiseFloor, false, block); });
    methods.emplace_back("  truth inside, Lfloor",
                         [](const Case& c, bool block) { return Interpolate(c, c.noiseFloor, true, block, true); });
    methods.emplace_back("interpolate dark", [](const Case& c, bool block) {
      Repair repair{c.photo, {}};
      RepairFromDarkFrame(repair.picture, c.dark, RepairRing(block));
      return repair;
    });

    std::vector<Row> rows(methods.size());
    std::map<std::pair<int, DetectionRule>, DetectionFigures> detection;
    std::vector<int> floors;
    for (int s = 0; s < options.scenes; ++s) {
      SensorConfig config = options.sensor;
      config.demosaic = demosaic;
      config.seed = options.sensor.seed * 1000 + s;
      Case c;
      c.shot = Simulate(tiles[s % tiles.size()], config);
      c.photo = DecodeJpeg(c.shot.photo);
      c.truth = DecodeJpeg(c.shot.truth);
      c.dark = DecodeJpeg(c.shot.darkNoise);
      c.visibleInPhoto = VisibleHotPixels(c.photo, c.truth, c.shot.hotPixels);
      c.noiseFloor = NoiseFloor(c.dark);
      std::vector<int> levels = options.levels;
      levels.push_back(kFloorLevel);
      for (const int level : levels)
        for (const DetectionRule rule : {DetectionRule::Luminance, DetectionRule::AnyChannel}) {
          const std::vector<std::uint32_t> positions = Detect(c, level == kFloorLevel ? c.noiseFloor : level, rule);
          detection[{level, rule}].Add(MeasureDetection(MaskOfPositions(positions, c.dark.GetWidth(), c.dark.GetHeight()),
                                                        c.dark, c.shot.hotPixels, c.visibleInPhoto));
        }
      floors.push_back(c.noiseFloor);
      for (std::size_t m = 0; m < methods.size(); ++m) {
        rows[m].method = methods[m].first;
        for (const bool blockMode : {false, true}) {
          const Repair repair = methods[m].second(c, blockMode);
          const std::vector<bool> detected =
              repair.found.empty() ? std::vector<bool>()
                                   : DetectedHotPixels(repair.found, c.photo.GetWidth(), c.photo.GetHeight(),
                                                       c.shot.hotPixels);
          for (const Stage stage : blockMode ? std::vector<Stage>{kBlock} : std::vector<Stage>{kPixels, kFull}) {
            const CDib32 saved = Saved(c, repair.picture, stage, options.saveQuality);
            rows[m].stage[stage].Add(Measure(saved, c.truth, c.shot.hotPixels, detected, c.visibleInPhoto));
          }
        }
      }
    }
    std::printf("\n=== demosaic: %s ===\n", DemosaicName(demosaic));
    PrintTable("repair (vis/all: of all planted hot pixels; vis/det: of those the map detects; newvis: hot pixels "
               "not clearly visible in the photo that are after the repair; PSNR in dB, 99 = identical)",
               rows, true);
    std::printf("noise floor of the dark exposures (the suggested level, \"Lfloor\"):");
    for (const int floor : floors) std::printf(" %d", floor);
    std::printf("\n");
    PrintDetection(detection);
  }
  return 0;
}
