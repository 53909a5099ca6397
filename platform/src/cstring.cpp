/*
 * Implements the string class on one stored text, with offsets and counts in bytes. Negative or
 * too large positions and lengths are clamped rather than rejected, so slicing cannot run off the
 * text. The case and trim methods edit in place and return the string itself, so calls can be
 * chained. Both variadic formatters pass their arguments on to FormatV.
 */
#include <platform/cstring.h>

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

namespace {
size_t Clamp(int v, size_t hi) {
  if (v < 0) return 0;
  return std::min(static_cast<size_t>(v), hi);
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

CString CString::Left(int count) const { return CString(m_text.substr(0, Clamp(count, m_text.size()))); }

CString CString::Right(int count) const {
  size_t n = Clamp(count, m_text.size());
  return CString(m_text.substr(m_text.size() - n));
}

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

CString CString::Mid(int first, int count) const {
  size_t start = Clamp(first, m_text.size());
  // The limit is what remains after start, so Mid(3, 10) on a five-character text gives the last
  // two characters.
  size_t n = Clamp(count, m_text.size() - start);
  return CString(m_text.substr(start, n));
}

int CString::Find(char c, int start) const {
  size_t p = m_text.find(c, Clamp(start, m_text.size()));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Find(const char* sub, int start) const {
  // A null sub counts as the empty string, which is found at the clamped start itself.
  size_t p = m_text.find(sub ? sub : "", Clamp(start, m_text.size()));
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::ReverseFind(char c) const {
  size_t p = m_text.rfind(c);
  return p == std::string::npos ? -1 : static_cast<int>(p);
}

int CString::Replace(const char* from, const char* to) {
  std::string f = from ? from : "", t = to ? to : "";
  if (f.empty()) return 0;
  int count = 0;
  // The search resumes behind the inserted text, so replacing "a" with "aa" ends instead of
  // matching its own output.
  for (size_t p = m_text.find(f); p != std::string::npos; p = m_text.find(f, p + t.size())) {
    m_text.replace(p, f.size(), t);
    ++count;
  }
  return count;
}

CString& CString::MakeUpper() {
  for (char& c : m_text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return *this;
}

CString& CString::MakeLower() {
  for (char& c : m_text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return *this;
}

CString& CString::TrimLeft() {
  size_t i = 0;
  while (i < m_text.size() && IsSpace(m_text[i])) ++i;
  m_text.erase(0, i);
  return *this;
}

CString& CString::TrimRight() {
  while (!m_text.empty() && IsSpace(m_text.back())) m_text.pop_back();
  return *this;
}

int CString::CompareNoCase(const char* s) const { return strcasecmp(m_text.c_str(), s ? s : ""); }

void CString::FormatV(const char* format, va_list args) {
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and leaves args for the
  // second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) {
    m_text.clear();
    return;
  }
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  // The text is replaced only after formatting, so an argument may point into this string's own
  // characters.
  m_text.assign(buf.data(), static_cast<size_t>(n));
}

void CString::Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatV(format, args);
  va_end(args);
}

CString CString::Formatted(const char* format, ...) {
  CString s;
  va_list args;
  va_start(args, format);
  s.FormatV(format, args);
  va_end(args);
  return s;
}
