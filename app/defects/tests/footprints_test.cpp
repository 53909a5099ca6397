#include "defects/footprints.h"

#include "defect_test_support.h"
#include "defects/dark_frame.h"
#include "defects/detection.h"
#include "defects/footprint_fill.h"
#include "defects/pixel_replacement.h"
#include "image/image_format.h"
#include "image/jpeg_repair.h"
#include "image/testing/library_jpeg.h"

#include <random>

namespace {

// A hot site as the camera shows it: the site's own channel raised by
// amplitude, its four neighbours by half and its diagonals by a quarter (a
// bilinear demosaic's spread), clipped at 255. (x, y) top-down.
struct Spot {
  int x, y;
  int shift;  // 16 red, 8 green, 0 blue
  int amplitude;
};

void AddSpot(CDib32& picture, const Spot& spot) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int c = spot.x + dx, r = picture.GetHeight() - 1 - (spot.y + dy);
      if (!picture.Contains(c, r)) continue;
      const int divisor = 1 << (std::abs(dx) + std::abs(dy));
      const std::uint32_t p = picture.GetPixel(c, r);
      const int value = std::min(255, static_cast<int>((p >> spot.shift) & 0xFF) + spot.amplitude / divisor);
      picture.SetPixel(c, r, (p & ~(0xFFu << spot.shift)) | static_cast<std::uint32_t>(value) << spot.shift);
    }
}

int LargestChannelDifference(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (const int shift : {0, 8, 16})
    largest = std::max(largest, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  return largest;
}

// The first pixel where the two pictures differ by more than tolerance in a
// channel, as "(c, r): got vs want"; empty when none does.
std::string FirstDifference(const CDib32& got, const CDib32& want, int tolerance) {
  for (int r = 0; r < want.GetHeight(); ++r)
    for (int c = 0; c < want.GetWidth(); ++c)
      if (LargestChannelDifference(got.GetPixel(c, r), want.GetPixel(c, r)) > tolerance)
        return CString::Formatted("(%d, %d): %06x vs %06x", c, r, got.GetPixel(c, r), want.GetPixel(c, r)).str();
  return {};
}

CDib32 Grey(int w, int h, int v) { return Filled(w, h, Rgb(v, v, v)); }

// Brightness rising to the right by one level a pixel.
CDib32 Ramp(int w, int h) {
  CDib32 p = Filled(w, h);
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) p.SetPixel(c, r, Rgb(60 + c, 80 + c, 70 + c));
  return p;
}

// Dark below, a bright light in the top rows 0..lightRows-1.
CDib32 BelowALight(int w, int h, int lightRows) {
  CDib32 p = Grey(w, h, 30);
  for (int y = 0; y < lightRows; ++y)
    for (int c = 0; c < w; ++c) p.SetPixel(c, h - 1 - y, Rgb(245, 240, 230));
  return p;
}

// The whole interpolating path on one picture: the spots planted in the
// photograph and in a black dark-noise exposure, the map detected on the
// exposure in every channel at its noise floor, grown to footprints and
// filled.
struct Repaired {
  CDib32 photo, result;
  Footprints footprints;
  std::vector<std::uint32_t> positions;
};
Repaired RepairSpots(const CDib32& clean, const std::vector<Spot>& spots) {
  Repaired out{clean, clean, {}, {}};
  CDib32 dark = Filled(clean.GetWidth(), clean.GetHeight());
  for (const Spot& spot : spots) {
    AddSpot(out.photo, spot);
    AddSpot(dark, spot);
  }
  std::vector<std::uint32_t> values;
  std::int32_t count = 0;
  const int floor = NoiseFloor(dark);
  EXPECT_TRUE(FindDefects(dark, floor, out.positions, values, &count, DetectionRule::AnyChannel));
  out.footprints = GrowFootprints(out.positions, clean.GetWidth(), clean.GetHeight(), &dark, floor);
  out.result = out.photo;
  EXPECT_TRUE(FillFootprints(out.result, out.footprints));
  return out;
}

TEST(FootprintRepair, LeavesNoTraceOfEachArtefact) {
  const struct {
    const char* what;
    CDib32 clean;
    std::vector<Spot> spots;
    int tolerance;  // largest channel difference from the clean picture
  } cases[] = {
      // Replacing the spot's centre alone leaves a red ring; the spot's
      // colour must go with its brightness.
      {"red 3x3 spot on grey", Grey(24, 16, 120), {{11, 8, 16, 200}}, 0},
      // Filling across the edge would pull light into the dark row.
      {"hot pixel just below a bright light", BelowALight(24, 16, 6), {{12, 6, 8, 220}}, 0},
      {"saturated blue site", Grey(24, 16, 40), {{9, 9, 0, 255}}, 0},
      {"two-site pair", Ramp(24, 16), {{10, 8, 16, 180}, {11, 8, 8, 150}}, 1},
      {"edges and corners",
       Ramp(24, 16),
       {{0, 0, 16, 200}, {23, 0, 8, 200}, {0, 15, 0, 200}, {23, 15, 16, 200}, {12, 0, 8, 120}, {0, 8, 0, 160}},
       4},
      {"footprints that touch", Ramp(24, 16), {{8, 8, 16, 200}, {11, 8, 0, 200}, {11, 11, 8, 90}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Repaired repaired = RepairSpots(c.clean, c.spots);
    EXPECT_EQ(FirstDifference(repaired.result, c.clean, c.tolerance), "");
  }
}

TEST(FootprintRepair, FillsAlongTheLightInsteadOfCopyingTheRowAbove) {
  // Plain pixel replacement copies the pixel above: under a light the
  // spot takes the light (a notch in the dark). The fill keeps the edge.
  const CDib32 clean = BelowALight(24, 16, 6);
  const Repaired repaired = RepairSpots(clean, {{12, 6, 8, 220}});
  CDib32 replaced = repaired.photo;
  ReplaceDefectPixels(replaced, repaired.positions);
  const int r = clean.GetHeight() - 1 - 6;
  EXPECT_GT(LargestChannelDifference(replaced.GetPixel(12, r), clean.GetPixel(12, r)), 150);
  EXPECT_EQ(repaired.result.GetPixel(12, r), clean.GetPixel(12, r));
}

TEST(FootprintRepair, FindsASaturatedBlueSiteOnlyInEveryChannel) {
  CDib32 dark = Filled(16, 16);
  AddSpot(dark, {8, 8, 0, 255});
  ASSERT_LT(dark.GetLuminance(8, 7), kLevelAfterTooManyDefects);
  std::vector<std::uint32_t> positions, values;
  std::int32_t count = 0;
  FindDefects(dark, kLevelAfterTooManyDefects, positions, values, &count);
  EXPECT_TRUE(positions.empty());
  FindDefects(dark, kLevelAfterTooManyDefects, positions, values, &count, DetectionRule::AnyChannel);
  // The site and its spread (127 and 63 in blue).
  EXPECT_EQ(positions.size(), 9u);
  EXPECT_NE(std::find(positions.begin(), positions.end(), PackPosition(8, 16, 7)), positions.end());
}

TEST(FillFootprints, LeavesEveryPixelOutsideTheFootprintsAsItWas) {
  std::mt19937 random(7);
  CDib32 picture = Filled(53, 37);
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] = random() & 0x00FFFFFF;
  std::vector<std::uint32_t> positions;
  for (int i = 0; i < 40; ++i) positions.push_back(PackPosition(random() % 53, 37, random() % 37));
  const Footprints footprints = GrowFootprints(positions, 53, 37, nullptr, 0, 2);
  CDib32 filled = picture;
  ASSERT_TRUE(FillFootprints(filled, footprints));
  std::vector<bool> inside(picture.PixelCount());
  for (const std::uint32_t index : footprints.pixels) inside[index] = true;
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) {
    if (inside[i]) continue;
    ASSERT_EQ(filled.Bits()[i], picture.Bits()[i]) << "pixel " << i;
  }
  EXPECT_NE(FirstDifference(filled, picture, 0), "");
}

TEST(FillFootprints, RefusesFootprintsOfAnotherSize) {
  CDib32 picture = Grey(8, 8, 50);
  const Footprints footprints = GrowFootprints({PackPosition(3, 9, 3)}, 8, 9, nullptr, 0);
  EXPECT_FALSE(FillFootprints(picture, footprints));
  EXPECT_EQ(FirstDifference(picture, Grey(8, 8, 50), 0), "");
}

TEST(GrowFootprints, TakesTheSpotThenARing) {
  CDib32 dark = Filled(20, 20);
  AddSpot(dark, {10, 10, 16, 240});
  const std::vector<std::uint32_t> centre = {PackPosition(10, 20, 9)};
  // The spot is 3 x 3; the centre with a ring is too, the grown spot with
  // a ring 5 x 5.
  EXPECT_EQ(GrowFootprints(centre, 20, 20, nullptr, 0).pixels.size(), 9u);
  EXPECT_EQ(GrowFootprints(centre, 20, 20, &dark, NoiseFloor(dark)).pixels.size(), 25u);
  // Outside the picture, or no picture: nothing.
  EXPECT_TRUE(GrowFootprints({PackPosition(30, 20, 5)}, 20, 20, nullptr, 0).IsEmpty());
  EXPECT_TRUE(GrowFootprints(centre, 0, 0, nullptr, 0).IsEmpty());
}

TEST(NoiseFloor, LiesAboveTheNoiseAndBelowTheDefects) {
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0, 2.0);
  CDib32 dark = Filled(160, 120);
  for (std::size_t i = 0; i < dark.PixelCount(); ++i) {
    std::uint32_t p = 0;
    for (const int shift : {0, 8, 16}) p |= static_cast<std::uint32_t>(std::clamp(static_cast<int>(6 + noise(random)), 0, 255)) << shift;
    dark.Bits()[i] = p;
  }
  int noiseExcess = 0;
  for (int r = 0; r < 120; ++r)
    for (int c = 0; c < 160; ++c) noiseExcess = std::max(noiseExcess, ExcessOverLocalMedian(dark, c, r));
  for (int i = 0; i < 30; ++i) AddSpot(dark, {5 + (i * 37) % 150, 5 + (i * 53) % 110, 8 * (i % 3), 60});
  const int floor = NoiseFloor(dark);
  EXPECT_GE(floor, noiseExcess);
  EXPECT_LT(floor, 40);
  EXPECT_EQ(NoiseFloor(Filled(0, 0)), 1);
}

TEST(RepairFromDarkFrame, TouchesOnlyWhatTheFrameShows) {
  const CDib32 clean = Ramp(48, 32);
  CDib32 photo = clean, dark = Filled(48, 32, Rgb(0, 1, 0));
  for (const Spot& spot : {Spot{10, 10, 16, 200}, Spot{30, 20, 0, 255}}) {
    AddSpot(photo, spot);
    AddSpot(dark, spot);
  }
  CDib32 repaired = photo;
  EXPECT_TRUE(RepairFromDarkFrame(repaired, dark));
  EXPECT_EQ(FirstDifference(repaired, clean, 1), "");
  int changed = 0;
  for (std::size_t i = 0; i < photo.PixelCount(); ++i) changed += repaired.Bits()[i] != photo.Bits()[i];
  EXPECT_LE(changed, 2 * 25);

  // A dark frame of another size is placed as the subtraction places it.
  CDib32 smaller = Filled(20, 20);
  AddSpot(smaller, {10, 10, 16, 200});
  CDib32 big = Grey(48, 32, 90);
  AddSpot(big, {10, 10 + 12, 16, 200});  // the same place counted from the bottom
  RepairFromDarkFrame(big, smaller);
  EXPECT_EQ(FirstDifference(big, Grey(48, 32, 90), 0), "");
}

TEST(FootprintFile, RoundTripsAndRefusesWhatIsNotOne) {
  const Footprints footprints = GrowFootprints({PackPosition(3, 10, 4), PackPosition(7, 10, 0)}, 12, 10, nullptr, 0);
  const Bytes bytes = EncodeFootprints(footprints, 0xA1B2C3D4u);
  ASSERT_EQ(bytes.size(), 24 + 4 * footprints.pixels.size());
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{'L', 'M', 'F', 'P', 1, 0, 0, 0}));
  Footprints back;
  std::uint32_t hash = 0;
  ASSERT_TRUE(DecodeFootprints(bytes.data(), bytes.size(), &back, &hash));
  EXPECT_EQ(back, footprints);
  EXPECT_EQ(hash, 0xA1B2C3D4u);

  auto damaged = [&](auto change) {
    Bytes copy = bytes;
    change(copy);
    Footprints out = footprints;
    std::string reason;
    const bool decoded = DecodeFootprints(copy.data(), copy.size(), &out, &hash, &reason);
    EXPECT_EQ(out, footprints);
    return decoded ? std::string("decoded") : reason;
  };
  EXPECT_EQ(damaged([](Bytes& b) { b[0] = 'X'; }), "not a footprint file");
  EXPECT_EQ(damaged([](Bytes& b) { b[4] = 2; }), "unknown footprint file version");
  EXPECT_EQ(damaged([](Bytes& b) { b.pop_back(); }), "truncated pixel list");
  EXPECT_EQ(damaged([](Bytes& b) { std::swap(b[24], b[28]); }), "pixels out of order");
  EXPECT_EQ(damaged([](Bytes& b) { b[b.size() - 2] = 0xFF; }), "pixel outside the picture");
  EXPECT_EQ(damaged([](Bytes& b) { b.resize(10); }), "not a footprint file");
}

TEST(MapFootprints, UsesTheStoredFootprintsOnlyForTheirOwnMap) {
  DefectTestBench bench;
  CDib32 dark = Filled(20, 20);
  AddSpot(dark, {10, 10, 16, 240});
  DefectMap map;
  map.modelSize = "CAM-20x20";
  map.positions = {PackPosition(10, 20, 9)};
  ASSERT_TRUE(SaveMapFootprints(map, GrowFootprints(map.positions, 20, 20, &dark, NoiseFloor(dark), 0), map.modelSize,
                                kLandscape));
  EXPECT_EQ(MapFootprints(map, kLandscape, 20, 20).pixels.size(), 25u);
  // Another map under the name, another size, or no file: the ring alone.
  DefectMap other = map;
  other.positions = {PackPosition(4, 20, 4)};
  EXPECT_EQ(MapFootprints(other, kLandscape, 20, 20), GrowFootprints(other.positions, 20, 20, nullptr, 0));
  EXPECT_EQ(MapFootprints(map, kLandscape, 20, 21).pixels.size(), 9u);
  EXPECT_EQ(MapFootprints(map, kPortraitRight, 20, 20).pixels.size(), 9u);
  EXPECT_TRUE(FootprintFilePath("../x", kLandscape).IsEmpty());
}

TEST(ReplaceDefects, FillsFootprintsWhenInterpolating) {
  DefectTestBench bench;
  bench.settings.m_bCCD_ModelCheck = false;
  bench.settings.m_bCCD_SizeCheck = false;
  bench.settings.m_csCCDModelSize = "CAM-24x16";
  bench.settings.m_bInterpolate = true;
  DefectMap stored;
  stored.width = 24;
  stored.height = 16;
  stored.modelSize = "CAM-24x16";
  stored.positions = {PackPosition(11, 16, 7)};
  stored.values = {0};
  ASSERT_TRUE(SaveDefectMap(stored, stored.modelSize, kLandscape));
  const CDib32 clean = Grey(24, 16, 120);
  bench.picture = clean;
  AddSpot(bench.picture, {11, 8, 16, 200});
  ReplaceDefects(bench.context);
  EXPECT_EQ(FirstDifference(bench.picture, clean, 0), "");
  EXPECT_TRUE(g_bProcessed);
}

// The colour-residue fixture through a camera's coding (4:2:2, quality 92):
// the block mode, which keeps every block the spot does not touch, leaves
// no more of the spot than a whole save at quality 95 does.
TEST(FootprintRepair, BlockModeOnTheColourResidueIsNoWorseThanAWholeSave) {
  CTempFolder folder;
  CDibProcessor processor;
  auto camera = [&](const CDib32& picture, const std::string& name, CDib32& decoded) {
    const Bytes bytes = LibraryJpeg(picture, [](jpeg_compress_struct& info) {
      jpeg_set_quality(&info, 92, TRUE);
      info.comp_info[0].h_samp_factor = 2;
      info.comp_info[0].v_samp_factor = 1;
    });
    WriteFileBytes(folder.File(name), bytes);
    EXPECT_TRUE(processor.Load(decoded, folder.File(name).c_str()));
    return bytes;
  };
  auto decodeBytes = [&](const Bytes& bytes, const std::string& name) {
    WriteFileBytes(folder.File(name), bytes);
    CDib32 decoded;
    EXPECT_TRUE(processor.Load(decoded, folder.File(name).c_str()));
    return decoded;
  };
  CDib32 clean = Filled(64, 48);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 64; ++c) clean.SetPixel(c, r, Rgb(110 + c / 4, 115 + r / 4, 120));
  const Spot spot{29, 21, 16, 230};
  CDib32 photoPixels = clean, darkPixels = Filled(64, 48);
  AddSpot(photoPixels, spot);
  AddSpot(darkPixels, spot);
  CDib32 photo, truth, dark;
  const Bytes photoBytes = camera(photoPixels, "photo.jpg", photo);
  camera(clean, "truth.jpg", truth);
  camera(darkPixels, "dark.jpg", dark);

  const int floor = NoiseFloor(dark);
  std::vector<std::uint32_t> positions, values;
  std::int32_t count = 0;
  ASSERT_TRUE(FindDefects(dark, floor, positions, values, &count, DetectionRule::AnyChannel));
  const Footprints spots = GrowFootprints(positions, 64, 48, &dark, floor, 0);

  CDib32 whole = photo;
  FillFootprints(whole, WithRing(spots, RepairRing(false)));
  Bytes wholeBytes;
  ASSERT_TRUE(CDibProcessor::Encode(whole, ImageFormat::Jpeg, 95, wholeBytes));
  CDib32 blocks = photo;
  FillFootprints(blocks, WithRing(spots, RepairRing(true)));
  Bytes blockBytes;
  ASSERT_TRUE(JpegRepair::RepairChangedBlocks(photoBytes, photo, blocks, blockBytes).ok());

  // The difference from the truth around the spot: the largest in a
  // channel, and the sum of squares.
  struct Residue {
    int largest = 0;
    long squares = 0;
  };
  auto residue = [&](const CDib32& result) {
    Residue out;
    const int r0 = 47 - spot.y;
    for (int r = r0 - 8; r <= r0 + 8; ++r)
      for (int c = spot.x - 8; c <= spot.x + 8; ++c) {
        const std::uint32_t a = result.GetPixel(c, r), b = truth.GetPixel(c, r);
        out.largest = std::max(out.largest, LargestChannelDifference(a, b));
        for (const int shift : {0, 8, 16}) {
          const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
          out.squares += d * d;
        }
      }
    return out;
  };
  const Residue inPhoto = residue(photo);
  const Residue wholeSave = residue(decodeBytes(wholeBytes, "whole.jpg"));
  const Residue blockMode = residue(decodeBytes(blockBytes, "blocks.jpg"));
  EXPECT_GT(inPhoto.largest, 100);
  EXPECT_LE(blockMode.squares, wholeSave.squares) << blockMode.largest << " vs " << wholeSave.largest;
  EXPECT_LE(blockMode.largest, 6);
}

TEST(SubtractDarkFrame, AFrameThatIsNoDarkFrameChangesNothingAndSaysSo) {
  DefectTestBench bench;
  bench.settings.m_bCCD_ModelCheck = false;
  bench.settings.m_bCCD_SizeCheck = false;
  bench.settings.m_bInterpolate = true;
  // Bright dots over a third of the frame, as no sensor has defects.
  CDib32 dots = Filled(120, 90);
  for (std::size_t i = 0; i < dots.PixelCount(); ++i)
    dots.Bits()[i] = (static_cast<std::uint32_t>(i * 2654435761u) >> 28) < 5 ? Rgb(230, 220, 210) : 0;
  const std::string frame = bench.files.File("frame.bmp");
  ASSERT_TRUE(bench.processor.Save(dots, frame.c_str(), 95));
  bench.settings.m_csDarkFrameFileName = frame;
  bench.settings.m_csDarkFrameModel = "CAM";
  bench.picture = Grey(120, 90, 90);
  const CDib32 before = bench.picture;
  SubtractDarkFrame(bench.context);
  EXPECT_EQ(FirstDifference(bench.picture, before, 0), "");
  EXPECT_FALSE(g_bProcessed);
  ASSERT_EQ(bench.ui.Messages().size(), 1u);
  EXPECT_NE(bench.ui.Messages()[0].find("欠落画素の位置を決められませんでした"), std::string::npos);
}

}  // namespace
