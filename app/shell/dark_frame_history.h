// The dark-frame page's list of files chosen before.
#pragma once

#include <platform/cstring.h>

#include <vector>

class CProfile;

// The dark-frame page's history of chosen files, kept in section "DarkFrame"
// as "csDarkFrameFileArray %d".
class CDarkFrameHistory {
 public:
  static constexpr int kReadCount = 51;   // indices read: 0..50
  static constexpr int kWriteCount = 21;  // entries written: the last 21

  // The current file first, then every stored non-empty file that differs.
  void Load(CProfile& profile, const CString& current);
  // Adds the chosen file unless present and writes the last 21 entries
  // (empty strings where there are fewer), then empties the history.
  void Save(CProfile& profile, const CString& chosen);

  const std::vector<CString>& Entries() const { return m_entries; }
  // The order the combo box lists them in: last entry first.
  std::vector<CString> ComboOrder() const;

 private:
  std::vector<CString> m_entries;
};
