/*
 * Checks dark-noise detection from the single scan up to a whole registration that ends in map
 * files on disk. The first tests compare scans and histograms with plain loops over the same
 * pixels and pin down the exclusive level, the packing of positions and the limit of 30000. The
 * later tests share one synthetic JPEG, register it through a fresh DefectTestBench and then read
 * back the program folder, the map in memory and the recorded user interface events. Several of
 * these pin down what a refused, failed, waiting or killed registration leaves behind.
 */
#include "defects/detection.h"

#include "core/file_io.h"
#include "core/testing/file_faults.h"
#include "defects/defect_map_file.h"
#include "defects/maps_lock.h"
#include "defect_test_support.h"
#include "exif/exif_reader.h"
#include "image/jpeg_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <random>
#include <set>

namespace {

// The full text shown above 30000 defects: it says so, asks for a less sensitive level and
// announces the stop. The tests compare it whole, line ends included, so a change of wording in
// the program has to be made here too.
const char kTooMany[] =
    "欠落画素が30000を超えました。\r\n画素欠け検出のレベルを低感度にしてください。\r\n処理を中止します。\r\n";

// A pixel is a defect only when its luminance is greater than the level. With all six pixels of a
// 3 x 2 picture at one luminance, a level equal to it finds none and a level one lower finds all
// six.
TEST(DetectDefects, LevelIsExclusive) {
  DefectTestBench bench;
  const std::uint32_t grey = Rgb(100, 150, 200);
  const int luminance = CDib32::LuminanceOf(grey);
  const struct { int level; bool defect; } rows[] = {{luminance, false}, {luminance - 1, true}, {luminance + 1, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.level);
    const CDib32 image = Filled(3, 2, grey);
    bench.map.level = row.level;
    EXPECT_TRUE(DetectDefects(bench.context, image));
    EXPECT_EQ(bench.map.positions.size(), row.defect ? 6u : 0u);
    EXPECT_EQ(bench.map.count, row.defect ? 6 : 0);
  }
}

// The reference is the simplest possible loop, so a faster scan must agree with it in positions,
// values and order. The fixed seed repeats the same pictures on each run, and the messages give
// the trial needed to reproduce a mismatch.
TEST(FindDefects, EqualsAPlainScanOfEveryPixel) {
  std::mt19937 random(5);
  for (int trial = 0; trial < 200; ++trial) {
    // Widths from 1 to 70 cover rows shorter and longer than a scan that takes several pixels at a
    // time would want, with leftovers of many lengths at the row's end.
    const int width = 1 + static_cast<int>(random() % 70);
    const int height = 1 + static_cast<int>(random() % 5);
    // Levels run from -5 to 264, so they also fall below the darkest luminance, where each pixel
    // counts, and above 255, where none does.
    const int level = static_cast<int>(random() % 270) - 5;
    CDib32 image = Filled(width, height);
    for (std::size_t i = 0; i < image.PixelCount(); ++i) {
      // Mostly dark; now and then one bright channel, or a grey just around
      // the level (where a luminance can first exceed it). Bits 24-31 are
      // noise that must not count as a channel.
      std::uint32_t pixel = random() & 0xFF070707u;
      // The shift is 0, 8 or 16, so one colour channel gets random extra bits while bits 24-31
      // stay as they were drawn.
      if (random() % 8 == 0) pixel |= (random() & 0xFFu) << (8 * (random() % 3));
      if (random() % 40 == 0) {
        // The offset runs from -1 to 2: for level 100 the greys are 99, 100, 101 and 102, on both
        // sides of the comparison. The clamp keeps a channel within a byte when the level itself
        // is out of range.
        const int grey = std::clamp(level + static_cast<int>(random() % 4) - 1, 0, 255);
        pixel = Rgb(grey, grey, grey);
      }
      image.Bits()[i] = pixel;
    }
    std::vector<std::uint32_t> expectedPositions, expectedValues;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c)
        if (static_cast<double>(image.GetLuminance(c, r)) > level) {
          // Row r counts from the bottom, and the scan goes bottom row first, left to right. The
          // lists are compared as vectors, so this order is part of what FindDefects must keep.
          expectedPositions.push_back(PackPosition(c, height, r));
          expectedValues.push_back(image.GetPixel(c, r));
        }
    std::vector<std::uint32_t> positions, values;
    std::int32_t count = 0;
    // At most 70 x 5 = 350 pixels can be defects, far below the limit, so the scan has to succeed
    // even at a negative level.
    ASSERT_TRUE(FindDefects(image, level, positions, values, &count));
    ASSERT_EQ(positions, expectedPositions) << "trial " << trial << " level " << level << " width " << width;
    ASSERT_EQ(values, expectedValues) << "trial " << trial;
    ASSERT_EQ(count, static_cast<std::int32_t>(positions.size()));
  }
}

// The registration dialog's histogram and the count it shows for a level:
// the same luminances and the same rule as the detection.
TEST(CountLuminances, EqualsAPlainCountAndGivesTheDetectionsCount) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 50; ++trial) {
    CDib32 image = Filled(1 + static_cast<int>(random() % 90), 1 + static_cast<int>(random() % 6));
    for (std::size_t i = 0; i < image.PixelCount(); ++i) {
      // Channels around the dim range's edge (31/32), now and then a bright
      // one; bits 24-31 are noise.
      std::uint32_t pixel = (random() & 0xFF000000u) | Rgb(random() % 40, random() % 40, random() % 40);
      // OR can only add bits: a channel holding 3 that receives 0x80 becomes 0x83. This lifts
      // about one pixel in ten out of the dim range.
      if (random() % 10 == 0) pixel |= (random() & 0xFFu) << (8 * (random() % 3));
      image.Bits()[i] = pixel;
    }
    // The braces set each bin to zero, which the counting below relies on.
    LuminanceHistogram plain{};
    for (int r = 0; r < image.GetHeight(); ++r)
      for (int c = 0; c < image.GetWidth(); ++c) ++plain[image.GetLuminance(c, r)];
    const LuminanceHistogram histogram = CountLuminances(image);
    ASSERT_EQ(histogram, plain) << "trial " << trial;
    // Level -1 must count each pixel, since luminances start at 0, and 255 is the top of the byte
    // range. The values between are compared with a real scan, so the dialog's number and the
    // later detection cannot drift apart.
    for (int level : {-1, 0, 1, 10, 25, 254, 255}) {
      std::vector<std::uint32_t> positions, values;
      std::int32_t count = 0;
      ASSERT_TRUE(FindDefects(image, level, positions, values, &count));
      ASSERT_EQ(DefectsAboveLevel(histogram, level), count) << "trial " << trial << " level " << level;
    }
  }
}

// A position holds the column in the low 16 bits and the row in the high 16, numbered from 1 at
// the top. In a picture 480 high, bottom-based row 0 is stored as 480 and row 479 as 1.
TEST(DetectDefects, PacksPositionsBottomRowFirst) {
  DefectTestBench bench;
  CDib32 image = Filled(640, 480);
  image.SetPixel(0, 0, Rgb(255, 255, 255));     // bottom-left
  image.SetPixel(0, 479, Rgb(200, 200, 200));   // top-left
  image.SetPixel(639, 479, Rgb(90, 90, 90));    // top-right
  bench.map.level = 10;
  // A leftover entry from an earlier detection, which must be replaced and not added to.
  bench.map.positions = {123};
  ASSERT_TRUE(DetectDefects(bench.context, image));
  EXPECT_EQ(bench.map.positions, (std::vector<std::uint32_t>{0u | 480u << 16, 0u | 1u << 16, 639u | 1u << 16}));
  EXPECT_EQ(bench.map.values, (std::vector<std::uint32_t>{Rgb(255, 255, 255), Rgb(200, 200, 200), Rgb(90, 90, 90)}));
  EXPECT_EQ(bench.map.count, 3);
  EXPECT_EQ(bench.marks, 1);
}

// Finding nothing is a success, not an error: luminance 1 is not above level 1, yet the call
// returns true, leaves marks at 1 and asks for one repaint without any message.
TEST(DetectDefects, BlackPictureGivesAnEmptyMapAndMarks) {
  DefectTestBench bench;
  bench.map.level = 1;
  EXPECT_TRUE(DetectDefects(bench.context, Filled(50, 40, Rgb(1, 1, 1))));
  EXPECT_TRUE(bench.map.positions.empty());
  EXPECT_EQ(bench.marks, 1);
  ASSERT_EQ(bench.ui.events.size(), 1u);
  EXPECT_EQ(bench.ui.events[0].kind, CScriptedUserInterface::Kind::Repaint);
}

// Exactly 30000 defects pass and one more is refused. The accepted round runs first on the same
// bench, so the refused one starts with 30000 old entries in the map and must empty both lists.
// Only the count keeps the real number, 30001, while the level goes from 10 to 40.
TEST(DetectDefects, LimitIs30000) {
  DefectTestBench bench;
  for (const int defects : {30000, 30001}) {
    SCOPED_TRACE(defects);
    // The bench is shared by both rounds, so the events, the marks and the level have to be reset
    // before each detection.
    bench.ui.events.clear();
    bench.marks = 0;
    bench.map.level = 10;
    // 200 x 160 gives 32000 pixels, enough room for 30001 white ones.
    CDib32 image = Filled(200, 160);
    for (int i = 0; i < defects; ++i) image.Bits()[i] = Rgb(255, 255, 255);
    const bool ok = DetectDefects(bench.context, image);
    EXPECT_EQ(ok, defects == 30000);
    EXPECT_EQ(bench.map.count, defects);
    if (ok) {
      EXPECT_EQ(bench.map.positions.size(), 30000u);
      EXPECT_TRUE(bench.ui.Messages().empty());
      EXPECT_EQ(bench.marks, 1);
    } else {
      EXPECT_TRUE(bench.map.positions.empty());
      EXPECT_TRUE(bench.map.values.empty());
      EXPECT_EQ(bench.map.level, 40);
      EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{kTooMany});
      EXPECT_EQ(bench.marks, 0);
    }
  }
}

// The dark-noise file of the registration tests: 64 x 48, black, with two
// white 8 x 8 blocks on block boundaries, so that the JPEG and its lossless
// rotations decode to exactly these pixels. Top-based coordinates.
struct Block {
  // The top left corner; the block covers x to x + 7 and y to y + 7.
  int x, y;
};
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr Block kBlocks[] = {{8, 8}, {48, 32}};

bool InBlock(int x, int y) {
  for (const Block& b : kBlocks)
    if (x >= b.x && x < b.x + 8 && y >= b.y && y < b.y + 8) return true;
  return false;
}

// A JPEG of width x height whose pixel (x, y), top-based, is grey level
// value(x, y), with the model in its EXIF block.
template <typename Value>
std::string WriteJpeg(const DefectTestBench& bench, int width, int height, Value value, const std::string& model) {
  // Three bytes a pixel, all set to the same value to make a grey. The cast comes before the
  // multiplication so that the size is computed in size_t and not in int.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) std::fill_n(&rgb[(static_cast<std::size_t>(y) * width + x) * 3], 3, value(x, y));
  // The picture is first encoded without EXIF and its bytes are then wrapped with the model under
  // a second name. Both files stay in the bench's files folder, and a second call on the same
  // bench overwrites them.
  const std::string plain = bench.files.File("plain.jpg");
  EXPECT_TRUE(JpegFile::WriteRgb(plain.c_str(), rgb.data(), width, height, true, 100));
  const std::string path = bench.files.File("dark-noise.jpg");
  WriteFileBytes(path, WithExifModel(ReadFileBytes(plain), model));
  return path;
}

std::string WriteDarkNoiseJpeg(const DefectTestBench& bench, const std::string& model) {
  return WriteJpeg(bench, kWidth, kHeight, [](int x, int y) { return InBlock(x, y) ? 255 : 0; }, model);
}

// Stored positions of the block pixels after mapping each top-based (x, y)
// through place, which gives the top-based position in the map's picture.
template <typename Place>
std::set<std::uint32_t> ExpectedPositions(Place place) {
  std::set<std::uint32_t> out;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (InBlock(x, y)) {
        const auto [column, top] = place(x, y);
        // Stored rows start at 1 at the top, hence top + 1: the unrotated pixel (8, 8) becomes 8 |
        // 9 << 16. This is computed without PackPosition, so the expectation does not depend on
        // the code under test.
        out.insert(static_cast<std::uint32_t>(column) | static_cast<std::uint32_t>(top + 1) << 16);
      }
  return out;
}

DefectMap ReadMapFile(const std::string& path) {
  const Bytes bytes = ReadFileBytes(path);
  DefectMap map;
  // A map that does not decode fails the test but does not stop it; the caller then compares
  // whatever the map holds.
  EXPECT_TRUE(DecodeDefectMap(bytes.data(), bytes.size(), &map)) << path;
  return map;
}

// Drops the order, because a rotated picture meets the same defects in another sequence.
// Duplicates merge here, so the tests check the number of values and the count separately.
std::set<std::uint32_t> AsSet(const std::vector<std::uint32_t>& list) { return {list.begin(), list.end()}; }

// Follows one registration to its end: six files, the landscape map in memory, the old picture in
// undo, the dark-noise shot as the current picture, and the model and size in the settings.
TEST(RegisterDefectMap, WritesTheThreeMapsAndCleansUp) {
  DefectTestBench bench;
  const std::string path = WriteDarkNoiseJpeg(bench, "Forged S40");
  // The dialog takes the model from the file's EXIF block.
  ASSERT_TRUE(TheExifInfo().ReadExif(path.c_str()));
  const CString model = TheExifInfo().m_csModel;
  ASSERT_EQ(model, "Forged S40");
  // A small picture with a size of its own, so that finding it in undo afterwards shows that the
  // registration saved the previous picture before replacing it.
  bench.picture = Filled(3, 2, Rgb(1, 2, 3));
  const CDib32 before = bench.picture;

  RegisterDefectMap(bench.context, path.c_str(), model, kWidth, kHeight, 10);

  // The size in the name is that of the unrotated picture for all three maps, although the two
  // portrait maps are 48 wide and 64 high.
  const std::string name = "Forged S40-64x48";
  // Each map with its footprints beside it.
  EXPECT_EQ(FolderListing(bench.home.Path()),
            (std::vector<std::string>{name + ".Lccd", name + ".Lccd.fp", name + ".Rccd", name + ".Rccd.fp", name + ".ccd",
                                      name + ".ccd.fp"}));
  const auto landscape = ExpectedPositions([](int x, int y) { return std::pair{x, y}; });
  // The top-based pixel (8, 8) of the 64 x 48 picture lands at (47 - 8, 8) = (39, 8) in the right
  // map and, on the next line, at (8, 63 - 8) = (8, 55) in the left one.
  const auto right = ExpectedPositions([](int x, int y) { return std::pair{kHeight - 1 - y, x}; });
  const auto left = ExpectedPositions([](int x, int y) { return std::pair{y, kWidth - 1 - x}; });
  const struct { const char* suffix; std::int32_t width, height; const std::set<std::uint32_t>& positions; } files[] = {
      {".ccd", kWidth, kHeight, landscape}, {".Rccd", kHeight, kWidth, right}, {".Lccd", kHeight, kWidth, left}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.suffix);
    const DefectMap stored = ReadMapFile(bench.Home(name + file.suffix));
    EXPECT_EQ(stored.width, file.width);
    EXPECT_EQ(stored.height, file.height);
    EXPECT_EQ(AsSet(stored.positions), file.positions);
    // Two blocks of 64 pixels make 128 defects, each with its colour kept as pure white.
    EXPECT_EQ(stored.values, std::vector<std::uint32_t>(128, Rgb(255, 255, 255)));
    EXPECT_EQ(stored.modelSize, name.c_str());
    EXPECT_EQ(stored.level, 10);
    EXPECT_EQ(stored.count, 128);
  }

  EXPECT_EQ(AsSet(bench.map.positions), landscape);
  EXPECT_EQ(bench.map.width, kWidth);
  EXPECT_EQ(bench.map.height, kHeight);
  EXPECT_EQ(bench.map.modelSize, name.c_str());
  EXPECT_EQ(bench.settings.m_csCCDModelSize, name.c_str());
  EXPECT_EQ(bench.undo.GetWidth(), 3);
  EXPECT_EQ(bench.undo.GetPixel(0, 0), before.GetPixel(0, 0));
  EXPECT_EQ(bench.picture.GetWidth(), kWidth);
  // GetPixel counts rows from the bottom, so the first block's top row 8 is row 39 here.
  EXPECT_EQ(bench.picture.GetPixel(8, kHeight - 1 - 8), Rgb(255, 255, 255));
  EXPECT_EQ(bench.marks, 1);
  EXPECT_EQ(bench.busy, 0);
  EXPECT_EQ(bench.reopens, 1);
  EXPECT_TRUE(bench.ui.Questions().empty());
  EXPECT_EQ(bench.ui.Messages(),
            std::vector<std::string>{name +
                                     "\r\nの欠落画素を登録しました。"
                                     "\r\n「常時輝点のマーク表示」で欠落画素が赤い○でマークアップされます。\r\n"
                                     "\r\n\r\n補正したい画像を開いてください。"});
  // The wait cursor encloses everything else, the closing message included, and must be switched
  // off last.
  const auto& events = bench.ui.events;
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().kind, CScriptedUserInterface::Kind::WaitCursorOn);
  EXPECT_EQ(events.back().kind, CScriptedUserInterface::Kind::WaitCursorOff);
}

// An empty path or model ends the call early: the size is taken over and level 0 is raised to 1,
// but no file is read or written and not even the wait cursor appears.
TEST(RegisterDefectMap, EmptyPathOrModelOnlySetsLevelAndSize) {
  DefectTestBench bench;
  const std::string path = WriteDarkNoiseJpeg(bench, "M");
  const struct { const char* path; const char* model; } rows[] = {{"", "M"}, {path.c_str(), ""}};
  for (const auto& row : rows) {
    RegisterDefectMap(bench.context, row.path, row.model, 640, 480, 0);
    EXPECT_EQ(bench.map.level, 1);
    EXPECT_EQ(bench.map.width, 640);
    EXPECT_EQ(bench.map.height, 480);
  }
  EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
  EXPECT_TRUE(bench.ui.events.empty());
  EXPECT_EQ(bench.picture.GetWidth(), 1);
}

// The model comes from the photograph and becomes part of a file name, so separators, control
// characters and two dots in a row are refused, even inside a harmless looking name. The refusal
// comes before the picture, undo or settings are touched.
TEST(RegisterDefectMap, RefusesForgedModelNames) {
  const char* forged[] = {"../../escape", "sub/dir", "back\\slash", "new\nline", "..", "dots..inside"};
  for (const char* model : forged) {
    SCOPED_TRACE(model);
    // A new bench for each model, so that one refusal cannot leave files or messages for the next.
    DefectTestBench bench;
    const std::string path = WriteDarkNoiseJpeg(bench, model);
    bench.picture = Filled(2, 2, Rgb(9, 9, 9));
    RegisterDefectMap(bench.context, path.c_str(), model, kWidth, kHeight, 10);
    EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
    EXPECT_EQ(FolderListing(bench.files.Path()), (std::vector<std::string>{"dark-noise.jpg", "plain.jpg"}));
    const auto parent = std::filesystem::path(bench.home.Path()).parent_path();
    EXPECT_FALSE(std::filesystem::exists(parent / "escape-64x48.ccd"));
    const auto messages = bench.ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("登録できません"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].find("new\nline"), std::string::npos) << "control characters are not shown raw";
    EXPECT_EQ(bench.picture.GetWidth(), 2);
    EXPECT_EQ(bench.undo.GetWidth(), 1);
    EXPECT_TRUE(bench.settings.m_csCCDModelSize.IsEmpty());
  }
}

// All 32000 pixels are grey 128, well above level 10. The refusal inside the detection has to stop
// the registration too: no map, no reopen, no new model in the settings, and only the detection's
// own message.
TEST(RegisterDefectMap, TooManyDefectsWritesNothing) {
  DefectTestBench bench;
  const std::string path = WriteJpeg(bench, 200, 160, [](int, int) { return 128; }, "M");
  RegisterDefectMap(bench.context, path.c_str(), "M", 200, 160, 10);
  EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
  EXPECT_EQ(bench.ui.Messages(), std::vector<std::string>{kTooMany});
  EXPECT_EQ(bench.map.level, 40);
  EXPECT_EQ(bench.busy, 0);
  EXPECT_EQ(bench.reopens, 0);
  EXPECT_TRUE(bench.settings.m_csCCDModelSize.IsEmpty());
}

TEST(RegisterDefectMap, UndecodableFileWritesNothing) {
  DefectTestBench bench;
  const std::string path = bench.files.File("broken.jpg");
  // The start of a JPEG, cut off inside its first segment, so decoding must fail. The message has
  // to name the file and the old picture has to survive.
  WriteFileBytes(path, {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  bench.picture = Filled(2, 2, Rgb(9, 9, 9));
  RegisterDefectMap(bench.context, path.c_str(), "M", kWidth, kHeight, 10);
  EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
  const auto messages = bench.ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(path), std::string::npos);
  EXPECT_EQ(bench.picture.GetPixel(1, 1), Rgb(9, 9, 9));
  EXPECT_TRUE(bench.settings.m_csCCDModelSize.IsEmpty());
  EXPECT_EQ(bench.busy, 0);
}

TEST(RegisterDefectMap, WaitsWhileAnotherRunHoldsTheProgramFolder) {
  // Two registrations of one camera at once would leave maps of two
  // dark-noise shots: the second one waits for the first. It waits for a
  // run that only reads the maps (a batch repair) as well: a registration
  // that took the lock as a reader would pass behind another registration
  // but not behind a reader.
  for (const int held : {LOCK_EX, LOCK_SH}) {
    SCOPED_TRACE(held == LOCK_EX ? "behind a registration" : "behind a reader");
    DefectTestBench bench;
    const std::string path = WriteDarkNoiseJpeg(bench, "M");
    // flock locks belong to the open file description, not to the process. This separate open
    // therefore blocks the registration even though both are in the same process.
    const int other = ::open(bench.home.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, held), 0);
    // The registration needs a thread of its own because it blocks until this one lets go of the
    // folder. Until get returns, this thread looks only at the folder and leaves the rest of the
    // bench alone.
    std::future<RegistrationResult> registering = std::async(std::launch::async, [&] {
      return RegisterDefectMap(bench.context, path.c_str(), "M", kWidth, kHeight, 10);
    });
    // Still running after 400 ms with no file written means that it waits before it writes
    // anything. Closing the descriptor below releases the lock and lets it go on.
    EXPECT_EQ(registering.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);
    EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
    ::close(other);
    const RegistrationResult result = registering.get();
    EXPECT_TRUE(result.Complete());
    const std::vector<std::string> status = bench.ui.Texts(CScriptedUserInterface::Kind::Status);
    ASSERT_GE(status.size(), 2u) << "the wait is shown, and cleared once over";
    EXPECT_EQ(status[0], MapsWaitingStatus(0).str()) << "the holder, this process, is not named";
    EXPECT_EQ(status[1], "");
    // The result lists the maps in the order landscape, right, left, unlike the sorted folder
    // listing below.
    EXPECT_EQ(result.written, (std::vector<CString>{CString(bench.Home("M-64x48.ccd")), CString(bench.Home("M-64x48.Rccd")),
                                                    CString(bench.Home("M-64x48.Lccd"))}));
    EXPECT_EQ(FolderListing(bench.home.Path()),
              (std::vector<std::string>{"M-64x48.Lccd", "M-64x48.Lccd.fp", "M-64x48.Rccd", "M-64x48.Rccd.fp", "M-64x48.ccd",
                                        "M-64x48.ccd.fp"}));
  }
}

TEST(RegisterDefectMap, FilesAtTheNamesOfTheRotatedCopiesAreLeftAlone) {
  DefectTestBench bench;
  const std::string path = WriteDarkNoiseJpeg(bench, "M");
  for (const char* name : {"M-64x48R.jpg", "M-64x48L.jpg"}) std::ofstream(bench.Home(name)) << "the user's own";
  EXPECT_TRUE(RegisterDefectMap(bench.context, path.c_str(), "M", kWidth, kHeight, 10).Complete());
  for (const char* name : {"M-64x48R.jpg", "M-64x48L.jpg"}) {
    std::ifstream in(bench.Home(name));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own") << name;
  }
  // Six files of the registration plus the user's two.
  EXPECT_EQ(FolderListing(bench.home.Path()).size(), 8u) << "no rotated copy is left";
}

TEST(RegisterDefectMap, RotatedCopiesOfAKilledRegistrationAreSweptByTheNext) {
  // A registration killed while it decodes a rotated copy leaves that
  // hidden copy in the program folder, for the next one to sweep.
  DefectTestBench bench;
  const std::string path = WriteDarkNoiseJpeg(bench, "M");
  class CKilledInRotation : public CScriptedUserInterface {
   public:
    explicit CKilledInRotation(std::string folder) : m_folder(std::move(folder)) {}
    // Progress is reported during decoding, which gives a moment when the rotated copy exists.
    // SIGKILL cannot be caught, so no destructor gets the chance to remove the copy.
    void SetProgress(int) override {
      for (const std::string& name : FolderListing(m_folder))
        if (name[0] == '.' && name.find("64x48R") != std::string::npos) ::raise(SIGKILL);
    }

   private:
    std::string m_folder;
  };
  // The registration dies in a child process so that the test itself survives. A child that gets
  // to the end leaves with _exit, which skips the destructors: otherwise it would delete the
  // temporary folders the parent still needs. The parent then sees a normal exit and fails.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CKilledInRotation dying(bench.home.Path());
    CUserInterfaceScope scope(&dying);
    RegisterDefectMap(bench.context, path.c_str(), "M", kWidth, kHeight, 10);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the registration was not killed in its rotation";
  ASSERT_GE(FolderListing(bench.home.Path()).size(), 1u);
  // Another model name than the killed run's, so the leftover copy has to be swept rather than
  // simply overwritten.
  EXPECT_TRUE(RegisterDefectMap(bench.context, path.c_str(), "N", kWidth, kHeight, 10).Complete());
  // The maps are written once all three are made, so the killed one left
  // no map of M either.
  EXPECT_EQ(FolderListing(bench.home.Path()),
            (std::vector<std::string>{"N-64x48.Lccd", "N-64x48.Lccd.fp", "N-64x48.Rccd", "N-64x48.Rccd.fp", "N-64x48.ccd",
                                      "N-64x48.ccd.fp"}));
}

TEST(RegisterDefectMap, MapsThatCannotBeWrittenAreReportedNotCelebrated) {
  DefectTestBench bench;
  const std::string path = WriteDarkNoiseJpeg(bench, "M");
  FileFaultPlan plan;
  plan.failOpen = true;
  {
    // The faults begin after the JPEG has been made and end with this block, before the checks
    // look at the folder.
    CFileFaultScope faults(plan);
    RegisterDefectMap(bench.context, path.c_str(), "M", kWidth, kHeight, 10);
  }
  EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
  const auto messages = bench.ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].find("登録しました"), std::string::npos);
  // The one message must name each map that could not be written, by its full path.
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"})
    EXPECT_NE(messages[0].find(bench.Home(std::string("M-64x48") + suffix)), std::string::npos) << suffix;
  // The landscape map is in memory all the same.
  EXPECT_EQ(bench.map.positions.size(), 128u);
  EXPECT_EQ(bench.map.level, 10);
  EXPECT_EQ(bench.busy, 0);
}

}  // namespace
