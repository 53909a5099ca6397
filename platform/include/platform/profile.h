// The settings profile: per-user values by section and key, as integers or
// strings. The desktop shell binds it to QSettings; tests use MemoryProfile.
#pragma once

#include <platform/cstring.h>
#include <platform/platform_export.h>

#include <map>
#include <vector>
#include <utility>

class PLATFORM_API CProfile {
 public:
  virtual ~CProfile() = default;
  virtual int GetProfileInt(const CString& section, const CString& key, int defaultValue) = 0;
  virtual CString GetProfileString(const CString& section, const CString& key,
                                   const CString& defaultValue) = 0;
  virtual bool WriteProfileInt(const CString& section, const CString& key, int value) = 0;
  virtual bool WriteProfileString(const CString& section, const CString& key,
                                  const CString& value) = 0;
};

// An in-memory profile; it also records the order of writes for tests.
class PLATFORM_API CMemoryProfile : public CProfile {
 public:
  int GetProfileInt(const CString& section, const CString& key, int defaultValue) override;
  CString GetProfileString(const CString& section, const CString& key,
                           const CString& defaultValue) override;
  bool WriteProfileInt(const CString& section, const CString& key, int value) override;
  bool WriteProfileString(const CString& section, const CString& key,
                          const CString& value) override;

  bool Has(const CString& section, const CString& key) const;
  // "section/key" of every write, oldest first.
  const std::vector<CString>& WriteLog() const { return m_log; }

 private:
  std::map<std::pair<CString, CString>, CString> m_values;
  std::vector<CString> m_log;
};
