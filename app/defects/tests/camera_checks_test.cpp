#include "defects/camera_checks.h"

#include "defect_test_support.h"
#include "exif/testing/segments_before_exif.h"

#include <fstream>
#include <iterator>

namespace {

std::string ModelQuestion(const std::string& expected) {
  return expected + "で撮影した画像ではないようです。\r\n正しい機種を選択してください。\r\n\r\n続けますか？\r\n";
}
std::string SizeQuestion(const std::string& expected) {
  return expected +
         "の画像サイズで撮影した画像ではないようです。\r\n「機種の選択」で正しい画像サイズを選択してください。"
         "\r\n\r\n続けますか？\r\n";
}

// When asked is false, answer is scripted all the same but must not influence result.
struct CheckRow {
  const char* file;      // a fixture, or a name that does not exist
  const char* expected;  // the registered text
  bool asked;            // a question is expected
  bool answer;           // the user's answer to it
  bool result;
};

TEST(CheckCameraModel, SubstringRule) {
  // The model in the file has to occur somewhere in the registered text, so "S40" is found in
  // "Canon PowerShot S40-2272x1704" but not in "E4600-2288x1712". A file that yields no model
  // passes without a question.
  const CheckRow rows[] = {
      {"canon-s40.jpg", "S40-2272x1704", false, false, true},
      {"canon-s40.jpg", "Canon PowerShot S40-2272x1704", false, false, true},
      {"canon-s40.jpg", "E4600-2288x1712", true, false, false},
      {"canon-s40.jpg", "E4600-2288x1712", true, true, true},
      {"canon-s40.jpg", "s40-2272x1704", true, false, false},  // letter case counts
      {"no-make-mm.jpg", "anything", false, false, true},     // no model in the file
      {"missing.jpg", "anything", false, false, true},
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " / " + row.expected);
    DefectTestBench bench;
    g_csFilePath = FixturePath(row.file);
    bench.ui.Answer(row.answer);
    EXPECT_EQ(CheckCameraModel(row.expected), row.result);
    EXPECT_EQ(bench.ui.Questions(),
              row.asked ? std::vector<std::string>{ModelQuestion(row.expected)} : std::vector<std::string>{});
  }
}

TEST(CheckCameraModel, AnotherCamerasBlockIsFoundWhereverItStands) {
  // A model read as empty behind these segments would pass the check, and
  // the S40's map would be applied to the E4600's photograph.
  std::ifstream in(FixturePath("nikon-e4600.jpg"), std::ios::binary);
  const std::vector<std::uint8_t> camera{std::istreambuf_iterator<char>(in), {}};
  for (const auto& segment : exif_testing::SegmentsBeforeExif()) {
    SCOPED_TRACE(segment.what);
    DefectTestBench bench;
    const std::string path = bench.files.File("moved.jpg");
    const std::vector<std::uint8_t> moved = exif_testing::WithSegmentFirst(camera, segment);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(moved.data()),
                                                static_cast<std::streamsize>(moved.size()));
    g_csFilePath = path;
    bench.ui.Answer(false);
    // The question itself is the proof that the model was read: an empty model would return true
    // and ask nothing.
    EXPECT_FALSE(CheckCameraModel("S40-2272x1704"));
    EXPECT_EQ(bench.ui.Questions(), std::vector<std::string>{ModelQuestion("S40-2272x1704")});
    // The same file passes under its own name, so the text read was the right model and not merely
    // something other than S40.
    EXPECT_TRUE(CheckCameraModel("E4600-400x300"));
  }
}

TEST(CheckCameraModel, TheModelIsReadWhereverTheBlockPutsIt) {
  // Read only near the block's start, these models came out empty, and the
  // empty model passed: the S40's map repaired another camera's photograph.
  const struct {
    const char* what;
    std::uint32_t ifd0;
    std::uint32_t textAt;
  } rows[] = {
      {"IFD0 at byte 4000", 4000, 0},
      {"the Model text at offset 30000", 8, 30000},
      {"both near the end of a 64 KiB block", 64000, 65400},
  };
  const Bytes camera = ReadFileBytes(FixturePath("canon-s40.jpg"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    DefectTestBench bench;
    const std::string path = bench.files.File("foreign.jpg");
    WriteFileBytes(path, WithExifModel(camera, "E4600", row.ifd0, row.textAt));
    g_csFilePath = path;
    bench.ui.Answer(false);
    EXPECT_FALSE(CheckCameraModel("S40-480x360"));
    EXPECT_EQ(bench.ui.Questions(), std::vector<std::string>{ModelQuestion("S40-480x360")});
    EXPECT_TRUE(CheckCameraModel("E4600-480x360"));
  }
}

TEST(CheckImageSize, SubstringRule) {
  // Width and height are each looked up as digits anywhere in the text, in either order, so 480 x
  // 640 matches "M-640x480". For 480 x 360 the text "S40-640x480" has the 480 but no 360, and the
  // question comes. A missing file counts as 0 x 0, which "X-2048x1080" satisfies through its
  // zeros.
  const CheckRow rows[] = {
      {"canon-s40.jpg", "S40-480x360", false, false, true},     // 480 x 360
      {"no-make-mm.jpg", "M-640x480", false, false, true},      // 480 x 640, a portrait file
      {"canon-s40.jpg", "480 360", false, false, true},         // the dark-frame form
      {"canon-s40.jpg", "S40-640x480", true, false, false},
      {"canon-s40.jpg", "S40-640x480", true, true, true},
      {"canon-s40.jpg", "", false, true, false},                // empty: no question, false
      {"missing.jpg", "X-1234x5678", true, false, false},       // 0 x 0
      {"missing.jpg", "X-2048x1080", false, false, true},       // contains "0"
  };
  for (const CheckRow& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " / " + row.expected);
    DefectTestBench bench;
    g_csFilePath = FixturePath(row.file);
    bench.ui.Answer(row.answer);
    EXPECT_EQ(CheckImageSize(row.expected), row.result);
    EXPECT_EQ(bench.ui.Questions(),
              row.asked ? std::vector<std::string>{SizeQuestion(row.expected)} : std::vector<std::string>{});
  }
}

}  // namespace
