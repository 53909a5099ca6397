// The settings profile over QSettings: organisation "Orvanta", application
// "Lumisan", one group per section. Integers and strings are stored as such.
#pragma once

#include "core/settings_file.h"

#include <platform/profile.h>

#include <QSettings>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>

class CQSettingsProfile : public CProfile {
 public:
  CQSettingsProfile();
  // For tests: a profile over a given settings object (not owned).
  explicit CQSettingsProfile(QSettings* settings);

  int GetProfileInt(const CString& section, const CString& key, int defaultValue) override;
  CString GetProfileString(const CString& section, const CString& key,
                           const CString& defaultValue) override;
  bool WriteProfileInt(const CString& section, const CString& key, int value) override;
  bool WriteProfileString(const CString& section, const CString& key,
                          const CString& value) override;

  QSettings& Settings() { return *m_settings; }
  void Sync() { m_settings->sync(); }

 private:
  QSettings m_own;
  QSettings* m_settings;
};

// The settings file for the batch, read through the window's own profile:
// changes are held in memory until Save.
class CQSettingsFile : public CSettingsFile {
 public:
  CQSettingsFile();
  ~CQSettingsFile() override;

  IoResult Load() override;
  IoResult Save() override;
  CString Path() const override;

  int GetProfileInt(const CString& section, const CString& key, int defaultValue) override;
  CString GetProfileString(const CString& section, const CString& key,
                           const CString& defaultValue) override;
  bool WriteProfileInt(const CString& section, const CString& key, int value) override;
  bool WriteProfileString(const CString& section, const CString& key,
                          const CString& value) override;

 private:
  using Value = std::variant<int, CString>;
  const Value* Changed(const CString& section, const CString& key) const;

  std::unique_ptr<QSettings> m_settings;  // null until Load, and after a failed one
  std::unique_ptr<CQSettingsProfile> m_file;
  std::map<std::pair<std::string, std::string>, Value> m_changes;
  bool m_unreadable = false;
};

// Qt's text of a core text: UTF-8, "\r\n" shown as a line break.
QString ToQString(const CString& text);
CString FromQString(const QString& text);
