// Shared pieces of the robustness tests: a folder tree whose every file can
// be snapshotted and compared, and the document controller behind a window
// that answers the save dialog from a script.
#pragma once

#include "core/app_state.h"
#include "core/testing/env_scope.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "exif/exif_save.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace robustness {

namespace fs = std::filesystem;

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string FixturePath(const std::string& name) { return std::string(LUMISAN_FIXTURES_DIR) + "/" + name; }

// Every entry under root by relative path: a file's bytes, a symlink's
// target, or "<folder>".
using Snapshot = std::map<std::string, std::string>;

inline Snapshot TakeSnapshot(const std::string& root) {
  Snapshot snapshot;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), root).string();
    if (it->is_symlink())
      snapshot[relative] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      snapshot[relative] = "<folder>";
    else
      snapshot[relative] = ReadBytes(it->path().string());
  }
  return snapshot;
}

// The names that differ between two snapshots: added, removed or changed.
inline std::vector<std::string> Differences(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) names.push_back("removed " + name);
    else if (found->second != bytes) names.push_back("changed " + name);
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names.push_back("added " + name);
  return names;
}

// A window whose save dialog answers from a script and whose save runs the
// real save with EXIF; everything else is accepted and ignored.
class CScriptedHost : public CViewHost {
 public:
  CSize GetClientSize() const override { return CSize(800, 600); }
  void SetScrollSizes(CSize) override {}
  CPoint GetScrollPosition() const override { return CPoint(0, 0); }
  void ScrollToOrigin() override {}
  void SelectMethodName(const CString&) override {}
  void RefreshTitle() override {}
  void AddToRecentFiles(const CString& path) override { recent.push_back(path); }
  bool AskSaveFileName(const CString&, const CString&, CString* chosen) override {
    if (!saveAs) return false;
    *chosen = *saveAs;
    return true;
  }
  bool EditGeneralSettings(GeneralSettings*) override { return false; }
  bool ChooseRegisteredModel(const std::vector<CString>&, CString*) override { return false; }
  bool ChooseDarkFrame(DarkFrameChoice*) override { return false; }
  void ShowRegistrationDialog() override {}
  void SaveWithExif(const CString& destination) override {
    // As the window presents it.
    if (view->SaveAsking(destination).outcome == SaveReport::Outcome::Failed)
      UserInterface().ShowMessage("Write Error");
  }

  CLumisanView* view = nullptr;
  std::optional<CString> saveAs;  // the save dialog's answer; none: cancelled
  std::vector<CString> recent;
};

// A test folder with the program's folder ("home") and the settings inside
// it, a scripted user interface and the view and document over a memory
// profile. The private temporary folder lies inside it too, so that every
// file the program touches is under Root().
class CProgramFixture {
 public:
  CProgramFixture()
      : m_home(m_folder.File("home")),
        m_runtime(m_folder.File("runtime")),
        m_homeScope("LUMISAN_HOME", m_home),
        m_runtimeScope("XDG_RUNTIME_DIR", m_runtime),
        m_uiScope(&ui) {
    fs::create_directory(m_home);
    fs::create_directory(m_runtime);
    fs::permissions(m_runtime, fs::perms::owner_all, fs::perm_options::replace);
    g_csFilePath.Empty();
    g_dScale = 1.0;
  }

  // Creates the view and document, reading the settings from the profile.
  void Create() {
    host.view = &view.emplace(&host, &profile);
    doc.emplace(&*view);
    view->OnCreate();
    view->OnInitialUpdate();
  }

  const std::string& Root() const { return m_folder.Path(); }
  const std::string& Home() const { return m_home; }
  std::string File(const std::string& name) const { return m_folder.File(name); }

  // A copy of a camera photograph at name (relative to the root).
  CString Photo(const std::string& name, const std::string& fixture = "nikon-e4600.jpg") const {
    const std::string target = File(name);
    fs::create_directories(fs::path(target).parent_path());
    fs::copy_file(FixturePath(fixture), target, fs::copy_options::overwrite_existing);
    return CString(target);
  }

  void Command(UINT id) {
    if (!view->OnCommand(id)) doc->OnCommand(id);
  }

  CScriptedUserInterface ui;
  CMemoryProfile profile;
  CScriptedHost host;
  std::optional<CLumisanView> view;
  std::optional<CLumisanDoc> doc;

 private:
  CTempFolder m_folder;
  std::string m_home;
  std::string m_runtime;
  CEnvScope m_homeScope;
  CEnvScope m_runtimeScope;
  CUserInterfaceScope m_uiScope;
};

}  // namespace robustness
