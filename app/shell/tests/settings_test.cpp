// The settings file as the batch reads it (through the window's QSettings),
// and what the window keeps there besides the core's own: the dark-frame
// page's history and the main window's placement.
#include "core/testing/temp_folder.h"
#include "shell/dark_frame_history.h"
#include "shell/qsettings_profile.h"
#include "shell/window_placement.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace {

// Set by main() before Qt fixes the settings folder for the process.
std::string g_configHome;

// Has to name the same file QSettings picks under XDG_CONFIG_HOME. If the two drifted apart, the
// tests would inspect a file the profiles never touch.
std::string SettingsPath() { return g_configHome + "/Orvanta/Lumisan.conf"; }

// The parent folder is created first because SetUp removes it and ofstream does not create
// folders. The temporary stream closes at the end of its statement, so the text is in the file on
// return.
void WriteText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SettingsFile : public ::testing::Test {
 protected:
  // The tests of one process share a single settings path, so values left by one would reach the
  // next. remove_all also copes with a missing folder, and with the directory one test puts in the
  // file's place.
  void SetUp() override { fs::remove_all(g_configHome + "/Orvanta"); }
};

TEST_F(SettingsFile, ReadsTheWindowsValuesAndWritesOnlyOnSave) {
  // Seeds an escaped value that neither class is asked to change. The last check looks for the
  // same bytes, line end included, so Save must carry the entry through without re-encoding it.
  WriteText(SettingsPath(), "[Other]\nraw=@ByteArray(\\0\\x1)\n");
  {
    CQSettingsProfile window;
    // Comma, quotes, equals sign and semicolon can all mean something in an INI file, so this
    // value only survives if writer and reader agree on the escaping.
    window.WriteProfileString("CCD", "m_csCCDModelSize", "Canon, \"EOS\" = x;-640x480");
    window.WriteProfileInt("Save", "m_nJpegQuality", 93);
    window.WriteProfileString("Window", "blob", "kept");
    window.Sync();
  }
  CQSettingsFile batch;
  ASSERT_TRUE(batch.Load()) << batch.Path().str();
  EXPECT_EQ(batch.Path(), CString(SettingsPath()));
  EXPECT_EQ(batch.GetProfileString("CCD", "m_csCCDModelSize", ""), "Canon, \"EOS\" = x;-640x480");
  EXPECT_EQ(batch.GetProfileInt("Save", "m_nJpegQuality", 0), 93);
  // This key was not stored, so the caller's default comes back. The write below uses 1, which
  // differs from that default, so the next read shows that the pending value is seen.
  EXPECT_EQ(batch.GetProfileInt("Settings", "m_nMethod", 3), 3);

  const std::string before = ReadText(SettingsPath());
  batch.WriteProfileInt("Settings", "m_nMethod", 1);
  batch.WriteProfileString("CCD", "m_csCCDModelSize", "S40-480x360");
  EXPECT_EQ(batch.GetProfileInt("Settings", "m_nMethod", 3), 1);
  EXPECT_EQ(batch.GetProfileString("CCD", "m_csCCDModelSize", ""), "S40-480x360");
  EXPECT_EQ(ReadText(SettingsPath()), before) << "nothing is written before Save";

  // The window changes another value meanwhile: Save keeps it.
  {
    // Written after the batch has loaded, so the batch's copy lacks this value. A Save that simply
    // dumped its copy would lose the 40.
    CQSettingsProfile window;
    window.WriteProfileInt("Window", "Window pos x", 40);
    window.Sync();
  }
  ASSERT_TRUE(batch.Save());
  // A fresh profile reads back three sources: the batch's pending writes, the value from the
  // second window, and "kept" from the first.
  CQSettingsProfile reread;
  EXPECT_EQ(reread.GetProfileInt("Settings", "m_nMethod", 3), 1);
  EXPECT_EQ(reread.GetProfileString("CCD", "m_csCCDModelSize", ""), "S40-480x360");
  EXPECT_EQ(reread.GetProfileInt("Window", "Window pos x", 0), 40);
  EXPECT_EQ(reread.GetProfileString("Window", "blob", ""), "kept");
  EXPECT_NE(ReadText(SettingsPath()).find("raw=@ByteArray(\\0\\x1)\n"), std::string::npos) << ReadText(SettingsPath());
}

TEST_F(SettingsFile, AMissingFileIsEmptyAndMadeOnSave) {
  CQSettingsFile batch;
  // A missing file counts as a successful load, unlike the unreadable one in the next test.
  ASSERT_TRUE(batch.Load());
  EXPECT_EQ(batch.GetProfileInt("Save", "m_nJpegQuality", 85), 85);
  batch.WriteProfileInt("Save", "m_nJpegQuality", 70);
  ASSERT_TRUE(batch.Save());
  EXPECT_NE(ReadText(SettingsPath()).find("m_nJpegQuality=70"), std::string::npos) << ReadText(SettingsPath());
}

TEST_F(SettingsFile, AnUnreadableFileGivesTheDefaultsAndIsNotWrittenOver) {
  // A folder where the file should be: unreadable even for root.
  fs::create_directories(SettingsPath());
  CQSettingsFile batch;
  const IoResult loaded = batch.Load();
  ASSERT_FALSE(loaded);
  EXPECT_NE(loaded.reason().find(SettingsPath()), std::string::npos) << loaded.reason();
  EXPECT_EQ(batch.GetProfileInt("Save", "m_nJpegQuality", 85), 85);
  // The write itself reports nothing; the failure has to surface in Save, which must leave the
  // folder standing.
  batch.WriteProfileInt("Save", "m_nJpegQuality", 70);
  EXPECT_FALSE(batch.Save());
  EXPECT_TRUE(fs::is_directory(SettingsPath()));
}

TEST(DarkFrameHistory, KeepsTheLastTwentyOneInReverseComboOrder) {
  CMemoryProfile profile;
  for (int i = 0; i < 25; ++i)
    profile.WriteProfileString("DarkFrame", CString::Formatted("csDarkFrameFileArray %d", i),
                               CString::Formatted("/d/%02d.jpg", i));
  // Load puts the current file first and the stored ones after it in key order: 1 + 25 = 26
  // entries. ComboOrder is the reverse, so the highest key comes first and the current file last.
  CDarkFrameHistory history;
  history.Load(profile, "/d/current.jpg");
  ASSERT_EQ(history.Entries().size(), 26u);
  EXPECT_EQ(history.Entries().front(), "/d/current.jpg");
  EXPECT_EQ(history.ComboOrder().back(), "/d/current.jpg");
  EXPECT_EQ(history.ComboOrder().front(), "/d/24.jpg");

  // Save appends the new file and keeps the last 21 entries: 27 - 21 = 6 are dropped, the current
  // file and 00 to 04. Index 6 is therefore 05.jpg and goes to key 0. Saving also empties the
  // history.
  history.Save(profile, "/d/new.jpg");
  // 27 entries: indices 6..26 under keys 0..20.
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 0", "?"), "/d/05.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 19", "?"), "/d/24.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 20", "?"), "/d/new.jpg");
  EXPECT_TRUE(history.Entries().empty());
}

TEST(DarkFrameHistory, FewFilesLeaveTheFirstKeysEmpty) {
  CMemoryProfile profile;
  profile.WriteProfileString("DarkFrame", "csDarkFrameFileArray 7", "/d/a.jpg");
  profile.WriteProfileString("DarkFrame", "csDarkFrameFileArray 9", "/d/cur.jpg");  // the current one
  CDarkFrameHistory history;
  // Key 9 holds the current file, which is already in front, so it is not listed twice. The gaps
  // between the stored keys add no entries.
  history.Load(profile, "/d/cur.jpg");
  EXPECT_EQ(history.Entries(), (std::vector<CString>{"/d/cur.jpg", "/d/a.jpg"}));
  history.Save(profile, "/d/b.jpg");
  // Three entries are aligned to the end, at keys 21 - 3 = 18 to 20, and the keys before them are
  // blanked, including the old key 7. The "?" default tells a key stored as empty from one not
  // stored.
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(profile.GetProfileString("DarkFrame", CString::Formatted("csDarkFrameFileArray %d", i), "?"), "")
        << i;
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 18", ""), "/d/cur.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 19", ""), "/d/a.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 20", ""), "/d/b.jpg");
}

TEST(WindowPlacement, RestoreClampsToTheScreen) {
  // A left of 1870 is less than 100 from the far edge and falls back to 0. At 1820 it is kept but
  // moved in to 1920 - 800 = 1120, and the top likewise to 1080 - 600 = 480.
  struct Case {
    const char* name;
    int width, height, left, top;  // stored; -1 for none
    WindowPlacement expected;
  } cases[] = {
      {"empty profile", -1, -1, -1, -1, {1920, 1080, 0, 0}},
      {"too small", 200, 200, 10, 20, {400, 300, 10, 20}},
      {"too large", 5000, 5000, 0, 0, {1920, 1080, 0, 0}},
      {"left near the far edge", 800, 600, 1920 - 50, 0, {800, 600, 0, 0}},
      {"left at the margin: moved in", 800, 600, 1920 - 100, 1080 - 100, {800, 600, 1120, 480}},
      {"hanging over the far edges", 640, 480, 1500, 900, {640, 480, 1280, 600}},
      {"negative corner", 800, 600, -5, -1, {800, 600, 0, 0}},
  };
  for (const Case& c : cases) {
    CMemoryProfile profile;
    if (c.width >= 0) profile.WriteProfileInt("Window", "Window size cx", c.width);
    if (c.height >= 0) profile.WriteProfileInt("Window", "Window size cy", c.height);
    // Compared with -1 rather than tested for a negative, so that the corner at -5 does get
    // stored.
    if (c.left != -1) profile.WriteProfileInt("Window", "Window pos x", c.left);
    if (c.top != -1) profile.WriteProfileInt("Window", "Window pos y", c.top);
    const WindowPlacement p = RestorePlacement(profile, CRect(0, 0, 1920, 1080));
    EXPECT_EQ(p.width, c.expected.width) << c.name;
    EXPECT_EQ(p.height, c.expected.height) << c.name;
    EXPECT_EQ(p.left, c.expected.left) << c.name;
    EXPECT_EQ(p.top, c.expected.top) << c.name;
    EXPECT_FALSE(p.maximized) << c.name;
  }
}

// A panel at the top or left makes the available area start away from 0;
// the window never goes under it. The maximised state travels beside the
// normal rectangle.
TEST(WindowPlacement, TheAvailableAreaAndTheMaximisedStateRoundTrip) {
  // The area runs from (64, 30) to (1280, 1024). An empty profile must land on its corner, not at
  // 0.
  const CRect area(64, 30, 64 + 1216, 30 + 994);
  CMemoryProfile profile;
  EXPECT_EQ(RestorePlacement(profile, area).left, 64);
  EXPECT_EQ(RestorePlacement(profile, area).top, 30);
  // The saved corner (10, 10) lies outside the area, so only the position moves; 700 x 500 fits
  // and is kept.
  SavePlacement(profile, {700, 500, 10, 10, true});
  const WindowPlacement p = RestorePlacement(profile, area);
  EXPECT_EQ(p.left, 64);
  EXPECT_EQ(p.top, 30);
  EXPECT_EQ(p.width, 700);
  EXPECT_EQ(p.height, 500);
  EXPECT_TRUE(p.maximized);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt fixes the settings folder at its first use in the process.
  CTempFolder config;
  // The folder object is a local of main, so it outlives the test run below.
  g_configHome = config.Path();
  ::setenv("XDG_CONFIG_HOME", g_configHome.c_str(), 1);
  return RUN_ALL_TESTS();
}
