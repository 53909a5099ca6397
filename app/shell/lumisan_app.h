// CLumisanApp: starts the program. Binds the settings profile ("Orvanta" /
// "Lumisan"), loads the 16-entry recent-file list, creates the main frame with
// its document and view, and opens the file named on the command line.
#pragma once

#include "shell/qsettings_profile.h"

#include <QStringList>

#include <memory>

class CMainFrame;

// The framework's recent-file list: newest first, at most 16 entries, kept
// in section "Recent File List" as "File1" ... "File16".
class CRecentFileList {
 public:
  static constexpr int kSize = 16;
  explicit CRecentFileList(CProfile* profile) : m_profile(profile) {}

  void Load();
  void Save();
  void Add(const QString& path);
  void Remove(const QString& path);
  const QStringList& Files() const { return m_files; }
  // The folder of the most recent entry whose folder still exists; empty
  // when there is none.
  QString LastFolder() const;

 private:
  CProfile* m_profile;
  QStringList m_files;
};

// Where the program's file dialogs start: the folder of the photo opened
// last, which the recent-file list keeps across starts, else the home folder.
QString FileDialogStartFolder();

// A termination signal (logout, shutdown, kill) quits the program the normal
// way, so the settings are written back as on closing the window. Call once
// the QApplication exists.
void QuitOnTerminationSignals();

class CLumisanApp {
 public:
  CLumisanApp();
  ~CLumisanApp();

  // Builds the main window and processes the command line (argv[1], when
  // given, is a file to open); false ends the program.
  bool InitInstance(const QStringList& arguments);
  CMainFrame* MainFrame() const { return m_frame.get(); }
  CQSettingsProfile& Profile() { return m_profile; }

 private:
  CQSettingsProfile m_profile;
  CRecentFileList m_recentFiles;
  std::unique_ptr<CMainFrame> m_frame;
};
