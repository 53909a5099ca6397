#include "document/lumisan_doc.h"

#include "core/app_state.h"
#include "core/backups.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"
#include "document/lumisan_view.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace {
bool CanOpenForReading(const CString& path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

CString BackupFailedText(const BackupOutcome& backup) {
  return g_csFilePath + "\r\nのバックアップを作成できませんでした（" + CString(backup.cause) + "）。\r\n";
}
}  // namespace

CLumisanDoc::CLumisanDoc(CLumisanView* view) : m_view(view) { m_view->SetDocument(this); }

bool CLumisanDoc::OnOpenDocument(const CString& path) {
  if (!CanOpenForReading(path)) {
    UserInterface().ShowMessage(path + "\r\nを開けませんでした。\r\n");
    return false;
  }
  g_csFilePath = path;
  m_view->OnDocumentOpened();
  return true;
}

void CLumisanDoc::OnNewDocument() { m_view->OnInitialUpdate(); }

BackupOutcome CLumisanDoc::BackupOriginal() {
  const BackupOutcome backup = BackUpOriginal(g_csFilePath.str(), m_view->GetSettings().m_csBackupFolder.str());
  if (backup.underFreeName)
    UserInterface().ShowMessage(g_csFilePath + "\r\nは、同じ名前の別の写真のバックアップが既にあるため、\r\n" +
                                CString(backup.path) + "\r\nにバックアップしました。\r\n");
  return backup;
}

void CLumisanDoc::SaveImage() {
  if (!m_view->GetSettings().m_bBackupOverWrite) {
    m_view->Host()->SaveWithExif(g_csFilePath);
    return;
  }
  // The backup copies the file on disk, so it is made once the save is sure
  // to write over that file: a photograph replaced on disk since it was
  // opened is backed up only when the user agreed to save over it, and a
  // No leaves no backup of a file that was never written over.
  m_view->SetBeforeWrite([this] {
    const BackupOutcome backup = BackupOriginal();
    // Overwriting without the backup the user asked for would lose the
    // original for good, so ask first.
    return backup.kind != BackupOutcome::Kind::Failed ||
           UserInterface().AskYesNo(BackupFailedText(backup) + "\r\nバックアップなしで上書き保存しますか？\r\n");
  });
  m_view->Host()->SaveWithExif(g_csFilePath);
  m_view->SetBeforeWrite({});
}

void CLumisanDoc::SaveImageAs() {
  // Made before the dialog, so a cancelled dialog still leaves the backup.
  // The original stays as it is, so a failed backup only needs telling.
  if (m_view->GetSettings().m_bBackupSaveAs) {
    const BackupOutcome backup = BackupOriginal();
    if (backup.kind == BackupOutcome::Kind::Failed) UserInterface().ShowMessage(BackupFailedText(backup));
  }
  CString chosen;
  if (!m_view->Host()->AskSaveFileName(FolderPart(g_csFilePath), FileNamePart(g_csFilePath),
                                       &chosen))
    return;
  m_view->Host()->SaveWithExif(chosen);
}

CommandState CLumisanDoc::QueryCommand(UINT id) const {
  switch (id) {
    case ID_FILE_SAVE:
    case ID_FILE_SAVE_AS:
      // Only the open file's own picture is saved under its name: not a
      // registration preview shown in its place.
      return {true, g_bProcessed && m_view->LastLoadedPath() == g_csFilePath, false};
    default:
      return {};
  }
}

bool CLumisanDoc::OnCommand(UINT id) {
  switch (id) {
    case ID_FILE_SAVE:
      SaveImage();
      return true;
    case ID_FILE_SAVE_AS:
      SaveImageAs();
      return true;
    default:
      return false;
  }
}
