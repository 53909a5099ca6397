// The batch mode's settings file reader. Whatever the file holds, the
// settings read from it survive being written back and read again, and every
// text value survives its own escaping.
#include "fuzz_support.h"

#include "batch/ini_profile.h"
#include "core/settings.h"

namespace {

bool SameSettings(const Settings& a, const Settings& b) {
  for (const SettingEntry& entry : SettingsTable()) {
    if (entry.text && !(a.*entry.text == b.*entry.text)) return false;
    if (entry.number && a.*entry.number != b.*entry.number) return false;
    if (entry.flag && a.*entry.flag != b.*entry.flag) return false;
  }
  return true;
}

Settings ReadBack(const std::string& path) {
  CIniProfile profile;
  FUZZ_CHECK(profile.Load(CString(path)).ok());
  Settings settings;
  ReadSettings(profile, settings);
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = fuzz::ScratchFile("Lumisan.conf");
  fuzz::WriteFile(path, data, size);
  CIniProfile profile;
  if (!profile.Load(CString(path)).ok()) return 0;
  Settings settings;
  ReadSettings(profile, settings);

  for (const SettingEntry& entry : SettingsTable()) {
    if (!entry.text) continue;
    std::string text;
    FUZZ_CHECK(UnescapeIniValue(EscapeIniValue((settings.*entry.text).str()), &text) == IniValueKind::Text);
    FUZZ_CHECK(text == (settings.*entry.text).str());
  }

  // Unchanged, then with every setting written back through the profile.
  FUZZ_CHECK(profile.Save().ok());
  FUZZ_CHECK(SameSettings(ReadBack(path), settings));
  WriteSettings(profile, settings);
  FUZZ_CHECK(profile.Save().ok());
  FUZZ_CHECK(SameSettings(ReadBack(path), settings));
  return 0;
}
