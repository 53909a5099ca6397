/*
 * Keeps the list of dark-frame files between profile and memory: Load fills the entries,
 * ComboOrder reverses them for display, and Save writes them back and clears them, so a new Load
 * must precede further use.
 */
#include "shell/dark_frame_history.h"

#include <platform/profile.h>

#include <algorithm>

namespace {
constexpr const char* kDarkFrameSection = "DarkFrame";
CString HistoryKey(int index) { return CString::Formatted("%s %d", "csDarkFrameFileArray", index); }
}  // namespace

void CDarkFrameHistory::Load(CProfile& profile, const CString& current) {
  m_entries.clear();
  m_entries.push_back(current);
  for (int i = 0; i < kReadCount; ++i) {
    const CString file = profile.GetProfileString(kDarkFrameSection, HistoryKey(i), "");
    if (!file.IsEmpty() && !(file == current)) m_entries.push_back(file);
  }
}

void CDarkFrameHistory::Save(CProfile& profile, const CString& chosen) {
  if (std::find(m_entries.begin(), m_entries.end(), chosen) == m_entries.end())
    m_entries.push_back(chosen);
  const int count = static_cast<int>(m_entries.size());
  for (int key = 0; key < kWriteCount; ++key) {
    // Aligns the entries to the last keys: with 3 entries, keys 0 to 17 get empty strings and keys
    // 18 to 20 get entries 0 to 2.
    const int index = count - kWriteCount + key;
    profile.WriteProfileString(kDarkFrameSection, HistoryKey(key),
                               index >= 0 ? m_entries[static_cast<size_t>(index)] : CString());
  }
  m_entries.clear();
}

std::vector<CString> CDarkFrameHistory::ComboOrder() const {
  return std::vector<CString>(m_entries.rbegin(), m_entries.rend());
}
