/*
 * Checks how settings pass between a Settings object and a profile, with CMemoryProfile holding
 * the stored values in memory. WriteSettings is compared with the fixed key list below, and
 * ReadSettings is tried on an empty profile, on one just written and on hand-made entries. The
 * last test uses a profile that logs its reads to pin down the moment at which ReadSettings calls
 * its hook.
 */
#include "core/settings.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stored names are what existing profiles hold; a renamed key silently
// loses the user's setting.
const std::vector<std::string> kKeysInOrder = {
    "CCD/m_csCCDModelSize",          "CCD/m_nCCDLimit",
    "Backup/m_bBackupOverWrite",     "Backup/m_bBackupSaveAs",
    "Backup/m_csBackupFolder",       "Check/m_bCCD_ModelCheck",
    "Check/m_bCCD_SizeCheck",        "Save/m_nJpegQuality",
    "Settings/m_bPortraitRight",     "DarkFrame/m_csDarkFrameFileName",
    "DarkFrame/m_csDarkFrameModel",  "DarkFrame/m_nDarkFrameImageWidth",
    "DarkFrame/m_nDarkFrameImageHeight", "Settings/m_bFitWindow",
    "Settings/m_nMethod",            "Settings/m_bMarkLightPixel",
    "Save/m_bLosslessSave",          "Settings/m_bInterpolate",
    "CCD/m_bPerChannel",
};

TEST(Settings, EmptyProfileGivesTheDefaults) {
  CMemoryProfile profile;
  Settings s;
  // These two start away from their defaults of 3 and "Original", so the checks show that a
  // missing key resets a field and does not just leave it alone.
  s.m_nMethod = 1;
  s.m_csBackupFolder = "x";
  ReadSettings(profile, s);
  EXPECT_EQ(s.m_csCCDModelSize, "");
  EXPECT_EQ(s.m_nCCDLimit, 10);
  EXPECT_TRUE(s.m_bBackupOverWrite);
  EXPECT_TRUE(s.m_bBackupSaveAs);
  EXPECT_EQ(s.m_csBackupFolder, "Original");
  EXPECT_TRUE(s.m_bCCD_ModelCheck);
  EXPECT_TRUE(s.m_bCCD_SizeCheck);
  EXPECT_EQ(s.m_nJpegQuality, 85);
  EXPECT_TRUE(s.m_bPortraitRight);
  EXPECT_EQ(s.m_csDarkFrameFileName, "");
  EXPECT_EQ(s.m_csDarkFrameModel, "");
  EXPECT_EQ(s.m_nDarkFrameImageWidth, 0);
  EXPECT_EQ(s.m_nDarkFrameImageHeight, 0);
  EXPECT_TRUE(s.m_bFitWindow);
  EXPECT_EQ(s.m_nMethod, 3);
  EXPECT_TRUE(s.m_bMarkLightPixel);
  EXPECT_FALSE(s.m_bLosslessSave);
  EXPECT_FALSE(s.m_bInterpolate);
  EXPECT_FALSE(s.m_bPerChannel);
}

TEST(Settings, WritesEveryKeyInTableOrder) {
  CMemoryProfile profile;
  WriteSettings(profile, Settings());
  std::vector<std::string> written;
  // The log keeps the order of writing, so the comparison catches a moved key as well as a
  // renamed, missing or extra one.
  for (const CString& entry : profile.WriteLog()) written.push_back(entry.str());
  EXPECT_EQ(written, kKeysInOrder);
  // A table row that wrote nothing would slip past the comparison above but not past this count.
  EXPECT_EQ(SettingsTable().size(), kKeysInOrder.size());
}

TEST(Settings, RoundTripsChangedValuesAndStoresFlagsAsZeroOrOne) {
  Settings s;
  // Text outside ASCII has to come back unchanged too.
  s.m_csCCDModelSize = "キヤノン S40-2272x1704";
  s.m_nCCDLimit = 37;
  // The changed values differ from the defaults, so a key that was not stored would come back as
  // its default and fail below. m_bBackupOverWrite stays at its default to show that its
  // neighbour's change does not spill over.
  s.m_bBackupSaveAs = false;
  s.m_bCCD_SizeCheck = false;
  s.m_nJpegQuality = 100;
  s.m_bPortraitRight = false;
  s.m_csDarkFrameFileName = "/photos/dark.jpg";
  s.m_nDarkFrameImageWidth = 2272;
  s.m_nMethod = 1;
  s.m_bMarkLightPixel = false;
  s.m_bLosslessSave = true;
  s.m_bInterpolate = true;
  s.m_bPerChannel = true;
  CMemoryProfile profile;
  WriteSettings(profile, s);
  // Read as text to see the stored form itself; "?" would reveal a missing key.
  EXPECT_EQ(profile.GetProfileString("Settings", "m_bPortraitRight", "?"), "0");
  EXPECT_EQ(profile.GetProfileString("Settings", "m_bFitWindow", "?"), "1");

  Settings back;
  ReadSettings(profile, back);
  EXPECT_EQ(back.m_csCCDModelSize, s.m_csCCDModelSize);
  EXPECT_EQ(back.m_nCCDLimit, 37);
  EXPECT_FALSE(back.m_bBackupSaveAs);
  EXPECT_TRUE(back.m_bBackupOverWrite);
  EXPECT_FALSE(back.m_bCCD_SizeCheck);
  EXPECT_EQ(back.m_nJpegQuality, 100);
  EXPECT_FALSE(back.m_bPortraitRight);
  EXPECT_EQ(back.m_csDarkFrameFileName, "/photos/dark.jpg");
  EXPECT_EQ(back.m_nDarkFrameImageWidth, 2272);
  EXPECT_EQ(back.m_nMethod, 1);
  EXPECT_FALSE(back.m_bMarkLightPixel);
  EXPECT_TRUE(back.m_bLosslessSave);
  EXPECT_TRUE(back.m_bInterpolate);
  EXPECT_TRUE(back.m_bPerChannel);
}

TEST(Settings, AnyNonZeroFlagIsOn) {
  CMemoryProfile profile;
  profile.WriteProfileInt("Settings", "m_bFitWindow", 5);
  // This flag is on by default, so the test also shows that a stored 0 is not mistaken for a
  // missing key.
  profile.WriteProfileInt("Check", "m_bCCD_ModelCheck", 0);
  Settings s;
  ReadSettings(profile, s);
  EXPECT_TRUE(s.m_bFitWindow);
  EXPECT_FALSE(s.m_bCCD_ModelCheck);
}

// Records which keys the profile had been asked for when the hook ran.
class RecordingProfile : public CMemoryProfile {
 public:
  // Logs the key and then passes the call on, so ReadSettings still gets the real values. Both
  // getters append to the same list, which keeps the order across numbers and texts; the section
  // is not logged.
  int GetProfileInt(const CString& section, const CString& key, int fallback) override {
    reads.push_back(key.str());
    return CMemoryProfile::GetProfileInt(section, key, fallback);
  }
  CString GetProfileString(const CString& section, const CString& key, const CString& fallback) override {
    reads.push_back(key.str());
    return CMemoryProfile::GetProfileString(section, key, fallback);
  }
  std::vector<std::string> reads;
};

TEST(Settings, HookRunsRightAfterTheRegisteredNameIsRead) {
  RecordingProfile profile;
  profile.WriteProfileString("CCD", "m_csCCDModelSize", "M-640x480");
  std::vector<std::string> readsAtHook;
  CString nameAtHook;
  int calls = 0;
  Settings s;
  ReadSettings(profile, s, [&](const Settings& current) {
    ++calls;
    // The list is copied inside the hook because it goes on growing once the hook returns.
    readsAtHook = profile.reads;
    nameAtHook = current.m_csCCDModelSize;
  });
  EXPECT_EQ(calls, 1);
  // Just one key had been read, so a hook must not rely on the other fields of current: their
  // stored values come later.
  EXPECT_EQ(readsAtHook, std::vector<std::string>{"m_csCCDModelSize"});
  EXPECT_EQ(nameAtHook, "M-640x480");
  // Reading goes on after the hook, and the total of 19 matches one read for each key.
  EXPECT_EQ(profile.reads.size(), kKeysInOrder.size());
}

}  // namespace
