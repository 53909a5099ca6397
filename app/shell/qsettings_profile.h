// The settings profile over QSettings: organisation "Orvanta", application
// "Lumisan", one group per section. Integers and strings are stored as such.
#pragma once

#include <platform/profile.h>

#include <QSettings>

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

// Qt's text of a core text: UTF-8, "\r\n" shown as a line break.
QString ToQString(const CString& text);
CString FromQString(const QString& text);
