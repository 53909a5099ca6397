/*
 * Drives defaults, loading and saving of the settings from one constant table, so the three cannot
 * disagree about a key or its fallback. Each row ties a profile section and key to a member
 * pointer into Settings, and the per-row helpers switch on the row's type to pick the pointer to
 * go through. The constructor, ReadSettings and WriteSettings are plain loops over that table,
 * which makes row order the order of profile access. No state is kept here besides the constant
 * table.
 */
#include "core/settings.h"

#include <platform/profile.h>

#include <array>

namespace {

constexpr SettingEntry Text(const char* section, const char* key, const char* fallback,
                            CString Settings::*member) {
  return {section, key, SettingType::String, fallback, 0, member, nullptr, nullptr};
}
constexpr SettingEntry Number(const char* section, const char* key, int fallback, int Settings::*member) {
  return {section, key, SettingType::Int, nullptr, fallback, nullptr, member, nullptr};
}
// The fallback is kept as 1 or 0 in defaultNumber, the field Int rows use too, because flags are
// stored as integers in the profile.
constexpr SettingEntry Flag(const char* section, const char* key, bool fallback, bool Settings::*member) {
  return {section, key, SettingType::Flag, nullptr, fallback ? 1 : 0, nullptr, nullptr, member};
}

// A new field of Settings needs a row here: the constructor assigns only what the table lists, so
// an int or bool without one would start indeterminate. Changing a section or key makes values
// stored under the old name go unread, and the fallback applies instead.
const std::array kTable = {
    Text("CCD", "m_csCCDModelSize", "", &Settings::m_csCCDModelSize),
    Number("CCD", "m_nCCDLimit", 10, &Settings::m_nCCDLimit),
    Flag("Backup", "m_bBackupOverWrite", true, &Settings::m_bBackupOverWrite),
    Flag("Backup", "m_bBackupSaveAs", true, &Settings::m_bBackupSaveAs),
    Text("Backup", "m_csBackupFolder", "Original", &Settings::m_csBackupFolder),
    Flag("Check", "m_bCCD_ModelCheck", true, &Settings::m_bCCD_ModelCheck),
    Flag("Check", "m_bCCD_SizeCheck", true, &Settings::m_bCCD_SizeCheck),
    Number("Save", "m_nJpegQuality", 85, &Settings::m_nJpegQuality),
    Flag("Settings", "m_bPortraitRight", true, &Settings::m_bPortraitRight),
    Text("DarkFrame", "m_csDarkFrameFileName", "", &Settings::m_csDarkFrameFileName),
    Text("DarkFrame", "m_csDarkFrameModel", "", &Settings::m_csDarkFrameModel),
    Number("DarkFrame", "m_nDarkFrameImageWidth", 0, &Settings::m_nDarkFrameImageWidth),
    Number("DarkFrame", "m_nDarkFrameImageHeight", 0, &Settings::m_nDarkFrameImageHeight),
    Flag("Settings", "m_bFitWindow", true, &Settings::m_bFitWindow),
    Number("Settings", "m_nMethod", 3, &Settings::m_nMethod),
    Flag("Settings", "m_bMarkLightPixel", true, &Settings::m_bMarkLightPixel),
    // Off, so that saving behaves as it always has until the user asks.
    Flag("Save", "m_bLosslessSave", false, &Settings::m_bLosslessSave),
    // Both off, so that the methods and the registration work as they always
    // have until the user asks for more.
    Flag("Settings", "m_bInterpolate", false, &Settings::m_bInterpolate),
    Flag("CCD", "m_bPerChannel", false, &Settings::m_bPerChannel),
};

// The type must match the pointer that is set, since the other two are null and going through them
// is undefined.
void SetDefault(const SettingEntry& entry, Settings& settings) {
  switch (entry.type) {
    case SettingType::String: settings.*entry.text = entry.defaultString; break;
    case SettingType::Int: settings.*entry.number = entry.defaultNumber; break;
    case SettingType::Flag: settings.*entry.flag = entry.defaultNumber != 0; break;
  }
}

void Read(CProfile& profile, const SettingEntry& entry, Settings& settings) {
  switch (entry.type) {
    case SettingType::String:
      settings.*entry.text = profile.GetProfileString(entry.section, entry.key, entry.defaultString);
      break;
    case SettingType::Int:
      settings.*entry.number = profile.GetProfileInt(entry.section, entry.key, entry.defaultNumber);
      break;
    case SettingType::Flag:
      // Any nonzero number counts as true, so a stored 2 reads as true and is written back as 1.
      settings.*entry.flag = profile.GetProfileInt(entry.section, entry.key, entry.defaultNumber) != 0;
      break;
  }
}

void Write(CProfile& profile, const SettingEntry& entry, const Settings& settings) {
  switch (entry.type) {
    case SettingType::String: profile.WriteProfileString(entry.section, entry.key, settings.*entry.text); break;
    case SettingType::Int: profile.WriteProfileInt(entry.section, entry.key, settings.*entry.number); break;
    case SettingType::Flag: profile.WriteProfileInt(entry.section, entry.key, settings.*entry.flag ? 1 : 0); break;
  }
}

}  // namespace

Settings::Settings() {
  for (const SettingEntry& entry : kTable) SetDefault(entry, *this);
}

std::span<const SettingEntry> SettingsTable() { return kTable; }

void ReadSettings(CProfile& profile, Settings& settings,
                  const std::function<void(const Settings&)>& afterRegisteredName) {
  for (const SettingEntry& entry : kTable) {
    Read(profile, entry, settings);
    // Number and Flag rows hold a null text pointer and never match. The callback sees only the
    // rows up to this one freshly read; later fields still hold what the caller passed in.
    if (entry.text == &Settings::m_csCCDModelSize && afterRegisteredName) afterRegisteredName(settings);
  }
}

void WriteSettings(CProfile& profile, const Settings& settings) {
  // Values equal to their defaults are written too.
  for (const SettingEntry& entry : kTable) Write(profile, entry, settings);
}
