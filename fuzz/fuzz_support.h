// Shared pieces of the fuzz targets. The readers take paths, so every input
// is written to a file in a folder private to this process ($TMPDIR, default
// /tmp), which is removed when the process exits.
#pragma once

#include "image/jpeg_file.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// An invariant of the code under test failed: report it the way libFuzzer
// reports a crash, so the input is kept.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (0)

namespace fuzz {

inline const std::string& ScratchFolder() {
  // A plain array: it outlives the exit handler that removes the folder.
  static char folder[4096];
  static const std::string made = [] {
    const char* base = std::getenv("TMPDIR");
    std::snprintf(folder, sizeof folder, "%s/lumisan-fuzz.XXXXXX", base && *base ? base : "/tmp");
    if (!::mkdtemp(folder)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    });
    return std::string(folder);
  }();
  return made;
}

inline std::string ScratchFile(const char* name) { return ScratchFolder() + "/" + name; }

// Harness failures abort: they are no finding about the code under test.
inline void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  if (std::fclose(f) != 0) std::abort();
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  std::uint8_t buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

inline bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The names in the scratch folder: a writer that leaves a temporary file
// behind shows up here.
inline std::set<std::string> ScratchNames() {
  std::set<std::string> names;
  if (DIR* dir = ::opendir(ScratchFolder().c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    ::closedir(dir);
  }
  return names;
}

inline void RemoveScratchFiles() {
  for (const std::string& name : ScratchNames()) ::unlink(ScratchFile(name.c_str()).c_str());
}

// Decoding time grows with the size the header claims, not with the input:
// a few bytes can claim 65500 x 65500 pixels. The targets decode under
// lowered limits, so that such headers meet the program's own refusals (the
// pixel limit and the bound on the library's memory) while every execution
// stays short. Pictures up to kSmallPicturePixels are also compared with a
// second reader.
constexpr long long kSmallPicturePixels = 1 << 14;

inline const JpegFile::DecodeLimits& FuzzDecodeLimits() {
  static const JpegFile::DecodeLimits limits{1LL << 22, 16L << 20};
  return limits;
}

inline long long ClaimedPixels(const std::string& path) {
  int width = 0, height = 0;
  if (!JpegFile::GetDimensions(path.c_str(), width, height)) return 0;  // fails fast anyway
  return static_cast<long long>(width) * height;
}

}  // namespace fuzz
