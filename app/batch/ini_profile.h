// The program's settings file read and written without the toolkit, so the
// batch mode loads no Qt at all. The desktop shell keeps the same values
// through QSettings in its INI form (organisation "Orvanta", application
// "Lumisan": $XDG_CONFIG_HOME/Orvanta/Lumisan.conf); this profile reads and
// writes that form: "[section]" groups of "key=value" lines, values quoted
// where they hold , ; = " or outer spaces, with C-style backslash escapes
// and "@@" for a leading "@". Keep in step with what QSettings writes; the
// tests hold the two together.
#pragma once

#include "core/file_io.h"

#include <platform/profile.h>

#include <string>
#include <vector>

// $XDG_CONFIG_HOME/Orvanta/Lumisan.conf, or ~/.config/Orvanta/Lumisan.conf
// when XDG_CONFIG_HOME is unset or empty. Empty when neither it nor HOME is
// known.
CString SettingsFilePath();

class CIniProfile : public CProfile {
 public:
  // Reads the file; a missing file is an empty profile, not a failure.
  IoResult Load(const CString& path);
  // Writes every entry back, all or nothing, making the file's folder when
  // it is missing. Entries this profile does not understand (other keys,
  // typed values such as "@ByteArray(...)") are written back as they were.
  IoResult Save() const;

  // A value that is missing, a list, "@Invalid()" or another typed value
  // gives the default, as does an integer that does not parse completely.
  int GetProfileInt(const CString& section, const CString& key, int defaultValue) override;
  CString GetProfileString(const CString& section, const CString& key,
                           const CString& defaultValue) override;
  // Change the value in memory; Save() writes it out.
  bool WriteProfileInt(const CString& section, const CString& key, int value) override;
  bool WriteProfileString(const CString& section, const CString& key,
                          const CString& value) override;

  const CString& Path() const { return m_path; }

 private:
  struct Entry {
    std::string key;    // as written in the file
    std::string value;  // as written in the file, escapes and quotes included
  };
  struct Section {
    std::string name;  // as written between the brackets
    std::vector<Entry> entries;
  };

  const Entry* Find(const CString& section, const CString& key) const;
  void Set(const CString& section, const CString& key, std::string rawValue);

  CString m_path;
  std::vector<Section> m_sections;
};

// What a stored value stands for: a text (in *text), a list of texts, or
// an invalid or other typed value. Exposed for the tests.
enum class IniValueKind { Text, List, Other };
IniValueKind UnescapeIniValue(const std::string& raw, std::string* text);
// The stored form of a text value.
std::string EscapeIniValue(const std::string& text);
