#include "batch/batch.h"
#include "shell/qsettings_profile.h"
#include "shell/window_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
// The window module lies at a fixed place relative to the program itself
// (LUMISAN_WINDOW_MODULE, from the program's folder, the same in the build
// tree and installed): never looked for in the current folder or along a
// path the environment names, so nobody can plant a window for it to load.
std::string WindowModulePath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return (self.parent_path() / LUMISAN_WINDOW_MODULE).lexically_normal().string();
}

int RunWindow(int* argc, char** argv) {
  const std::string path = WindowModulePath();
  if (path.empty()) {
    std::fprintf(stderr, "lumisan: cannot find the program's own folder to open the window\n");
    return 1;
  }
  // Never closed: the window's objects live until the process ends.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    std::fprintf(stderr, "lumisan: cannot open the window: %s\n", ::dlerror());
    return 1;
  }
  const auto windowMain =
      reinterpret_cast<LumisanWindowMainFunction>(::dlsym(module, kLumisanWindowMain));
  if (!windowMain) {
    std::fprintf(stderr, "lumisan: cannot open the window: %s has no %s\n", path.c_str(),
                 kLumisanWindowMain);
    return 1;
  }
  return windowMain(argc, argv);
}
}  // namespace

int main(int argc, char** argv) {
  // The batch mode, --help and refused options need no display: decide
  // before any Qt object exists, and without loading the window.
  {
    CQSettingsFile settings;
    if (const std::optional<int> status = RunWithoutWindow(argc, argv, settings)) return *status;
  }
  return RunWindow(&argc, argv);
}
