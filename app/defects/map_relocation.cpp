/*
 * Moves defect map files from one folder to another and words a notice about it.
 * MoveMapsFromExecutableFolder decides whether there is anything to move and hands both folders to
 * MoveMapFiles, which collects the names, sorts them and moves them one at a time. A file that
 * cannot be moved lands in left and does not stop the others. An empty result makes the notice
 * empty too.
 */
#include "defects/map_relocation.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "defects/defect_map.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace {

bool IsMapFileName(const CString& file) {
  // No suffix is the ending of another: the last four characters of "S40.Rccd" are "Rccd", not
  // ".ccd", so the first match settles which part is the name.
  for (const int orientation : {kLandscape, kPortraitRight, kPortraitLeft}) {
    const CString suffix = MapSuffix(orientation);
    // Strictly longer, so a file called just ".ccd" is no map with an empty name.
    if (file.GetLength() > suffix.GetLength() && file.Right(suffix.GetLength()) == suffix)
      return IsSafeRegisteredName(file.Left(file.GetLength() - suffix.GetLength()));
  }
  return false;
}

bool Exists(const CString& path) {
  struct stat info {};
  return ::lstat(path, &info) == 0;
}

// A hard link cannot replace a file that is there; across file systems the
// bytes are copied instead. Once the map is in its new place the move counts
// as done, even where the old folder does not let the original go.
bool MoveWithoutReplacing(const CString& from, const CString& to) {
  if (::link(from, to) != 0) {
    // link can also fail for another reason, such as EXDEV, so the target is looked up before the
    // copy writes to that name.
    if (errno == EEXIST || Exists(to)) return false;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(from.str(), bytes, kMaxMapFileBytes)) return false;
    if (!WriteWholeFile(to.str(), bytes.data(), bytes.size())) return false;
  }
  ::unlink(from);
  return true;
}

}  // namespace

MapRelocation MoveMapFiles(const CString& from, const CString& to) {
  MapRelocation relocation{from, to, {}, {}};
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from), ::closedir);
  if (!dir) return relocation;
  // All names are gathered before the first move, because readdir gives no promise about entries
  // that change while the folder is being read.
  std::vector<CString> files;
  while (const dirent* entry = ::readdir(dir.get())) {
    const CString file(entry->d_name);
    struct stat info {};
    if (IsMapFileName(file) && ::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      files.push_back(file);
  }
  std::sort(files.begin(), files.end());
  for (const CString& file : files) {
    if (MoveWithoutReplacing(JoinPath(from, file), JoinPath(to, file)))
      relocation.moved.push_back(file);
    else
      relocation.left.push_back(file);
  }
  return relocation;
}

MapRelocation MoveMapsFromExecutableFolder() {
  const CString from = ExecutableFolder();
  if (!IsProgramFolderPerUser() || from.IsEmpty()) return {};
  const CString to = ProgramFolder();
  struct stat fromInfo {};
  struct stat toInfo {};
  if (to.IsEmpty() || ::stat(to, &toInfo) != 0 || ::stat(from, &fromInfo) != 0) return {};
  // Device and inode recognise one folder behind two different paths; without this every map would
  // collide with itself and be listed as left.
  if (fromInfo.st_dev == toInfo.st_dev && fromInfo.st_ino == toInfo.st_ino) return {};
  return MoveMapFiles(from, to);
}

CString MapRelocationNotice(const MapRelocation& relocation) {
  if (relocation.moved.empty()) return CString();
  CString text = "プログラムのフォルダー\r\n" + relocation.from + "\r\nにあった欠落画素ファイル " +
                 CString::Formatted("%d", static_cast<int>(relocation.moved.size())) + " 個を\r\n" + relocation.to +
                 "\r\nに移しました。\r\n";
  if (!relocation.left.empty())
    text += CString::Formatted("\r\n移動先に同じ名前のファイルがあるなどの理由で、%d 個は元の場所に残しました。\r\n",
                               static_cast<int>(relocation.left.size()));
  return text;
}
