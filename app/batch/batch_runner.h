// The batch itself: the program's own view and document, driven file by
// file as the window would drive them (open with the camera checks, "実行",
// save), with a host that has no window.
#pragma once

#include "batch/batch_inputs.h"
#include "batch/batch_options.h"
#include "batch/batch_texts.h"
#include "batch/batch_ui.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "document/view_host.h"

#include <string>
#include <vector>

class CProfile;

// The window around the view, without a window: nothing to show; its save
// is the view's, with the report kept as the file's line.
class CBatchHost : public CViewHost {
 public:
  // The view whose picture, image helper and quality setting a save uses.
  void SetView(CLumisanView* view) { m_view = view; }

  CSize GetClientSize() const override { return CSize(0, 0); }
  void SetScrollSizes(CSize) override {}
  CPoint GetScrollPosition() const override { return CPoint(0, 0); }
  void ScrollToOrigin() override {}
  void SelectMethodName(const CString&) override {}
  void RefreshTitle() override {}
  void AddToRecentFiles(const CString&) override {}
  bool AskSaveFileName(const CString&, const CString&, CString*) override { return false; }
  bool EditGeneralSettings(GeneralSettings*) override { return false; }
  bool ChooseRegisteredModel(const std::vector<CString>&, CString*) override { return false; }
  bool ChooseDarkFrame(DarkFrameChoice*) override { return false; }
  void ShowRegistrationDialog() override {}
  void SaveWithExif(const CString& destination) override;

  // What the last save did: whether one was asked for at all, and its
  // outcome.
  void ForgetSave() {
    m_saveAsked = false;
    m_saveFailure.clear();
    m_saveHow.clear();
  }
  bool SaveAsked() const { return m_saveAsked; }
  bool SaveSucceeded() const { return m_saveAsked && m_saveFailure.empty(); }
  const std::string& SaveFailure() const { return m_saveFailure; }
  // With --lossless: how the file was saved (its own coding, or why not).
  const std::string& SaveHow() const { return m_saveHow; }

 private:
  CLumisanView* m_view = nullptr;
  bool m_saveAsked = false;
  std::string m_saveFailure;
  std::string m_saveHow;
};

struct FileOutcome {
  enum class Kind { Processed, Skipped, Failed };
  Kind kind;
  CString path;
  std::string reason;  // for a processed file: how --lossless saved it, else empty
};

class CBatchRunner {
 public:
  // The settings are read from profile at once; profile and ui must outlive
  // the runner. Nothing is written back unless Register succeeds.
  CBatchRunner(CBatchUserInterface& ui, CProfile& profile);
  CBatchRunner(const CBatchRunner&) = delete;
  CBatchRunner& operator=(const CBatchRunner&) = delete;

  // Takes the command line's choices over the settings and checks that the
  // method can run at all. The reason when it cannot; empty otherwise.
  std::string Configure(const BatchOptions& options);
  // Processes the inputs, several at a time when --jobs allows (see
  // batch_jobs.h); one outcome per input, in input order. When the batch
  // cannot start (the output folder cannot be made, or a result would land
  // on an input) no file is touched and *fatal says why.
  std::vector<FileOutcome> Run(const std::vector<BatchInput>& inputs, std::string* fatal);
  // Registers the defect maps from the dark-noise file (options.model or the
  // file's EXIF model, options.level or the stored level) and, on success,
  // writes the settings back with the new name selected. The reason of a
  // failure; empty on success.
  std::string Register(const BatchOptions& options);

  // Registers the maps found from photos (RegisterFoundDefects); a complete
  // registration selects pixel replacement and writes the settings into the
  // profile (the caller saves it).
  RegistrationResult RegisterFound(const GroupFindings& findings, bool merge);

  const Settings& CurrentSettings() const { return m_view.GetSettings(); }

 private:
  FileOutcome ProcessFile(const CString& path, const CString& destination);
  FileOutcome Unfinished(const CString& path, BatchText what) const;
  std::string CheckMethodCanRun() const;
  // Where each input's result goes; an empty path where it cannot go, with
  // the reason at the same index of *problems.
  std::vector<CString> Destinations(const std::vector<BatchInput>& inputs, std::vector<std::string>* problems,
                                    std::string* fatal) const;

  CBatchUserInterface& m_ui;
  CBatchHost m_host;  // before the view, which keeps a pointer to it
  CLumisanView m_view;
  CLumisanDoc m_doc;
  int m_jobs = 1;
  int m_threads = 0;  // 0: the processors left to each job
  bool m_force = false;
  bool m_inPlace = false;
  CString m_outputFolder;
};

// The outcome as the progress lines show it: "processed", "skipped: ...".
std::string DescribeOutcome(const FileOutcome& outcome);

// One line of a text of the core: its breaks become spaces.
std::string OneLine(const CString& text);
