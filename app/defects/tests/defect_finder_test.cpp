// The finder of hot pixels in ordinary photos: its per-photo outlier test
// against a plain reference, and whole photo sets made here (scenes that
// differ, planted defects, stars that move, portrait photos, other models
// and sizes), down to the map files.
#include "defects/defect_finder.h"

#include "defect_test_support.h"
#include "defects/testing/photo_set.h"
#include "defects/defect_map_file.h"
#include "defects/footprints.h"
#include "image/jpeg_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Outliers by the rule written out: every ring pixel inside the picture,
// compared channel by channel.
std::vector<SensorPixel> ReferenceOutliers(const CDib32& picture, int margin) {
  std::vector<SensorPixel> found;
  const int w = picture.GetWidth();
  const int h = picture.GetHeight();
  auto at = [&](int x, int y, int shift) {  // y top-down
    return static_cast<int>(picture.GetPixel(x, h - 1 - y) >> shift & 0xFF);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool out = false;
      for (int shift : {0, 8, 16}) {
        int ring = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            if (std::max(std::abs(dx), std::abs(dy)) != 2) continue;
            if (x + dx < 0 || y + dy < 0 || x + dx >= w || y + dy >= h) continue;
            ring = std::max(ring, at(x + dx, y + dy, shift));
          }
        if (at(x, y, shift) - ring > margin) out = true;
      }
      if (out) found.push_back({x, y});
    }
  return found;
}

class CollectingScan : public COutlierScan {
 public:
  std::vector<SensorPixel> found;

 protected:
  void Outlier(int column, int row) override { found.push_back({column, row}); }
};

TEST(OutlierScan, EqualsThePlainRuleOnRandomPictures) {
  std::mt19937 random(7);
  const struct {
    int width, height;
  } sizes[] = {{1, 1}, {2, 3}, {5, 5}, {17, 9}, {33, 40}, {64, 7}};
  for (const auto& size : sizes) {
    CDib32 picture = Filled(size.width, size.height);
    for (std::size_t i = 0; i < picture.PixelCount(); ++i)
      picture.Bits()[i] = (random() & 0x3F3F3F) + 0x202020;  // a noisy mid grey
    for (int k = 0; k < size.width * size.height / 10 + 1; ++k)  // spikes, some in one channel only
      picture.SetPixel(static_cast<int>(random() % size.width), static_cast<int>(random() % size.height),
                       k % 3 == 0 ? 0xF0F0F0u : k % 3 == 1 ? 0x0000F0u : 0xF06060u);
    CollectingScan scan;
    scan.ScanPicture(picture);
    EXPECT_EQ(scan.found, ReferenceOutliers(picture, kOutlierMargin)) << size.width << "x" << size.height;
  }
}

TEST(OutlierScan, EdgesAndLinesNeverStandOut) {
  CDib32 picture = Filled(40, 40, Rgb(30, 30, 30));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      if (x >= 20) picture.SetPixel(x, y, Rgb(220, 220, 220));  // a straight edge
      if (y == 10) picture.SetPixel(x, y, Rgb(250, 250, 250));  // a one-pixel line
    }
  CollectingScan scan;
  scan.ScanPicture(picture);
  EXPECT_TRUE(scan.found.empty());
}

TEST(NeededOutliers, MoreThanTheShareOfThePhotos) {
  const struct {
    int photos, needed;
  } rows[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {5, 4}, {10, 7}, {20, 13}};
  for (const auto& row : rows) EXPECT_EQ(NeededOutliers(row.photos), row.needed) << row.photos;
}

// ---------------------------------------------------------------------------
// Photo sets

constexpr int kWidth = 96;
constexpr int kHeight = 64;

struct Planted {
  int x, y;  // sensor position, top-down
  std::uint32_t colour;
};
const std::vector<Planted> kPlanted = {
    {20, 15, Rgb(255, 255, 255)}, {70, 40, Rgb(40, 40, 255)}, {45, 50, Rgb(255, 60, 40)}, {8, 58, Rgb(230, 230, 200)}};

class FinderTest : public ::testing::Test {
 protected:
  // Writes the picture as a camera JPEG naming model; returns its path.
  std::string WritePhoto(const std::string& name, const CDib32& picture, const std::string& model) {
    const std::string path = bench.files.File(name);
    EXPECT_TRUE(WriteCameraPhoto(path, picture, model));
    return path;
  }

  // count photos of model with the planted defects, scenes seeded from seed;
  // every turnEvery-th one stored as a portrait (turned to the right).
  std::vector<CString> PhotoSet(const std::string& model, int count, int seed, int turnEvery = 0) {
    std::vector<CString> paths;
    for (int i = 0; i < count; ++i) {
      CDib32 picture = Scene(seed + i, kWidth, kHeight);
      for (const Planted& p : kPlanted) Plant(picture, p.x, p.y, p.colour);
      if (turnEvery > 0 && i % turnEvery == 0) picture = Turned(picture, kPortraitRight);
      paths.emplace_back(WritePhoto(model + "-" + std::to_string(seed + i) + ".jpg", picture, model));
    }
    return paths;
  }

  static std::set<std::pair<int, int>> Centres(const GroupFindings& findings) {
    std::set<std::pair<int, int>> centres;
    for (const FoundDefect& d : findings.defects) centres.insert({d.centre.x, d.centre.y});
    return centres;
  }
  static bool Covers(const FoundDefect& defect, int x, int y) {
    return std::find(defect.footprint.begin(), defect.footprint.end(), SensorPixel{x, y}) != defect.footprint.end();
  }
  // Each planted defect lies in exactly one found footprint, and no
  // footprint holds none.
  static void ExpectExactlyThePlanted(const GroupFindings& findings) {
    ASSERT_EQ(findings.defects.size(), kPlanted.size());
    for (const Planted& p : kPlanted) {
      int covering = 0;
      for (const FoundDefect& d : findings.defects) covering += Covers(d, p.x, p.y);
      EXPECT_EQ(covering, 1) << p.x << "," << p.y;
    }
  }

  DefectTestBench bench;
};

TEST_F(FinderTest, FindsThePlantedDefectsAndNoStarOrEdge) {
  const std::vector<CString> photos = PhotoSet("Camera X", 6, 1);
  const PhotoGrouping grouping = GroupPhotos(photos, kDefaultMinPhotos, true);
  ASSERT_EQ(grouping.groups.size(), 1u);
  EXPECT_TRUE(grouping.skipped.empty());
  const GroupFindings findings = FindGroupDefects(grouping.groups[0], true);
  EXPECT_EQ(findings.photosUsed, 6);
  EXPECT_EQ(findings.needed, 4);
  ExpectExactlyThePlanted(findings);
  for (const FoundDefect& d : findings.defects) {
    EXPECT_EQ(d.outlierPhotos, 6);
    EXPECT_LE(d.footprint.size(), 9u);
  }
  // Stars stand out in one photo: the histogram holds many of them at 1.
  ASSERT_EQ(findings.histogram.size(), 7u);
  EXPECT_GT(findings.histogram[1], 6u * 5);
  EXPECT_GE(findings.histogram[6], kPlanted.size());
}

TEST_F(FinderTest, ABrightPointThatMovesIsNeverTaken) {
  // Five photos of one dark sky; a bright point at a new place in each, and
  // one at the same place in two of them (less than most).
  std::vector<CString> photos;
  for (int i = 0; i < 5; ++i) {
    CDib32 sky = Filled(kWidth, kHeight, Rgb(12, 12, 20));
    Plant(sky, 10 + 15 * i, 20 + 5 * i, Rgb(255, 255, 255));
    if (i < 2) Plant(sky, 50, 10, Rgb(255, 255, 255));
    photos.emplace_back(WritePhoto("sky" + std::to_string(i) + ".jpg", sky, "Camera X"));
  }
  const PhotoGrouping grouping = GroupPhotos(photos, 5, true);
  ASSERT_EQ(grouping.groups.size(), 1u);
  const GroupFindings findings = FindGroupDefects(grouping.groups[0], true);
  EXPECT_TRUE(findings.defects.empty());
  EXPECT_GT(findings.histogram[1], 0u);
  EXPECT_GT(findings.histogram[2], 0u);
}

TEST_F(FinderTest, PortraitPhotosCountAtTheSensorsPositions) {
  // Every second photo stored turned to the right.
  const std::vector<CString> photos = PhotoSet("Camera X", 6, 20, 2);
  int w = 0, h = 0;
  ASSERT_TRUE(JpegFile::GetDimensions(photos[0], w, h));
  ASSERT_EQ(std::make_pair(w, h), std::make_pair(kHeight, kWidth));
  const PhotoGrouping grouping = GroupPhotos(photos, 5, true);
  ASSERT_EQ(grouping.groups.size(), 1u);
  EXPECT_EQ(grouping.groups[0].width, kWidth);
  EXPECT_EQ(grouping.groups[0].height, kHeight);
  const GroupFindings findings = FindGroupDefects(grouping.groups[0], true);
  ExpectExactlyThePlanted(findings);
  // Taken for turned to the left, the portrait photos' defects fall
  // elsewhere and no longer make a majority.
  EXPECT_TRUE(FindGroupDefects(grouping.groups[0], false).defects.empty());
}

TEST_F(FinderTest, GroupsByModelAndSizeAndSkipsTheRest) {
  std::vector<CString> photos = PhotoSet("Model A", 5, 100);
  const std::vector<CString> b = PhotoSet("Model B", 5, 200);
  photos.insert(photos.end(), b.begin(), b.end());
  const CString small = WritePhoto("small.jpg", Scene(1, 80, 48), "Model A");
  const CString noModel = WritePhoto("nomodel.jpg", Scene(2, kWidth, kHeight), "");
  const std::string junk = bench.files.File("junk.jpg");
  WriteFileBytes(junk, {'n', 'o', 't'});
  photos.push_back(small);
  photos.push_back(noModel);
  photos.emplace_back(junk);
  photos.push_back(photos[0]);

  const PhotoGrouping grouping = GroupPhotos(photos, 5, true);
  ASSERT_EQ(grouping.groups.size(), 2u);
  EXPECT_EQ(grouping.groups[0].RegisteredName(), "Model A-96x64");
  EXPECT_EQ(grouping.groups[1].RegisteredName(), "Model B-96x64");
  EXPECT_EQ(grouping.groups[0].photos.size(), 5u);
  using Why = SkippedPhoto::Why;
  ASSERT_EQ(grouping.skipped.size(), 4u);
  const struct {
    CString path;
    Why why;
  } expected[] = {{small, Why::TooFewInGroup}, {noModel, Why::NoModel}, {CString(junk), Why::Unreadable},
                  {photos[0], Why::GivenTwice}};
  for (const auto& e : expected) {
    const auto it = std::find_if(grouping.skipped.begin(), grouping.skipped.end(),
                                 [&](const SkippedPhoto& s) { return s.path == e.path; });
    ASSERT_NE(it, grouping.skipped.end()) << e.path.str();
    EXPECT_EQ(it->why, e.why) << e.path.str();
  }
  const auto tooFew = std::find_if(grouping.skipped.begin(), grouping.skipped.end(),
                                   [](const SkippedPhoto& s) { return s.why == Why::TooFewInGroup; });
  EXPECT_EQ(tooFew->group, "Model A-80x48");
  EXPECT_EQ(tooFew->groupPhotos, 1);

  // Fewer photos than the minimum: nothing to find from.
  EXPECT_TRUE(GroupPhotos(std::vector<CString>(b.begin(), b.begin() + 4), 5, true).groups.empty());
}

TEST_F(FinderTest, RegistersTheThreeMapsAndMergesWithTheRegisteredOnes) {
  const PhotoGrouping grouping = GroupPhotos(PhotoSet("Camera X", 5, 40), 5, true);
  ASSERT_EQ(grouping.groups.size(), 1u);
  const GroupFindings findings = FindGroupDefects(grouping.groups[0], true);
  ASSERT_EQ(findings.defects.size(), kPlanted.size());

  // A map registered earlier, from a dark frame: one defect of its own and
  // one the photos find too.
  DefectMap earlier;
  earlier.width = kWidth;
  earlier.height = kHeight;
  earlier.modelSize = "Camera X-96x64";
  earlier.level = 12;
  earlier.positions = {PackPosition(3, kHeight, kHeight - 1 - 4), PackPosition(20, kHeight, kHeight - 1 - 15)};
  earlier.values = {Rgb(200, 0, 0), Rgb(90, 90, 90)};
  earlier.count = 2;
  ASSERT_TRUE(SaveDefectMap(earlier, "Camera X-96x64", kLandscape));
  EXPECT_TRUE(MapSetExists("Camera X-96x64"));
  EXPECT_FALSE(MapSetExists("Other-96x64"));

  const std::array<DefectMap, 3> found = MapsFromFindings(findings);
  const RegistrationResult merged = RegisterFoundDefects(bench.context, findings, true);
  ASSERT_TRUE(merged.Complete());
  EXPECT_EQ(merged.written.size(), 3u);
  EXPECT_EQ(bench.settings.m_csCCDModelSize, "Camera X-96x64");
  DefectMap landscape;
  ASSERT_EQ(LoadDefectMap(landscape, "Camera X-96x64", kLandscape), MapLoadResult::Loaded);
  EXPECT_EQ(landscape.level, 12);
  EXPECT_EQ(landscape.positions.size(), found[0].positions.size() + 1);  // the earlier one at (3, 4) added
  EXPECT_EQ(landscape.positions[0], earlier.positions[0]);
  EXPECT_EQ(landscape.values[1], earlier.values[1]);  // a position in both keeps its registered value
  EXPECT_EQ(std::count(landscape.positions.begin(), landscape.positions.end(), earlier.positions[1]), 1);

  // The footprints beside each map: the spots with a ring, the earlier
  // map's defect among them.
  const Footprints footprints = MapFootprints(landscape, kLandscape, kWidth, kHeight);
  EXPECT_TRUE(std::filesystem::exists(FootprintFilePath("Camera X-96x64", kLandscape).str()));
  for (const auto& [x, y] : {std::pair{20, 15}, {21, 16}, {3, 4}, {2, 3}}) {
    const std::uint32_t index = static_cast<std::uint32_t>(x + (kHeight - 1 - y) * kWidth);
    EXPECT_TRUE(std::binary_search(footprints.pixels.begin(), footprints.pixels.end(), index)) << x << "," << y;
  }

  // Replacing: only what the photos show.
  ASSERT_TRUE(RegisterFoundDefects(bench.context, findings, false).Complete());
  ASSERT_EQ(LoadDefectMap(landscape, "Camera X-96x64", kLandscape), MapLoadResult::Loaded);
  EXPECT_EQ(landscape.positions, found[0].positions);
  EXPECT_EQ(landscape.level, kOutlierMargin);

  // The portrait maps hold the same defects turned as a registration turns
  // them: a portrait photo's defect at the turned place.
  for (const int orientation : {kPortraitRight, kPortraitLeft}) {
    DefectMap portrait;
    ASSERT_EQ(LoadDefectMap(portrait, "Camera X-96x64", orientation), MapLoadResult::Loaded);
    EXPECT_EQ(portrait.width, kHeight);
    EXPECT_EQ(portrait.height, kWidth);
    const SensorPixel p = TurnForOrientation({20, 15}, kWidth, kHeight, orientation);
    EXPECT_EQ(std::count(portrait.positions.begin(), portrait.positions.end(),
                         PackPosition(p.x, kWidth, kWidth - 1 - p.y)),
              1);
  }
  EXPECT_EQ(TurnForOrientation({0, 0}, kWidth, kHeight, kPortraitRight), (SensorPixel{kHeight - 1, 0}));
  EXPECT_EQ(TurnForOrientation({0, 0}, kWidth, kHeight, kPortraitLeft), (SensorPixel{0, kWidth - 1}));
}

// The finder registers as a registration does: alone, behind a run that
// only reads the maps as well as behind another registration.
TEST_F(FinderTest, ARegistrationWaitsForAnotherProcessHoldingTheMaps) {
  GroupFindings findings;
  findings.group = {"Camera X", kWidth, kHeight, {}};
  findings.photosUsed = 5;
  findings.defects.push_back({{20, 15}, 5, {{20, 15}}});
  for (const int held : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(held == LOCK_EX ? "behind a registration" : "behind a reader");
    const int other = ::open(bench.home.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, held), 0);
    std::future<RegistrationResult> registering =
        std::async(std::launch::async, [&] { return RegisterFoundDefects(bench.context, findings, false); });
    EXPECT_EQ(registering.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
    EXPECT_FALSE(MapSetExists("Camera X-96x64"));
    ::close(other);
    EXPECT_TRUE(registering.get().Complete());
    EXPECT_TRUE(MapSetExists("Camera X-96x64"));
    for (const int orientation : {kLandscape, kPortraitRight, kPortraitLeft})
      std::filesystem::remove(MapFilePath("Camera X-96x64", orientation).str());
  }
}

TEST_F(FinderTest, MoreThanTheLimitWritesNothingAndSaysSo) {
  GroupFindings findings;
  findings.group = {"Camera X", 400, 300, {}};
  findings.photosUsed = 5;
  for (int y = 0; y < 300 && findings.FootprintPixels() <= static_cast<std::size_t>(kMaxDefects); y += 2)
    for (int x = 0; x < 400; ++x) findings.defects.push_back({{x, y}, 5, {{x, y}}});
  ASSERT_GT(findings.FootprintPixels(), static_cast<std::size_t>(kMaxDefects));
  const RegistrationResult result = RegisterFoundDefects(bench.context, findings, false);
  EXPECT_FALSE(result.ran);
  EXPECT_FALSE(MapSetExists("Camera X-400x300"));
  ASSERT_EQ(bench.ui.Messages().size(), 1u);
  EXPECT_NE(bench.ui.Messages()[0].find("30000"), std::string::npos);
}

TEST_F(FinderTest, ADamagedRegisteredMapStopsAMerge) {
  const PhotoGrouping grouping = GroupPhotos(PhotoSet("Camera X", 5, 60), 5, true);
  ASSERT_EQ(grouping.groups.size(), 1u);
  const GroupFindings findings = FindGroupDefects(grouping.groups[0], true);
  const std::string damaged = bench.Home("Camera X-96x64.ccd");
  WriteFileBytes(damaged, {1, 2, 3});
  EXPECT_FALSE(RegisterFoundDefects(bench.context, findings, true).ran);
  EXPECT_EQ(ReadFileBytes(damaged), (Bytes{1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(bench.Home("Camera X-96x64.Rccd")));
}

}  // namespace
