#include "document/lumisan_doc.h"

#include "core/app_state.h"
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
// Camera files are far below this; it only keeps a stray huge file from
// exhausting memory during a backup.
constexpr std::size_t kMaxBackupBytes = std::size_t{2} << 30;

bool CanOpenForReading(const CString& path) {
  struct stat st {};
  if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// What stands at the backup path: nothing yet (Created: one may be made),
// a backup (AlreadyThere), or something no save may take for one (Failed).
// Only a regular file of its own is a backup: not a link, dangling or not,
// and not the photograph itself reached through "." or a linked folder.
CLumisanDoc::BackupResult ExistingBackup(const CString& backup, const struct stat& original) {
  struct stat there {};
  if (::lstat(backup, &there) != 0)
    return errno == ENOENT ? CLumisanDoc::BackupResult::Created : CLumisanDoc::BackupResult::Failed;
  if (!S_ISREG(there.st_mode)) return CLumisanDoc::BackupResult::Failed;
  if (there.st_dev == original.st_dev && there.st_ino == original.st_ino) return CLumisanDoc::BackupResult::Failed;
  return CLumisanDoc::BackupResult::AlreadyThere;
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

CLumisanDoc::BackupResult CLumisanDoc::BackupOriginal() {
  const Settings& settings = m_view->GetSettings();
  const CString folder = JoinPath(FolderPart(g_csFilePath), settings.m_csBackupFolder);
  const CString backup = JoinPath(folder, FileNamePart(g_csFilePath));
  if (::mkdir(folder, 0777) != 0 && errno != EEXIST) return BackupResult::Failed;
  // Also when the backup is there already: a save killed while it made one
  // of another photograph left its temporary here.
  RemoveStaleTemporariesNowAndThen(folder.str());
  struct stat original {};
  if (::stat(g_csFilePath, &original) != 0) return BackupResult::Failed;
  const BackupResult there = ExistingBackup(backup, original);
  if (there != BackupResult::Created) return there;

  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(g_csFilePath.str(), bytes, kMaxBackupBytes)) return BackupResult::Failed;
  CAtomicFileWriter writer;
  writer.OpenNew(backup.str());
  writer.Write(bytes.data(), bytes.size());
  writer.KeepModeAndTimesOf(original);
  writer.KeepOwnerAndAttributesOf(g_csFilePath.str(), original);
  const IoResult made = writer.Commit();
  if (made) return BackupResult::Created;
  // Another instance made it between our look and our commit.
  if (made.error() == EEXIST) return ExistingBackup(backup, original) == BackupResult::AlreadyThere
                                         ? BackupResult::AlreadyThere
                                         : BackupResult::Failed;
  return BackupResult::Failed;
}

void CLumisanDoc::SaveImage() {
  if (m_view->GetSettings().m_bBackupOverWrite && BackupOriginal() == BackupResult::Failed) {
    // Overwriting without the backup the user asked for would lose the
    // original for good, so ask first.
    const CString question = g_csFilePath + "\r\nのバックアップを作成できませんでした。" +
                             "\r\n\r\nバックアップなしで上書き保存しますか？\r\n";
    if (!UserInterface().AskYesNo(question)) return;
  }
  m_view->Host()->SaveWithExif(g_csFilePath);
}

void CLumisanDoc::SaveImageAs() {
  // Made before the dialog, so a cancelled dialog still leaves the backup.
  // The original stays as it is, so a failed backup only needs telling.
  if (m_view->GetSettings().m_bBackupSaveAs && BackupOriginal() == BackupResult::Failed)
    UserInterface().ShowMessage(g_csFilePath + "\r\nのバックアップを作成できませんでした。\r\n");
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
