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

  // The save commands: the backup the settings ask for, then the host's
  // SaveWithExif (the window's or the batch's), which has the view save
  // the picture with the photograph's source (CLumisanView::SaveTo) and
  // presents the report. SaveImage writes over g_csFilePath; SaveImageAs
  // asks for a name first.
  void SaveImage();
  void SaveImageAs();

  enum class BackupResult { Created, AlreadyThere, Failed };
  // Copies g_csFilePath into the backup folder beside it unless a backup of
  // that name exists: the first backup is kept for ever. Deliberately:
  // - only a regular file counts as a backup; a link (dangling or not), a
  //   folder or anything else at the backup path is a failed backup, and
  //   so is the photograph itself reached under that name (the folder
  //   setting "." or a folder linked back), even a hard link to it;
  // - the copy keeps the original's permission bits and its access and
  //   modification times;
  // - it is created so that it can never replace a file: should another
  //   instance make the backup first, theirs is kept;
  // - every call clears the backup folder of temporaries that killed saves
  //   left there, even when the backup itself is there already.
  BackupResult BackupOriginal();

  CommandState QueryCommand(UINT id) const;
  bool OnCommand(UINT id);

 private:
  CLumisanView* m_view;
};
