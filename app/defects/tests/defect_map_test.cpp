/*
 * Checks how defect maps are named, saved, loaded, listed and chosen for a picture. Most tests
 * write maps or raw bytes into the bench's temporary program folder, then read them back through
 * the public functions and look at the map, the folder and the recorded messages. Maps are told
 * apart by their first position, which works as a marker for the file a load really read. A load
 * that does not succeed must leave the caller's map as it was. One test forks a second process,
 * because the lock on the program folder is meant to work between processes.
 */
#include "defects/defect_map.h"

#include "defects/defect_map_file.h"
#include "defect_test_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace {

// Builds a small map with two defects. The size is 2272 x 1704 whatever the name says, and count
// has to agree with the two positions and two values.
DefectMap MapNamed(const char* name, std::uint32_t firstPosition) {
  DefectMap map;
  map.width = 2272;
  map.height = 1704;
  map.positions = {firstPosition, 0x00020002};
  map.values = {0x00FFFFFF, 0x00808080};
  map.modelSize = name;
  map.level = 12;
  map.count = 2;
  return map;
}

TEST(DefectMap, SavesUnderTheSuffixOfEachOrientation) {
  DefectTestBench bench;
  // Orientation 2 is none of the three named ones and falls back to the landscape suffix.
  const struct { int orientation; const char* file; } rows[] = {
      {kLandscape, "M-2272x1704.ccd"},
      {kPortraitRight, "M-2272x1704.Rccd"},
      {kPortraitLeft, "M-2272x1704.Lccd"},
      {2, "M-2272x1704.ccd"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.orientation);
    // The orientation goes into the first position, so the four maps differ and a file written
    // under the wrong suffix would show.
    const DefectMap map = MapNamed("M-2272x1704", 0x00010000u + row.orientation);
    ASSERT_TRUE(SaveDefectMap(map, "M-2272x1704", row.orientation));
    EXPECT_EQ(ReadFileBytes(bench.Home(row.file)), EncodeDefectMap(map));
    EXPECT_EQ(MapFilePath("M-2272x1704", row.orientation), bench.Home(row.file).c_str());
  }
  // Four saves leave three files, since the map for orientation 2 replaced the landscape one. The
  // exact listing also shows that saving leaves no helper files behind.
  EXPECT_EQ(FolderListing(bench.home.Path()),
            (std::vector<std::string>{"M-2272x1704.Lccd", "M-2272x1704.Rccd", "M-2272x1704.ccd"}));
}

TEST(DefectMap, LoadReplacesTheWholeMap) {
  DefectTestBench bench;
  const DefectMap saved = MapNamed("M-2272x1704", 0x00050005);
  ASSERT_TRUE(SaveDefectMap(saved, "M-2272x1704", kPortraitLeft));
  // Starts from a filled map, so values left over from before the load would be noticed.
  DefectMap map = MapNamed("old", 1);
  EXPECT_EQ(LoadDefectMap(map, "M-2272x1704", kPortraitLeft), MapLoadResult::Loaded);
  EXPECT_EQ(map.positions, saved.positions);
  EXPECT_EQ(map.modelSize, "M-2272x1704");
  EXPECT_EQ(map.level, 12);
  EXPECT_TRUE(bench.ui.events.empty());
}

// A map load waits while a registration in another process (a second
// window, a batch) holds the program folder, and then reads the map that
// registration wrote.
TEST(DefectMap, LoadWaitsForARegistrationInAnotherProcess) {
  DefectTestBench bench;
  ASSERT_TRUE(SaveDefectMap(MapNamed("M-2272x1704", 0x00010001), "M-2272x1704", kLandscape));
  // Two marker files carry the order of events between the processes. They lie outside the program
  // folder.
  const std::string locked = bench.files.File("locked"), released = bench.files.File("released");
  const pid_t registration = ::fork();
  ASSERT_GE(registration, 0);
  if (registration == 0) {
    // The lock is a flock on the folder itself, so no separate lock file is needed.
    const int fd = ::open(bench.home.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The child leaves through _exit, so it runs neither the rest of the test nor the bench's
    // destructor, which belong to the parent.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    // Written once the lock is held. The parent waits for this file, so its load starts while the
    // folder is locked, and the pause after it gives a load that did not wait time to read the old
    // map.
    WriteFileBytes(locked, {});
    ::usleep(500 * 1000);
    if (!SaveDefectMap(MapNamed("M-2272x1704", 0x00090009), "M-2272x1704", kLandscape)) ::_exit(1);
    // Written before the lock is released, so a load that waited for the lock must find this file
    // afterwards.
    WriteFileBytes(released, {});
    ::_exit(0);  // closing the folder releases the lock
  }
  while (!std::filesystem::exists(locked)) ::usleep(1000);
  DefectMap map;
  EXPECT_EQ(LoadDefectMap(map, "M-2272x1704", kLandscape), MapLoadResult::Loaded);
  EXPECT_TRUE(std::filesystem::exists(released)) << "the map was read while a registration held the folder";
  EXPECT_EQ(map.positions.front(), 0x00090009u) << "the registration's map";
  int status = 0;
  ::waitpid(registration, &status, 0);
  // The child exits with 1 if it could not take the lock or save, so its status has to be checked
  // as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DefectMap, MissingPortraitFileKeepsTheLandscapeMap) {
  DefectTestBench bench;
  ASSERT_TRUE(SaveDefectMap(MapNamed("M-2272x1704", 0x00070007), "M-2272x1704", kLandscape));
  DefectMap map;
  ASSERT_EQ(LoadDefectMap(map, "M-2272x1704", kLandscape), MapLoadResult::Loaded);
  // A missing file is a normal result, unlike a damaged one: the landscape map stays in use and no
  // message appears.
  EXPECT_EQ(LoadDefectMap(map, "M-2272x1704", kPortraitRight), MapLoadResult::NotFound);
  EXPECT_EQ(map.positions.front(), 0x00070007u);
  EXPECT_EQ(map.modelSize, "M-2272x1704");
  EXPECT_TRUE(bench.ui.events.empty());
}

TEST(DefectMap, DamagedFileIsReportedOnceAndChangesNothing) {
  DefectTestBench bench;
  const Bytes good = EncodeDefectMap(MapNamed("M-1x1", 0x00030003));
  // The rows cover a map cut off after 40 bytes, a file without any bytes, and 100 bytes that are
  // no map at all.
  const struct { const char* what; Bytes bytes; } rows[] = {
      {"truncated", Bytes(good.begin(), good.begin() + 40)},
      {"empty", {}},
      {"not a map", Bytes(100, 0xAB)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    bench.ui.events.clear();
    WriteFileBytes(bench.Home("M-1x1.ccd"), row.bytes);
    DefectMap map = MapNamed("previous", 0x00090009);
    EXPECT_EQ(LoadDefectMap(map, "M-1x1", kLandscape), MapLoadResult::Damaged);
    EXPECT_EQ(map.modelSize, "previous");
    EXPECT_EQ(map.positions.front(), 0x00090009u);
    // The width is compared too, because a loader that filled in the header before finding the
    // damage would already have changed it.
    EXPECT_EQ(map.width, 2272);
    const auto messages = bench.ui.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(bench.Home("M-1x1.ccd")), std::string::npos) << messages[0];
    EXPECT_TRUE(bench.ui.Questions().empty());
  }
}

TEST(DefectMap, RefusesNamesThatLeaveTheFolder) {
  DefectTestBench bench;
  // Refused are both kinds of slash, two dots in a row even inside a name, and control characters.
  // The last name needs its explicit length of 11, or the string would end at the zero byte after
  // M.
  const std::string unsafe[] = {
      "../M-1x1", "a/b-1x1", "a\\b-1x1", "..", "M..-1x1", "M\n-1x1", "M\t-1x1", "M\x7f-1x1",
      std::string("M\0/../x-1x1", 11),
  };
  for (const std::string& text : unsafe) {
    SCOPED_TRACE(text);
    const CString name(text);
    EXPECT_FALSE(IsSafeRegisteredName(name));
    EXPECT_TRUE(MapFilePath(name, kLandscape).IsEmpty());
    EXPECT_FALSE(SaveDefectMap(MapNamed("x", 1), name, kLandscape));
    DefectMap map = MapNamed("kept", 1);
    EXPECT_EQ(LoadDefectMap(map, name, kLandscape), MapLoadResult::UnsafeName);
    EXPECT_EQ(map.modelSize, "kept");
  }
  // The refused saves must not have left anything in the folder.
  EXPECT_TRUE(FolderListing(bench.home.Path()).empty());
  // Spaces, Japanese text, a single dot and even the empty name are accepted.
  for (const char* name : {"Canon PowerShot S40-2272x1704", "キヤノン EOS.5-1x1", "NIKON D100-3008x2000", ""})
    EXPECT_TRUE(IsSafeRegisteredName(name)) << name;
}

TEST(DefectMap, ListsEachRegisteredNameOnce) {
  DefectTestBench bench;
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"})
    WriteFileBytes(bench.Home(std::string("S40-2272x1704") + suffix), {1});
  WriteFileBytes(bench.Home("E4600-2288x1712.ccd"), {1});
  // A name counts through its landscape file, so one with just a portrait map is not listed. The
  // bare suffix and the folder below are passed over too.
  WriteFileBytes(bench.Home("only-portrait-1x2.Rccd"), {1});
  WriteFileBytes(bench.Home("notes.txt"), {1});
  WriteFileBytes(bench.Home(".ccd"), {1});
  std::filesystem::create_directory(bench.Home("folder.ccd"));
  std::vector<CString> names = ListRegisteredModels();
  // Sorted here so that the test does not depend on the order in which the folder is read.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<CString>{"E4600-2288x1712", "S40-2272x1704"}));
}

TEST(DefectMap, ChoosesTheOrientationByShape) {
  // A picture counts as portrait when it is higher than wide, and the flag then picks the side.
  // Square and 0 x 0 pictures count as landscape whatever the flag says.
  const struct { int width, height; bool portraitRight; int expected; } rows[] = {
      {1704, 2272, true, kPortraitRight}, {1704, 2272, false, kPortraitLeft}, {2272, 1704, true, kLandscape},
      {2272, 1704, false, kLandscape},    {1000, 1000, true, kLandscape},     {0, 0, true, kLandscape},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ChooseOrientation(row.width, row.height, row.portraitRight), row.expected)
        << row.width << " x " << row.height << " right " << row.portraitRight;
}

TEST(DefectMap, LoadsTheMapOfTheImageOrientation) {
  DefectTestBench bench;
  bench.settings.m_csCCDModelSize = "M-640x480";
  const int orientations[] = {kLandscape, kPortraitRight, kPortraitLeft};
  for (const int orientation : orientations)
    ASSERT_TRUE(SaveDefectMap(MapNamed("M-640x480", 0x00010000u + orientation), "M-640x480", orientation));
  // The last digit of the expected position is the orientation saved above: 0 landscape, 1
  // portrait right, 3 portrait left.
  const struct { const char* file; bool portraitRight; std::uint32_t first; } rows[] = {
      {"no-make-mm.jpg", true, 0x00010001},   // 480 x 640: portrait
      {"no-make-mm.jpg", false, 0x00010003},
      {"canon-s40.jpg", true, 0x00010000},    // 480 x 360: landscape
      {"missing.jpg", false, 0x00010000},     // unreadable: 0 x 0, landscape
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    bench.settings.m_bPortraitRight = row.portraitRight;
    DefectMap map;
    EXPECT_EQ(LoadMapForImage(map, bench.settings, FixturePath(row.file).c_str()), MapLoadResult::Loaded);
    EXPECT_EQ(map.positions.front(), row.first);
  }
}

}  // namespace
