// CString: a UTF-8 text value. Lengths and positions count bytes, as the
// class library's multibyte build does; the texts of this system are UTF-8.
#pragma once

#include <platform/platform_export.h>

#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>

class PLATFORM_API CString {
 public:
  CString() = default;
  CString(const char* s) : m_text(s ? s : "") {}
  CString(std::string s) : m_text(std::move(s)) {}
  CString(std::string_view s) : m_text(s) {}
  CString(char c, int count = 1) : m_text(count > 0 ? count : 0, c) {}

  int GetLength() const { return static_cast<int>(m_text.size()); }
  bool IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  char GetAt(int i) const { return m_text.at(static_cast<size_t>(i)); }
  void SetAt(int i, char c) { m_text.at(static_cast<size_t>(i)) = c; }

  operator const char*() const { return m_text.c_str(); }
  const char* c_str() const { return m_text.c_str(); }
  const std::string& str() const { return m_text; }
  std::string_view view() const { return m_text; }

  // Out-of-range counts are clamped, as in the class library.
  CString Left(int count) const;
  CString Right(int count) const;
  CString Mid(int first) const;
  CString Mid(int first, int count) const;

  int Find(char c, int start = 0) const;
  int Find(const char* sub, int start = 0) const;
  int ReverseFind(char c) const;
  int Replace(const char* from, const char* to);

  CString& MakeUpper();  // ASCII letters only
  CString& MakeLower();
  CString& TrimLeft();
  CString& TrimRight();
  CString& Trim() { return TrimRight().TrimLeft(); }

  int Compare(const char* s) const { return m_text.compare(s ? s : ""); }
  int CompareNoCase(const char* s) const;  // ASCII case folding

  // printf-style formatting; the result replaces the text.
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FormatV(const char* format, va_list args);
  static CString Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

  CString& operator+=(const CString& s) { m_text += s.m_text; return *this; }
  CString& operator+=(const char* s) { m_text += (s ? s : ""); return *this; }
  CString& operator+=(char c) { m_text += c; return *this; }

  friend CString operator+(const CString& a, const CString& b) { return CString(a.m_text + b.m_text); }
  friend CString operator+(const CString& a, const char* b) { return CString(a.m_text + (b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_text); }
  friend CString operator+(const CString& a, char b) { return CString(a.m_text + b); }

  friend bool operator==(const CString& a, const CString& b) { return a.m_text == b.m_text; }
  friend bool operator==(const CString& a, const char* b) { return a.m_text == (b ? b : ""); }
  friend bool operator<(const CString& a, const CString& b) { return a.m_text < b.m_text; }
  // Without it, C++20 comparisons of pairs and tuples of CString would pick
  // the built-in pointer ordering through the const char* conversion.
  friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_text <=> b.m_text; }

 private:
  std::string m_text;
};
