#include "exif/exif_save.h"

#include "core/file_io.h"
#include "core/paths.h"
#include "exif/appended_images.h"
#include "exif/exif_writer.h"
#include "exif/jpeg_metadata.h"
#include "exif/own_coding_save_p.h"
#include "image/dib_processor.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr const char* kApp1FileName = "_cpexif.tmp";

// After a write to target: whether the source's name now holds the file
// just written (the write replaced the source, reached by whatever path; a
// hard link to it under another name does not count, since only that name
// was replaced). The identity of the file at the source's name, when so.
bool NameNowHoldsTheWrittenFile(const PhotoSource& source, const std::string& target, FileIdentity& identity) {
  if (source.IsEmpty()) return false;
  FileIdentity written;
  return written.Take(target.c_str()) && identity.Take(source.path) && identity.SameFileAs(written);
}

// A block repair keeps the source's segments in their order, so the EXIF
// block may stand behind a long APP13 or an XMP packet, past what the
// reader's quick look at the file's start takes in: the block is stamped
// on its own and put back in place (same length).
void StampWhereTheBlockStands(CExifCopier& copier, const CString& destination, std::vector<std::uint8_t>& bytes) {
  for (const jpeg_metadata::Segment& segment : jpeg_metadata::HeaderSegments(bytes.data(), bytes.size())) {
    if (segment.kind != jpeg_metadata::SegmentKind::Exif) continue;
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(segment.start);
    std::vector<std::uint8_t> alone{0xFF, 0xD8};
    alone.insert(alone.end(), begin, begin + static_cast<std::ptrdiff_t>(segment.size));
    copier.PatchAsciiTagInBytes(destination, alone, "DateTime", ExifDateTimeNow());
    std::copy(alone.begin() + 2, alone.end(), begin);
    return;
  }
}

}  // namespace

SaveReport SavePhoto(const PhotoSource& source, const CDib32& picture, const CString& destination,
                     const SaveOptions& options) {
  SaveReport report;
  report.quality = options.quality;
  auto fail = [&](std::string reason) {
    report.outcome = SaveReport::Outcome::Failed;
    report.failure = std::move(reason);
    report.newSource.reset();
    return report;
  };

  if (destination.GetLength() < 5) return fail("the codec refused the name");
  if (!source.IsEmpty() && !options.acceptChangedSource && !source.StillOnDisk()) {
    report.outcome = SaveReport::Outcome::SourceChanged;
    report.failure = UserTextIn(UserText::SourceChanged, UserLanguage::English);
    return report;
  }
  // What a link names is replaced, in one rename.
  std::string target;
  if (IoResult resolved = ResolveWriteTarget(destination.str(), target); !resolved) return fail(resolved.reason());
  const ImageFormat format = FormatOfName(destination);

  // The block as read with the photograph: the file on disk may be the
  // destination, and is not asked.
  auto copier = std::make_unique<CExifCopier>();
  bool sourceIsExif = false;
  if (source.IsJpeg() && !source.bytes.empty()) {
    sourceIsExif = copier->m_exif.IsExifBytes(source.bytes.data(), source.bytes.size());
    copier->LoadApp1FromBytes(source.bytes);
    // The quick test only looks near the start of the file; an EXIF segment
    // behind a long APP segment must still travel, or the save drops the
    // photographer's metadata.
    if (!sourceIsExif && copier->m_pApp1 && copier->m_nApp1Length >= 8)
      sourceIsExif = std::memcmp(copier->m_pApp1 + 2, "Exif", 5) == 0;
  }

  // Encoded in memory and written once: one all-or-nothing write, flushed
  // once, whatever the merge adds.
  std::vector<std::uint8_t> bytes;
  const bool ownCoding = options.repairInPlace && EncodeInOwnCoding(source, picture, format, options, bytes, report);
  if (!ownCoding && !CDibProcessor::Encode(picture, format, options.quality, bytes))
    return fail("the codec could not encode the picture");

  // Only a JPEG takes the metadata. A block repair copied every segment
  // already, but its DateTime is stamped like any other save's.
  std::vector<std::uint8_t> app1Copy;
  const bool jpeg = format == ImageFormat::Jpeg;
  const bool segmentsCopied = report.mode == SaveReport::Mode::RepairedBlocks;
  if (sourceIsExif && copier->m_nApp1Length > 0 && jpeg) {
    if (options.leaveApp1Copy) app1Copy.assign(copier->m_pApp1, copier->m_pApp1 + copier->m_nApp1Length);
    if (!segmentsCopied && !copier->MergeLoadedApp1(bytes)) return fail("merge: " + copier->LastFailure());
    // A DateTime entry that cannot be patched leaves the block as copied.
    if (segmentsCopied)
      StampWhereTheBlockStands(*copier, destination, bytes);
    else
      copier->PatchAsciiTagInBytes(destination, bytes, "DateTime", ExifDateTimeNow());
  }
  if (jpeg && !segmentsCopied) jpeg_metadata::CarryMetadata(source.bytes, bytes);
  // The block repair's picture may have another length than the source's:
  // the previews behind it come along with every offset into them kept.
  if (segmentsCopied) appended_images::CarryAppendedImages(source.bytes, bytes);

  if (options.beforeWrite && !options.beforeWrite()) {
    report.outcome = SaveReport::Outcome::Declined;
    return report;
  }
  IoResult landed = WriteWholeFile(target, bytes.data(), bytes.size());
  if (!landed) return fail(landed.reason());
  report.outcome = SaveReport::Outcome::Saved;
  report.bytesWritten = bytes.size();
  if (FileIdentity identity; NameNowHoldsTheWrittenFile(source, target, identity)) {
    PhotoSource written;
    written.path = source.path;
    written.format = format;
    written.identity = identity;
    written.bytes = std::move(bytes);
    report.newSource = std::move(written);
  }
  // The copy in the temporary folder is for whoever looks there (the batch
  // has nobody); the merge took the block from memory, so a failure here
  // costs nothing.
  if (!app1Copy.empty()) {
    const CString folder = PrivateTempFolder();
    if (!folder.IsEmpty()) WriteScratchFile(JoinPath(folder, kApp1FileName).str(), app1Copy.data(), app1Copy.size());
  }
  return report;
}
