// CLumisanDoc: the document behind the picture. It holds no data of its own
// (the picture, path and flags are the shared state of core/app_state.h); it
// opens files for the framework and serves the save commands, backing the
// original up first when the settings ask for it.
#pragma once

#include "document/commands.h"

#include <platform/cstring.h>

class CLumisanView;

class CLumisanDoc {
 public:
  explicit CLumisanDoc(CLumisanView* view);

  // The framework's open (menu, recent-file list, command line): refuses a
  // file that cannot be opened with a notice; otherwise records the path and
  // lets the view load it.
  bool OnOpenDocument(const CString& path);
  // The framework's new: the view starts over with its initial update.
  void OnNewDocument();

  void SaveImage();
  void SaveImageAs();

  enum class BackupResult { Created, AlreadyThere, Failed };
  // Copies g_csFilePath into the backup folder beside it unless a backup of
  // that name exists: the first backup is kept for ever.
  BackupResult BackupOriginal();

  CommandState QueryCommand(UINT id) const;
  bool OnCommand(UINT id);

 private:
  CLumisanView* m_view;
};
