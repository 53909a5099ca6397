// What the document tests share: the document and view controller driven as
// the shell drives it, with a scripted window (CScriptedHost) and the
// scripted user interface.
#pragma once

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/settings.h"
#include "core/testing/env_scope.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"
#include "defects/defect_map.h"
#include "document/commands.h"
#include "document/registration_logic.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "exif/exif_reader.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/jpeg_file.h"

#include <platform/dc.h>
#include <platform/profile.h>
#include <platform/surface.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// A file that can't be opened reads as an empty string, so two missing files compare equal.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CScriptedHost : public CViewHost {
 public:
  CSize GetClientSize() const override { return client; }
  void SetScrollSizes(CSize t) override { total = t; }
  CPoint GetScrollPosition() const override { return scroll; }
  void ScrollToOrigin() override { scroll = CPoint(0, 0); }
  void ScrollTo(CPoint position) override { scroll = position; }
  void SelectMethodName(const CString& name) override { methodBox = name; }
  void RefreshTitle() override { ++titleRefreshes; }
  void AddToRecentFiles(const CString& path) override { recent.push_back(path); }
  bool AskSaveFileName(const CString& folder, const CString& name, CString* chosen) override {
    // Recorded before the answer is looked at, so cancelled dialogs count too.
    saveDialogs.push_back({folder, name});
    // An empty queue and a queued nullopt both mean cancel, and leave chosen untouched; only the
    // nullopt is used up. With {nullopt, a}, the first call returns false, the second gives a, and
    // a third returns false again.
    if (saveAnswers.empty() || !saveAnswers.front()) {
      if (!saveAnswers.empty()) saveAnswers.pop_front();
      return false;
    }
    *chosen = *saveAnswers.front();
    saveAnswers.pop_front();
    return true;
  }
  bool EditGeneralSettings(GeneralSettings* values) override {
    if (!editSettings) return false;
    return editSettings(values);
  }
  bool ChooseRegisteredModel(const std::vector<CString>& models, CString* name) override {
    // Kept even when the choice is cancelled. Unlike saveAnswers, chooseModel is not used up: the
    // same name answers each call until the test changes it.
    offeredModels = models;
    if (!chooseModel) return false;
    *name = *chooseModel;
    return true;
  }
  bool ChooseDarkFrame(DarkFrameChoice* choice) override {
    if (!darkFrame) return false;
    *choice = *darkFrame;
    return true;
  }
  // Only counted, and returns at once: a test drives the dialog by building its own
  // CRegistrationDialogLogic over the view.
  void ShowRegistrationDialog() override { ++registrationShown; }
  void SaveWithExif(const CString& destination) override {
    // Noted before the save runs, so a save that fails is listed as well.
    savedTo.push_back(destination);
    // As the window presents it.
    reports.push_back(view->SaveAsking(destination));
    if (reports.back().outcome == SaveReport::Outcome::Failed) UserInterface().ShowMessage("Write Error");
  }

  // Not owned, and null until DocumentTest::Create sets it; SaveWithExif dereferences it.
  CLumisanView* view = nullptr;
  CSize client{800, 600};
  CPoint scroll{0, 0};
  CSize total{0, 0};
  CString methodBox;
  int titleRefreshes = 0;
  std::vector<CString> recent;
  std::deque<std::optional<CString>> saveAnswers;  // nullopt: the dialog is cancelled
  std::vector<std::pair<CString, CString>> saveDialogs;
  std::function<bool(GeneralSettings*)> editSettings;
  std::vector<CString> offeredModels;
  std::optional<CString> chooseModel;
  std::optional<DarkFrameChoice> darkFrame;
  int registrationShown = 0;
  std::vector<CString> savedTo;
  std::vector<SaveReport> reports;
};

// A view and document over a memory profile, in a fresh folder that also
// serves as the program's folder.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
    // These globals outlive a test, so the path and scale left by the previous one are cleared
    // here.
    g_csFilePath.Empty();
    g_dScale = 1.0;
  }
  void TearDown() override { ::unsetenv("LUMISAN_HOME"); }

  // Not called by SetUp, so a test can fill the profile or script the host first. The view comes
  // first because the document takes its address, and host.view is set before OnCreate so that the
  // host can already reach the view during start-up.
  void Create() {
    host.view = &view.emplace(&host, &profile);
    doc.emplace(&*view);
    view->OnCreate();
    view->OnInitialUpdate();
  }

  // A copy of a fixture photograph in the test folder.
  CString Photo(const std::string& fixture = "nikon-e4600.jpg", const std::string& name = "") {
    const std::string target = folder.File(name.empty() ? fixture : name);
    // Copying over an existing file lets a test restore a photo it has changed. A missing fixture
    // throws.
    fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/" + fixture, target,
                  fs::copy_options::overwrite_existing);
    return CString(target);
  }

  bool Enabled(UINT id) const {
    CommandState s = view->QueryCommand(id);
    // The document is asked only when the view doesn't handle the command, so a command the view
    // handles but disables stays disabled. Command follows the same order.
    if (!s.handled) s = doc->QueryCommand(id);
    return s.enabled;
  }
  bool Checked(UINT id) const { return view->QueryCommand(id).checked; }
  void Command(UINT id) {
    if (!view->OnCommand(id)) doc->OnCommand(id);
  }

  // Declared before the two environment scopes, which need its path; members are destroyed in
  // reverse, so those scopes end while the folder object still exists.
  CTempFolder folder;
  // Saving keeps a copy of the EXIF block in the private temporary folder:
  // keep it inside the test's folder.
  CEnvScope runtimeDir{"XDG_RUNTIME_DIR", folder.Path()};
  CEnvScope tmpDir{"TMPDIR", folder.Path()};
  CScriptedUserInterface ui;
  CUserInterfaceScope scope{&ui};
  CMemoryProfile profile;
  CScriptedHost host;
  // Declared after the host and profile it points to, and before the document that points to it,
  // so each is destroyed before what it uses.
  std::optional<CLumisanView> view;
  std::optional<CLumisanDoc> doc;
};
