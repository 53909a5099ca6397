// Runs the real program's batch mode, with no display and its own settings
// and program folders, on copies of the camera photographs, and checks the
// results against what the core itself makes of the same files.
#include "batch_test_support.h"

#include "core/settings.h"
#include "core/testing/env_scope.h"
#include "defects/dark_frame.h"
#include "defects/defect_map.h"
#include "defects/pixel_replacement.h"
#include "defects/testing/photo_set.h"
#include "exif/exif_save.h"
#include "exif/testing/segments_before_exif.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// The camera and the size of each fixture matter: a defect map is registered under both together,
// as in S40-480x360, and the batch asks a question when a photograph's model or size does not fit.
constexpr const char* kCanon = "canon-s40.jpg";    // S40, 480 x 360
constexpr const char* kNikon = "nikon-e4600.jpg";  // E4600, 400 x 300
constexpr const char* kNoModel = "no-make-mm.jpg"; // no model, 480 x 640

// Every test starts with empty in, out, cfg and home folders inside a temporary folder of its own.
// The program runs in that folder, so the relative arguments "in" and "out" name the same places
// as Input and Output.
class BatchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"in", "out", "cfg", "home"}) fs::create_directory(Path(folder));
  }

  std::string Path(const std::string& name) const { return m_temp.File(name); }
  std::string Input(const std::string& name) const { return Path("in/" + name); }
  std::string Output(const std::string& name) const { return Path("out/" + name); }
  // A copy of a fixture among the inputs, under name (the fixture's own
  // name when empty).
  std::string AddInput(const std::string& fixture, const std::string& name = "") {
    const std::string path = Input(name.empty() ? fixture : name);
    CopyFile(FixturePath(fixture), path);
    return path;
  }

  // Built anew for each run from m_lumisanHome and m_locale, so a test can change either between
  // two runs and the next run sees it.
  std::vector<std::string> Environment() const {
    // The private temporary folder lands in the test's folder too.
    return {"XDG_CONFIG_HOME=" + Path("cfg"), "LUMISAN_HOME=" + m_lumisanHome, "HOME=" + m_temp.Path(),
            "XDG_RUNTIME_DIR=" + m_temp.Path(), "TMPDIR=" + m_temp.Path(), "LC_ALL=" + m_locale};
  }
  // For the program's own options. Batch goes through it and puts --batch in front; with terminal
  // set, the program's output is a terminal instead of a pipe.
  ProgramRun Program(std::vector<std::string> args, bool terminal = false) const {
    args.insert(args.begin(), LUMISAN_EXECUTABLE);
    return RunProgram(args, m_temp.Path(), Environment(), terminal);
  }
  ProgramRun Batch(std::vector<std::string> args, bool terminal = false) const {
    args.insert(args.begin(), "--batch");
    return Program(args, terminal);
  }
  // Writes the file the program looks for under XDG_CONFIG_HOME, replacing what was there. Several
  // tests compare these bytes after a run.
  void WriteSettings(const std::string& text) const {
    fs::create_directories(Path("cfg/Orvanta"));
    const Bytes bytes(text.begin(), text.end());
    WriteBytes(Path("cfg/Orvanta/Lumisan.conf"), bytes);
  }

  // What the core makes of input with process (on the decoded picture),
  // saved by the program's save at quality: the decoded reference.
  CDib32 CoreResult(const std::string& input, const std::function<void(CDib32&)>& process, int quality = 85) {
    // Loads, processes, saves and decodes again, so the loss of the JPEG coding is in the
    // reference too. That lets the tests ask for equal pixels instead of a tolerance, as long as
    // the quality is the one the program used.
    CDibProcessor processor;
    CDib32 picture;
    EXPECT_TRUE(processor.Load(picture, input.c_str()));
    process(picture);
    // Only a lower-case ".bmp" in the path makes the reference a bitmap; names such as UPPER.JPEG
    // and short.jpe get a JPEG reference.
    const bool jpeg = input.find(".bmp") == std::string::npos;
    const std::string reference = Path(jpeg ? "reference.jpg" : "reference.bmp");
    EXPECT_TRUE(SavePhoto(ReadPhotoSource(input.c_str()), picture, CString(reference), {.quality = quality}).Saved());
    return Decode(reference);
  }
  static void Median(CDib32& picture) {
    CDibProcessor processor;
    processor.MedianFilter(picture);
  }
  void ExpectSamePixels(const std::string& output, const CDib32& expected) {
    // FirstDifference gives -1 for equal pictures.
    EXPECT_EQ(FirstDifference(Decode(output), expected), -1) << output;
  }

  // A dark-noise exposure of the Canon's size and EXIF block: black, with a
  // few bright spots and one faint patch (for the dark frame).
  std::string MakeDarkExposure(const std::string& name) {
    CDib32 dark;
    dark.Resize(480, 360);
    // Each spot is 2 x 2 pixels and grows towards lower coordinates: {10, 10} fills columns and
    // rows 9 and 10, and {479, 359} ends exactly in the last column and row of the 480 x 360
    // picture.
    for (const auto& [c, r] : {std::pair{10, 10}, {100, 50}, {200, 300}, {479, 359}, {33, 200}})
      for (int dc = 0; dc < 2; ++dc)
        for (int dr = 0; dr < 2; ++dr) dark.SetPixel(c - dc, r - dr, 0x00FFFFFF);
    // A patch of 60 x 40 pixels at a quarter of full brightness, 0x40 in each colour.
    for (int r = 120; r < 160; ++r)
      for (int c = 300; c < 360; ++c) dark.SetPixel(c, r, 0x00404040);
    const std::string path = Path(name);
    // Saved with the Canon fixture as its source, which brings the EXIF block along. Without the
    // model in it, the exposure could not be registered as S40-480x360 nor pass as the Canon's
    // dark frame.
    EXPECT_TRUE(SavePhoto(ReadPhotoSource(FixturePath(kCanon).c_str()), dark, CString(path), {.quality = 95}).Saved());
    return path;
  }

  // Declared before the members below because they are initialised in this order and take their
  // paths from it; for the same reason it is destroyed after them.
  CTempFolder m_temp;
  std::string m_locale = "C.UTF-8";  // the batch's own texts in English
  std::string m_lumisanHome = Path("home");  // empty: the per-user folder under HOME
  // The core's own saves in this process keep their temporary copy here too.
  CEnvScope m_runtimeDir{"XDG_RUNTIME_DIR", m_temp.Path()};
  CEnvScope m_tmpDir{"TMPDIR", m_temp.Path()};
};

// True when a name starting with ".lumisan" is left directly in folder; subfolders are not
// searched. Tests ask this after the program has ended, when no such name may remain.
bool HasStagingLeftovers(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string().rfind(".lumisan", 0) == 0) return true;
  return false;
}

// The runs build on each other: the first registers the maps, the next is refused because of them,
// then they are merged, replaced, and replaced once more with the other camera left out. Moving
// one of the steps changes what the later ones find.
TEST_F(BatchCommand, FindDefectsRegistersEachCamerasMapsFromItsPhotosAndAsksForMergeOrReplace) {
  // Five photos of one camera, each of another scene, with two hot pixels;
  // one of them a portrait; one photo of another camera.
  std::vector<std::string> photos;
  for (int i = 0; i < 5; ++i) {
    // A different scene each time with the two bright pixels at the same places, which is what
    // tells a sensor's defect from a detail of the picture.
    CDib32 picture = Scene(i, 96, 64);
    Plant(picture, 30, 20, PhotoRgb(255, 255, 255));
    Plant(picture, 60, 44, PhotoRgb(40, 40, 255));
    // Turned after the pixels are planted, so they turn with the picture. The program still has to
    // count it among the five 96x64 photos and find the same two pixels.
    if (i == 3) picture = Turned(picture, kPortraitRight);
    photos.push_back(Input("cam" + std::to_string(i) + ".jpg"));
    ASSERT_TRUE(WriteCameraPhoto(photos.back(), picture, "Finder Cam"));
  }
  const std::string other = Input("other.jpg");
  ASSERT_TRUE(WriteCameraPhoto(other, Scene(9, 96, 64), "Other Cam"));

  ProgramRun run = Batch({"--find-defects", Path("in")});
  EXPECT_EQ(run.status, 1) << run.out << run.err;  // the other camera's photo was skipped
  // No --min-photos is given, so the 5 in this line is the program's own default.
  EXPECT_NE(run.out.find(other + ": skipped: Other Cam-96x64 has 1 photos, 5 needed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Finder Cam-96x64: 5 photos, 2 hot pixels found"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Registered Finder Cam-96x64"), std::string::npos) << run.out;
  const std::string map = Path("home/Finder Cam-96x64.ccd");
  ASSERT_TRUE(fs::exists(map));
  EXPECT_TRUE(fs::exists(Path("home/Finder Cam-96x64.Rccd")));
  EXPECT_TRUE(fs::exists(Path("home/Finder Cam-96x64.Lccd")));
  // Kept to show that the refused run below leaves the map as it was, byte for byte.
  const Bytes registered = ReadBytes(map);

  // Registered now: without --merge or --replace nothing is touched.
  run = Batch({"--find-defects", photos[0], photos[1], photos[2], photos[3], photos[4]});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Finder Cam-96x64 is registered already: give --merge"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(map), registered);

  // --merge adds to a map with an entry of its own; --replace drops it.
  const CEnvScope home("LUMISAN_HOME", Path("home"));
  // The map is loaded in this process, which finds it through the LUMISAN_HOME set just above.
  DefectMap earlier;
  ASSERT_EQ(LoadDefectMap(earlier, "Finder Cam-96x64", kLandscape), MapLoadResult::Loaded);
  const std::size_t found = earlier.positions.size();
  // Positions and values run in parallel, so an entry is added to both. It lies at neither of the
  // planted places, so the photos cannot bring it back once it is gone.
  earlier.positions.push_back(PackPosition(5, 64, 60));
  earlier.values.push_back(0);
  ASSERT_TRUE(SaveDefectMap(earlier, "Finder Cam-96x64", kLandscape));
  // The order matters: --merge must still find the added entry and give found + 1, then --replace
  // drops it and gives found. The other way round, the entry would be gone before the merge.
  for (const char* how : {"--merge", "--replace"}) {
    run = Batch({"--find-defects", how, "--min-photos", "5", Path("in")});
    EXPECT_EQ(run.status, 1) << how << run.err;  // still the other camera's photo
    DefectMap now;
    ASSERT_EQ(LoadDefectMap(now, "Finder Cam-96x64", kLandscape), MapLoadResult::Loaded);
    EXPECT_EQ(now.positions.size(), std::string(how) == "--merge" ? found + 1 : found) << how;
  }
  // Every photo used and registered: status 0; the settings select the maps.
  run = Batch({"--find-defects", "--replace", photos[0], photos[1], photos[2], photos[3], photos[4]});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(ReadBytes(Path("cfg/Orvanta/Lumisan.conf")).size(), 0u);
  const Bytes conf = ReadBytes(Path("cfg/Orvanta/Lumisan.conf"));
  // The registered name must also have reached the settings file, so that later runs select the
  // new maps without --model.
  EXPECT_NE(std::string(conf.begin(), conf.end()).find("Finder Cam-96x64"), std::string::npos);

  // Fewer photos than the minimum: nothing found, nothing registered.
  run = Batch({"--find-defects", "--min-photos", "6", "--replace", Path("in")});
  // Five photos of one camera and one of the other both fall short of six, so even --replace has
  // nothing to register.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no camera model and size has 6 photos or more"), std::string::npos) << run.err;

  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{"--find-defects", "--merge", "--replace", photos[0]}, "--merge and --replace exclude each other"},
      {{"--merge", "-o", "out", photos[0]}, "--merge is only used with --find-defects"},
      {{"--find-defects", "-o", "out", photos[0]}, "--find-defects takes only"},
      {{"--find-defects"}, "no FILE or DIR given"},
  };
  for (const auto& row : refused) {
    run = Batch(row.args);
    // Status 2 stands for a command line that cannot start, while 1 means that the run ended with
    // files skipped or failed, or with a registration not completed.
    EXPECT_EQ(run.status, 2) << row.error;
    EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
  }
}

// One run over a folder with four spellings of file types. For each output the type, the place of
// the EXIF block, the tags and the pixels are checked, then that the inputs are unchanged and
// nothing temporary is left.
TEST_F(BatchCommand, MedianKeepsTypeNameAndExifAndMatchesTheCore) {
  const std::string canon = AddInput(kCanon);
  const std::string upper = AddInput(kNikon, "UPPER.JPEG");
  const std::string jpe = AddInput(kCanon, "short.jpe");
  const std::string bitmap = Input("picture.bmp");
  {
    CDibProcessor processor;
    CDib32 picture = Decode(FixturePath("iphone-4s.jpg"));
    ASSERT_TRUE(processor.Save(picture, bitmap.c_str(), 85));
  }
  const Bytes original = ReadBytes(canon);
  // The clock is read before and after the run, so that the saving time in the EXIF block can be
  // held between the two.
  const std::time_t before = std::time(nullptr);
  const ProgramRun run = Batch({"--method", "median", "-o", "out", "in"});
  const std::time_t after = std::time(nullptr);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Processed 4, skipped 0, failed 0 of 4 files."), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << "no bar when stdout is not a terminal";
  EXPECT_FALSE(fs::exists(m_temp.Path() + "/lumisan/_cpexif.tmp")) << "nobody looks into the batch's temporary folder";

  for (const std::string& name : {std::string(kCanon), std::string("UPPER.JPEG"), std::string("short.jpe")}) {
    SCOPED_TRACE(name);
    const Bytes out = ReadBytes(Output(name));
    ASSERT_GE(out.size(), 4u);
    // A JPEG file starts with FF D8. Byte 3 is the second byte of the first segment's marker, and
    // E1 there is APP1, the segment that carries EXIF.
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xD8);
    EXPECT_EQ(out[3], 0xE1) << "the EXIF block comes first";
    // The settings folder is empty, so the program saves at its default quality, which must be the
    // 85 that CoreResult uses by default.
    ExpectSamePixels(Output(name), CoreResult(Input(name), Median));
    // The block is the original's; only DateTime is the moment of saving.
    const std::vector<std::string> tags = {"Model", "DateTimeOriginal", "ExifImageWidth"};
    EXPECT_EQ(ExifTags(Output(name), tags), ExifTags(Input(name), tags));
    const std::vector<std::string> stamped = ExifTags(Output(name), {"ModifyDate"});
    ASSERT_EQ(stamped.size(), 1u);
    std::tm tm{};
    // EXIF writes the date with colons too, as in 2001:02:03 04:05:06, hence this format.
    ASSERT_TRUE(strptime(stamped[0].c_str(), "%Y:%m:%d %H:%M:%S", &tm)) << stamped[0];
    // EXIF stores local time without saying whether summer time applied; -1 lets mktime find out.
    // With 0, the result would be an hour off in summer where clocks change.
    tm.tm_isdst = -1;
    const std::time_t saved = std::mktime(&tm);
    // The stamp holds whole seconds, so one second of play is left on each side.
    EXPECT_GE(saved, before - 1);
    EXPECT_LE(saved, after + 1);
  }
  const Bytes bmp = ReadBytes(Output("picture.bmp"));
  ASSERT_GE(bmp.size(), 2u);
  // "BM" is the signature of a bitmap file: the picture was not turned into a JPEG on the way.
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  ExpectSamePixels(Output("picture.bmp"), CoreResult(bitmap, Median));
  EXPECT_EQ(ReadBytes(canon), original) << "inputs are never touched";
  EXPECT_FALSE(HasStagingLeftovers(Path("out")));
}

TEST_F(BatchCommand, APhotographCutShortIsReportedAsDamagedUnlessForced) {
  const Bytes whole = ReadBytes(FixturePath(kCanon));
  const std::string cut = Input("cut.jpg");
  // The first half keeps the headers, so the picture's size is still known, but its coded data
  // ends early.
  WriteBytes(cut, Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
  ProgramRun run = Batch({"--method", "median", "-o", "out", cut});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The core's questions and notices are Japanese in every locale; m_locale changes only the texts
  // the batch itself adds, such as the summary below.
  EXPECT_NE(run.out.find(cut + "\nは途中で切れています。"), std::string::npos) << run.out;
  // The question is answered No, yet the file is listed as failed and not as skipped, because the
  // fault lies in the file and not in the choice of camera.
  EXPECT_NE(run.out.find("Failed:\n  " + cut + ": damaged: its data ends before the picture is complete"),
            std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(Output("cut.jpg")));

  // With --force the same question is still printed, but answered yes. The result must equal what
  // the core makes of the same half file, missing part included.
  run = Batch({"--method", "median", "--force", "-o", "out", cut});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(cut + "\nは途中で切れています。"), std::string::npos) << run.out;
  ExpectSamePixels(Output("cut.jpg"), CoreResult(cut, Median));
}

TEST_F(BatchCommand, UnreadableSettingsGiveTheDefaultsAndAreNotWrittenOver) {
  const std::string canon = AddInput(kCanon);
  fs::create_directories(Path("cfg/Orvanta/Lumisan.conf"));  // unreadable even for root
  ProgramRun run = Batch({"--method", "median", "-o", "out", canon});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The whole of stderr is compared, so the warning appears once and nothing else is printed with
  // it.
  EXPECT_EQ(run.err, "lumisan: the settings cannot be read, defaults are used (cannot read " +
                         Path("cfg/Orvanta/Lumisan.conf") + ")\n");
  // 85 is given outright here, because the default quality is part of what this test checks.
  ExpectSamePixels(Output(kCanon), CoreResult(canon, Median, 85));

  // Registering has two steps, the maps first and then the settings that select them. Only the
  // second can fail here, so the run reports status 1 and says that the maps are there.
  run = Batch({"--register-defects", MakeDarkExposure("darknoise.jpg"), "--model", "Unread"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("the maps are registered, but the settings file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_directory(Path("cfg/Orvanta/Lumisan.conf")));
}

TEST_F(BatchCommand, QualityAndMethodComeFromTheSettingsUnlessGiven) {
  const std::string canon = AddInput(kCanon);
  // Method 3 is the median filter, as the comparison below shows. A quality of 40 is far from the
  // default 85, so a run that ignored the settings would give other pixels.
  WriteSettings("[Save]\nm_nJpegQuality=40\n\n[Settings]\nm_nMethod=3\n");
  ProgramRun run = Batch({"-o", "out", canon});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ExpectSamePixels(Output(kCanon), CoreResult(canon, Median, 40));

  // Only the quality is overridden; the method still comes from the settings.
  run = Batch({"--quality", "95", "-o", "out", canon});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  ExpectSamePixels(Output(kCanon), CoreResult(canon, Median, 95));
  // The command line's choices are for this run only.
  const Bytes settings = ReadBytes(Path("cfg/Orvanta/Lumisan.conf"));
  EXPECT_EQ(std::string(settings.begin(), settings.end()), "[Save]\nm_nJpegQuality=40\n\n[Settings]\nm_nMethod=3\n");
}

// The registration writes the maps and selects the model and the method, so the runs after it need
// neither --method nor --model. The Nikon photograph then meets the question about the wrong
// camera, first answered No and then, with --force, yes.
TEST_F(BatchCommand, RegisteredDefectsAreReplacedAndForeignCamerasSkippedUnlessForced) {
  const std::string darkNoise = MakeDarkExposure("darknoise.jpg");
  ProgramRun run = Batch({"--register-defects", darkNoise, "--level", "20"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The name is the EXIF model, a hyphen and the size, 480x360. The three files below and the
  // setting use the same name.
  EXPECT_NE(run.out.find("S40-480x360\nの欠落画素を登録しました。"), std::string::npos) << run.out;
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"})
    EXPECT_TRUE(fs::exists(Path(std::string("home/S40-480x360") + suffix))) << suffix;
  const Bytes conf = ReadBytes(Path("cfg/Orvanta/Lumisan.conf"));
  const std::string settings(conf.begin(), conf.end());
  EXPECT_NE(settings.find("m_csCCDModelSize=S40-480x360"), std::string::npos) << settings;
  // Method 1 is pixel replacement, which the next run uses without being told.
  EXPECT_NE(settings.find("m_nMethod=1"), std::string::npos) << settings;

  const std::string canon = AddInput(kCanon);
  const std::string nikon = AddInput(kNikon);
  // The registration selected pixel replacement and the new model.
  run = Batch({"-o", "out", canon, nikon});
  // One skipped file is enough for status 1, even though the other was processed.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("S40-480x360で撮影した画像ではないようです。\n正しい機種を選択してください。\n\n続けますか？"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Processed 1, skipped 1, failed 0 of 2 files."), std::string::npos) << run.out;
  // The summary gives the question that was declined as the reason for skipping.
  EXPECT_NE(run.out.find("Skipped:\n  " + nikon + ": S40-480x360で撮影した画像ではないようです。"), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(Output(kNikon)));

  // Lets the core in this process find the maps the program registered; the reference is made from
  // those same files.
  CEnvScope home("LUMISAN_HOME", Path("home"));
  // Builds the process step for CoreResult. It keeps its own copy of the path, because the
  // returned function is called after this one has ended.
  auto replace = [&](const std::string& input) {
    return [input](CDib32& picture) {
      Settings settings;
      settings.m_csCCDModelSize = "S40-480x360";
      DefectMap map;
      // An ASSERT leaves only this inner function, not the test, so after a failure here the
      // comparison of pixels still runs and fails as well.
      ASSERT_EQ(LoadMapForImage(map, settings, CString(input)), MapLoadResult::Loaded);
      ASSERT_FALSE(map.positions.empty());
      ReplaceDefectPixels(picture, map.positions);
    };
  };
  const CDib32 expected = CoreResult(canon, replace(canon));
  ExpectSamePixels(Output(kCanon), expected);
  EXPECT_NE(FirstDifference(expected, Decode(FixturePath(kCanon))), -1) << "the map changed something";

  run = Batch({"--force", "-o", "out", canon, nikon});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The question is printed with its answer, so a forced run still shows what was overridden.
  EXPECT_NE(run.out.find("→ yes (--force)"), std::string::npos) << run.out;
  // The forced photograph is repaired with the S40's map, although its own camera is another one.
  ExpectSamePixels(Output(kNikon), CoreResult(nikon, replace(nikon)));
}

// Three cases in turn: pixel replacement and dark-frame subtraction, which re-encode only the
// blocks they changed, and the median filter, which re-encodes the whole photograph with the
// original's tables and sampling. A bitmap has no coding to keep and is saved the usual way.
TEST_F(BatchCommand, LosslessSavesEachPhotographInItsOwnCodingAndSaysHow) {
  const std::string darkNoise = MakeDarkExposure("darknoise.jpg");
  // Registering also selects pixel replacement, so the first --lossless run below needs no
  // --method.
  ASSERT_EQ(Batch({"--register-defects", darkNoise, "--level", "20"}).status, 0);
  const std::string canon = AddInput(kCanon);
  const std::string bitmap = Input("picture.bmp");
  {
    CDibProcessor processor;
    ASSERT_TRUE(processor.Save(Decode(canon), bitmap.c_str(), 85));
  }

  // Pixel replacement: a handful of blocks; the bitmap the usual way.
  ProgramRun run = Batch({"--lossless", "-o", "out", canon, bitmap});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::size_t blocks = run.out.find(" blocks re-encoded, all others kept exactly");
  ASSERT_NE(blocks, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("processed: saved the usual way: the original is no JPEG file"), std::string::npos)
      << run.out;
  // Most blocks are carried over as they are, so the file may not grow or shrink by 2 percent or
  // more.
  EXPECT_LT(ReadBytes(Output(kCanon)).size(), ReadBytes(canon).size() * 102 / 100);
  EXPECT_GT(ReadBytes(Output(kCanon)).size(), ReadBytes(canon).size() * 98 / 100);

  // Dark-frame subtraction reads the dark frame as well; the photograph's
  // own original still decides which blocks changed.
  run = Batch({"--lossless", "--dark", darkNoise, "-o", "out", canon});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(" blocks re-encoded, all others kept exactly"), std::string::npos) << run.out;

  run = Batch({"--lossless", "--method", "median", "-o", "out", canon});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("processed: re-encoded with the original's quantization tables and sampling"),
            std::string::npos)
      << run.out;
  ExpectSamePixels(Output(kCanon), [&] {
    CDib32 picture = Decode(canon);
    Median(picture);
    return Decode(Output(kCanon));
  }());
}

TEST_F(BatchCommand, DarkFrameIsSubtractedAndSizeCheckSkips) {
  const std::string darkFrame = MakeDarkExposure("dark.jpg");
  const std::string canon = AddInput(kCanon);
  const std::string portrait = AddInput(kNoModel);  // no model passes, 480 x 640 does not
  const ProgramRun run = Batch({"--dark", darkFrame, "-o", "out", canon, portrait});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The question names the size of the dark frame, 480 x 360, and not that of the photograph being
  // asked about.
  EXPECT_NE(run.out.find("480 360の画像サイズで撮影した画像ではないようです。"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Processed 1, skipped 1, failed 0 of 2 files."), std::string::npos) << run.out;
  // The dark frame is a JPEG itself, so the reference subtracts it as decoded from the file, not
  // as it was drawn.
  const CDib32 dark = Decode(darkFrame);
  ExpectSamePixels(Output(kCanon), CoreResult(canon, [&](CDib32& picture) { SubtractDarkFramePixels(picture, dark); }));
  EXPECT_FALSE(fs::exists(Output(kNoModel)));
}

// Opening a FIFO for reading waits until somebody opens it for writing, so the program has to look
// at the file's type before it opens the dark frame. The run must end with the message that fits,
// as the path does exist.
TEST_F(BatchCommand, ARegisteredDarkFrameThatIsAFifoIsNotCalledMissing) {
  AddInput(kCanon, "a.jpg");
  const std::string fifo = Path("dark.jpg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteSettings("[DarkFrame]\nm_csDarkFrameFileName=" + fifo + "\nm_csDarkFrameModel=Canon PowerShot S40\n");
  const ProgramRun run = Batch({"--method", "dark", "-o", "out", "in"});
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.err, "lumisan: the registered dark frame " + fifo + " is not a regular file: give --dark FILE\n");
}

// A few kilobytes claiming a picture many times their size: damaged, like
// a photograph cut short, and --jobs waits for memory instead of decoding
// them all at once (a budget smaller than any of them runs them one by one).
TEST_F(BatchCommand, HeadersClaimingMorePictureThanTheDataHoldsAreDamagedAndShareTheMemory) {
  Bytes bomb = ReadBytes(FixturePath(kCanon));
  // Each step goes past the two marker bytes and the segment, whose big-endian length counts its
  // own two bytes: a length of 00 10 moves 18 bytes on. C0 is the frame header of a baseline JPEG,
  // and the bound of 9 keeps its size fields inside the data.
  std::size_t frame = 2;  // the EXIF thumbnail has a frame header too: walk the segments
  while (frame + 9 < bomb.size() && bomb[frame + 1] != 0xC0) frame += 2 + (std::size_t(bomb[frame + 2]) << 8 | bomb[frame + 3]);
  ASSERT_LT(frame + 9, bomb.size());
  // In the frame header the height takes bytes 5 and 6 and the width bytes 7 and 8, high byte
  // first. Both are multiplied by 8: 360 becomes 2880 and 480 becomes 3840, with the coded data
  // left as it was.
  for (const std::size_t at : {frame + 5, frame + 7}) {
    const unsigned side = (unsigned(bomb[at]) << 8 | bomb[at + 1]) * 8;  // 3840 x 2880
    bomb[at] = static_cast<std::uint8_t>(side >> 8);
    bomb[at + 1] = static_cast<std::uint8_t>(side);
  }
  for (int i = 0; i < 4; ++i) WriteBytes(Input("bomb" + std::to_string(i) + ".jpg"), bomb);
  // 3840 x 2880 pixels of four bytes are 44,236,800 bytes, so two of the claimed pictures can
  // never fit into the budget together.
  const std::string budget = "LUMISAN_BATCH_MEMORY=" + std::to_string(3840 * 2880 * 4);
  std::vector<std::string> env = Environment();
  env.push_back(budget);
  // Calls RunProgram directly because Batch has no way to pass the extra variable.
  const ProgramRun run = RunProgram({LUMISAN_EXECUTABLE, "--batch", "--jobs", "4", "--method", "median", "-o", "out", "in"},
                                    m_temp.Path(), env);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  for (int i = 0; i < 4; ++i)
    EXPECT_NE(run.out.find("in/bomb" + std::to_string(i) + ".jpg: failed: damaged: its data ends before the picture "
                                                           "is complete"),
              std::string::npos)
        << run.out;
  // Checks the whole folder, so neither a result nor a temporary file may be left by the four
  // failures.
  EXPECT_TRUE(fs::is_empty(Path("out")));

  // --force processes what a photograph cut short holds, but such a file
  // is refused from its header: its line does not offer --force again.
  const ProgramRun forced = Batch({"--force", "--method", "median", "-o", "out", Input("bomb0.jpg")});
  // Here --force changes the reason but not the outcome: the file still fails.
  EXPECT_EQ(forced.status, 1) << forced.out << forced.err;
  EXPECT_NE(forced.out.find("bomb0.jpg: failed: damaged: its data cannot hold the picture its header claims"),
            std::string::npos)
      << forced.out;
  EXPECT_EQ(forced.out.find("--force"), std::string::npos) << forced.out;
}

TEST_F(BatchCommand, AnExifBlockBehindAnotherSegmentIsFoundForRegistrationAndDarkFrames) {
  // Behind an ICC profile the dark-noise file named "no camera model", and
  // the dark frame was refused as no EXIF file.
  const std::string exposure = MakeDarkExposure("exposure.jpg");
  const std::string moved = Path("moved.jpg");
  // Puts another segment in front of the EXIF block and leaves the rest of the exposure alone.
  WriteBytes(moved, exif_testing::WithSegmentFirst(ReadBytes(exposure), exif_testing::SegmentsBeforeExif()[0]));
  ProgramRun run = Batch({"--register-defects", moved, "--level", "20"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The name shows that both the model and the size were read from the moved block's file, since
  // no --model was given.
  EXPECT_NE(run.out.find("Registered S40-480x360 and selected it"), std::string::npos) << run.out;

  const std::string canon = AddInput(kCanon);
  run = Batch({"--dark", moved, "-o", "out", canon});
  // Status 0 means that the dark frame's model was read and matched the Canon's; otherwise the
  // photograph would have been skipped.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(Output(kCanon)));
}

TEST_F(BatchCommand, ControlCharactersFromFilesReachTheTerminalEscaped) {
  // An EXIF model that would clear the screen and retitle the window, as
  // the dark frame's model in a camera question, and a file name with the
  // same sequence in the progress lines and the summary.
  const std::string hostile = "\x1b[2J\x1b]0;\x07\xc2\x9b";
  // The last two bytes are U+009B in UTF-8, a single character that some terminals take for the
  // start of an escape sequence, just like ESC and "[".
  const std::string darkFrame = Path("dark.jpg");
  CopyFile(FixturePath("nikon-d100.jpg"), darkFrame);
  Bytes bytes = ReadBytes(darkFrame);
  // The length is given because the text ends in a NUL that a plain literal would lose. The
  // hostile text has 11 bytes and the field 12, so it fits without moving anything in the file,
  // and the NUL at the end stays.
  const std::string model("NIKON D100 \0", 12);  // as stored, in the main directory
  const auto at = std::search(bytes.begin(), bytes.end(), model.begin(), model.end());
  // Without a match the copy below would write past the end of the bytes.
  ASSERT_NE(at, bytes.end());
  std::copy(hostile.begin(), hostile.end(), at);
  WriteBytes(darkFrame, bytes);
  const std::string canon = AddInput(kCanon, "a\x1b[2Jb.jpg");
  // A right-to-left override makes "b\u202egpj.exe" read as "bexe.jpg".
  const std::string reversed = AddInput(kCanon, "b\u202egpj.exe\u2066.jpg");

  // The bar is drawn only on a terminal and the lines per file only into a pipe, so the two runs
  // print the file names in different ways.
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    const ProgramRun run = Batch({"--dark", darkFrame, "-o", "out", canon, reversed}, terminal);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string shown = run.out + run.err;
    // The progress bar's own "\r\x1b[K" is the only escape sequence left.
    std::string rest = shown;
    // Takes out the three bytes of the bar's own sequence wherever they occur; an ESC that is
    // still there afterwards must have come from a file.
    for (std::size_t bar; (bar = rest.find("\x1b[K")) != std::string::npos;) rest.erase(bar, 3);
    EXPECT_EQ(rest.find('\x1b'), std::string::npos) << shown;
    EXPECT_EQ(rest.find('\x07'), std::string::npos) << shown;
    EXPECT_NE(shown.find("\\x1b[2J\\x1b]0;\\x07\\u009bで撮影した画像ではないようです。"), std::string::npos) << shown;
    EXPECT_EQ(rest.find("\u202e"), std::string::npos) << shown;
    EXPECT_EQ(rest.find("\u2066"), std::string::npos) << shown;
    // On a terminal the files have no result lines of their own, so the escaped names are looked
    // for only in the pipe's output.
    if (!terminal) {
      EXPECT_NE(shown.find("a\\x1b[2Jb.jpg: "), std::string::npos) << shown;
      EXPECT_NE(shown.find("b\\u202egpj.exe\\u2066.jpg: "), std::string::npos) << shown;
    }
  }
}

TEST_F(BatchCommand, BrokenFileInTheMiddleFailsAloneAndTheRestIsProcessed) {
  AddInput(kCanon, "a.jpg");
  // A start marker and an APP0 segment that claims 16 bytes but ends after 10, so not even the
  // headers can be read.
  WriteBytes(Input("b.jpg"), Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 3});
  AddInput(kNikon, "c.jpg");
  const ProgramRun run = Batch({"--method", "median", "-o", "out", "in", "in/missing.jpg"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The folder gives three files and the missing path counts as the fourth, so the total is 4 and
  // the failures are 2.
  EXPECT_NE(run.out.find("Processed 2, skipped 0, failed 2 of 4 files."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Failed:\n  in/b.jpg: in/b.jpg を読み込めませんでした。\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  in/missing.jpg: no such file or folder\n"), std::string::npos) << run.out;
  // Without a terminal the progress is a line per file.
  EXPECT_NE(run.out.find("[1/4] in/a.jpg: processed\n"), std::string::npos) << run.out;
  // The broken file keeps its place between the other two, and the reason is the core's own
  // notice, printed on the same line.
  EXPECT_NE(run.out.find("[2/4] in/b.jpg: failed: in/b.jpg を読み込めませんでした。\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(Output("a.jpg")));
  EXPECT_TRUE(fs::exists(Output("c.jpg")));
  EXPECT_FALSE(fs::exists(Output("b.jpg")));
  EXPECT_FALSE(HasStagingLeftovers(Path("out")));
}

// The bytes where two results differ: the saving time's 19 characters at
// most, and not even those within the same second.
std::size_t DifferingBytes(const std::string& a, const std::string& b) {
  const Bytes x = ReadBytes(a), y = ReadBytes(b);
  // Files of different length count as wholly different, which is far more than the 19 bytes the
  // callers allow.
  if (x.size() != y.size()) return std::max(x.size(), y.size());
  std::size_t differing = 0;
  for (std::size_t k = 0; k < x.size(); ++k) differing += x[k] != y[k];
  return differing;
}

// Same results whatever --jobs says, byte for byte but for the saving time.
TEST_F(BatchCommand, JobsWriteTheSameBytesAsOneJob) {
  // Files 0, 2 and 4 are Nikon's and 1 and 3 Canon's, so neighbouring jobs have pictures of
  // different sizes and need not end in the order they began.
  for (int i = 0; i < 5; ++i) AddInput(i % 2 ? kCanon : kNikon, "p" + std::to_string(i) + ".jpg");
  // A failure among the files, so that the order of its line and the summary are compared as well.
  WriteBytes(Input("broken.jpg"), Bytes{0xFF, 0xD8, 0xFF});
  const ProgramRun one = Batch({"--jobs", "1", "--method", "median", "-o", "one", "in"});
  const ProgramRun four = Batch({"--jobs=4", "--method", "median", "-o", "four", "in"});
  EXPECT_EQ(one.status, 1) << one.out << one.err;
  EXPECT_EQ(four.status, 1) << four.out << four.err;
  // The texts must match completely although the two runs write into different folders.
  EXPECT_EQ(four.out, one.out) << "the same lines in the same order";
  for (int i = 0; i < 5; ++i) {
    const std::string name = "p" + std::to_string(i) + ".jpg";
    // The time is written as YYYY:MM:DD HH:MM:SS, which is 19 characters; everything else has to
    // be equal.
    EXPECT_LE(DifferingBytes(Path("one/" + name), Path("four/" + name)), 19u) << name;
  }
}

// The same at 13 megapixels, where the median filter cuts the picture into
// stripes and the codec works in bands: one job on four threads against
// three jobs on one thread each, so that a fault at a stripe's or a band's
// edge shows.
TEST_F(BatchCommand, ThreadsAndJobsWriteTheSameBytesAtThirteenMegapixels) {
  for (int i = 0; i < 3; ++i) AddInput("xiaomi-mi3.jpg", "p" + std::to_string(i) + ".jpg");
  // The plain save and the lossless one write the file in different ways, so each gets its own
  // pair of runs.
  for (const std::vector<std::string>& method : {std::vector<std::string>{"--method", "median"},
                                                 std::vector<std::string>{"--method", "median", "--lossless"}}) {
    SCOPED_TRACE(::testing::PrintToString(method));
    // Both folders go before the next method, or the comparison could read the files of the last
    // one.
    fs::remove_all(Path("threads"));
    fs::remove_all(Path("jobs"));
    std::vector<std::string> threads{"--jobs", "1", "--threads", "4", "-o", "threads", "in"};
    std::vector<std::string> jobs{"--jobs", "3", "--threads", "1", "-o", "jobs", "in"};
    threads.insert(threads.begin(), method.begin(), method.end());
    jobs.insert(jobs.begin(), method.begin(), method.end());
    const ProgramRun a = Batch(threads), b = Batch(jobs);
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    ASSERT_EQ(b.status, 0) << b.out << b.err;
    for (int i = 0; i < 3; ++i) {
      const std::string name = "p" + std::to_string(i) + ".jpg";
      EXPECT_LE(DifferingBytes(Path("threads/" + name), Path("jobs/" + name)), 19u) << name;
    }
  }
}

// A registration waits for runs that read the maps in other processes (a
// batch under GNU Parallel, say) and never rewrites them under their feet.
// The lock is let go only once the registration says it waits, so that the
// order does not hang on how fast the machine is.
TEST_F(BatchCommand, RegistrationWaitsForRunsReadingTheMaps) {
  const std::string darkNoise = MakeDarkExposure("darknoise.jpg");
  // What a reading run holds.
  int held = ::open(Path("home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // A shared lock lets other readers in but keeps a registration out, which needs the maps for
  // itself.
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  bool emptyWhileHeld = false;
  // The last argument is called with what the program has written to stderr so far, while it is
  // still running.
  const ProgramRun run =
      RunProgram({LUMISAN_EXECUTABLE, "--batch", "--register-defects", darkNoise, "--level", "20"}, m_temp.Path(),
                 Environment(), false, [&](const std::string& err) {
                   // held is -1 once the lock is let go, so the steps below run only once however
                   // often the function is called.
                   if (held < 0 || err.find("waiting for another Lumisan process") == std::string::npos) return;
                   // Looked at before the lock is closed: afterwards the registration may start
                   // writing at any moment and the answer would depend on timing.
                   emptyWhileHeld = fs::is_empty(Path("home"));
                   ::close(held);
                   held = -1;
                 });
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Still open here means that the waiting message never came, whatever the status says.
  EXPECT_LT(held, 0) << "the registration did not wait: " << run.err;
  EXPECT_TRUE(emptyWhileHeld) << "the registration wrote while the maps were being read";
  EXPECT_FALSE(fs::is_empty(Path("home"))) << "registered once the lock was let go";
  // Only reached with an open lock when the message did not come. The checks above are EXPECT, not
  // ASSERT, so that this line always runs.
  if (held >= 0) ::close(held);
}

// A registration behind a run that never lets go of the maps (one stopped
// with Ctrl+Z) must neither wait for ever nor wait without a word.
TEST_F(BatchCommand, AHeldMapsLockIsWaitedForVisiblyAndGivenUpOnNamingTheHolder) {
  const std::string darkNoise = MakeDarkExposure("darknoise.jpg");
  const int held = ::open(Path("home").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_SH), 0);
  // The lock is held by the test itself, so its own process number is the one the message must
  // name.
  const std::string pid = std::to_string(::getpid());
  // With --wait 1 the program says first that it waits and then that it gave up; with --wait 0
  // there is only the second message. The Japanese row checks that the process number and the
  // seconds are in the translated texts too.
  const struct {
    const char* locale;
    const char* wait;
    bool waits;
    std::string said;
  } rows[] = {
      {"C.UTF-8", "1", true,
       "lumisan: waiting for another Lumisan process (pid " + pid + ") that holds the defect maps…\n"
       "lumisan: another Lumisan process (pid " + pid + ") still holds the defect maps after 1 seconds; "
       "nothing was done (--wait SECONDS waits longer)\n"},
      {"C.UTF-8", "0", false,
       "lumisan: another Lumisan process (pid " + pid + ") still holds the defect maps after 0 seconds; "
       "nothing was done (--wait SECONDS waits longer)\n"},
      {"ja_JP.UTF-8", "1", true,
       "lumisan: 欠落画素ファイルを使っている別の Lumisan プロセス（pid " + pid + "）を待っています…\n"
       "lumisan: 別の Lumisan プロセス（pid " + pid + "）が 1 秒たっても欠落画素ファイルを使っているため、"
       "何もしませんでした（--wait SECONDS で待つ時間を延ばせます）\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " --wait " + row.wait);
    m_locale = row.locale;
    // The steady clock does not jump when the system time is set during the run.
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun run = Batch({"--register-defects", darkNoise, "--wait", row.wait});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // Compared as a whole, so a waiting message in the --wait 0 row, or one printed twice, would
    // show.
    EXPECT_EQ(run.err, row.said);
    // Only a lower bound is exact; the upper one catches the default minute
    // or a wait for ever, not a slow machine.
    if (row.waits) {
      EXPECT_GE(seconds, 1.0);
    } else {
      EXPECT_LT(seconds, 30.0) << "gave up at once";
    }
    EXPECT_TRUE(fs::is_empty(Path("home"))) << "nothing was registered";
  }
  ::close(held);
}

// Owners, extended attributes and links of shared folders; other users are
// taken on with setpriv, so these need root (as CI runs).
constexpr uid_t kUserA = 1001;
// The setpriv arguments in the tests below spell these numbers out again, as in --reuid=1002 and
// --groups=1001, so they have to be changed together.
constexpr uid_t kUserB = 1002;
constexpr uid_t kUserC = 1003;

// "(none)" tells an attribute that is missing or cannot be read from one that is empty. A value of
// more than 4096 bytes also ends up as "(none)", because the call fails when the buffer is too
// small.
std::string Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  return size < 0 ? std::string("(none)") : value.substr(0, static_cast<std::size_t>(size));
}

// An access ACL in the kernel's xattr form: the owner, the group and the
// others rw-/rw-/r--, and user C rw- (with the mask rw-).
std::string AclGrantingUserC() {
  std::string acl;
  // Low byte first, as the kernel's form demands on every machine; u32 writes its lower half first
  // through it.
  auto u16 = [&](unsigned v) { acl += char(v & 0xFF), acl += char(v >> 8); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(2);  // version
  // The order is fixed: owner, named user, group, mask, others. Permission 6 is rw- and 4 is r--,
  // and ~0u fills the id of entries that name nobody. With the version this makes 4 + 5 * 8 = 44
  // bytes.
  const struct { unsigned tag, perm, id; } entries[] = {
      {0x01, 6, ~0u}, {0x02, 6, kUserC}, {0x04, 6, ~0u}, {0x10, 6, ~0u}, {0x20, 4, ~0u}};
  for (const auto& e : entries) u16(e.tag), u16(e.perm), u32(e.id);
  return acl;
}

// All that saving in place has to carry over, compared as one value so that a single failure shows
// every part side by side.
struct Ownership {
  uid_t owner;
  gid_t group;
  unsigned mode;
  std::string tags;
  std::string acl;
  bool operator==(const Ownership&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ownership& o) {
  return out << o.owner << ":" << o.group << " " << std::oct << o.mode << std::dec << " tags '" << o.tags
             << "' acl of " << o.acl.size() << " bytes";
}
Ownership OwnershipOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky, so
  // folders and files compare by the same numbers.
  return {info.st_uid, info.st_gid, info.st_mode & 07777u, Attribute(path, "user.xdg.tags"),
          Attribute(path, "system.posix_acl_access")};
}

// The same photograph is repaired once by root, who can give the new file back to A, and once by
// B, who cannot. In both cases the group, the mode, the tag and the ACL must survive, for the
// photograph and for its backup.
TEST_F(BatchCommand, SavingInPlaceKeepsOwnerGroupAttributesAndAclWhereTheProcessMay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as other users";
  // User A's photograph, tagged by the desktop and shared with user C, in a
  // folder A's group may write; B, in A's group, repairs it. B cannot give
  // the new file to A, but keeps A's group, so A can still write it.
  const std::string shared = Path("shared");
  fs::create_directory(shared);
  // User B runs the program too and has to reach the photograph, the settings and the maps through
  // these folders.
  for (const std::string& folder : {m_temp.Path(), Path("home"), Path("cfg")}) ::chmod(folder.c_str(), 0777);
  // The user's number serves as the group's number as well, so "A's group" is 1001 throughout.
  ASSERT_EQ(::chown(shared.c_str(), kUserA, kUserA), 0);
  ::chmod(shared.c_str(), 0775);
  const struct {
    const char* who;
    std::vector<std::string> as;  // setpriv's options; empty: this process's user (root)
    uid_t owner;                  // the owner the result gets
  } rows[] = {
      {"root", {}, kUserA},
      {"user B in A's group", {"--reuid=1002", "--regid=1002", "--groups=1001"}, kUserB},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.who);
    // The first row leaves a backup made by root. If it stayed, the second row would find it there
    // and check the wrong owner.
    fs::remove_all(shared + "/Original");
    const std::string photo = shared + "/photo.jpg";
    CopyFile(FixturePath(kCanon), photo);
    ASSERT_EQ(::chown(photo.c_str(), kUserA, kUserA), 0);
    ::chmod(photo.c_str(), 0664);
    const std::string acl = AclGrantingUserC();
    // Set after the chmod. The ACL's mask is rw-, which agrees with the group bits of 0664, so the
    // mode stays the same.
    if (::setxattr(photo.c_str(), "user.xdg.tags", "red,travel", 10, 0) != 0 ||
        ::setxattr(photo.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
      // Only a file system without such attributes skips the test; every other error is a failure.
      ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
      GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes or ACLs";
    }
    const Ownership before = OwnershipOf(photo);

    std::vector<std::string> argv;
    // Without setpriv's options the program is started directly and runs as root.
    if (!row.as.empty()) {
      argv = {"/usr/bin/setpriv"};
      argv.insert(argv.end(), row.as.begin(), row.as.end());
    }
    argv.insert(argv.end(), {LUMISAN_EXECUTABLE, "--batch", "--method", "median", "--in-place", photo});
    const ProgramRun run = RunProgram(argv, m_temp.Path(), Environment());
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The two rows differ only in the owner, because only root may give a file to another user.
    EXPECT_EQ(OwnershipOf(photo), (Ownership{row.owner, kUserA, 0664, "red,travel", acl}));
    EXPECT_EQ(OwnershipOf(shared + "/Original/photo.jpg"), (Ownership{row.owner, kUserA, 0664, "red,travel", acl}))
        << "the backup";
    const Ownership folder = OwnershipOf(shared + "/Original");
    EXPECT_EQ(folder.owner, row.owner) << "the backup folder";
    EXPECT_EQ(folder.group, kUserA);
    EXPECT_EQ(folder.mode, 0775u) << "as the photograph's folder, whatever the umask";
    // Makes sure that the tag was really on the photograph before the run, so that finding it
    // afterwards means something.
    EXPECT_EQ(before.tags, "red,travel");
    // Asks the system as user A with no further groups, so the owner, the group and the ACL are
    // weighed the way a real access would be.
    const ProgramRun writable =
        RunProgram({"/usr/bin/setpriv", "--reuid=1001", "--regid=1001", "--clear-groups", "/usr/bin/test", "-w", photo},
                   m_temp.Path(), {});
    EXPECT_EQ(writable.status, 0) << "user A can still write the photograph";
  }
}

TEST_F(BatchCommand, ALinkInASharedFolderIsFollowedOnlyWhereTheKernelWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make other users' links";
  // Another user's link planted at an output name in a sticky folder that
  // everybody may write must not make the batch overwrite what it names.
  const std::string canon = AddInput(kCanon);
  // The rows follow the rule Linux has for links in sticky folders that everybody may write: a
  // link is followed if it belongs to the user following it or to the folder's owner. The program
  // runs as root here, so "our own" is user 0.
  const struct {
    const char* what;
    unsigned folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  } rows[] = {
      {"another user's link in a sticky shared folder", 01777, 0, kUserA, false},
      {"our own link there", 01777, 0, 0, true},
      {"the folder owner's link there", 01777, kUserA, kUserA, true},
      {"another user's link in a folder that is not sticky", 0777, 0, kUserA, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string out = Path("drop");
    fs::remove_all(out);
    fs::create_directory(out);
    ASSERT_EQ(::chown(out.c_str(), row.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(out.c_str(), row.folderMode), 0);
    const std::string victim = Path("victim.jpg");
    WriteBytes(victim, {'m', 'i', 'n', 'e'});
    const std::string link = out + "/" + kCanon;
    ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
    // lchown changes the link itself; chown would follow it and change the owner of the file it
    // names.
    ASSERT_EQ(::lchown(link.c_str(), row.linkOwner, 0), 0);
    const ProgramRun run = Batch({"--method", "median", "-o", out, canon});
    EXPECT_EQ(run.status, row.followed ? 0 : 1) << run.out << run.err;
    // The named file has to be overwritten exactly when the link is followed, so both directions
    // are checked with one line.
    EXPECT_EQ(ReadBytes(victim) == Bytes({'m', 'i', 'n', 'e'}), !row.followed);
    // Even when it is followed, the link stays a link: the save replaces the file it names and not
    // the link.
    EXPECT_TRUE(fs::is_symlink(link));
    if (!row.followed) {
      EXPECT_NE(run.out.find(link + " is another user's link in a shared folder (sticky and writable by all), "
                                    "which is not followed"),
                std::string::npos)
          << run.out;
    }
  }
}

TEST_F(BatchCommand, InPlaceBacksTheFirstOriginalUpAndKeepsIt) {
  const std::string canon = AddInput(kCanon);
  const std::string upper = AddInput(kNikon, "second.JPEG");
  // Mode 0640, which an ordinary new file would hardly get by itself, so a save that loses the
  // permissions shows.
  fs::permissions(canon, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const Bytes original = ReadBytes(canon);
  // The second round finds Original inside the folder it works on. It must neither process the
  // backups as photographs nor replace them with the results of the first round.
  for (int round = 0; round < 2; ++round) {
    const ProgramRun run = Batch({"--method", "median", "--in-place", "in"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
  }
  EXPECT_EQ(ReadBytes(Input("Original/canon-s40.jpg")), original) << "the first backup is kept";
  EXPECT_EQ(ReadBytes(Input("Original/second.JPEG")), ReadBytes(FixturePath(kNikon)));
  EXPECT_NE(ReadBytes(canon), original);
  EXPECT_EQ(ReadBytes(upper)[1], 0xD8) << "a .JPEG stays a JPEG";
  EXPECT_EQ(fs::status(canon).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(HasStagingLeftovers(Path("in")));
}

TEST_F(BatchCommand, ASecondPhotographUnderAnEarlierOnesNameGetsABackupOfItsOwn) {
  // Process p.jpg, delete it, bring another p.jpg and process it: its
  // original must not be lost, Original/p.jpg being the first photograph.
  const std::string photo = AddInput(kCanon, "p.jpg");
  ASSERT_EQ(Batch({"--method", "median", "--in-place", photo}).status, 0);
  ASSERT_EQ(Batch({"--method", "median", "--in-place", photo}).status, 0);
  // Two runs were made over the same photograph. The second found the program's own result under
  // that name, which needs no backup beside the true original.
  EXPECT_FALSE(fs::exists(Input("Original/p (2).jpg"))) << "a save over our own save is backed up once";
  fs::remove(photo);
  AddInput(kNikon, "p.jpg");
  const ProgramRun run = Batch({"--method", "median", "--in-place", photo});
  // The notice about the second backup's name is only information: the run still ends with status
  // 0.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The first photograph's backup is untouched, and the second photograph went under the next free
  // name instead of taking its place.
  EXPECT_EQ(ReadBytes(Input("Original/p.jpg")), ReadBytes(FixturePath(kCanon)));
  EXPECT_EQ(ReadBytes(Input("Original/p (2).jpg")), ReadBytes(FixturePath(kNikon)));
  EXPECT_NE(run.out.find(photo + "\nは、同じ名前の別の写真のバックアップが既にあるため、\n" + Input("Original/p (2).jpg") +
                         "\nにバックアップしました。"),
            std::string::npos)
      << run.out;
}

TEST_F(BatchCommand, InPlaceWithoutPossibleBackupLeavesTheOriginal) {
  const std::string canon = AddInput(kCanon);
  WriteBytes(Input("Original"), {'x'});  // a file where the backup folder would go
  const ProgramRun run = Batch({"--method", "median", "--force", "--in-place", canon});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  // The one question here that --force does not answer with yes: overwriting without a backup
  // would lose the original for good.
  EXPECT_NE(run.out.find("のバックアップを作成できませんでした（Not a directory）。\n\nバックアップなしで上書き保存しますか？\n→ no"),
            std::string::npos)
      << run.out;
  // The file counts as failed rather than skipped, with the first part of the question as the
  // reason.
  EXPECT_NE(run.out.find("Failed:\n  " + canon + ": " + canon + " のバックアップを作成できませんでした（Not a directory）。"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadBytes(canon), ReadBytes(FixturePath(kCanon)));
}

// Every row must be refused before the first file is opened for writing, so the input is compared
// only once, after all of them have run.
TEST_F(BatchCommand, CommandLinesThatCannotStartTouchNothing) {
  const std::string canon = AddInput(kCanon);
  const Bytes original = ReadBytes(canon);
  const std::string fifo = Path("fifo.jpg");
  // Used as the dark frame below. Nobody ever writes to it, so a program that opened it for
  // reading would hang instead of refusing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } rows[] = {
      {{"--method", "median", "-o", "in", canon}, "is one of the inputs"},
      {{"--method", "median", canon}, "give an output folder with -o DIR, or --in-place"},
      {{"--quality", "19", "-o", "out", canon}, "--quality must be a whole number from 20 to 100"},
      {{"--method", "blur", "-o", "out", canon}, "unknown method 'blur'"},
      {{"--method", "replace", "-o", "out", canon}, "no registered model is selected"},
      {{"--method", "replace", "--model", "X-1x1", "-o", "out", canon}, "no defect map is registered as 'X-1x1'"},
      {{"--method", "dark", "-o", "out", canon}, "no dark frame is registered"},
      {{"--dark", canon + ".missing", "-o", "out", canon}, "does not exist"},
      {{"--dark", fifo, "-o", "out", canon}, "the dark frame " + fifo + " is not a regular file"},
      {{"--dark", FixturePath(kNoModel), "-o", "out", canon},
       "the dark frame " + FixturePath(kNoModel) + " names no camera model in its EXIF block"},
      {{"--method", "median", "-o", "out", "cfg"}, "no JPEG or bitmap files found"},
  };
  for (const auto& row : rows) {
    const ProgramRun run = Batch(row.args);
    // Here the texts are searched in stderr only; stdout is printed just to explain a failure.
    EXPECT_EQ(run.status, 2) << row.error << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadBytes(canon), original);
  EXPECT_FALSE(fs::exists(Output(kCanon)));
  // No backup folder either: a refused run must not even begin to prepare one.
  EXPECT_FALSE(fs::exists(Input("Original")));

  const ProgramRun help = Batch({"--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 is a test for the start of the text, used for every help text in these
  // tests.
  EXPECT_EQ(help.out.rfind("Usage: lumisan --batch [OPTION]... FILE|DIR...\n", 0), 0u) << help.out;
}

TEST_F(BatchCommand, TerminalShowsAProgressBar) {
  const std::string canon = AddInput(kCanon);
  const ProgramRun run = Batch({"--method", "median", "-o", "out", canon}, /*terminal=*/true);
  EXPECT_EQ(run.status, 0) << run.out;
  // The first drawing comes before any work on the file, so it is empty and says 0%. It begins
  // with a carriage return, which lets each later drawing write over the one before.
  EXPECT_NE(run.out.find("\r[------------------------] 1/1 canon-s40.jpg 0%"), std::string::npos) << run.out;
  // Each drawing erases the rest of the line after the percentage, so a shorter one leaves nothing
  // of a longer one behind.
  EXPECT_NE(run.out.find("%\x1b[K"), std::string::npos);
  EXPECT_NE(run.out.find("Processed 1, skipped 0, failed 0 of 1 files."), std::string::npos) << run.out;
}

// Checks the lines per file, the summary, an error and the help text in the second language; the
// status numbers are the same as in English.
TEST_F(BatchCommand, AJapaneseLocaleGetsJapaneseTextsAroundTheCoresOwn) {
  m_locale = "ja_JP.UTF-8";
  AddInput(kCanon, "a.jpg");
  ProgramRun run = Batch({"--method", "median", "-o", "out", "in", "in/missing.jpg"});
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("[1/2] in/a.jpg: 処理しました\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 個のファイルのうち、処理 1、スキップ 0、失敗 1。\n失敗したファイル:\n"
                         "  in/missing.jpg: ファイルもフォルダーもありません\n"),
            std::string::npos)
      << run.out;

  // An error in the command line gives two lines, the fault and where to find help, both
  // translated while the option names stay as they are.
  run = Batch({"--quality", "19", "-o", "out", "in"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "lumisan: --quality には 20 から 100 までの整数を指定してください（'19' は使えません）\n"
            "詳しくは 'lumisan --batch --help' を実行してください。\n");
  EXPECT_EQ(Batch({"--help"}).out.rfind("使い方: lumisan --batch", 0), 0u);
}

TEST_F(BatchCommand, HelpAndVersionNeedNoDisplay) {
  const struct {
    const char* locale;
    const char* option;
    const char* start;
  } rows[] = {
      {"C.UTF-8", "--help", "Usage: lumisan [FILE]...\n"},
      {"C.UTF-8", "-h", "Usage: lumisan [FILE]...\n"},
      {"ja_JP.UTF-8", "--help", "使い方: lumisan [FILE]...\n"},
      {"C.UTF-8", "--version", "lumisan " LUMISAN_VERSION "\n"},
  };
  for (const auto& row : rows) {
    m_locale = row.locale;
    // Started without --batch, so these are the options of the windowed program, answered in an
    // environment that names no display.
    const ProgramRun run = Program({row.option});
    EXPECT_EQ(run.status, 0) << row.option << "\n" << run.err;
    EXPECT_EQ(run.out.rfind(row.start, 0), 0u) << run.out;
  }
}

TEST_F(BatchCommand, AnUnknownOptionIsRefusedWithAShortUsageDisplayOrNot) {
  m_locale = "C.UTF-8";
  for (const bool display : {false, true}) {
    std::vector<std::string> env = Environment();
    // Qt's offscreen platform needs no display, so the window could start in this round; the
    // option has to be refused all the same.
    if (display) env.emplace_back("QT_QPA_PLATFORM=offscreen");
    const ProgramRun run = RunProgram({LUMISAN_EXECUTABLE, "--bogus"}, m_temp.Path(), env);
    EXPECT_EQ(run.status, 2) << display << run.err;
    EXPECT_EQ(run.err,
              "lumisan: unknown option '--bogus'\n"
              "Usage: lumisan [FILE]... | lumisan --batch [OPTION]... FILE|DIR...\n"
              "Try 'lumisan --help' for more information.\n")
        << display;
    // The usage belongs to an error here and goes to stderr only, unlike the answer to --help,
    // which is looked for on stdout.
    EXPECT_EQ(run.out, "");
  }
  m_locale = "ja_JP.UTF-8";
  // The unknown option comes after a file name, so the whole line has to be checked before
  // anything is opened.
  const ProgramRun run = Program({"photo.jpg", "--bogus"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err,
            "lumisan: オプション '--bogus' はありません\n"
            "使い方: lumisan [FILE]... | lumisan --batch [OPTION]... FILE|DIR...\n"
            "詳しくは 'lumisan --help' を実行してください。\n");
}

TEST_F(BatchCommand, MapsBesideTheProgramMoveOnceIntoTheDataFolderBeforeTheyAreUsed) {
  // The maps are put beside the real program, a folder that every test run shares. The process
  // number keeps two runs at the same time from touching each other's files.
  const std::string model = "Moved" + std::to_string(::getpid());
  const std::string name = model + "-480x360";
  ASSERT_EQ(Batch({"--register-defects", MakeDarkExposure("darknoise.jpg"), "--model", model}).status, 0);
  // Where an earlier build kept them.
  const fs::path beside = fs::path(LUMISAN_EXECUTABLE).parent_path();
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"}) fs::rename(Path("home/" + name + suffix), beside / (name + suffix));

  // Done only after the registration, which still needed the home folder. From here on
  // LUMISAN_HOME is empty, and the program uses the folder under HOME that it moves the maps to.
  m_lumisanHome.clear();
  const std::string canon = AddInput(kCanon);
  // (--force: the model's name is not the camera's)
  ProgramRun run = Batch({"--method", "replace", "--model", name, "--force", "-o", "out", canon});
  const fs::path data = fs::path(m_temp.Path()) / ".local/share/Lumisan";
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"}) {
    EXPECT_TRUE(fs::exists(data / (name + suffix))) << suffix;
    EXPECT_FALSE(fs::exists(beside / (name + suffix))) << suffix;
    // Removes what a failed move would leave beside the program. The checks before it are EXPECT,
    // so the clean-up happens in any case.
    fs::remove(beside / (name + suffix));
  }
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The number counts files, not maps: one registration has three, and the message names both
  // folders.
  EXPECT_NE(run.out.find("Moved 3 defect map files from the program's folder " + beside.string() + " to " +
                         data.string() + ", where they are kept now.\n"),
            std::string::npos)
      << run.out;

  run = Batch({"--method", "replace", "--model", name, "--force", "-o", "out", canon});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // The second run finds the maps in their new place and has nothing left to move, so it prints no
  // such line.
  EXPECT_EQ(run.out.find("defect map files"), std::string::npos) << "once: " << run.out;
}

}  // namespace
