// What the window keeps in the settings besides the core's own: the
// dark-frame page's history and the main window's placement.
#include "shell/dark_frame_history.h"
#include "shell/window_placement.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

namespace {

TEST(DarkFrameHistory, KeepsTheLastTwentyOneInReverseComboOrder) {
  CMemoryProfile profile;
  for (int i = 0; i < 25; ++i)
    profile.WriteProfileString("DarkFrame", CString::Formatted("csDarkFrameFileArray %d", i),
                               CString::Formatted("/d/%02d.jpg", i));
  CDarkFrameHistory history;
  history.Load(profile, "/d/current.jpg");
  ASSERT_EQ(history.Entries().size(), 26u);
  EXPECT_EQ(history.Entries().front(), "/d/current.jpg");
  EXPECT_EQ(history.ComboOrder().back(), "/d/current.jpg");
  EXPECT_EQ(history.ComboOrder().front(), "/d/24.jpg");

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
  history.Load(profile, "/d/cur.jpg");
  EXPECT_EQ(history.Entries(), (std::vector<CString>{"/d/cur.jpg", "/d/a.jpg"}));
  history.Save(profile, "/d/b.jpg");
  for (int i = 0; i < 18; ++i)
    EXPECT_EQ(profile.GetProfileString("DarkFrame", CString::Formatted("csDarkFrameFileArray %d", i), "?"), "")
        << i;
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 18", ""), "/d/cur.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 19", ""), "/d/a.jpg");
  EXPECT_EQ(profile.GetProfileString("DarkFrame", "csDarkFrameFileArray 20", ""), "/d/b.jpg");
}

TEST(WindowPlacement, RestoreClampsToTheScreen) {
  struct Case {
    const char* name;
    int width, height, left, top;  // stored; -1 for none
    WindowPlacement expected;
  } cases[] = {
      {"empty profile", -1, -1, -1, -1, {1920, 1080, 0, 0}},
      {"too small", 200, 200, 10, 20, {400, 300, 10, 20}},
      {"too large", 5000, 5000, 0, 0, {1920, 1080, 0, 0}},
      {"left near the far edge", 800, 600, 1920 - 50, 0, {800, 600, 0, 0}},
      {"left at the margin", 800, 600, 1920 - 100, 1080 - 100, {800, 600, 1820, 980}},
      {"negative corner", 800, 600, -5, -1, {800, 600, 0, 0}},
  };
  for (const Case& c : cases) {
    CMemoryProfile profile;
    if (c.width >= 0) profile.WriteProfileInt("Window", "Window size cx", c.width);
    if (c.height >= 0) profile.WriteProfileInt("Window", "Window size cy", c.height);
    if (c.left != -1) profile.WriteProfileInt("Window", "Window pos x", c.left);
    if (c.top != -1) profile.WriteProfileInt("Window", "Window pos y", c.top);
    const WindowPlacement p = RestorePlacement(profile, 1920, 1080);
    EXPECT_EQ(p.width, c.expected.width) << c.name;
    EXPECT_EQ(p.height, c.expected.height) << c.name;
    EXPECT_EQ(p.left, c.expected.left) << c.name;
    EXPECT_EQ(p.top, c.expected.top) << c.name;
  }
}

}  // namespace
