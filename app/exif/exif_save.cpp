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
#include <utility>
#include <vector>

namespace {

constexpr const char* kApp1FileName = "_cpexif.tmp";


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
  // The photograph's bytes from its decode when it is still the file that
  // was opened; read from disk otherwise.
  std::vector<std::uint8_t> sourceFile;
  const bool inMemory = !source.IsEmpty() && processor.TakeLoadedFile(source, sourceFile);
  bool sourceIsExif = !source.IsEmpty() && (inMemory ? copier->m_exif.IsExifBytes(sourceFile.data(), sourceFile.size())
                                                     : copier->m_exif.IsExifFile(source));
  if (inMemory)
    copier->LoadApp1FromBytes(std::move(sourceFile));
  else if (!source.IsEmpty())
    copier->LoadApp1(source);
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

  // What a link names is replaced, in one rename.
  std::string target;
  if (IoResult resolved = ResolveWriteTarget(destination.str(), target); !resolved) return fail(resolved.reason(), true);

  // Encoded in memory and written once: one all-or-nothing write, flushed
  // once, whatever the merge adds.
  std::vector<std::uint8_t> bytes;
  const bool ownCoding = options.repairInPlace && EncodeInOwnCoding(processor, picture, source, destination,
                                                                    copier->m_pFileData, options, bytes, told);
  if (!ownCoding && !processor.Encode(picture, destination, quality, bytes))
    return fail("the codec could not encode the picture", true);

  // Only a JPEG takes the metadata: a name the codec writes as a bitmap
  // keeps the bitmap as it is. A block repair copied every segment already.
  std::vector<std::uint8_t> app1Copy;
  const bool jpeg = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
  const bool segmentsCopied = told.mode == SaveReport::Mode::RepairedBlocks;
  if (sourceIsExif && copier->m_nApp1Length > 0 && jpeg) {
    if (options.leaveApp1Copy) app1Copy.assign(copier->m_pApp1, copier->m_pApp1 + copier->m_nApp1Length);
    if (!segmentsCopied && !copier->MergeLoadedApp1(bytes)) return fail("merge: " + copier->LastFailure(), true);
    // A DateTime entry that cannot be patched leaves the block as copied.
    copier->PatchAsciiTagInBytes(destination, bytes, "DateTime", ExifDateTimeNow());
  }
  if (jpeg && !segmentsCopied) jpeg_metadata::CarryMetadata(copier->m_pFileData, bytes);

  IoResult landed = WriteWholeFile(target, bytes.data(), bytes.size());
  if (!landed) return fail(landed.reason(), true);
  // The copy in the temporary folder is for whoever looks there (the batch
  // has nobody); the merge took the block from memory, so a failure here
  // costs nothing.
  if (!app1Copy.empty()) {
    const CString folder = PrivateTempFolder();
    if (!folder.IsEmpty()) WriteScratchFile(JoinPath(folder, kApp1FileName).str(), app1Copy.data(), app1Copy.size());
  }
  g_bProcessed = false;
  return true;
}
