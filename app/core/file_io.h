// Whole-file reading and all-or-nothing writing.
//
// Every save of the program (pictures, EXIF merge and stamp, defect maps,
// backups) goes through CAtomicFileWriter, so a failed save never leaves a
// half-written file: the data goes to a temporary file created exclusively,
// under an unpredictable name, in the destination's folder; it is flushed to
// disk and only then renamed over the destination. On any failure the
// temporary is removed and the destination is untouched.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

// The outcome of a file operation: success, or a failure with a reason for
// logs and tests (the user-facing layers decide what to show).
class IoResult {
 public:
  static IoResult Success() { return IoResult(); }
  static IoResult Failure(std::string reason) { return IoResult(std::move(reason)); }
  // A failure whose reason ends with strerror(errorNumber).
  static IoResult FromErrno(const std::string& what, int errorNumber);

  bool ok() const { return m_ok; }
  explicit operator bool() const { return m_ok; }
  const std::string& reason() const { return m_reason; }
  // The errno behind a failure, or 0 (success, or a failure of our own).
  int error() const { return m_error; }

 private:
  IoResult() = default;
  explicit IoResult(std::string reason, int error = 0)
      : m_ok(false), m_reason(std::move(reason)), m_error(error) {}
  bool m_ok = true;
  std::string m_reason;
  int m_error = 0;
};

// Opens path for reading only when it is a regular file, and never blocks
// doing so: a FIFO, device or socket under a photograph's or map's name is
// refused at once instead of hanging the program until someone writes to
// it. The descriptor (O_CLOEXEC, blocking reads), or -1 with the reason in
// *failure when given.
int OpenRegularFileForReading(const std::string& path, IoResult* failure = nullptr);

// The same as a stdio stream opened "rb"; nullptr with the reason.
std::FILE* OpenRegularFileStream(const std::string& path, IoResult* failure = nullptr);

// Reads the whole file into bytes. Fails (bytes left empty) when the file
// cannot be opened or read, is not a regular file, or is larger than maxBytes.
IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                       std::size_t maxBytes);

// Writes size bytes as the whole new content of path, all or nothing.
IoResult WriteWholeFile(const std::string& path, const void* data, std::size_t size);
// The same for a copy nothing is lost without (a scratch copy in the
// temporary folder): never half written, but not flushed to disk, which
// costs more than the write itself.
IoResult WriteScratchFile(const std::string& path, const void* data, std::size_t size);

// The file a write to path lands in: path itself, or the end of its chain
// of symbolic links (a relative link read from its own folder), which need
// not exist yet. Saving a photograph over a link so replaces what it names
// and keeps the link, as editors do; the program's own files are not
// written through links. Fails on a loop or a chain of more than 40 links,
// and, deliberately, on a link the kernel's protected-symlink rule would not
// follow either: one in a sticky folder that everybody may write, owned
// neither by this user nor by the folder's owner (another user's link
// planted in /tmp or a shared output folder).
IoResult ResolveWriteTarget(const std::string& path, std::string& target);

// Our temporary files and folders are named ".lumisan-<pid>-<machine>-<16
// hex digits>" followed by the caller's tail (machine: 8 hex digits from
// the host name), so that a later save in the same folder can tell them
// from anything else and remove those whose process has ended (killed or
// crashed midway). Both creators do so first (now and then, below).
//
// The start of such a name for process pid of this machine.
std::string TemporaryNamePrefix(pid_t pid);
//
// Creates such a file in folder exclusively, following no link, mode 0600:
// its descriptor, or -1 with errno set.
int CreateTemporaryFile(const std::string& folder, const std::string& tail, std::string& path);
// Creates such a folder, mode 0700; false with errno set.
bool CreateTemporaryFolder(const std::string& folder, const std::string& tail, std::string& path);
// Removes from folder the temporaries that processes now ended left there,
// and the files directly in such folders. Deliberately narrow: only names
// of exactly that form, made on this machine, owned by this user, whose
// process id runs no process (one another process has taken since is left
// alone).
void RemoveStaleTemporaries(const std::string& folder);
// The same at most once every 5 seconds per folder and process, which is
// what the creators above call: reading a folder costs about 0.4 µs an
// entry, so a batch writing thousands of results into one folder would
// otherwise spend time growing with the square of their number.
void RemoveStaleTemporariesNowAndThen(const std::string& folder);

// Writes a file all or nothing. Open() creates the temporary; Write() appends;
// Commit() flushes, closes and renames it over the destination; a link
// there is replaced, not written through (callers that want the link's
// target ask ResolveWriteTarget first). Destroying a
// writer that was not committed (or whose commit failed) removes the
// temporary. An existing destination must be writable by us and keeps its
// permission bits, and as far as this process may its owner and group (root
// keeps both; anybody else keeps the group where they belong to it, never
// the owner: a file cannot be given away), its "user.*" extended attributes
// and its access ACL; a new one gets 0666 & ~umask. After the first failure
// every later call fails with the same reason.
class CAtomicFileWriter {
 public:
  CAtomicFileWriter() = default;
  ~CAtomicFileWriter();
  CAtomicFileWriter(const CAtomicFileWriter&) = delete;
  CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

  IoResult Open(const std::string& destination);
  // As Open, for a file that must not exist yet (a backup): anything at the
  // name, a dangling link too, fails with EEXIST, and Commit never replaces
  // what another writer put there meanwhile (EEXIST again). The new file
  // gets 0666 & ~umask unless KeepModeAndTimesOf says otherwise.
  IoResult OpenNew(const std::string& destination);
  IoResult Write(const void* data, std::size_t size);
  // The committed file gets original's permission bits and its access and
  // modification times, as a copy of that file should.
  void KeepModeAndTimesOf(const struct stat& original);
  // The committed file gets the owner and group of info (the file at
  // original) as far as this process may, and that file's "user.*"
  // extended attributes and access ACL, read at Commit. Open does so for
  // the file it replaces.
  void KeepOwnerAndAttributesOf(const std::string& original, const struct stat& info);
  IoResult Commit();
  // Off: Commit renames without flushing the data or the folder first.
  void SetDurable(bool durable) { m_durable = durable; }
  // Removes the temporary now; the destination stays as it was.
  void Abort();

  bool IsOpen() const { return m_fd >= 0; }
  // The failure that stopped this writer, or success.
  const IoResult& Status() const { return m_status; }
  std::size_t BytesWritten() const { return m_written; }

 private:
  IoResult Fail(IoResult failure);
  IoResult Begin(const std::string& destination, bool newFile);
  IoResult CreateTemporary(mode_t mode);
  IoResult ApplyKeptModeAndTimes();
  // Moves the temporary to the destination, never replacing an existing file.
  IoResult LinkAsNewFile();

  int m_fd = -1;
  bool m_durable = true;
  bool m_newFile = false;
  bool m_keepModeAndTimes = false;
  mode_t m_keptMode = 0;
  mode_t m_mode = 0;  // given to the temporary when it was created
  bool m_keepOwner = false;
  uid_t m_keptOwner = 0;
  gid_t m_keptGroup = 0;
  std::string m_attributesFrom;  // the file whose extended attributes are copied
  struct timespec m_keptTimes[2] = {};  // accessed, modified
  std::string m_destination;
  std::string m_temporary;
  std::size_t m_written = 0;
  IoResult m_status = IoResult::Success();
};

// The calls through which a CAtomicFileWriter puts a file on disk. Each
// does what the function it is named after does and fails the same way (-1
// with errno set). The program uses them as they are; tests put in a file
// system that fails as a full or broken disk does.
class CFileSystem {
 public:
  virtual ~CFileSystem() = default;
  // CreateTemporaryFile.
  virtual int CreateTemporary(const std::string& folder, const std::string& tail, std::string& path);
  // write(2) and fsync(2).
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Sync(int fd);
  // rename(2), and renameat2(2) with RENAME_NOREPLACE.
  virtual int Rename(const char* from, const char* to);
  virtual int RenameNoReplace(const char* from, const char* to);
};

// The file system every CAtomicFileWriter writes through: the real one
// unless a CFileSystemScope has put another in place.
CFileSystem& FileSystem();

// Puts a file system in place for the lifetime of a scope and the one in
// force before back afterwards. The caller keeps ownership.
class CFileSystemScope {
 public:
  explicit CFileSystemScope(CFileSystem* files);
  ~CFileSystemScope();
  CFileSystemScope(const CFileSystemScope&) = delete;
  CFileSystemScope& operator=(const CFileSystemScope&) = delete;

 private:
  CFileSystem* m_previous;
};
