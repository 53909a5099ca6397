/*
 * Reads and writes settings in two ways. The plain profile passes calls straight to a QSettings
 * object, its own or one lent by the caller. The batch's file lays changes held in memory over
 * such a profile: its getters look among the changes first and then in the file, its setters touch
 * just the changes, and Save carries them over. Save needs an earlier successful Load; before
 * that, getters answer from the changes or with the default. Two conversions at the end link the
 * core's UTF-8 strings with Qt's.
 */
#include "shell/qsettings_profile.h"

namespace {
// QSettings takes the slash as the group separator, so section "View" and key "Zoom" become
// "View/Zoom", entry Zoom in group View.
QString Key(const CString& section, const CString& key) {
  return QString::fromUtf8(section.c_str()) + '/' + QString::fromUtf8(key.c_str());
}
}  // namespace

CQSettingsProfile::CQSettingsProfile() : m_own("Orvanta", "Lumisan"), m_settings(&m_own) {}

CQSettingsProfile::CQSettingsProfile(QSettings* settings) : m_settings(settings) {}

int CQSettingsProfile::GetProfileInt(const CString& section, const CString& key, int defaultValue) {
  bool ok = false;
  // ok is false both for a missing entry and for text that is no number, so either gives the
  // default.
  const int value = m_settings->value(Key(section, key)).toInt(&ok);
  return ok ? value : defaultValue;
}

CString CQSettingsProfile::GetProfileString(const CString& section, const CString& key,
                                            const CString& defaultValue) {
  const QVariant value = m_settings->value(Key(section, key));
  // Validity tells a missing entry from an empty one: a stored empty string is returned as it is,
  // not replaced by the default.
  return value.isValid() ? FromQString(value.toString()) : defaultValue;
}

bool CQSettingsProfile::WriteProfileInt(const CString& section, const CString& key, int value) {
  m_settings->setValue(Key(section, key), value);
  return m_settings->status() == QSettings::NoError;
}

bool CQSettingsProfile::WriteProfileString(const CString& section, const CString& key,
                                           const CString& value) {
  // Converted directly rather than with ToQString, which would turn "\r\n" into "\n" in the stored
  // value.
  m_settings->setValue(Key(section, key), QString::fromUtf8(value.c_str()));
  return m_settings->status() == QSettings::NoError;
}

CQSettingsFile::CQSettingsFile() = default;
CQSettingsFile::~CQSettingsFile() = default;

IoResult CQSettingsFile::Load() {
  // Loading again drops changes that were not saved.
  m_changes.clear();
  m_settings = std::make_unique<QSettings>("Orvanta", "Lumisan");
  // QSettings reads at once; only a file that is there can fail.
  const QSettings::Status status = m_settings->status();
  m_unreadable = status != QSettings::NoError;
  if (!m_unreadable) {
    m_file = std::make_unique<CQSettingsProfile>(m_settings.get());
    return IoResult::Success();
  }
  const CString path = Path();
  m_settings.reset();
  return IoResult::Failure(
      (status == QSettings::FormatError ? "not a settings file: " : "cannot read ") + path.str());
}

IoResult CQSettingsFile::Save() {
  if (!m_file)
    return IoResult::Failure(m_unreadable ? "it could not be read, so it is not written over" : "not read yet");
  // The stored type picks the writer, so numbers stay numbers. Single results are not looked at;
  // the status after Sync covers them together.
  for (const auto& [name, value] : m_changes) {
    const CString section(name.first), key(name.second);
    if (const int* number = std::get_if<int>(&value)) m_file->WriteProfileInt(section, key, *number);
    else m_file->WriteProfileString(section, key, std::get<CString>(value));
  }
  m_file->Sync();
  if (m_settings->status() != QSettings::NoError) return IoResult::Failure("cannot write " + Path().str());
  // Reached on success only: after a failed Save the changes remain, and the getters still see
  // them.
  m_changes.clear();
  return IoResult::Success();
}

CString CQSettingsFile::Path() const {
  if (m_settings) return FromQString(m_settings->fileName());
  // Before Load a temporary object supplies the file name.
  return FromQString(QSettings("Orvanta", "Lumisan").fileName());
}

const CQSettingsFile::Value* CQSettingsFile::Changed(const CString& section, const CString& key) const {
  const auto it = m_changes.find({section.str(), key.str()});
  // Points into m_changes, so it must not be kept past a Load or Save, which clear the map.
  return it == m_changes.end() ? nullptr : &it->second;
}

int CQSettingsFile::GetProfileInt(const CString& section, const CString& key, int defaultValue) {
  // A change hides the file's entry even if it does not convert: a pending "12" reads as 12, a
  // pending "abc" as the default.
  if (const Value* value = Changed(section, key)) {
    if (const int* number = std::get_if<int>(value)) return *number;
    bool ok = false;
    const int number = ToQString(std::get<CString>(*value)).toInt(&ok);
    return ok ? number : defaultValue;
  }
  return m_file ? m_file->GetProfileInt(section, key, defaultValue) : defaultValue;
}

CString CQSettingsFile::GetProfileString(const CString& section, const CString& key,
                                         const CString& defaultValue) {
  if (const Value* value = Changed(section, key)) {
    if (const int* number = std::get_if<int>(value)) return CString::Formatted("%d", *number);
    return std::get<CString>(*value);
  }
  return m_file ? m_file->GetProfileString(section, key, defaultValue) : defaultValue;
}

bool CQSettingsFile::WriteProfileInt(const CString& section, const CString& key, int value) {
  // Replaces an earlier change to the same key. True means held in memory; the disk is untouched
  // until Save.
  m_changes[{section.str(), key.str()}] = value;
  return true;
}

bool CQSettingsFile::WriteProfileString(const CString& section, const CString& key, const CString& value) {
  m_changes[{section.str(), key.str()}] = value;
  return true;
}

QString ToQString(const CString& text) {
  QString s = QString::fromUtf8(text.c_str());
  s.replace("\r\n", "\n");
  return s;
}

// Line breaks are not turned back: "a\r\nb" sent through ToQString and here returns as "a\nb".
CString FromQString(const QString& text) { return CString(text.toUtf8().toStdString()); }
