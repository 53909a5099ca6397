// CLumisanDoc: the document behind the picture. It holds no data of its own
// (the picture, path and flags are the shared state of core/app_state.h); it
// opens files for the framework and serves the save commands, backing the
// original up first when the settings ask for it.
#pragma once

#include "core/backups.h"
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

  // The save commands: the host's SaveWithExif (the window's or the
  // batch's), which has the view save the picture with the photograph's
  // source (CLumisanView::SaveTo) and presents the report, and the backup
  // the settings ask for. SaveImage writes over g_csFilePath and backs it up
  // from inside the save, once the save is sure to replace it (after the
  // question about a file replaced on disk); SaveImageAs backs up first and
  // asks for a name then.
  void SaveImage();
  void SaveImageAs();

  // Backs g_csFilePath up into the backup folder the settings name unless a
  // backup of it is there (core/backups.h: the first backup is kept for
  // ever; another photograph that took an earlier one's name is backed up
  // under a free name, and the user is told so).
  BackupOutcome BackupOriginal();

  CommandState QueryCommand(UINT id) const;
  bool OnCommand(UINT id);

 private:
  CLumisanView* m_view;
};
