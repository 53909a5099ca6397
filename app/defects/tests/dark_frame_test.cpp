/*
 * Checks the subtraction of a dark frame from a photo at two levels. The pixel tests call
 * SubtractDarkFramePixels directly: on colours worked out by hand, on random pictures compared
 * with a slow reference loop, and for its progress and event calls. The command tests run
 * SubtractDarkFrame through a DefectTestBench and then examine its picture, settings, undo copy
 * and recorded interface events. Their fixture registers a matching dark frame first, and a test
 * that wants a refusal changes that registration. The open file's path and the modified and
 * processed flags are globals, which the fixture and its tests set or read.
 */
#include "defects/dark_frame.h"

#include "defect_test_support.h"

#include "core/parallel.h"

#include <filesystem>
#include <random>

namespace {

using Kind = CScriptedUserInterface::Kind;

// The subtraction in its plain form, pixel by pixel over the whole dark
// frame through the bounds-checked accessors.
void ReferenceSubtract(CDib32& image, const CDib32& dark) {
  // The loops follow the dark frame's size, not the photo's. A larger dark frame runs past the
  // photo's edge, and a smaller one leaves the rest of the photo as it was.
  for (int r = 0; r < dark.GetHeight(); ++r)
    for (int c = 0; c < dark.GetWidth(); ++c) {
      const int dl = dark.GetLuminance(c, r);
      if (dl == 0) continue;
      const int pl = image.GetLuminance(c, r);
      const int p[3] = {image.GetRed(c, r), image.GetGreen(c, r), image.GetBlue(c, r)};
      const int d[3] = {dark.GetRed(c, r), dark.GetGreen(c, r), dark.GetBlue(c, r)};
      int out[3];
      for (int i = 0; i < 3; ++i) {
        // Luminance picks one direction for the whole pixel, so a single channel can still go
        // negative. Photo (50, 200, 10) over dark (60, 20, 30) gives -10, 180 and -20.
        out[i] = pl > dl ? p[i] - d[i] : d[i] - p[i];
        // A negative channel keeps the photo's value instead of being clamped to 0, so the example
        // ends as (50, 180, 10).
        if (out[i] < 0) out[i] = p[i];
      }
      image.SetPixel(c, r, Rgb(out[0], out[1], out[2]));
    }
}

TEST(SubtractDarkFramePixels, PerChannelRule) {
  DefectTestBench bench;
  // The last row sets the photo's top byte and expects it to be cleared, because a subtracted
  // pixel is written afresh from its three channels.
  const struct { std::uint32_t photo, dark, expected; } rows[] = {
      {Rgb(50, 60, 70), Rgb(0, 0, 0), Rgb(50, 60, 70)},
      {Rgb(50, 60, 70), Rgb(1, 1, 1), Rgb(50, 60, 70)},  // luminance 0
      {Rgb(100, 100, 100), Rgb(20, 20, 20), Rgb(80, 80, 80)},
      {Rgb(10, 10, 10), Rgb(200, 200, 200), Rgb(190, 190, 190)},
      {Rgb(200, 50, 50), Rgb(255, 0, 0), Rgb(200, 50, 50)},  // red would be -55
      {Rgb(50, 200, 10), Rgb(60, 20, 30), Rgb(50, 180, 10)},
      {Rgb(40, 40, 40), Rgb(40, 40, 40), Rgb(0, 0, 0)},    // equal luminance: dark - photo
      {0xFF000000u | Rgb(100, 100, 100), Rgb(20, 20, 20), Rgb(80, 80, 80)},
  };
  for (const auto& row : rows) {
    CDib32 image = Filled(1, 1, row.photo);
    SubtractDarkFramePixels(image, Filled(1, 1, row.dark));
    EXPECT_EQ(image.GetPixel(0, 0), row.expected) << std::hex << row.photo << " over " << row.dark;
  }
}

TEST(SubtractDarkFramePixels, EqualsThePlainLoopForAnySizes) {
  DefectTestBench bench;
  std::mt19937 random(7);
  for (int trial = 0; trial < 100; ++trial) {
    // Both pictures draw their sides independently from 1 to 20, so the dark frame may be smaller
    // or larger than the photo in either direction. The fixed seed keeps the sequence of random
    // numbers the same from run to run.
    CDib32 image = Filled(1 + random() % 20, 1 + random() % 20);
    for (std::size_t i = 0; i < image.PixelCount(); ++i) image.Bits()[i] = random() & 0x00FFFFFF;
    CDib32 dark = Filled(1 + random() % 20, 1 + random() % 20);
    for (std::size_t i = 0; i < dark.PixelCount(); ++i)
      if (random() % 4 == 0) dark.Bits()[i] = random() & 0x00FFFFFF;
    // Copied before the call, because the subtraction changes image in place.
    CDib32 reference = image;
    SubtractDarkFramePixels(image, dark);
    ReferenceSubtract(reference, dark);
    ASSERT_TRUE(std::equal(image.Bits(), image.Bits() + image.PixelCount(), reference.Bits())) << "trial " << trial;
  }
}

// Large pictures go in stripes on several threads, with the same result.
TEST(SubtractDarkFramePixels, StripesOnThreadsEqualThePlainLoop) {
  DefectTestBench bench;
  std::mt19937 random(11);
  // The second row's dark frame is narrower than the photo (1100 against 1200) but taller (950
  // against 900), so the stripes meet both kinds of mismatch.
  const struct { int width, height, darkWidth, darkHeight, threads; } rows[] = {
      {1000, 700, 1000, 700, 3}, {1200, 900, 1100, 950, 16}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.width << " x " << row.height << " on " << row.threads << " threads");
    SetWorkerThreads(row.threads);
    CDib32 image = Filled(row.width, row.height);
    for (std::size_t i = 0; i < image.PixelCount(); ++i) image.Bits()[i] = random() & 0x00FFFFFF;
    CDib32 dark = Filled(row.darkWidth, row.darkHeight);
    for (std::size_t i = 0; i < dark.PixelCount(); ++i)
      if (random() % 4 == 0) dark.Bits()[i] = random() & 0x00FFFFFF;
    CDib32 reference = image;
    SubtractDarkFramePixels(image, dark);
    ReferenceSubtract(reference, dark);
    // EXPECT rather than ASSERT, since a fatal failure would leave the test before the thread
    // count is put back.
    EXPECT_TRUE(std::equal(image.Bits(), image.Bits() + image.PixelCount(), reference.Bits()));
  }
  // The thread count outlives this test, so it is set back for the tests that follow in the same
  // process.
  SetWorkerThreads(ProcessorsAvailable());
}

TEST(SubtractDarkFramePixels, ProgressPerRowAndBoundedEvents) {
  DefectTestBench bench;
  CDib32 image = Filled(30, 100, Rgb(100, 100, 100));
  SubtractDarkFramePixels(image, Filled(30, 100, Rgb(20, 20, 20)));
  ASSERT_FALSE(bench.ui.progress.empty());
  // One report per row, starting at 5: the 100 rows run from 5 + 0 to 5 + 99 = 104.
  EXPECT_EQ(bench.ui.progress.front(), 5);
  EXPECT_EQ(bench.ui.progress.back(), 104);
  EXPECT_EQ(bench.ui.progress.size(), 100u);
  // 3000 changed pixels: events go through at least once, far from per pixel.
  EXPECT_GE(bench.ui.pendingEventCalls, 1);
  EXPECT_LE(bench.ui.pendingEventCalls, 100);
}

class SubtractDarkFrameCommand : public ::testing::Test {
 protected:
  // The S40 photograph (480 x 360, model "S40") is the open file; a
  // registered bitmap dark frame of the same size with a few hot pixels.
  void SetUp() override {
    std::filesystem::copy_file(FixturePath("canon-s40.jpg"), bench.files.File("photo.jpg"));
    g_csFilePath = bench.files.File("photo.jpg");
    // The picture is a flat grey, not the decoded photograph, so the results can be worked out
    // exactly. The copied file stands for the open photo on disk.
    bench.picture = Filled(480, 360, Rgb(100, 100, 100));
    before = bench.picture;
    dark = Filled(480, 360);
    // The two hot pixels take the two directions of the rule: 100 - 20 = 80 here, and 250 - 100 =
    // 150 in the last corner, where the dark frame is brighter.
    dark.SetPixel(3, 4, Rgb(20, 20, 20));
    dark.SetPixel(479, 359, Rgb(250, 250, 250));
    const std::string darkFile = bench.files.File("dark.bmp");
    // A bitmap stores the pixels without loss, so the in-memory dark frame still equals what the
    // command loads and can feed the reference loop.
    ASSERT_TRUE(bench.processor.Save(dark, darkFile.c_str(), 85));
    RegisterDarkFrame(bench.settings, darkFile.c_str(), "S40", 480, 360);
  }

  // A refused or failed command must leave the pixels alone and also both global flags unset.
  bool Unchanged() const {
    return std::equal(before.Bits(), before.Bits() + before.PixelCount(), bench.picture.Bits()) && !g_bModified &&
           !g_bProcessed;
  }

  DefectTestBench bench;
  CDib32 before;
  CDib32 dark;
};

TEST_F(SubtractDarkFrameCommand, RegisteringSelectsTheMethod) {
  EXPECT_EQ(bench.settings.m_nMethod, 2);
  EXPECT_EQ(bench.settings.m_csDarkFrameModel, "S40");
  EXPECT_EQ(bench.settings.m_nDarkFrameImageWidth, 480);
  EXPECT_EQ(bench.settings.m_nDarkFrameImageHeight, 360);
}

TEST_F(SubtractDarkFrameCommand, SubtractsWithStatusTexts) {
  SubtractDarkFrame(bench.context);
  CDib32 expected = before;
  ReferenceSubtract(expected, dark);
  EXPECT_TRUE(std::equal(expected.Bits(), expected.Bits() + expected.PixelCount(), bench.picture.Bits()));
  EXPECT_EQ(bench.picture.GetPixel(3, 4), Rgb(80, 80, 80));
  EXPECT_EQ(bench.picture.GetPixel(479, 359), Rgb(150, 150, 150));
  EXPECT_EQ(bench.ui.Texts(Kind::Status),
            (std::vector<std::string>{"ダークフレームをロードしています", "ダークフレーム減算を実行しています", ""}));
  EXPECT_TRUE(bench.ui.Questions().empty());
  EXPECT_TRUE(g_bModified);
  EXPECT_TRUE(g_bProcessed);
  EXPECT_EQ(bench.busy, 0);
  // The undo picture must hold the state from before the subtraction.
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), bench.undo.Bits()));
  EXPECT_EQ(bench.ui.events.front().kind, Kind::WaitCursorOn);
  EXPECT_EQ(bench.ui.events.back().kind, Kind::WaitCursorOff);
}

TEST_F(SubtractDarkFrameCommand, NoDarkFrameModelShowsTheMessage) {
  bench.settings.m_csDarkFrameModel.Empty();
  SubtractDarkFrame(bench.context);
  EXPECT_EQ(bench.ui.Messages(),
            std::vector<std::string>{"ダークフレーム減算処理用のダークフレーム画像が指定されていません。\r\n"});
  // The message is the sole event: neither a wait cursor nor a status text comes before the
  // refusal.
  EXPECT_EQ(bench.ui.events.size(), 1u);
  EXPECT_TRUE(Unchanged());
}

TEST_F(SubtractDarkFrameCommand, ChecksAskAndNoLeavesThePicture) {
  // Each row switches on one check and breaks just the value it looks at: first the size, 2272 x
  // 1704 against the 480 x 360 photo, then the model, E4600 against S40.
  const struct { bool modelCheck, sizeCheck; const char* model; int width, height; std::string question; } rows[] = {
      {false, true, "S40", 2272, 1704,
       "2272 1704の画像サイズで撮影した画像ではないようです。\r\n「機種の選択」で正しい画像サイズを選択してください。"
       "\r\n\r\n続けますか？\r\n"},
      {true, false, "E4600", 480, 360,
       "E4600で撮影した画像ではないようです。\r\n正しい機種を選択してください。\r\n\r\n続けますか？\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.question);
    bench.ui.events.clear();
    bench.settings.m_bCCD_ModelCheck = row.modelCheck;
    bench.settings.m_bCCD_SizeCheck = row.sizeCheck;
    bench.settings.m_csDarkFrameModel = row.model;
    bench.settings.m_nDarkFrameImageWidth = row.width;
    bench.settings.m_nDarkFrameImageHeight = row.height;
    bench.ui.Answer(false);
    SubtractDarkFrame(bench.context);
    EXPECT_EQ(bench.ui.Questions(), std::vector<std::string>{row.question});
    EXPECT_TRUE(Unchanged());
    // No status text means the question came before any loading began.
    EXPECT_TRUE(bench.ui.Texts(Kind::Status).empty());
  }
  // With the size check off, a foreign size asks nothing.
  bench.ui.events.clear();
  // The last row's settings still apply here, so the foreign model E4600 passes without a
  // question.
  bench.settings.m_bCCD_ModelCheck = false;
  bench.settings.m_bCCD_SizeCheck = false;
  SubtractDarkFrame(bench.context);
  EXPECT_TRUE(bench.ui.Questions().empty());
  EXPECT_TRUE(g_bProcessed);
}

TEST_F(SubtractDarkFrameCommand, UnreadableDarkFrameIsReported) {
  // Just the file name is changed; model and size still match, so the command gets as far as
  // loading.
  bench.settings.m_csDarkFrameFileName = bench.files.File("gone.jpg").c_str();
  SubtractDarkFrame(bench.context);
  const auto messages = bench.ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(bench.files.File("gone.jpg")), std::string::npos);
  EXPECT_TRUE(Unchanged());
  // The empty text clears the loading status after the failure as well.
  EXPECT_EQ(bench.ui.Texts(Kind::Status).back(), "");
  EXPECT_EQ(bench.busy, 0);
}

}  // namespace
