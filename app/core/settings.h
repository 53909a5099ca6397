// The program's persistent settings and the one table that reads and
// writes them through a CProfile. The view reads them when it is created and
// writes them back, in table order, when it is destroyed.
#pragma once

#include <platform/cstring.h>

#include <functional>
#include <span>

class CProfile;

// The values, named as their profile keys. A default-constructed Settings
// holds the table's defaults.
struct Settings {
  Settings();

  CString m_csCCDModelSize;        // selected registered name "%s-%dx%d" of the defect map
  int m_nCCDLimit;                 // detection level 1-50
  bool m_bBackupOverWrite;         // back the original up before overwriting
  bool m_bBackupSaveAs;            // back the original up before saving under a new name
  CString m_csBackupFolder;        // name of the backup subfolder
  bool m_bCCD_ModelCheck;          // camera model check before processing
  bool m_bCCD_SizeCheck;           // image size check before processing
  int m_nJpegQuality;              // JPEG quality when saving
  bool m_bPortraitRight;           // portrait pictures are rotated to the right
  CString m_csDarkFrameFileName;   // registered dark frame file
  CString m_csDarkFrameModel;      // its camera model
  int m_nDarkFrameImageWidth;      // its width
  int m_nDarkFrameImageHeight;     // its height
  bool m_bFitWindow;               // fit the picture to the window
  int m_nMethod;                   // 1 pixel replacement, 2 dark-frame subtraction, 3 median filter
  bool m_bMarkLightPixel;          // defect marks shown
  bool m_bLosslessSave;            // save JPEGs in their own coding ("repair in place")
  bool m_bInterpolate;             // pixel replacement and dark frames fill grown footprints
  bool m_bPerChannel;              // registration compares each channel with the level
};

enum class SettingType { String, Int, Flag };

// One row of the table. Exactly one of the member pointers is set, the one
// that matches type; flags are stored as the integers 0 and 1.
struct SettingEntry {
  const char* section;
  const char* key;
  SettingType type;
  const char* defaultString;  // String only
  int defaultNumber;          // Int and Flag
  CString Settings::*text;
  int Settings::*number;
  bool Settings::*flag;
};

// The table in the order the settings are read and written.
std::span<const SettingEntry> SettingsTable();

// Reads every setting in table order; a missing value yields the default.
// afterRegisteredName, when given, runs right after m_csCCDModelSize has been
// read and before m_nCCDLimit (the view loads the landscape map there, so
// that the stored level, read next, wins over the map file's).
void ReadSettings(CProfile& profile, Settings& settings,
                  const std::function<void(const Settings&)>& afterRegisteredName = {});

// Writes every setting in table order. Write failures are ignored: a profile
// that cannot be written must not stop the program from closing.
void WriteSettings(CProfile& profile, const Settings& settings);
