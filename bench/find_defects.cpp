// How well hot pixels are found from ordinary photos (defects/defect_finder.h),
// against ground truth: one simulated sensor (sensor_sim.h) with hot pixels
// at known sites takes N photos of different scenes; the finder reads the
// photo files as the program does and its spots are compared with the
// planted sites (repair_metrics.h: a spot is right when it holds a pixel
// within two pixels of a site). Then the same with a star field that moves
// between photos and lights at other places (no hot pixel at all: every
// spot found is wrong), and the time and memory on 24-megapixel photos.
//
//   find_defects [--trials N] [--hot N] [--noise SIGMA] [--seed N]
//                [--fixture FILE] [--big N] [--rules M1/S1,M2/S2,...]
//
// "clearly visible" hot pixels are those clearly visible (repair_metrics.h)
// in at least half of the group's photos. The rule of the program is the
// row marked "*"; --rules adds others (margin/share).
//
// Time: the finder on a group of --big photos of 6000 x 4000 against the
// same photos decoded on every core (one photo a thread, rows only),
// nine interleaved pairs, median of the per-pair ratios. Memory: the finder's
// peak resident size in a process of its own, against three CDib32
// pictures of that size.
#include "repair_metrics.h"
#include "sensor_sim.h"

#include "core/parallel.h"
#include "defects/defect_finder.h"
#include "image/dib32.h"
#include "image/jpeg_file.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace sensor_sim;

struct Options {
  int trials = 6;
  // 50 hot pixels on a 416 x 312 scene: the density of 300 on 1024 x 768.
  SensorConfig sensor = [] {
    SensorConfig config;
    config.hotPixels = 50;
    return config;
  }();
  std::string fixture = LUMISAN_FIXTURES_DIR "/xiaomi-mi3.jpg";
  int big = 10;
  std::vector<OutlierRule> rules = {{}};
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) return false;
    if (word == "--trials") o.trials = std::atoi(value);
    else if (word == "--hot") o.sensor.hotPixels = std::atoi(value);
    else if (word == "--noise") o.sensor.readNoise = std::atof(value);
    else if (word == "--seed") o.sensor.seed = std::strtoull(value, nullptr, 10);
    else if (word == "--fixture") o.fixture = value;
    else if (word == "--big") o.big = std::atoi(value);
    else if (word == "--rules") {
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        const std::size_t slash = item.find('/');
        if (slash == std::string::npos) return false;
        o.rules.push_back({std::atoi(item.substr(0, slash).c_str()), std::atof(item.substr(slash + 1).c_str())});
      }
    } else return false;
    ++i;
  }
  return o.trials > 0 && o.big >= 0;
}

// A private scratch folder, removed at the end.
class CScratch {
 public:
  CScratch() {
    std::string pattern = (fs::temp_directory_path() / "find-defects-XXXXXX").string();
    if (::mkdtemp(pattern.data())) m_path = pattern;
  }
  ~CScratch() {
    std::error_code ignored;
    if (!m_path.empty()) fs::remove_all(m_path, ignored);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The N photos of one trial, written as files, with what is needed to judge
// the finder's spots.
struct PhotoSet {
  std::vector<CString> paths;
  std::vector<HotPixel> hotPixels;
  CDib32 dark;                  // the sensor on a black scene, to tell the channel of a wrong spot
  std::vector<bool> visible;    // clearly visible in at least half of the photos
};

PhotoSet MakePhotoSet(const std::vector<CDib32>& scenes, const std::vector<int>& sceneIndex, SensorConfig config,
                      const std::string& folder, bool withHotPixels) {
  PhotoSet set;
  const int width = scenes[0].GetWidth();
  const int height = scenes[0].GetHeight();
  if (withHotPixels) set.hotPixels = PlantHotPixels(width, height, config);
  CDib32 black;
  black.Resize(width, height);
  set.dark = DecodeJpeg(Expose(black, set.hotPixels, config, config.seed * 7919 + 1));
  std::vector<int> seen(set.hotPixels.size(), 0);
  for (std::size_t i = 0; i < sceneIndex.size(); ++i) {
    const CDib32& scene = scenes[static_cast<std::size_t>(sceneIndex[i])];
    const std::uint64_t noise = config.seed * 1000003 + i;
    const std::vector<std::uint8_t> photo = Expose(scene, set.hotPixels, config, noise);
    if (!set.hotPixels.empty()) {
      const std::vector<bool> visible =
          VisibleHotPixels(DecodeJpeg(photo), DecodeJpeg(Expose(scene, {}, config, noise)), set.hotPixels);
      for (std::size_t h = 0; h < visible.size(); ++h) seen[h] += visible[h];
    }
    set.paths.emplace_back(folder + "/photo" + std::to_string(i) + ".jpg");
    WriteFile(set.paths.back().str(), photo);
  }
  for (const int count : seen) set.visible.push_back(2 * count >= static_cast<int>(sceneIndex.size()));
  return set;
}

Mask MaskOfFindings(const GroupFindings& findings) {
  Mask mask(static_cast<std::size_t>(findings.group.width) * findings.group.height, 0);
  for (const FoundDefect& defect : findings.defects)
    for (const SensorPixel& p : defect.footprint) mask[static_cast<std::size_t>(p.y) * findings.group.width + p.x] = 1;
  return mask;
}

GroupFindings Find(const PhotoSet& set, int minPhotos, const OutlierRule& rule) {
  const PhotoGrouping grouping = GroupPhotos(set.paths, minPhotos, true);
  if (grouping.groups.size() != 1) {
    std::fprintf(stderr, "find_defects: the photos did not make one group\n");
    std::exit(1);
  }
  return FindGroupDefects(grouping.groups[0], true, {}, rule);
}

struct Tally {
  DetectionFigures detection;
  int spots = 0, rightSpots = 0, planted = 0, found = 0;
  void Add(const DetectionFigures& d) {
    detection.Add(d);
    for (int c = 0; c < 3; ++c) {
      spots += d.spots[c];
      rightSpots += d.rightSpots[c];
      planted += d.planted[c];
      found += d.found[c];
    }
  }
  double Precision() const { return spots ? static_cast<double>(rightSpots) / spots : 1; }
  double Recall() const { return planted ? static_cast<double>(found) / planted : 1; }
};

// A dark sky with stars and a few lights; shift moves the stars, the
// lights fall elsewhere with every seed.
CDib32 StarField(int width, int height, int shiftX, int shiftY, std::uint64_t lightsSeed) {
  CDib32 sky;
  sky.Resize(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int v = 6 + 10 * y / height;
      sky.SetPixel(x, TopDownRow(sky, y), static_cast<std::uint32_t>(v << 16 | v << 8 | (v + 6)));
    }
  auto add = [&](double cx, double cy, double sigma, double r, double g, double b) {
    for (int y = static_cast<int>(cy) - 4; y <= static_cast<int>(cy) + 4; ++y)
      for (int x = static_cast<int>(cx) - 4; x <= static_cast<int>(cx) + 4; ++x) {
        if (!sky.Contains(x, TopDownRow(sky, y))) continue;
        const double w = std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sigma * sigma));
        const std::uint32_t p = sky.GetPixel(x, TopDownRow(sky, y));
        const int channels[3] = {std::min(255, static_cast<int>((p >> 16 & 0xFF) + r * w)),
                                 std::min(255, static_cast<int>((p >> 8 & 0xFF) + g * w)),
                                 std::min(255, static_cast<int>((p & 0xFF) + b * w))};
        sky.SetPixel(x, TopDownRow(sky, y),
                     static_cast<std::uint32_t>(channels[0] << 16 | channels[1] << 8 | channels[2]));
      }
  };
  std::mt19937_64 stars(42);  // the same sky every time, moved
  std::uniform_real_distribution<double> unit(0, 1);
  for (int k = 0; k < 400; ++k) {
    const double x = unit(stars) * (width + 200) - 100 + shiftX;
    const double y = unit(stars) * (height + 200) - 100 + shiftY;
    const double a = 40 + 215 * unit(stars) * unit(stars);
    const double tint = unit(stars);
    add(x, y, 0.5 + 0.5 * unit(stars), a * (0.8 + 0.2 * tint), a * 0.9, a * (1.0 - 0.2 * tint));
  }
  std::mt19937_64 lights(lightsSeed);
  for (int k = 0; k < 12; ++k)
    add(unit(lights) * width, unit(lights) * height, 0.8, 255, 200, 90);
  return sky;
}

// Decoding rows only, for the time reference.
class CRowsOnly : public JpegFile::CRowReceiver {
 public:
  bool Begin(int width, int) override {
    m_rows.assign(static_cast<std::size_t>(width) * 4 * 32, 0);
    m_width = width;
    return true;
  }
  JpegFile::BYTE* Row(int row) override { return m_rows.data() + static_cast<std::size_t>(row % 32) * m_width * 4; }
  void RowDone(int) override {}

 private:
  std::vector<JpegFile::BYTE> m_rows;
  int m_width = 0;
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A 6000 x 4000 scene: the fixture mirrored as a tile, from its own origin.
CDib32 BigScene(const CDib32& photo, int offsetX, int offsetY) {
  constexpr int kWidth = 6000, kHeight = 4000;
  CDib32 scene;
  scene.Resize(kWidth, kHeight);
  const int w = photo.GetWidth(), h = photo.GetHeight();
  for (int y = 0; y < kHeight; ++y) {
    int sy = (y + offsetY) % (2 * h);
    if (sy >= h) sy = 2 * h - 1 - sy;
    const std::uint32_t* from = photo.Row(TopDownRow(photo, sy));
    std::uint32_t* to = scene.Row(TopDownRow(scene, y));
    for (int x = 0; x < kWidth; ++x) {
      int sx = (x + offsetX) % (2 * w);
      if (sx >= w) sx = 2 * w - 1 - sx;
      to[x] = from[sx];
    }
  }
  return scene;
}

int MemoryRun(const std::string& folder) {
  std::vector<CString> paths;
  for (const auto& entry : fs::directory_iterator(folder)) paths.emplace_back(entry.path().string());
  std::sort(paths.begin(), paths.end());
  const PhotoGrouping grouping = GroupPhotos(paths, 1, true);
  for (const PhotoGroup& group : grouping.groups) FindGroupDefects(group, true);
  return 0;
}

// Peak resident size (bytes) of this program run as `--memory-run folder`.
long long PeakMemoryOfRun(const char* self, const std::string& folder) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(self, self, "--memory-run", folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

void PrintRuleTable(const char* title, const std::vector<int>& sizes, const std::vector<OutlierRule>& rules,
                    const std::vector<std::vector<Tally>>& tallies, const std::vector<std::vector<double>>& seconds) {
  std::printf("\n%s\n", title);
  std::printf("%-14s %4s %9s %7s %9s %9s %9s %9s %9s  %s\n", "rule", "N", "precision", "recall", "vis.recall",
              "red", "green", "blue", "spots", "ms/photo");
  for (std::size_t r = 0; r < rules.size(); ++r)
    for (std::size_t n = 0; n < sizes.size(); ++n) {
      const Tally& t = tallies[r][n];
      char rule[32];
      std::snprintf(rule, sizeof rule, "%s%d/%.2f", r == 0 ? "*" : " ", rules[r].margin, rules[r].share);
      std::printf("%-14s %4d %9.3f %7.3f %9.3f %9.3f %9.3f %9.3f %9d  %.2f\n", rule, sizes[n], t.Precision(),
                  t.Recall(), t.detection.VisibleRecall(), t.detection.Recall(kRed), t.detection.Recall(kGreen),
                  t.detection.Recall(kBlue), t.spots, 1000 * seconds[r][n]);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--memory-run") return MemoryRun(argv[2]);
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: find_defects [--trials N] [--hot N] [--seed N] [--fixture FILE] [--big N] "
                         "[--rules M1/S1,...]\n");
    return 2;
  }
  constexpr int kTileWidth = 416, kTileHeight = 312;
  const std::vector<CDib32> scenes = CutScenes(options.fixture, kTileWidth, kTileHeight, 25);
  if (scenes.size() < 20) {
    std::fprintf(stderr, "find_defects: fewer than 20 scenes could be cut from %s\n", options.fixture.c_str());
    return 1;
  }
  const std::vector<int> sizes = {1, 3, 5, 10, 20};
  std::printf("find_defects: %zu scenes of %d x %d from %s (halved), %d hot pixels (%.0f %% pairs), read noise "
              "%.2f, amplitudes %.0f-%.0f, camera JPEG q%d 4:2:2, %d trials per N, seed %llu, %d threads\n",
              scenes.size(), kTileWidth, kTileHeight, options.fixture.c_str(), options.sensor.hotPixels,
              100 * options.sensor.pairFraction, options.sensor.readNoise, options.sensor.minAmplitude,
              options.sensor.maxAmplitude, options.sensor.quality, options.trials,
              static_cast<unsigned long long>(options.sensor.seed), WorkerThreads());
  CScratch scratch;
  if (scratch.Path().empty()) {
    std::fprintf(stderr, "find_defects: no scratch folder\n");
    return 1;
  }

  for (const Demosaic demosaic : {Demosaic::Bilinear, Demosaic::Directional}) {
    std::vector<std::vector<Tally>> tallies(options.rules.size(), std::vector<Tally>(sizes.size()));
    std::vector<std::vector<double>> seconds(options.rules.size(), std::vector<double>(sizes.size(), 0));
    for (std::size_t n = 0; n < sizes.size(); ++n) {
      for (int trial = 0; trial < options.trials; ++trial) {
        SensorConfig config = options.sensor;
        config.demosaic = demosaic;
        config.seed = options.sensor.seed * 100 + static_cast<std::uint64_t>(trial);
        std::vector<int> chosen;
        for (int i = 0; i < sizes[n]; ++i)
          chosen.push_back((trial * 7 + i * 3) % static_cast<int>(scenes.size()));
        const std::string folder = scratch.Path() + "/set";
        fs::remove_all(folder);
        fs::create_directory(folder);
        const PhotoSet set = MakePhotoSet(scenes, chosen, config, folder, true);
        for (std::size_t r = 0; r < options.rules.size(); ++r) {
          GroupFindings findings;
          seconds[r][n] += Seconds([&] { findings = Find(set, 1, options.rules[r]); }) / sizes[n] / options.trials;
          tallies[r][n].Add(MeasureDetection(MaskOfFindings(findings), set.dark, set.hotPixels, set.visible));
        }
      }
    }
    char title[160];
    std::snprintf(title, sizeof title,
                  "=== demosaic: %s: hot pixels found from N photos (precision of spots, recall of planted) ===",
                  DemosaicName(demosaic));
    PrintRuleTable(title, sizes, options.rules, tallies, seconds);

    // Stars that move and lights elsewhere, no hot pixel: every spot is wrong.
    std::printf("\nmoving stars and lights, no hot pixel (%s): spots found\n", DemosaicName(demosaic));
    for (const int count : {5, 10, 20}) {
      std::vector<CDib32> skies;
      for (int i = 0; i < count; ++i)
        skies.push_back(StarField(kTileWidth, kTileHeight, 9 * i, 4 * i, 1000 + static_cast<std::uint64_t>(i)));
      std::vector<int> order(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
      SensorConfig config = options.sensor;
      config.demosaic = demosaic;
      const std::string folder = scratch.Path() + "/sky";
      fs::remove_all(folder);
      fs::create_directory(folder);
      const PhotoSet set = MakePhotoSet(skies, order, config, folder, false);
      std::printf("  N = %2d:", count);
      for (const OutlierRule& rule : options.rules)
        std::printf("  %d/%.2f: %zu", rule.margin, rule.share, Find(set, 1, rule).defects.size());
      std::printf("\n");
    }
  }

  if (options.big > 0) {
    std::vector<std::uint8_t> bytes;
    {
      std::ifstream in(options.fixture, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const CDib32 photo = DecodeJpeg(bytes);
    const std::string folder = scratch.Path() + "/big";
    fs::create_directory(folder);
    SensorConfig config = options.sensor;
    config.hotPixels = 2000;
    std::vector<CString> paths;
    const std::vector<HotPixel> hot = PlantHotPixels(6000, 4000, config);
    for (int i = 0; i < options.big; ++i) {
      paths.emplace_back(folder + "/big" + std::to_string(i) + ".jpg");
      WriteFile(paths.back().str(), Expose(BigScene(photo, 977 * i, 613 * i), hot, config, 77 + i));
    }
    const PhotoGroup group = GroupPhotos(paths, 1, true).groups.at(0);
    constexpr int kPairs = 9;
    std::vector<double> ratios;
    double finderTotal = 0, decodeTotal = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
      auto finder = [&] { FindGroupDefects(group, true); };
      auto decode = [&] {
        ParallelFor(static_cast<int>(paths.size()), [&](int i) {
          CRowsOnly rows;
          JpegFile::StreamRows(paths[static_cast<std::size_t>(i)], rows);
        });
      };
      double a = 0, b = 0;
      if (pair % 2 == 0) {
        a = Seconds(finder);
        b = Seconds(decode);
      } else {
        b = Seconds(decode);
        a = Seconds(finder);
      }
      ratios.push_back(a / b);
      finderTotal += a;
      decodeTotal += b;
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("\n%d photos of 6000 x 4000 on %d threads: finder %.1f ms/photo, decoding alone %.1f ms/photo; "
                "median ratio %.3f (goal <= 1.2)\n",
                options.big, WorkerThreads(), 1000 * finderTotal / kPairs / options.big,
                1000 * decodeTotal / kPairs / options.big, ratios[ratios.size() / 2]);
    const long long peak = PeakMemoryOfRun(argv[0], folder);
    const double picture = 6000.0 * 4000 * 4;
    if (peak < 0) {
      std::fprintf(stderr, "find_defects: the memory run failed\n");
      return 1;
    }
    std::printf("peak resident size of the finder over the %d photos: %.1f MB = %.2f pictures of 6000 x 4000 "
                "(CDib32, %.0f MB; goal <= 3)\n",
                options.big, peak / 1e6, peak / picture, picture / 1e6);
  }
  return 0;
}
