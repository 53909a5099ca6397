/*
 * Stores settings as text in one map keyed by section and key. Integers are converted on the way
 * in and out, so either kind of getter can read a value written by the other kind of setter.
 */
#include <platform/profile.h>

#include <cstdlib>

int CMemoryProfile::GetProfileInt(const CString& section, const CString& key, int defaultValue) {
  auto it = m_values.find({section, key});
  if (it == m_values.end()) return defaultValue;
  // The default covers only a missing key: stored text that does not start with a number reads as
  // 0.
  return static_cast<int>(std::strtol(it->second, nullptr, 10));
}

CString CMemoryProfile::GetProfileString(const CString& section, const CString& key,
                                         const CString& defaultValue) {
  auto it = m_values.find({section, key});
  return it == m_values.end() ? defaultValue : it->second;
}

bool CMemoryProfile::WriteProfileInt(const CString& section, const CString& key, int value) {
  // Going through the string writer logs an integer write exactly once.
  return WriteProfileString(section, key, CString::Formatted("%d", value));
}

bool CMemoryProfile::WriteProfileString(const CString& section, const CString& key,
                                        const CString& value) {
  m_values[{section, key}] = value;
  m_log.push_back(section + "/" + key);
  return true;
}

bool CMemoryProfile::Has(const CString& section, const CString& key) const {
  return m_values.count({section, key}) != 0;
}
