/*
 * Finds the program's folders from environment variables, with the password database and /tmp as
 * fallbacks, and joins and splits path texts. ProgramFolder takes its base from DataHome and
 * creates what is missing through MakeFolders, while PrivateTempFolder accepts a folder only after
 * IsPrivateFolder has checked its owner and mode. Nothing is cached, so a changed variable takes
 * effect at the next call. An empty text tells the caller that no folder was found.
 */
#include "core/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// A lone "/" stays as it is, since the loop stops at one character; "/a//" becomes "/a".
CString WithoutTrailingSeparators(CString path) {
  while (path.GetLength() > 1 && path.GetAt(path.GetLength() - 1) == '/') path = path.Left(path.GetLength() - 1);
  return path;
}

// mkdir -p with mode 0700 for what it creates.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat info {};
  // stat follows links, so a link to a folder counts as an existing folder here, unlike in
  // IsPrivateFolder.
  if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
  const std::size_t slash = path.find_last_of('/');
  // Parents come first: for "/a/b/c" with only "/a" present, the inner call makes "/a/b" before
  // this one makes "c". slash > 0 ends the recursion below the root.
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  // EEXIST is success because another process may have created the folder since the stat above.
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// $XDG_DATA_HOME, or its default under the home folder. The base directory
// rules ignore a relative value.
CString DataHome() {
  const char* xdg = NonEmptyEnv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return WithoutTrailingSeparators(xdg);
  CString home;
  if (const char* fromEnv = NonEmptyEnv("HOME")) {
    home = fromEnv;
  } else {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving found null. The texts of an
    // entry lie in buffer, so home has to take pw_dir before this block ends.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
      home = found->pw_dir;
  }
  if (home.IsEmpty()) return CString();
  return JoinPath(JoinPath(WithoutTrailingSeparators(home), ".local"), "share");
}

// Checks an existing folder without following a symlink at its place: a real
// folder of ours, closed to everybody else.
bool IsPrivateFolder(const std::string& path, std::string* why) {
  // O_NOFOLLOW makes open fail on a link in the last component. The checks below use the
  // descriptor rather than the path, so they all concern the folder opened here even if the name
  // is changed meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (why) *why = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info {};
  const bool statted = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!statted || !S_ISDIR(info.st_mode)) {
    if (why) *why = path + " is not a folder";
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    if (why) *why = path + " belongs to another user";
    return false;
  }
  // Any group or other bit refuses the folder: 0700 passes, 0750 leaves 050 and fails.
  if ((info.st_mode & 077) != 0) {
    if (why) *why = path + " is open to other users";
    return false;
  }
  return true;
}

bool EnsurePrivateFolder(const std::string& path, std::string* why) {
  // mkdir leaves an existing folder's owner and mode alone and reports EEXIST for a link too, so
  // whatever is there must still pass IsPrivateFolder.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    if (why) *why = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  return IsPrivateFolder(path, why);
}

}  // namespace

CString ExecutableFolder() {
  char buffer[PATH_MAX];
  // readlink adds no terminating zero; the byte held back here leaves room for it.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return CString();
  buffer[n] = '\0';
  return FolderPart(CString(buffer));
}

CString ProgramFolder() {
  // A folder named this way is returned without being created.
  if (const char* home = NonEmptyEnv("LUMISAN_HOME")) return WithoutTrailingSeparators(home);
  const CString dataHome = DataHome();
  if (dataHome.IsEmpty()) return CString();
  const CString folder = JoinPath(dataHome, "Lumisan");
  MakeFolders(folder.str());
  return folder;
}

bool IsProgramFolderPerUser() { return NonEmptyEnv("LUMISAN_HOME") == nullptr; }

CString JoinPath(const CString& folder, const CString& name) {
  if (folder.IsEmpty()) return name;
  if (name.IsEmpty()) return folder;
  const bool folderEnds = folder.GetAt(folder.GetLength() - 1) == '/';
  const bool nameStarts = name.GetAt(0) == '/';
  // Both sides bring a separator, so one is dropped: "a/" and "/b" give "a/b".
  if (folderEnds && nameStarts) return folder + name.Mid(1);
  if (folderEnds || nameStarts) return folder + name;
  return folder + "/" + name;
}

bool EndsWithNoCase(const CString& path, const char* suffix) {
  const int length = static_cast<int>(std::strlen(suffix));
  return path.GetLength() >= length && path.Right(length).CompareNoCase(suffix) == 0;
}

CString FileNamePart(const CString& path) {
  const int slash = path.ReverseFind('/');
  return slash < 0 ? path : path.Mid(slash + 1);
}

CString FolderPart(const CString& path) {
  const int slash = path.ReverseFind('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return path.Left(slash);
}

CString PrivateTempFolder(std::string* reason) {
  std::string why;
  if (const char* runtime = NonEmptyEnv("XDG_RUNTIME_DIR")) {
    // The runtime folder itself must be ours and private, or it is ignored.
    if (IsPrivateFolder(runtime, &why)) {
      const std::string folder = JoinPath(WithoutTrailingSeparators(runtime), "lumisan").str();
      if (EnsurePrivateFolder(folder, &why)) return CString(folder);
    }
  }
  const char* tmp = NonEmptyEnv("TMPDIR");
  const CString base = WithoutTrailingSeparators(tmp ? tmp : "/tmp");
  const std::string folder =
      JoinPath(base, CString::Formatted("lumisan-%u", static_cast<unsigned>(::geteuid()))).str();
  if (EnsurePrivateFolder(folder, &why)) return CString(folder);
  // Each failed check overwrites why, so the caller gets the reason the last candidate was
  // refused, not that of the runtime folder.
  if (reason) *reason = why;
  return CString();
}
