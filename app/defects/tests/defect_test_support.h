// Shared pieces of the defect tests: a view-like owner of everything a
// DefectContext refers to, with the program folder in a fresh temporary
// folder and a scripted user interface; small files made by the tests.
#pragma once

#include "core/app_state.h"
#include "core/settings.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"
#include "defects/defect_context.h"
#include "defects/defect_map.h"
#include "exif/testing/exif_model.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::string FixturePath(const std::string& name) { return std::string(LUMISAN_FIXTURES_DIR) + "/" + name; }

// File names in a folder, sorted.
inline std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b);
}

// A picture of the given size filled with one value.
inline CDib32 Filled(int width, int height, std::uint32_t value = 0) {
  CDib32 picture;
  picture.Resize(width, height);
  for (std::size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] = value;
  return picture;
}

// What the view owns for the defect operations, and the shared program
// state pointed at it; everything is put back when the test ends.
class DefectTestBench {
 public:
  DefectTestBench() : m_ui(&ui), m_home("LUMISAN_HOME", home.Path()) {
    g_pImage = &picture;
    g_csFilePath.Empty();
    g_bModified = false;
    g_bProcessed = false;
  }
  ~DefectTestBench() {
    g_pImage = nullptr;
    g_csFilePath.Empty();
    g_bModified = false;
    g_bProcessed = false;
  }

  std::string Home(const std::string& name) const { return home.File(name); }

  CTempFolder home;   // the program's own folder
  CTempFolder files;  // photographs and dark frames of the test
  CScriptedUserInterface ui;
  DefectMap map;
  Settings settings;
  CDib32 picture;
  CDib32 undo;
  CDib32 spare;
  CDibProcessor processor;
  int busy = 0;
  int marks = 0;
  int scrolls = 0;
  int reopens = 0;
  DefectContext context{map, settings, undo, spare, processor, busy, marks,
                        [this] { ++scrolls; }, [this] { ++reopens; }};

 private:
  class EnvScope {
   public:
    EnvScope(const char* name, const std::string& value) : m_name(name) {
      if (const char* old = std::getenv(name)) m_old = old;
      ::setenv(name, value.c_str(), 1);
    }
    ~EnvScope() {
      if (m_old)
        ::setenv(m_name, m_old->c_str(), 1);
      else
        ::unsetenv(m_name);
    }

   private:
    const char* m_name;
    std::optional<std::string> m_old;
  };
  CUserInterfaceScope m_ui;
  EnvScope m_home;
};
