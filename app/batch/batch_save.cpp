#include "batch/batch_save.h"

#include "batch/batch_texts.h"
#include "core/paths.h"
#include "exif/exif_save.h"

#include <fcntl.h>
#include <stdlib.h>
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

// A folder of our own beside the destination (same file system, so the
// final rename is atomic), removed with what is left in it.
class CStagingFolder {
 public:
  explicit CStagingFolder(const CString& destination) {
    std::string pattern = JoinPath(FolderPart(destination), ".lumisan-batch-XXXXXX").str();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data())) m_path = buffer.data();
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

}  // namespace

bool SaveKeepingType(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                     const CString& destination, std::string* failure) {
  const bool jpeg = ReadsAsJpeg(source);
  if (destination.GetLength() >= 5 && WritesAsJpeg(destination) == jpeg)
    return SaveWithExif(processor, picture, quality, source, destination, failure);

  CStagingFolder staging(destination);
  if (!staging.IsMade())
    return Fail(failure, Say(BatchText::CannotMakeStagingFolder, {destination.str(), std::strerror(errno)}));
  const CString staged = staging.File(jpeg ? "picture.jpg" : "picture.bmp");
  if (!SaveWithExif(processor, picture, quality, source, staged, failure)) return false;
  struct stat existing {};
  if (::stat(destination, &existing) == 0) ::chmod(staged, existing.st_mode & 07777);
  if (::rename(staged, destination) != 0)
    return Fail(failure, Say(BatchText::CannotRename, {destination.str(), std::strerror(errno)}));
  SyncFolder(FolderPart(destination));
  return true;
}
