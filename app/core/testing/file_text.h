// A small file's whole content as text, and a file put with such content,
// for tests that write and compare small files.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void PutFileText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}
