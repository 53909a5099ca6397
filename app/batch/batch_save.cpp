#include "batch/batch_save.h"

#include "batch/batch_texts.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "exif/exif_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

bool ReadsAsJpeg(const CString& name) {
  return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".jpe") || EndsWithNoCase(name, ".jpeg");
}

bool WritesAsJpeg(const CString& name) { return EndsWithNoCase(name, ".jpg") || EndsWithNoCase(name, ".tmp"); }

// A folder of our own (see CreateTemporaryFolder) beside the destination,
// on the same file system so that the final rename is atomic, removed with
// what is left in it.
class CStagingFolder {
 public:
  explicit CStagingFolder(const std::string& destination) {
    std::string path;
    if (CreateTemporaryFolder(FolderPart(CString(destination)).str(), "-batch", path)) m_path = path;
  }
  ~CStagingFolder() {
    if (m_path.IsEmpty()) return;
    for (const CString& file : m_files) ::unlink(file);
    ::rmdir(m_path);
  }
  CStagingFolder(const CStagingFolder&) = delete;
  CStagingFolder& operator=(const CStagingFolder&) = delete;

  bool IsMade() const { return !m_path.IsEmpty(); }
  CString File(const char* name) {
    m_files.push_back(JoinPath(m_path, name));
    return m_files.back();
  }

 private:
  CString m_path;
  std::vector<CString> m_files;
};

bool Fail(std::string* failure, std::string reason) {
  if (failure) *failure = std::move(reason);
  return false;
}

void SyncFolder(const CString& folder) {
  const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Nobody reads the copy of the EXIF block in the temporary folder after a
// batch, and its workers would only overwrite one another's.
SaveOptions BatchSaveOptions(SaveOptions options) {
  options.leaveApp1Copy = false;
  return options;
}

}  // namespace

bool SaveKeepingType(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                     const CString& destination, std::string* failure, const SaveOptions& options,
                     SaveReport* report) {
  const bool jpeg = ReadsAsJpeg(source);
  if (destination.GetLength() >= 5 && WritesAsJpeg(destination) == jpeg)
    return SaveWithExif(processor, picture, quality, source, destination, failure, BatchSaveOptions(options),
                        report);

  // A destination that is a link keeps it: the target is what is replaced.
  std::string target;
  if (IoResult resolved = ResolveWriteTarget(destination.str(), target); !resolved)
    return Fail(failure, resolved.reason());
  CStagingFolder staging(target);
  if (!staging.IsMade())
    return Fail(failure, Say(BatchText::CannotMakeStagingFolder, {target, std::strerror(errno)}));
  const CString staged = staging.File(jpeg ? "picture.jpg" : "picture.bmp");
  if (!SaveWithExif(processor, picture, quality, source, staged, failure, BatchSaveOptions(options), report))
    return false;
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) ::chmod(staged, existing.st_mode & 07777);
  if (::rename(staged, target.c_str()) != 0)
    return Fail(failure, Say(BatchText::CannotRename, {target, std::strerror(errno)}));
  SyncFolder(FolderPart(CString(target)));
  return true;
}
