#include "core/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cctype>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <map>
#include <mutex>
#include <signal.h>
#include <random>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

CFileSystem g_disk;
// Never null: CFileSystemScope puts g_disk here when it is given no file system.
CFileSystem* g_files = &g_disk;

constexpr char kTemporaryPrefix[] = ".lumisan-";
// Must equal the number of digits RandomSuffix prints, or leftovers are no longer recognised.
constexpr int kRandomDigits = 16;
// Ends the walk when links lead in a circle.
constexpr int kMaxLinksFollowed = 40;

// "a.jpg" gives ".", "/a.jpg" gives "/" and "x/a.jpg" gives "x", so the result can be opened as a
// folder in each case.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// 16 hex digits from the system's random source: with O_EXCL the name need
// not be secret, only hard to guess ahead and unlikely to collide.
std::string RandomSuffix() {
  static std::random_device device;
  // Two draws fill 64 bits. The first is widened before the shift, as shifting a 32-bit value by
  // 32 is undefined.
  std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// 8 hex digits standing for this machine's name, so that a process id is
// only ever judged on the machine it belongs to (folders on a shared file
// system hold temporaries of other machines' processes).
const std::string& MachineTag() {
  // Worked out once per process; the initialisation of a local static is safe with several
  // threads.
  static const std::string tag = [] {
    char host[256] = {};
    // One byte of the zeroed array is held back, so a long name stays terminated. Without a name
    // the hash keeps its start value and the tag is "811c9dc5".
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
    std::uint32_t hash = 2166136261u;  // FNV-1a
    // The product is meant to wrap at 32 bits. The cast keeps bytes above 127 from being
    // sign-extended into the upper bits.
    for (const char* c = host; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return std::string(text);
  }();
  return tag;
}

// A full name looks like ".lumisan-4711-811c9dc5-0123456789abcdef.tmp". ProcessOfTemporary takes
// it apart in the same order, so the two must change together.
std::string TemporaryName(const std::string& tail) {
  return TemporaryNamePrefix(::getpid()) + RandomSuffix() + tail;
}

// The process id in a name of ours made on this machine, or 0 for any
// other name.
pid_t ProcessOfTemporary(const char* name) {
  // sizeof counts the terminating zero, which is not part of the prefix.
  const std::size_t prefix = sizeof kTemporaryPrefix - 1;
  if (std::strncmp(name, kTemporaryPrefix, prefix) != 0) return 0;
  const char* p = name + prefix;
  long long pid = 0;
  int digits = 0;
  // At most ten digits are read, so the sum cannot overflow; an eleventh leaves p on a digit and
  // the test for '-' fails.
  for (; *p >= '0' && *p <= '9' && digits < 10; ++p, ++digits) pid = pid * 10 + (*p - '0');
  // Zero must not get through: kill would take it for the caller's whole process group.
  if (digits == 0 || *p != '-' || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return 0;
  ++p;
  const std::string& machine = MachineTag();
  // When the tag matches, all its characters are there, so the index behind it reaches the
  // terminating zero at the furthest.
  if (std::strncmp(p, machine.c_str(), machine.size()) != 0 || p[machine.size()] != '-') return 0;
  p += machine.size() + 1;
  // The terminating zero is no hex digit, so a short name ends the loop in time. What follows the
  // digits is not looked at, so every tail is accepted.
  for (int i = 0; i < kRandomDigits; ++i, ++p)
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 sends nothing and only asks whether the process exists. EPERM means it exists under
// another user, so only ESRCH counts as ended. An id that has since been given to a new process
// counts as running, and its leftovers stay.
bool ProcessHasEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Empties one of our staging folders (no deeper) and removes it.
void RemoveTemporaryFolder(int parent, const char* name) {
  // A link with a fitting name is refused here, so nothing outside the folder is emptied.
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  // After fdopendir the stream owns the descriptor and closedir closes it; only the else branch
  // closes it by hand.
  if (DIR* dir = ::fdopendir(fd)) {
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      // Skipping folders also skips "." and "..". If a subfolder is left, the removal at the end
      // fails and the folder stays.
      if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
        ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
  } else {
    ::close(fd);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

mode_t CurrentUmask() {
  // umask can only be read by setting it; one user-interface thread uses it.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The kernel's protected-symlink rule (fs.protected_symlinks), which a link
// we resolve ourselves escapes: in a sticky folder that everybody may write
// (/tmp, a shared drop folder) a link is followed only by its owner or when
// it belongs to the folder's owner, so that nobody can plant one there that
// makes another user's save overwrite what it names.
bool MayFollowLink(const std::string& link, const struct stat& info) {
  struct stat folder {};
  if (::stat(FolderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || info.st_uid == ::geteuid() || info.st_uid == folder.st_uid;
}

// The access ACL is an extended attribute too; the user's own ones are
// "user.*" (desktop tags, ratings). Others (security.*, trusted.*) belong to
// the system and are not ours to copy.
constexpr char kAccessAcl[] = "system.posix_acl_access";

bool IsKeptAttribute(const char* name) {
  return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, kAccessAcl) == 0;
}

// Copies the kept extended attributes of the file at path onto fd, and
// drops an access ACL fd inherited from its folder that the original did
// not have. Best effort: a file system without them loses them.
void CopyExtendedAttributes(const std::string& path, int fd) {
  std::vector<char> names;
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::listxattr(path.c_str(), nullptr, 0);
    if (size <= 0) {
      names.clear();
      break;
    }
    names.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::listxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return;  // grew meanwhile: ask again
  }
  bool hadAcl = false;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
    const char* name = names.data() + at;
    if (!IsKeptAttribute(name)) continue;
    hadAcl = hadAcl || std::strcmp(name, kAccessAcl) == 0;
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) continue;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (got >= 0) ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(got), 0);
  }
  if (!hadAcl) ::fremovexattr(fd, kAccessAcl);
}

// Gives fd the owner and group wanted, as far as this process may: root
// (CAP_CHOWN) gives both; anybody else can give the group when they belong
// to it, but never the file away to another user.
void KeepOwner(int fd, uid_t owner, gid_t group) {
  struct stat now {};
  if (::fstat(fd, &now) != 0 || (now.st_uid == owner && now.st_gid == group)) return;
  if (::fchown(fd, owner, group) == 0) return;
  if (now.st_gid != group) ::fchown(fd, static_cast<uid_t>(-1), group);
}

// Makes the rename itself durable. The new content is already in place, so
// a failure here changes nothing the caller could act on.
void SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// Joins the text and the system's message, as in "cannot open a.jpg: No such file or directory",
// and keeps the number beside them.
IoResult IoResult::FromErrno(const std::string& what, int errorNumber) {
  return IoResult(what + ": " + std::strerror(errorNumber), errorNumber);
}

// Returns a descriptor the caller must close, or -1. The failure pointer may be null and is left
// untouched on success.
int OpenRegularFileForReading(const std::string& path, IoResult* failure) {
  auto fail = [&](IoResult why) {
    if (failure) *failure = std::move(why);
    return -1;
  };
  // O_NONBLOCK only for the open itself: regular files ignore it, and
  // anything else is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(IoResult::FromErrno("cannot open " + path, errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(fd);
    return fail(IoResult::FromErrno("cannot inspect " + path, error));
  }
  // The open descriptor is examined, not the path, so the file that was checked is the one that is
  // read.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(IoResult::Failure(path + " is not a regular file"));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The stream takes over the descriptor, so fclose ends both. Null is returned on failure, with the
// descriptor already closed.
std::FILE* OpenRegularFileStream(const std::string& path, IoResult* failure) {
  const int fd = OpenRegularFileForReading(path, failure);
  if (fd < 0) return nullptr;
  std::FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    if (failure) *failure = IoResult::FromErrno("cannot open " + path, errno);
    ::close(fd);
  }
  return stream;
}

std::string TemporaryNamePrefix(pid_t pid) { return kTemporaryPrefix + std::to_string(pid) + "-" + MachineTag() + "-"; }

IoResult ResolveWriteTarget(const std::string& path, std::string& target) {
  std::string current = path;
  for (int links = 0; links <= kMaxLinksFollowed; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      target = std::move(current);
      return IoResult::Success();
    }
    if (!MayFollowLink(current, info))
      return IoResult::Failure(current + " is another user's link in a shared folder (sticky and writable by all), "
                               "which is not followed");
    std::vector<char> text(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1);
    const ssize_t length = ::readlink(current.c_str(), text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
      return IoResult::FromErrno("cannot read the link " + current, length < 0 ? errno : EIO);
    const std::string named(text.data(), static_cast<std::size_t>(length));
    current = named[0] == '/' ? named : FolderOf(current) + "/" + named;
  }
  return IoResult::FromErrno("cannot follow " + path, ELOOP);
}

// Returns a descriptor open for writing and sets path, or returns -1 with errno set and path
// unchanged.
int CreateTemporaryFile(const std::string& folder, const std::string& tail, std::string& path) {
  RemoveStaleTemporariesNowAndThen(folder);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = folder + "/" + TemporaryName(tail);
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try; any other error would come back the same.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd >= 0) path = std::move(candidate);
    return fd;
  }
  // Set again so that the caller can report a cause after sixteen taken names.
  errno = EEXIST;
  return -1;
}

// mkdir refuses an existing name of any kind, links included, so success means the folder is new
// and open to this user only.
bool CreateTemporaryFolder(const std::string& folder, const std::string& tail, std::string& path) {
  RemoveStaleTemporariesNowAndThen(folder);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string candidate = folder + "/" + TemporaryName(tail);
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      path = std::move(candidate);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Cleaning up is a best effort: every error here is passed over in silence, so it cannot stop the
// write that set it off.
void RemoveStaleTemporaries(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  const uid_t user = ::geteuid();
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t pid = ProcessOfTemporary(entry->d_name);
    // The calling process is running, so its own temporaries are never removed here.
    if (pid == 0 || !ProcessHasEnded(pid)) continue;
    struct stat info {};
    // Files of other users are left alone even when the folder's permissions would allow their
    // removal.
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || info.st_uid != user) continue;
    if (S_ISDIR(info.st_mode))
      RemoveTemporaryFolder(fd, entry->d_name);
    else
      ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

// Writing many files to one folder would otherwise read the whole folder for each. A folder swept
// 3 seconds ago is skipped, one swept 5 seconds ago is swept again.
void RemoveStaleTemporariesNowAndThen(const std::string& folder) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kInterval = std::chrono::seconds(5);
  constexpr std::size_t kFoldersRemembered = 64;
  static std::mutex mutex;
  static std::map<std::string, Clock::time_point> lastSwept;
  const Clock::time_point now = Clock::now();
  {
    // The lock covers only the table, not the slow sweep. The time is entered before the sweep
    // starts, so a second thread skips the folder meanwhile.
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = lastSwept.find(folder);
    if (it != lastSwept.end() && now - it->second < kInterval) return;
    // Forgetting all folders at once costs no more than some extra sweeps and keeps the table
    // small.
    if (lastSwept.size() >= kFoldersRemembered) lastSwept.clear();
    lastSwept[folder] = now;
  }
  RemoveStaleTemporaries(folder);
}

// On failure bytes is empty, so a caller never holds part of a file together with an error.
IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                       std::size_t maxBytes) {
  bytes.clear();
  IoResult result = IoResult::Success();
  const int fd = OpenRegularFileForReading(path, &result);
  if (fd < 0) return result;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result = IoResult::FromErrno("cannot inspect " + path, errno);
  } else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    result = IoResult::Failure(path + " is larger than " + std::to_string(maxBytes) + " bytes");
  } else {
    // The size has passed the limit by now, so maxBytes also bounds the memory taken. Data added
    // to the file later is not read.
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = IoResult::FromErrno("cannot read " + path, errno);
        break;
      }
      if (n == 0) break;  // the file shrank while we read it
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  if (!result) bytes.clear();
  return result;
}

// The same replacement without waiting for the disk: the content may be lost in a power failure.
// The flag is set before Open, which leaves it as it is.
IoResult WriteScratchFile(const std::string& path, const void* data, std::size_t size) {
  CAtomicFileWriter writer;
  writer.SetDurable(false);
  IoResult result = writer.Open(path);
  if (result) result = writer.Write(data, size);
  if (result) result = writer.Commit();
  return result;
}

// On failure the old file is untouched and the temporary is gone, since each failing step has
// cleaned up already.
IoResult WriteWholeFile(const std::string& path, const void* data, std::size_t size) {
  CAtomicFileWriter writer;
  IoResult result = writer.Open(path);
  if (result) result = writer.Write(data, size);
  if (result) result = writer.Commit();
  return result;
}

// Does nothing after a successful Commit, which has cleared both members Abort looks at.
CAtomicFileWriter::~CAtomicFileWriter() { Abort(); }

// The failure is built from errno before this runs, so closing and unlinking cannot falsify it. It
// stays in m_status, and later calls return it until the next Open.
IoResult CAtomicFileWriter::Fail(IoResult failure) {
  Abort();
  m_status = std::move(failure);
  return m_status;
}

// Both members are cleared once dealt with, so it can be called at any time and repeatedly.
void CAtomicFileWriter::Abort() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  if (!m_temporary.empty()) {
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }
}

IoResult CAtomicFileWriter::Open(const std::string& destination) { return Begin(destination, false); }

IoResult CAtomicFileWriter::OpenNew(const std::string& destination) { return Begin(destination, true); }

IoResult CAtomicFileWriter::Begin(const std::string& destination, bool newFile) {
  Abort();
  m_status = IoResult::Success();
  m_written = 0;
  m_destination = destination;
  m_newFile = newFile;
  m_keepModeAndTimes = false;
  m_keepOwner = false;
  m_attributesFrom.clear();
  if (destination.empty() || destination.back() == '/')
    return Fail(IoResult::Failure("no file name in '" + destination + "'"));

  mode_t mode = 0666 & ~CurrentUmask();
  struct stat existing {};
  if (newFile) {
    if (::lstat(destination.c_str(), &existing) == 0) return Fail(IoResult::FromErrno(destination, EEXIST));
    if (errno != ENOENT) return Fail(IoResult::FromErrno("cannot inspect " + destination, errno));
  } else if (::stat(m_destination.c_str(), &existing) == 0) {
    // The new file inherits an existing destination's permission bits.
    if (!S_ISREG(existing.st_mode)) return Fail(IoResult::Failure(m_destination + " is not a regular file"));
    // The rename would replace a file we may not write; refuse it as
    // opening it for writing would.
    if (::access(m_destination.c_str(), W_OK) != 0) return Fail(IoResult::FromErrno("cannot write " + m_destination, errno));
    mode = existing.st_mode & 07777;
    KeepOwnerAndAttributesOf(m_destination, existing);
  }
  m_mode = mode;
  return CreateTemporary(mode);
}

IoResult CAtomicFileWriter::CreateTemporary(mode_t mode) {
  std::string temporary;
  // The temporary must lie in the destination's folder, because a rename cannot cross file
  // systems.
  const int fd = FileSystem().CreateTemporary(FolderOf(m_destination), ".tmp", temporary);
  if (fd < 0) return Fail(IoResult::FromErrno("cannot create a file beside " + m_destination, errno));
  // Stored before the mode is set, so that Fail can close and remove the file.
  m_fd = fd;
  m_temporary = std::move(temporary);
  // Created 0600 so nobody reads a half-written file; the final mode is
  // set once, before the rename makes it visible under its name.
  if (::fchmod(m_fd, mode) != 0) return Fail(IoResult::FromErrno("cannot set the mode of " + m_temporary, errno));
  return m_status;
}

IoResult CAtomicFileWriter::Write(const void* data, std::size_t size) {
  if (!m_status) return m_status;
  if (m_fd < 0) return Fail(IoResult::Failure("write without an open file"));
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < size) {
    // One call may take only part of the data, so the loop continues behind what was accepted.
    const ssize_t n = FileSystem().Write(m_fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(IoResult::FromErrno("cannot write " + m_destination, errno));
    done += static_cast<std::size_t>(n);
    m_written += static_cast<std::size_t>(n);
  }
  return m_status;
}

void CAtomicFileWriter::KeepOwnerAndAttributesOf(const std::string& original, const struct stat& info) {
  m_keepOwner = true;
  m_keptOwner = info.st_uid;
  m_keptGroup = info.st_gid;
  m_attributesFrom = original;
}

// Only remembers the values. They are applied in Commit, because every later write would change
// the modification time again.
void CAtomicFileWriter::KeepModeAndTimesOf(const struct stat& original) {
  m_keepModeAndTimes = true;
  m_keptMode = original.st_mode & 07777;
  m_keptTimes[0] = original.st_atim;
  m_keptTimes[1] = original.st_mtim;
}

IoResult CAtomicFileWriter::ApplyKeptModeAndTimes() {
  if (m_keepOwner) {
    KeepOwner(m_fd, m_keptOwner, m_keptGroup);
    // A change of owner clears the set-user and set-group bits.
    if (!m_keepModeAndTimes && ::fchmod(m_fd, m_mode) != 0)
      return Fail(IoResult::FromErrno("cannot set the mode of " + m_temporary, errno));
  }
  if (m_keepModeAndTimes && ::fchmod(m_fd, m_keptMode) != 0)
    return Fail(IoResult::FromErrno("cannot set the mode of " + m_temporary, errno));
  // After the mode: an ACL sets the group bits to its mask.
  if (!m_attributesFrom.empty()) CopyExtendedAttributes(m_attributesFrom, m_fd);
  if (m_keepModeAndTimes && ::futimens(m_fd, m_keptTimes) != 0)
    return Fail(IoResult::FromErrno("cannot set the times of " + m_temporary, errno));
  return m_status;
}

IoResult CAtomicFileWriter::LinkAsNewFile() {
  if (FileSystem().RenameNoReplace(m_temporary.c_str(), m_destination.c_str()) == 0)
    return m_status;
  // EINVAL and ENOSYS mean that the flag or the call is not supported here. Any other error, such
  // as an existing name, is final.
  if (errno != EINVAL && errno != ENOSYS) return Fail(IoResult::FromErrno("cannot create " + m_destination, errno));
  // A file system without the flag: a hard link refuses an existing name
  // just as surely.
  if (::link(m_temporary.c_str(), m_destination.c_str()) != 0)
    return Fail(IoResult::FromErrno("cannot create " + m_destination, errno));
  ::unlink(m_temporary.c_str());
  return m_status;
}

// The order matters: mode and times after the last write, then the flush, the close and the
// rename. Renaming before the flush could leave the name on incomplete content after a crash.
IoResult CAtomicFileWriter::Commit() {
  if (!m_status) return m_status;
  if (m_fd < 0) return Fail(IoResult::Failure("commit without an open file"));
  if (!ApplyKeptModeAndTimes()) return m_status;
  if (m_durable && FileSystem().Sync(m_fd) != 0) return Fail(IoResult::FromErrno("cannot flush " + m_destination, errno));
  const int fd = m_fd;
  // Cleared before the close, so that Abort cannot close the number again after it has gone to
  // another file.
  m_fd = -1;
  // Some file systems report a failed write only on closing, so the result is checked before the
  // old file is replaced.
  if (::close(fd) != 0) return Fail(IoResult::FromErrno("cannot close " + m_destination, errno));
  if (m_newFile) {
    if (!LinkAsNewFile()) return m_status;
  } else if (FileSystem().Rename(m_temporary.c_str(), m_destination.c_str()) != 0) {
    return Fail(IoResult::FromErrno("cannot replace " + m_destination, errno));
  }
  // The temporary name is used up; forgetting it keeps Abort from unlinking anything.
  m_temporary.clear();
  if (m_durable) SyncFolderOf(m_destination);
  return m_status;
}

int CFileSystem::CreateTemporary(const std::string& folder, const std::string& tail, std::string& path) {
  return CreateTemporaryFile(folder, tail, path);
}
// Short counts and errno pass through unchanged; the writer's loop deals with both.
ssize_t CFileSystem::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int CFileSystem::Sync(int fd) { return ::fsync(fd); }
int CFileSystem::Rename(const char* from, const char* to) { return ::rename(from, to); }
int CFileSystem::RenameNoReplace(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Looked up on each call, so a scope takes effect at once, even for a writer that is already open.
CFileSystem& FileSystem() { return *g_files; }

// The previous file system is saved before it is replaced, and null selects the disk. Nested
// scopes must end in the reverse order of their creation.
CFileSystemScope::CFileSystemScope(CFileSystem* files) : m_previous(g_files) { g_files = files ? files : &g_disk; }
CFileSystemScope::~CFileSystemScope() { g_files = m_previous; }
