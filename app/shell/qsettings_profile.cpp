/*
 * Keeps integers and text in QSettings under section/key names, with UTF-8 in both directions;
 * reads fall back to the caller's default and writes report the store's status.
 */
#include "shell/qsettings_profile.h"

namespace {
// QSettings takes '/' as the group separator, so section "View" and key "Zoom" give "View/Zoom",
// the entry Zoom in the group View.
QString Key(const CString& section, const CString& key) {
  return QString::fromUtf8(section.c_str()) + '/' + QString::fromUtf8(key.c_str());
}
}  // namespace

CQSettingsProfile::CQSettingsProfile() : m_own("Orvanta", "Lumisan"), m_settings(&m_own) {}

CQSettingsProfile::CQSettingsProfile(QSettings* settings) : m_settings(settings) {}

int CQSettingsProfile::GetProfileInt(const CString& section, const CString& key, int defaultValue) {
  bool ok = false;
  const int value = m_settings->value(Key(section, key)).toInt(&ok);
  return ok ? value : defaultValue;
}

CString CQSettingsProfile::GetProfileString(const CString& section, const CString& key,
                                            const CString& defaultValue) {
  const QVariant value = m_settings->value(Key(section, key));
  // Only a missing entry gives the default; a stored empty text comes back empty.
  return value.isValid() ? FromQString(value.toString()) : defaultValue;
}

bool CQSettingsProfile::WriteProfileInt(const CString& section, const CString& key, int value) {
  m_settings->setValue(Key(section, key), value);
  return m_settings->status() == QSettings::NoError;
}

bool CQSettingsProfile::WriteProfileString(const CString& section, const CString& key,
                                           const CString& value) {
  m_settings->setValue(Key(section, key), QString::fromUtf8(value.c_str()));
  return m_settings->status() == QSettings::NoError;
}

QString ToQString(const CString& text) {
  QString s = QString::fromUtf8(text.c_str());
  s.replace("\r\n", "\n");
  return s;
}

// Does not undo ToQString's line-break change: "a\r\nb" comes back as "a\nb".
CString FromQString(const QString& text) { return CString(text.toUtf8().toStdString()); }
