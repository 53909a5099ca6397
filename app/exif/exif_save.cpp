#include "exif/exif_save.h"

#include <cstring>

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/user_interface.h"
#include "exif/exif_writer.h"
#include "exif/jpeg_metadata.h"
#include "exif/own_coding_save_p.h"
#include "image/dib_processor.h"

#include <unistd.h>

#include <memory>
#include <vector>

namespace {

constexpr const char* kApp1FileName = "_cpexif.tmp";
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

// A file of ours (see CreateTemporaryFile) reserved in folder for the codec
// to write into, removed again when the save is over. Its name ends in the
// destination's last five characters, so the codec picks the same format
// for it as for the destination.
class CStagedFile {
 public:
  CStagedFile(const std::string& folder, const CString& destination) {
    std::string path;
    const int fd = CreateTemporaryFile(folder, "-" + FileNamePart(destination).Right(5).str(), path);
    if (fd < 0) return;
    ::close(fd);
    m_path = path;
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


}  // namespace

bool SaveWithExif(CDibProcessor& processor, const CDib32& picture, int quality, const CString& source,
                  const CString& destination, std::string* failure, const SaveOptions& options,
                  SaveReport* report) {
  auto fail = [&](const std::string& reason, bool tellUser) {
    if (tellUser) UserInterface().ShowMessage("Write Error");
    if (failure) *failure = reason;
    return false;
  };
  SaveReport ignoredReport;
  SaveReport& told = report ? *report : ignoredReport;
  told = SaveReport{};
  told.quality = quality;

  // Taken first: the destination may be the source itself.
  auto copier = std::make_unique<CExifCopier>();
  bool sourceIsExif = !source.IsEmpty() && copier->m_exif.IsExifFile(source);
  if (!source.IsEmpty()) copier->LoadApp1(source);
  // The quick test only looks near the start of the file; an EXIF segment
  // behind a long APP segment must still travel, or the save drops the
  // photographer's metadata.
  if (!sourceIsExif && copier->m_pApp1 && copier->m_nApp1Length >= 8)
    sourceIsExif = std::memcmp(copier->m_pApp1 + 2, "Exif", 5) == 0;

  // Names the codec refuses need no staging; let it give its own answer.
  if (destination.GetLength() < 5) {
    if (!processor.Save(picture, destination, quality)) return fail("the codec refused the name", false);
    g_bProcessed = false;
    return true;
  }

  // Staged beside what a link names, so that the landing is one rename.
  std::string target;
  if (IoResult resolved = ResolveWriteTarget(destination.str(), target); !resolved) return fail(resolved.reason(), true);

  std::vector<std::uint8_t> bytes;
  const bool ownCoding = options.repairInPlace && EncodeInOwnCoding(processor, picture, source, destination,
                                                                    copier->m_pFileData, options, bytes, told);
  if (!ownCoding) {
    CStagedFile staged(FolderPart(CString(target)).str(), destination);
    if (!staged.IsReserved()) return fail("cannot create a file in the destination's folder", true);
    // The codec reports its own JPEG failures to the user, but not its bitmap ones.
    if (!processor.Save(picture, staged.Path(), quality))
      return fail("the codec could not write the picture", !CodecWritesJpeg(destination));
    IoResult read = ReadWholeFile(staged.Path().str(), bytes, kMaxFileBytes);
    if (!read) return fail(read.reason(), true);
  }

  // Only a JPEG takes the metadata: a name the codec writes as a bitmap
  // keeps the bitmap as it is. A block repair copied every segment already.
  const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  const bool segmentsCopied = told.mode == SaveReport::Mode::RepairedBlocks;
  if (sourceIsExif && copier->m_nApp1Length > 0 && jpeg) {
    // The copy in the temporary folder is for whoever looks there; the merge
    // takes the block from memory, so a failure here costs nothing.
    const CString folder = PrivateTempFolder();
    if (!folder.IsEmpty()) copier->WriteApp1(JoinPath(folder, kApp1FileName));
    if (!segmentsCopied && !copier->MergeLoadedApp1(bytes)) return fail("merge: " + copier->LastFailure(), true);
    // A DateTime entry that cannot be patched leaves the block as copied.
    copier->PatchAsciiTagInBytes(destination, bytes, "DateTime", ExifDateTimeNow());
  }
  if (jpeg && !segmentsCopied) jpeg_metadata::CarryMetadata(copier->m_pFileData, bytes);

  IoResult landed = WriteWholeFile(target, bytes.data(), bytes.size());
  if (!landed) return fail(landed.reason(), true);
  g_bProcessed = false;
  return true;
}
