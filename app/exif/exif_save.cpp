#include "exif/exif_save.h"

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"
#include "exif/exif_writer.h"
#include "image/dib_processor.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

constexpr const char* kApp1FileName = "_cpexif.tmp";
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

// A file reserved under an unpredictable name in the destination's folder,
// removed again when the save is over. Its name ends in the destination's
// last five characters, so the codec picks the same format for it and the
// reader sees the same extension.
class CStagedFile {
 public:
  explicit CStagedFile(const CString& destination) {
    CString name = FileNamePart(destination);
    const CString tail = name.Right(5);
    std::string pattern = JoinPath(FolderPart(destination), ".lumisan-save-XXXXXX-").str() + tail.str();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = ::mkstemps(buffer.data(), tail.GetLength() + 1);
    if (fd < 0) return;
    ::close(fd);
    m_path = buffer.data();
  }
  ~CStagedFile() {
    if (!m_path.IsEmpty()) ::unlink(m_path.c_str());
  }
  CStagedFile(const CStagedFile&) = delete;
  CStagedFile& operator=(const CStagedFile&) = delete;

  bool IsReserved() const { return !m_path.IsEmpty(); }
  const CString& Path() const { return m_path; }

 private:
  CString m_path;
};

bool IsJpegFile(const CString& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  char head[2] = {};
  return in.read(head, 2) && static_cast<unsigned char>(head[0]) == 0xFF &&
         static_cast<unsigned char>(head[1]) == 0xD8;
}

// Copies the finished staged file over the destination, all or nothing.
IoResult Land(const CString& staged, const CString& destination) {
  std::vector<std::uint8_t> bytes;
  IoResult read = ReadWholeFile(staged.str(), bytes, kMaxFileBytes);
  if (!read) return read;
  return WriteWholeFile(destination.str(), bytes.data(), bytes.size());
}

}  // namespace

bool SaveWithExif(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                  const CString& destination, std::string* failure) {
  auto fail = [&](const std::string& reason, bool tellUser) {
    if (tellUser) UserInterface().ShowMessage("Write Error");
    if (failure) *failure = reason;
    return false;
  };

  // Taken first: the destination may be the source itself.
  auto copier = std::make_unique<CExifCopier>();
  const bool sourceIsExif = !source.IsEmpty() && copier->m_exif.IsExifFile(source);
  if (!source.IsEmpty()) copier->LoadApp1(source);

  // Names the codec refuses need no staging; let it give its own answer.
  if (destination.GetLength() < 5) {
    if (!processor.Save(picture, destination, quality)) return fail("the codec refused the name", false);
    g_bProcessed = false;
    return true;
  }

  CStagedFile staged(destination);
  if (!staged.IsReserved()) return fail("cannot create a file in the destination's folder", true);
  // The codec reports its own JPEG failures to the user.
  if (!processor.Save(picture, staged.Path(), quality)) return fail("the codec could not write the picture", false);

  if (sourceIsExif && copier->m_nApp1Length > 0 && IsJpegFile(staged.Path())) {
    std::string reason;
    const CString folder = PrivateTempFolder(&reason);
    if (folder.IsEmpty()) return fail("no private temporary folder: " + reason, true);
    const CString app1File = JoinPath(folder, kApp1FileName);
    if (!copier->WriteApp1(app1File)) return fail("APP1 file: " + copier->LastFailure(), true);
    if (!copier->MergeApp1(source, app1File, staged.Path()))
      return fail("merge: " + copier->LastFailure(), true);
    // A DateTime entry that cannot be patched leaves the block as copied.
    copier->StampDateTime("DateTime", staged.Path());
  }

  IoResult landed = Land(staged.Path(), destination);
  if (!landed) return fail(landed.reason(), true);
  g_bProcessed = false;
  return true;
}
