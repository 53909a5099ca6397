// The batch as a program of its own without the toolkit, for
// bench/startup_bench.sh: what `lumisan --batch` would start in if it did
// not share its program with the window. Its settings are the defaults (an
// empty profile): reading the small settings file costs nothing beside
// loading the libraries.
#include "batch/batch.h"
#include "core/settings_file.h"

namespace {
class CEmptySettings : public CSettingsFile {
 public:
  IoResult Load() override { return IoResult::Success(); }
  IoResult Save() override { return IoResult::Success(); }
  CString Path() const override { return CString(); }
  int GetProfileInt(const CString&, const CString&, int defaultValue) override { return defaultValue; }
  CString GetProfileString(const CString&, const CString&, const CString& defaultValue) override {
    return defaultValue;
  }
  bool WriteProfileInt(const CString&, const CString&, int) override { return true; }
  bool WriteProfileString(const CString&, const CString&, const CString&) override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
  CEmptySettings settings;
  if (const auto status = RunWithoutWindow(argc, argv, settings)) return *status;
  return 2;  // the window is not part of this program
}
