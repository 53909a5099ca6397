// Sets (or, given nullptr, unsets) an environment variable for the lifetime
// of a test and restores what was there before.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class CEnvScope {
 public:
  CEnvScope(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  CEnvScope(const char* name, const std::string& value) : CEnvScope(name, value.c_str()) {}
  ~CEnvScope() {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }
  CEnvScope(const CEnvScope&) = delete;
  CEnvScope& operator=(const CEnvScope&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};
