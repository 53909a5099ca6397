/*
 * Keeps the settings file in memory as groups of raw key and value texts, in file order, and
 * writes them back. Load splits the file into entries without decoding the values; the getters
 * decode one through UnescapeIniValue when it is asked for, and WriteProfileString encodes through
 * EscapeIniValue before Set stores it. This is why values of unfamiliar types survive a Load and
 * Save. Load must come before Save, as it supplies the path, and changes stay in memory until
 * Save.
 */
#include "batch/ini_profile.h"

#include "core/paths.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace {

// Settings files are a few kilobytes; this only keeps a stray huge file from
// being read whole.
constexpr std::size_t kMaxSettingsBytes = std::size_t{16} << 20;

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
unsigned long HexValue(char c) {
  // c must be a hex digit. Setting bit 0x20 lowers a letter, so 'B' and 'b' both give 11.
  return static_cast<unsigned long>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}
constexpr char kHexDigits[] = "0123456789abcdef";
void AppendHexEscape(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

// Appends code as one to four bytes, for example 0xE9 as C3 A9; a code of 0x110000 or more appends
// nothing.
void AppendUtf8(std::string& out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x110000) {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The escape at raw[i] (just behind the backslash) appended to out; returns
// the index behind it.
std::size_t ReadEscape(const std::string& raw, std::size_t i, std::string& out) {
  if (i >= raw.size()) return i;
  const char c = raw[i];
  switch (c) {
    case 'a': out += '\a'; return i + 1;
    case 'b': out += '\b'; return i + 1;
    case 'f': out += '\f'; return i + 1;
    case 'n': out += '\n'; return i + 1;
    case 'r': out += '\r'; return i + 1;
    case 't': out += '\t'; return i + 1;
    case 'v': out += '\v'; return i + 1;
    case 'x': {
      // As many hex digits as follow; the writer escapes a hex digit that
      // would otherwise run on.
      std::size_t end = i + 1;
      unsigned long code = 0;
      // Stops after eight digits, so that code stays within 32 bits.
      while (end < raw.size() && IsHexDigit(raw[end]) && end - i <= 8)
        code = code * 16 + HexValue(raw[end++]);
      AppendUtf8(out, code);
      return end;
    }
    default:
      if (c >= '0' && c <= '7') {
        std::size_t end = i;
        unsigned long code = 0;
        // Takes up to three octal digits: \101 gives 65, the letter A.
        while (end < raw.size() && end - i < 3 && raw[end] >= '0' && raw[end] <= '7')
          code = code * 8 + static_cast<unsigned long>(raw[end++] - '0');
        AppendUtf8(out, code);
        return end;
      }
      out += c;  // \" \' \\ \? and anything else stand for themselves
      return i + 1;
  }
}

}  // namespace

IniValueKind UnescapeIniValue(const std::string& raw, std::string* text) {
  std::string out;
  bool quoted = false;
  bool list = false;
  std::size_t i = 0;
  // Trimmed before decoding, so that spaces inside quotes stay.
  const std::string value = Trim(raw);
  while (i < value.size()) {
    const char c = value[i];
    if (c == '"') {
      quoted = !quoted;
      ++i;
    } else if (c == '\\') {
      i = ReadEscape(value, i + 1, out);
    } else if (c == ',' && !quoted) {
      // Only a comma outside quotes makes a list. The scan goes on, but the gathered text is not
      // handed out and *text stays untouched.
      list = true;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  if (list) return IniValueKind::List;
  if (!out.empty() && out[0] == '@') {
    if (out.rfind("@@", 0) == 0) {
      out.erase(0, 1);
    } else if (out.rfind("@String(", 0) == 0 && out.back() == ')') {
      // Eight characters stand before the content and one behind it: "@String(abc)" has 12, so 3
      // are kept from index 8.
      out = out.substr(8, out.size() - 9);
    } else {
      return IniValueKind::Other;  // @Invalid(), @ByteArray(...), @Variant(...)
    }
  }
  *text = std::move(out);
  return IniValueKind::Text;
}

std::string EscapeIniValue(const std::string& text) {
  // Load and UnescapeIniValue both trim the stored form, so outer blanks last only inside quotes.
  bool needsQuotes = !text.empty() && (text.front() == ' ' || text.back() == ' ' || text.front() == '\t' ||
                                       text.back() == '\t');
  std::string body;
  // Doubled so that the reader does not take the text for a typed value: "@x" is stored as "@@x".
  if (!text.empty() && text[0] == '@') body += '@';
  bool afterHexEscape = false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // The byte 1 followed by "ab" becomes \x01\x61\x62; left plain, the letters would join the
    // escape and read as 0x1ab. The flag stays set here, so that the b is escaped as well as the
    // a.
    if (afterHexEscape && IsHexDigit(c)) {
      AppendHexEscape(body, u);  // would run on into the escape before it
      continue;
    }
    afterHexEscape = false;
    switch (c) {
      case '\\': body += "\\\\"; break;
      case '"': body += "\\\""; break;
      case '\n': body += "\\n"; break;
      case '\r': body += "\\r"; break;
      case '\t': body += "\\t"; break;
      case ';':
      case ',':
      case '=':
        // Without quotes, a comma would make the value a list when it is read back.
        needsQuotes = true;
        body += c;
        break;
      default:
        if (u < 0x20 || u == 0x7F) {
          AppendHexEscape(body, u);
          afterHexEscape = true;
        } else {
          // Bytes of 0x80 and above come through here too, so UTF-8 text is stored as it is.
          body += c;
        }
    }
  }
  return needsQuotes ? "\"" + body + "\"" : body;
}

CString SettingsFilePath() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::string(home) + "/.config";
  } else {
    // With this empty path, Load finds no file and gives an empty profile, and Save reports a
    // failure.
    return {};
  }
  return JoinPath(JoinPath(CString(base), "Orvanta"), "Lumisan.conf");
}

IoResult CIniProfile::Load(const CString& path) {
  // Set even when the file is missing, so that the first Save can create it. After a failed read
  // the profile is empty but has its path, and a Save would then replace the file's contents.
  m_path = path;
  m_sections.clear();
  std::vector<std::uint8_t> bytes;
  std::error_code exists;
  if (!std::filesystem::exists(path.str(), exists)) return IoResult::Success();
  IoResult read = ReadWholeFile(path.str(), bytes, kMaxSettingsBytes);
  if (!read) return read;
  const std::string text(bytes.begin(), bytes.end());
  Section* current = nullptr;
  std::size_t start = 0;
  while (start < text.size()) {
    // A carriage return ends a line too, as for the toolkit's reader: a value
    // read with one at its end would lose it at the next save.
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    line = Trim(line);
    // Comments, and lines without '=' further down, are not stored, so the next Save leaves them
    // out.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      m_sections.push_back({line.substr(1, line.size() - 2), {}});
      // push_back may move the sections in memory, so current is taken anew after each one.
      current = &m_sections.back();
      continue;
    }
    // The first '=' splits the line; later ones belong to the value.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (!current) {
      // Keys before any group belong to the general group.
      m_sections.push_back({"General", {}});
      current = &m_sections.back();
    }
    current->entries.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
  return IoResult::Success();
}

IoResult CIniProfile::Save() const {
  if (m_path.IsEmpty()) return IoResult::Failure("no settings file is known");
  std::string text;
  for (const Section& section : m_sections) {
    if (!text.empty()) text += '\n';
    text += "[" + section.name + "]\n";
    // The values are still in their stored form; escaping them here would do it twice.
    for (const Entry& entry : section.entries) text += entry.key + "=" + entry.value + "\n";
  }
  std::error_code ignored;
  // The error can be ignored because the write below fails as well when the folder is missing.
  std::filesystem::create_directories(FolderPart(m_path).str(), ignored);
  return WriteWholeFile(m_path.str(), text.data(), text.size());
}

const CIniProfile::Entry* CIniProfile::Find(const CString& section, const CString& key) const {
  const Entry* found = nullptr;
  // Names are compared exactly as written. A group may occur more than once in the file, so the
  // search does not stop at the first.
  for (const Section& s : m_sections) {
    if (s.name != section.str()) continue;
    for (const Entry& e : s.entries)
      if (e.key == key.str()) found = &e;  // the last one read wins
  }
  return found;
}

void CIniProfile::Set(const CString& section, const CString& key, std::string rawValue) {
  // Changes the very entry Find returns, so the getters see the new value even among duplicates.
  // The cast is allowed because the entry belongs to this object, which is not const here.
  if (Entry* existing = const_cast<Entry*>(Find(section, key))) {
    existing->value = std::move(rawValue);
    return;
  }
  for (Section& s : m_sections) {
    if (s.name == section.str()) {
      s.entries.push_back({key.str(), std::move(rawValue)});
      return;
    }
  }
  m_sections.push_back({section.str(), {{key.str(), std::move(rawValue)}}});
}

int CIniProfile::GetProfileInt(const CString& section, const CString& key, int defaultValue) {
  const Entry* entry = Find(section, key);
  std::string text;
  if (!entry || UnescapeIniValue(entry->value, &text) != IniValueKind::Text) return defaultValue;
  text = Trim(text);
  int value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars does not accept a leading plus sign.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  // "12px" stops before last and a number too large for int sets ec, so both give the default.
  return ec == std::errc() && ptr == last && first != last ? value : defaultValue;
}

CString CIniProfile::GetProfileString(const CString& section, const CString& key,
                                      const CString& defaultValue) {
  const Entry* entry = Find(section, key);
  if (!entry) return defaultValue;
  std::string text;
  switch (UnescapeIniValue(entry->value, &text)) {
    case IniValueKind::Text:
      return CString(text);
    case IniValueKind::List:
      return CString();  // what the shell's QSettings makes of a list
    case IniValueKind::Other:
      break;
  }
  return defaultValue;
}

bool CIniProfile::WriteProfileInt(const CString& section, const CString& key, int value) {
  // Digits and a minus sign need no escaping.
  Set(section, key, std::to_string(value));
  return true;
}

bool CIniProfile::WriteProfileString(const CString& section, const CString& key, const CString& value) {
  Set(section, key, EscapeIniValue(value.str()));
  return true;
}
