/*
 * Checks ReplaceDefectPixels on fixed cases and against a slow recursive reference, then the
 * ReplaceDefects command with its questions, flags and undo copy. A position packs the column in
 * the low 16 bits and the stored row in the high 16. Stored row s lies at GetPixel row height - s,
 * so the pixel above it is at height - s + 1: with height 20, stored row 6 is row 14 and takes its
 * colour from row 15.
 */
#include "defects/pixel_replacement.h"

#include "defect_test_support.h"

#include <algorithm>
#include <filesystem>
#include <random>

namespace {

// The replacement in its plain recursive form: before copying the pixel
// above, the defect directly above is replaced, found by a search of the
// whole list.
void RecursiveReplacePixel(CDib32& image, const std::vector<std::uint32_t>& positions, int x, int y) {
  // Both halves are masked as the list stores them, so for y 0 the row above is -1 and matches a
  // listed 0xFFFF. The recursion itself goes on with the negative y, and the next step looks for
  // 0xFFFE.
  const std::uint32_t above = (static_cast<std::uint32_t>(x) & 0xFFFF) | (static_cast<std::uint32_t>(y - 1) & 0xFFFF) << 16;
  if (std::find(positions.begin(), positions.end(), above) != positions.end())
    RecursiveReplacePixel(image, positions, x, y - 1);
  const int height = image.GetHeight();
  // The copy comes after the recursion, so a run takes the colour of the first pixel above it that
  // is not listed. For stored rows 6, 7 and 8, replacing 8 first fills 6 from 5, then 7 from 6,
  // then 8 from 7, whatever the order of the list.
  image.SetPixel(x, height - y, image.GetPixel(x, height - y + 1));
}

void RecursiveReplaceDefects(CDib32& image, const std::vector<std::uint32_t>& positions) {
  for (const std::uint32_t p : positions) RecursiveReplacePixel(image, positions, p & 0xFFFF, p >> 16);
}

// Top-based row of a 20-row picture for a stored row value.
int BottomUp(int height, int storedRow) { return height - storedRow; }

TEST(ReplaceDefectPixels, FillsFromThePixelAbove) {
  const int height = 20;
  const struct { const char* what; std::vector<int> storedRows; int sourceStoredRow; } rows[] = {
      {"single defect", {6}, 5},
      {"vertical run", {6, 7, 8}, 5},
      {"run listed bottom first", {8, 6, 7}, 5},
      {"top row", {1}, 0},  // 0: above the picture, reads black
      {"run reaching the top", {3, 1, 2}, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    CDib32 image = Filled(16, height);
    // Every row of the column gets its own colour, so a copy from the wrong row shows up as a
    // wrong value.
    for (int r = 0; r < height; ++r) image.SetPixel(10, r, Rgb(r, 100 + r, 200));
    std::vector<std::uint32_t> positions;
    for (const int stored : row.storedRows) positions.push_back(10u | static_cast<std::uint32_t>(stored) << 16);
    const CDib32 before = image;
    ReplaceDefectPixels(image, positions);
    const std::uint32_t expected =
        row.sourceStoredRow == 0 ? 0 : before.GetPixel(10, BottomUp(height, row.sourceStoredRow));
    for (const int stored : row.storedRows) EXPECT_EQ(image.GetPixel(10, BottomUp(height, stored)), expected) << stored;
    // Each listed pixel differs from its source, so the number of changed pixels must equal the
    // number listed; a higher count means that a pixel outside the list was touched.
    int changed = 0;
    for (std::size_t i = 0; i < image.PixelCount(); ++i) changed += image.Bits()[i] != before.Bits()[i];
    EXPECT_EQ(changed, static_cast<int>(row.storedRows.size()));
  }
}

TEST(ReplaceDefectPixels, EqualsTheRecursiveSearchOnRandomMaps) {
  // The fixed seed makes a failing trial come back with the same picture and list on the next run.
  std::mt19937 random(4);
  for (int trial = 0; trial < 300; ++trial) {
    const int width = 1 + static_cast<int>(random() % 12);
    const int height = 1 + static_cast<int>(random() % 12);
    CDib32 image = Filled(width, height);
    for (std::size_t i = 0; i < image.PixelCount(); ++i) image.Bits()[i] = random() & 0x00FFFFFF;
    std::vector<std::uint32_t> positions;
    // Up to 59 positions in a picture of at most 12 x 12 give long runs, runs in mixed order and
    // duplicates.
    const int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      // Columns and rows a little past the picture, stored row 0 and the
      // values a decrement below 0 wraps to.
      std::uint32_t stored = random() % (height + 3);
      if (random() % 10 == 0) stored = 0xFFFF - random() % 2;
      positions.push_back(static_cast<std::uint32_t>(random() % (width + 2)) | stored << 16);
    }
    // Both start from the same untouched picture, since each replacement works in place.
    CDib32 fast = image;
    CDib32 reference = image;
    ReplaceDefectPixels(fast, positions);
    RecursiveReplaceDefects(reference, positions);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        ASSERT_EQ(fast.GetPixel(c, r), reference.GetPixel(c, r))
            << "trial " << trial << " first difference at column " << c << " row " << r;
  }
}

class ReplaceDefectsCommand : public ::testing::Test {
 protected:
  // A registered map "X-480x360" (landscape and right portrait) with
  // different defects, a picture on screen and the S40 photograph
  // (480 x 360, model "S40") as the open file.
  void SetUp() override {
    std::filesystem::copy_file(FixturePath("canon-s40.jpg"), bench.files.File("photo.jpg"));
    std::filesystem::copy_file(FixturePath("no-make-mm.jpg"), bench.files.File("portrait.jpg"));
    g_csFilePath = bench.files.File("photo.jpg");
    // The two maps differ in the column, 10 against 20, so the column that changes tells which map
    // the command used.
    SaveMap("X-480x360", kLandscape, 10u | 6u << 16);
    SaveMap("X-480x360", kPortraitRight, 20u | 6u << 16);
    bench.settings.m_csCCDModelSize = "X-480x360";
    ASSERT_EQ(LoadDefectMap(bench.map, "X-480x360", kLandscape), MapLoadResult::Loaded);
    bench.picture = Filled(480, 360);
    // Each of the 172800 pixels gets its own index as its value, so a replaced pixel shows exactly
    // where its colour came from.
    for (std::size_t i = 0; i < bench.picture.PixelCount(); ++i) bench.picture.Bits()[i] = static_cast<std::uint32_t>(i);
    before = bench.picture;
  }

  void SaveMap(const char* name, int orientation, std::uint32_t position) {
    DefectMap map;
    map.positions = {position};
    map.values = {0x00FFFFFF};
    map.modelSize = name;
    ASSERT_TRUE(SaveDefectMap(map, name, orientation));
  }

  // An undo picture still 1 wide means that no undo copy was taken; after a replacement it has the
  // width of the picture.
  bool Unchanged() const {
    return std::equal(before.Bits(), before.Bits() + before.PixelCount(), bench.picture.Bits()) && !g_bModified &&
           !g_bProcessed && bench.undo.GetWidth() == 1;
  }
  std::uint32_t Pixel(int column, int storedRow) const {
    return bench.picture.GetPixel(column, bench.picture.GetHeight() - storedRow);
  }

  DefectTestBench bench;
  CDib32 before;
};

// The open file's model is S40, which the selected name X-480x360 does not contain, so the model
// question comes.
TEST_F(ReplaceDefectsCommand, ModelQuestionNoLeavesThePicture) {
  bench.ui.Answer(false);
  ReplaceDefects(bench.context);
  EXPECT_EQ(bench.ui.Questions(), std::vector<std::string>{"X-480x360で撮影した画像ではないようです。"
                                                           "\r\n正しい機種を選択してください。\r\n\r\n続けますか？\r\n"});
  EXPECT_TRUE(Unchanged());
}

TEST_F(ReplaceDefectsCommand, SizeQuestionNoLeavesThePicture) {
  // This name contains the model S40, so the model check passes. The file is 480 x 360 and 360 is
  // missing from the name, so the size question comes instead.
  bench.map.modelSize = "S40-640x480";
  bench.ui.Answer(false);
  ReplaceDefects(bench.context);
  EXPECT_EQ(bench.ui.Questions(),
            std::vector<std::string>{"S40-640x480の画像サイズで撮影した画像ではないようです。"
                                     "\r\n「機種の選択」で正しい画像サイズを選択してください。\r\n\r\n続けますか？\r\n"});
  EXPECT_TRUE(Unchanged());
}

TEST_F(ReplaceDefectsCommand, YesReplacesWithTheUndoCopyTaken) {
  bench.ui.Answer(true);
  ReplaceDefects(bench.context);
  EXPECT_EQ(bench.ui.Questions().size(), 1u);  // the size check passes: 480 and 360 are in the name
  // Stored row 6 is row 354 of the 360 and must now hold what row 355 held.
  EXPECT_EQ(Pixel(10, 6), before.GetPixel(10, 360 - 5));
  EXPECT_TRUE(g_bModified);
  EXPECT_TRUE(g_bProcessed);
  EXPECT_EQ(bench.busy, 0);
  ASSERT_EQ(bench.undo.GetWidth(), 480);
  // The undo copy must equal the picture before the command, so it has to be taken before the
  // first pixel is replaced.
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), bench.undo.Bits()));
}

TEST_F(ReplaceDefectsCommand, PortraitFileUsesItsRotatedMap) {
  bench.settings.m_bCCD_ModelCheck = false;
  g_csFilePath = bench.files.File("portrait.jpg");  // 480 x 640: the size question comes, Yes goes on
  bench.ui.Answer(true);
  ReplaceDefects(bench.context);
  // The orientation follows the open file, while the picture on screen is still the 480 x 360 one,
  // so rows are still counted from 360. Column 20 of the portrait map is replaced and column 10 of
  // the landscape map keeps its value.
  EXPECT_EQ(Pixel(20, 6), before.GetPixel(20, 360 - 5));
  EXPECT_EQ(Pixel(10, 6), before.GetPixel(10, 360 - 6));
}

TEST_F(ReplaceDefectsCommand, NoRegisteredNameShowsTheMessage) {
  // With both checks off no question can come first, and with the name gone from the settings and
  // from the map only the message is left.
  bench.settings.m_bCCD_ModelCheck = false;
  bench.settings.m_bCCD_SizeCheck = false;
  bench.settings.m_csCCDModelSize.Empty();
  bench.map = DefectMap();
  ReplaceDefects(bench.context);
  EXPECT_EQ(bench.ui.Messages(),
            std::vector<std::string>{"機種が選択されていません。\r\n「登録済み機種の選択」で補正を行いたい画像に対応する機種と"
                                     "画像サイズを選択してください。\r\n"});
  EXPECT_TRUE(bench.ui.Questions().empty());
  EXPECT_TRUE(Unchanged());
}

}  // namespace
