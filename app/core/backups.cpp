#include "core/backups.h"

#include "core/file_io.h"
#include "core/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

// Camera files are far below this; it only keeps a stray huge file from
// exhausting memory during a backup.
constexpr std::size_t kMaxBackupBytes = std::size_t{2} << 30;
constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;
// "p (2).jpg" up to "p (999).jpg": far more photographs of one name than
// anyone brings into one folder.
constexpr int kMaxNumberedNames = 999;

std::uint64_t Fnv1a(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

struct Fingerprint {
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
  bool operator==(const Fingerprint&) const = default;
};

// The record holds one line per file name, "<hash of the name> <size> <hash
// of the bytes>", hashes in 16 hex digits: names are never written out, so
// that no name can break a line.
using Record = std::map<std::uint64_t, Fingerprint>;

Record ReadRecord(const std::string& folder) {
  Record record;
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(folder + "/" + kBackupRecordName, bytes, kMaxRecordBytes)) return record;
  const std::string text(bytes.begin(), bytes.end());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::uint64_t name = 0;
    Fingerprint saved;
    if (std::sscanf(text.substr(at, end - at).c_str(), "%16" SCNx64 " %" SCNu64 " %16" SCNx64, &name, &saved.size,
                    &saved.hash) == 3)
      record[name] = saved;
    at = end + 1;
  }
  return record;
}

std::uint64_t NameKey(const std::string& name) { return Fnv1a(name.data(), name.size()); }

// "p.jpg" as "p (n).jpg": the extension stays last, so the copy keeps the
// type its name gives.
std::string NumberedName(const std::string& name, int n) {
  const std::size_t dot = name.rfind('.');
  const std::string number = " (" + std::to_string(n) + ")";
  if (dot == std::string::npos || dot == 0) return name + number;
  return name.substr(0, dot) + number + name.substr(dot);
}

enum class There { Nothing, Backup, Unusable };

// What stands at a backup's name. Only a regular file of its own is a
// backup: not a link, dangling or not, and not the photograph itself
// reached through "." or a linked folder.
There Inspect(const std::string& backup, const struct stat& original, IoResult* why) {
  struct stat there {};
  if (::lstat(backup.c_str(), &there) != 0) {
    if (errno == ENOENT) return There::Nothing;
    *why = IoResult::FromErrno("cannot inspect " + backup, errno);
    return There::Unusable;
  }
  if (!S_ISREG(there.st_mode)) {
    *why = IoResult::Failure(backup + " is not a regular file");
    return There::Unusable;
  }
  if (there.st_dev == original.st_dev && there.st_ino == original.st_ino) {
    *why = IoResult::Failure(backup + " is the photograph itself");
    return There::Unusable;
  }
  return There::Backup;
}

bool HoldsBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || static_cast<std::uint64_t>(info.st_size) != bytes.size()) return false;
  std::vector<std::uint8_t> there;
  return ReadWholeFile(path, there, kMaxBackupBytes) && there == bytes;
}

BackupOutcome Failed(const IoResult& why) {
  BackupOutcome outcome;
  outcome.kind = BackupOutcome::Kind::Failed;
  outcome.failure = why.reason();
  outcome.cause = why.error() != 0 ? std::strerror(why.error()) : why.reason();
  return outcome;
}

BackupOutcome Done(BackupOutcome::Kind kind, std::string path, bool underFreeName = false) {
  BackupOutcome outcome;
  outcome.kind = kind;
  outcome.path = std::move(path);
  outcome.underFreeName = underFreeName;
  return outcome;
}

// Holds a flock on the backup folder while its record is read and written,
// so that two saves at once (--jobs, two windows) do not lose each other's
// lines.
class CFolderLock {
 public:
  explicit CFolderLock(const std::string& folder)
      : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (m_fd >= 0) ::flock(m_fd, LOCK_EX);
  }
  ~CFolderLock() {
    if (m_fd >= 0) ::close(m_fd);
  }
  CFolderLock(const CFolderLock&) = delete;
  CFolderLock& operator=(const CFolderLock&) = delete;
  bool Opened() const { return m_fd >= 0; }

 private:
  int m_fd;
};

// A backup folder made in a photograph's folder gets that folder's owner,
// group and mode, as far as the process may (root all three; anybody else
// the group where they belong to it, and the mode): one made by root, or
// by another user with a stricter umask, would otherwise keep the folder's
// owner from backing up their own photographs there.
void LikeItsParent(const std::string& folder, const std::string& parent) {
  struct stat like {};
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (::stat(parent.c_str(), &like) == 0) {
    if (::fchown(fd, like.st_uid, like.st_gid) != 0) ::fchown(fd, static_cast<uid_t>(-1), like.st_gid);
    ::fchmod(fd, like.st_mode & 07777);
  }
  ::close(fd);
}

}  // namespace

BackupOutcome BackUpOriginal(const std::string& photo, const std::string& folderName) {
  const std::string folder = JoinPath(FolderPart(photo.c_str()), folderName.c_str()).str();
  const std::string name = FileNamePart(photo.c_str()).str();
  if (::mkdir(folder.c_str(), 0777) == 0)
    LikeItsParent(folder, FolderPart(photo.c_str()).str());
  else if (errno != EEXIST)
    return Failed(IoResult::FromErrno("cannot make the folder " + folder, errno));
  // Also when the backup is there already: a save killed while it made one
  // of another photograph left its temporary here.
  RemoveStaleTemporariesNowAndThen(folder);
  struct stat original {};
  if (::stat(photo.c_str(), &original) != 0) return Failed(IoResult::FromErrno("cannot inspect " + photo, errno));
  std::vector<std::uint8_t> bytes;
  if (const IoResult read = ReadWholeFile(photo, bytes, kMaxBackupBytes); !read) return Failed(read);
  const Fingerprint now{bytes.size(), Fnv1a(bytes.data(), bytes.size())};
  const Record record = ReadRecord(folder);
  const auto saved = record.find(NameKey(name));
  // The photograph on disk is what this program wrote over it last: its
  // backup is the one there.
  const bool ourSave = saved != record.end() && saved->second == now;

  for (int n = 1; n <= kMaxNumberedNames; ++n) {
    const std::string backup = folder + "/" + (n == 1 ? name : NumberedName(name, n));
    IoResult why = IoResult::Success();
    switch (Inspect(backup, original, &why)) {
      case There::Unusable:
        // Under the photograph's own name that is a failed backup; a numbered
        // name is simply not free.
        if (n == 1) return Failed(why);
        continue;
      case There::Backup:
        if ((n == 1 && ourSave) || HoldsBytes(backup, bytes)) return Done(BackupOutcome::Kind::AlreadyThere, backup);
        continue;  // another photograph's
      case There::Nothing:
        break;
    }
    CAtomicFileWriter writer;
    writer.OpenNew(backup);
    writer.Write(bytes.data(), bytes.size());
    writer.KeepModeAndTimesOf(original);
    writer.KeepOwnerAndAttributesOf(photo, original);
    const IoResult made = writer.Commit();
    if (made) return Done(BackupOutcome::Kind::Created, backup, n > 1);
    if (made.error() != EEXIST) return Failed(made);
    // Another process made a file of that name between our look and our
    // commit: look at it again.
    --n;
  }
  return Failed(IoResult::Failure("no free name for another backup of " + name + " in " + folder));
}

void RememberSavedBytes(const std::string& photo, const std::string& folderName, const void* data, std::size_t size) {
  const std::string folder = JoinPath(FolderPart(photo.c_str()), folderName.c_str()).str();
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  const CFolderLock lock(folder);
  if (!lock.Opened()) return;
  Record record = ReadRecord(folder);
  record[NameKey(FileNamePart(photo.c_str()).str())] = Fingerprint{size, Fnv1a(data, size)};
  std::string text;
  char line[64];
  for (const auto& [name, saved] : record) {
    std::snprintf(line, sizeof line, "%016" PRIx64 " %" PRIu64 " %016" PRIx64 "\n", name, saved.size, saved.hash);
    text += line;
  }
  WriteWholeFile(folder + "/" + kBackupRecordName, text.data(), text.size());
}
