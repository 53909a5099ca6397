#include "exif/exif_writer.h"

#include "core/app_state.h"
#include "core/file_io.h"
#include "exif/jpeg_metadata.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Larger files are no photograph this program saves; refusing them keeps a
// broken or hostile name from taking all memory.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

// A file this short, or a start of image this close to its end, holds no
// segment worth taking.
constexpr std::size_t kTailMargin = 16;

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kApp1 = 0xE1;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kLastType = 12;

using ByteVector = std::vector<std::uint8_t>;

uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

const char* OrOpenFile(const char* path) { return (path && *path) ? path : g_csFilePath.c_str(); }

bool StartsAsJpeg(const ByteVector& bytes) {
  return bytes.size() >= 2 && bytes[0] == kMarkerPrefix && bytes[1] == kStartOfImage;
}

bool HasExifIdentifier(const std::uint8_t* lengthField, std::size_t segmentLength) {
  return segmentLength >= 8 && std::memcmp(lengthField + 2, "Exif", 5) == 0;
}

// The EXIF APP1 segment of a JPEG (else its first APP1): where its length
// field stands and the field's value. length 0: none, with the reason.
struct App1Search {
  std::size_t lengthField = 0;
  int length = 0;
  const char* failure = nullptr;
};

App1Search FindApp1(const ByteVector& data) {
  auto none = [](const char* why) { return App1Search{0, 0, why}; };
  const std::size_t size = data.size();
  if (size <= kTailMargin) return none("too short for a JPEG");
  // Bytes before the first marker are skipped, as decoders do.
  std::size_t first = 0;
  while (first < size && data[first] != kMarkerPrefix) ++first;
  if (first > size - kTailMargin || data[first + 1] != kStartOfImage) return none("no start of image");

  const std::uint8_t* jpeg = data.data() + first;
  const std::vector<jpeg_metadata::Segment> segments = jpeg_metadata::HeaderSegments(jpeg, size - first);
  App1Search firstApp1{0, 0, nullptr};
  for (const jpeg_metadata::Segment& segment : segments) {
    if (segment.code != kApp1) continue;
    const App1Search here{first + segment.start + 2, int(segment.size - 2), nullptr};
    // The EXIF segment may stand behind another APP1 (XMP): that is the
    // block to carry; without one the first APP1 is the answer.
    if (HasExifIdentifier(&data[here.lengthField], segment.size - 2)) return here;
    if (firstApp1.length == 0) firstApp1 = here;
  }
  if (firstApp1.length) return firstApp1;
  // The walk stops at a segment that does not fit the file.
  const std::size_t end = segments.empty() ? 2 : segments.back().start + segments.back().size;
  const bool cutApp1 = end + 1 < size - first && jpeg[end] == kMarkerPrefix && jpeg[end + 1] == kApp1;
  return none(cutApp1 ? "APP1 segment runs past the end" : "no APP1 segment");
}

}  // namespace

CExifCopier::CExifCopier() : m_nApp1Length(0), m_pApp1(nullptr), m_pDestRest(nullptr) {}

bool CExifCopier::Fail(std::string reason) {
  m_lastFailure = std::move(reason);
  return false;
}

int CExifCopier::LoadApp1(const char* path) {
  std::vector<std::uint8_t> file;
  IoResult read = ReadWholeFile(path ? path : "", file, kMaxFileBytes);
  if (read) return LoadApp1FromBytes(file);
  m_lastFailure.clear();
  m_pFileData.clear();
  m_pApp1 = nullptr;
  m_nApp1Length = 0;
  Fail(read.reason());
  return 0;
}

int CExifCopier::LoadApp1FromBytes(const std::vector<std::uint8_t>& file) {
  m_lastFailure.clear();
  m_pFileData.clear();
  m_pApp1 = nullptr;
  m_nApp1Length = 0;
  const App1Search found = FindApp1(file);
  if (found.length == 0) {
    Fail(found.failure);
    return 0;
  }
  // Only the file's start up to the end of the segment: a save holds the
  // photograph's bytes already, and a second copy of them would be its
  // largest allocation after the picture.
  m_pFileData.assign(file.begin(), file.begin() + long(found.lengthField + std::size_t(found.length)));
  m_pApp1 = m_pFileData.data() + found.lengthField;
  m_nApp1Length = found.length;
  return m_nApp1Length;
}

bool CExifCopier::WriteApp1(const char* path) {
  m_lastFailure.clear();
  if (!m_pApp1 || m_nApp1Length <= 0) return Fail("no APP1 segment loaded");
  IoResult written = WriteWholeFile(path ? path : "", m_pApp1, std::size_t(m_nApp1Length));
  return written ? true : Fail(written.reason());
}

// FF D8 FF E1, the segment, then jpeg behind its start of image, in place:
// the encoder leaves room for the segment, so a save's file is not copied.
// An EXIF segment that jpeg already carries is left out wherever it stands,
// so the block is replaced and never doubled; any other APP1 (XMP) is kept.
bool CExifCopier::BuildMerged(const std::uint8_t* app1, std::size_t app1Size, ByteVector& jpeg) {
  if (app1Size < 2 || BigEndian16(app1) != app1Size) return Fail("the APP1 data is not one whole segment");
  // A bitmap saved under any name must never get a JPEG header glued on.
  if (!StartsAsJpeg(jpeg)) return Fail("the destination is not a JPEG");

  const App1Search existing = FindApp1(jpeg);
  if (existing.length > 0 && HasExifIdentifier(&jpeg[existing.lengthField], std::size_t(existing.length)))
    jpeg.erase(jpeg.begin() + long(existing.lengthField - 2),  // from its marker
               jpeg.begin() + long(existing.lengthField + std::size_t(existing.length)));
  ByteVector segment{kMarkerPrefix, kApp1};
  segment.insert(segment.end(), app1, app1 + app1Size);
  jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
  return true;
}

bool CExifCopier::MergeApp1(const char* sourcePath, const char* app1Path, const char* destinationPath) {
  (void)sourcePath;  // the block was taken from the source before the encoder ran
  m_lastFailure.clear();
  m_pDestRest = nullptr;
  const std::string destination = destinationPath ? destinationPath : "";
  IoResult read = ReadWholeFile(app1Path ? app1Path : "", m_pApp1Data, kMaxFileBytes);
  if (!read) return Fail("APP1 file: " + read.reason());
  read = ReadWholeFile(destination, m_pDestData, kMaxFileBytes);
  if (!read) return Fail("destination: " + read.reason());

  ByteVector output = m_pDestData;
  if (!BuildMerged(m_pApp1Data.data(), m_pApp1Data.size(), output)) return false;
  m_pDestRest = m_pDestData.data() + 2;
  IoResult written = WriteWholeFile(destination, output.data(), output.size());
  return written ? true : Fail("destination: " + written.reason());
}

bool CExifCopier::MergeLoadedApp1(ByteVector& jpeg) {
  m_lastFailure.clear();
  m_pDestRest = nullptr;
  if (!m_pApp1 || m_nApp1Length <= 0) return Fail("no APP1 segment loaded");
  return BuildMerged(m_pApp1, std::size_t(m_nApp1Length), jpeg);
}

CString FormatExifDateTime(const std::tm& t) {
  return CString::Formatted("%d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                            t.tm_hour, t.tm_min, t.tm_sec);
}

CString ExifDateTimeNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FormatExifDateTime(local);
}

bool CExifCopier::StampDateTime(const char* tagName, const char* path) {
  return PatchAsciiTag(path, tagName, ExifDateTimeNow());
}

bool CExifCopier::PatchAsciiTag(const char* path, const char* tagName, const char* text) {
  m_lastFailure.clear();
  const std::string file = OrOpenFile(path);
  ByteVector bytes;
  IoResult read = ReadWholeFile(file, bytes, kMaxFileBytes);
  if (!read) return Fail(read.reason());
  const ByteVector original = bytes;
  if (!PatchAsciiTagInBytes(file.c_str(), bytes, tagName, text)) return false;
  if (bytes == original) return true;
  IoResult written = WriteWholeFile(file, bytes.data(), bytes.size());
  return written ? true : Fail(written.reason());
}

bool CExifCopier::PatchAsciiTagInBytes(const char* path, ByteVector& bytes, const char* tagName,
                                       const char* text) {
  m_lastFailure.clear();
  m_exif.ReadExifFromBytes(OrOpenFile(path), bytes.data(), bytes.size());
  if (std::strcmp(tagName ? tagName : "", "DateTime") != 0 || m_exif.m_nDateTimeEntryPos < 0) return true;

  // The reader found the entry inside the block, so inside m_head.
  const unsigned char* entry = m_exif.m_head + m_exif.m_nDateTimeEntryPos;
  const uint16_t type = m_exif.Read16(entry + 2);
  const uint32_t count = static_cast<uint32_t>(m_exif.Read32(entry + 4));
  if (type > kLastType) return Fail("DateTime entry of unknown type");
  if (type != kTypeAscii) return true;

  // Never write past the block: its APP1 segment in a JPEG, the file in a TIFF.
  int64_t end = int64_t(bytes.size());
  if (m_exif.m_nTiffBase > 0) {
    const unsigned char* lengthField = m_exif.m_head + m_exif.m_nIdentPos - 2;
    end = std::min<int64_t>(end, int64_t(m_exif.m_nIdentPos) - 2 + BigEndian16(lengthField));
  }
  int64_t start;
  if (count <= 4) {
    start = m_exif.m_nDateTimeEntryPos + 8;  // a short text lies in the value field
  } else {
    const int32_t offset = m_exif.Read32(entry + 8);
    start = int64_t(m_exif.m_nTiffBase) + offset;
    if (offset < 1 || start >= end) return Fail("DateTime value outside the block");
  }
  const std::size_t textLength = std::strlen(text ? text : "");
  for (int64_t j = 0; j < int64_t(count) && start + j < end; ++j)
    bytes[std::size_t(start + j)] = std::size_t(j) < textLength ? std::uint8_t(text[j]) : 0;
  return true;
}
