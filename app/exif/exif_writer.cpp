#include "exif/exif_writer.h"

#include "core/app_state.h"
#include "core/file_io.h"

#include <cstring>

namespace {

// Larger files are no photograph this program saves; refusing them keeps a
// broken or hostile name from taking all memory.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

// The marker walk stops this close to the end, as a segment header and a
// little payload must still fit.
constexpr std::size_t kTailMargin = 16;

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kApp1 = 0xE1;

constexpr uint16_t kTypeAscii = 2;
constexpr uint16_t kLastType = 12;
constexpr int64_t kMaxValuePos = 20000;

uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

const char* OrOpenFile(const char* path) { return (path && *path) ? path : g_csFilePath.c_str(); }

bool StartsAsJpeg(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 2 && bytes[0] == kMarkerPrefix && bytes[1] == kStartOfImage;
}

bool HasExifIdentifier(const std::uint8_t* lengthField, int segmentLength) {
  return segmentLength >= 8 && std::memcmp(lengthField + 2, "Exif", 5) == 0;
}

}  // namespace

CExifCopier::CExifCopier() : m_nApp1Length(0), m_pApp1(nullptr), m_pDestRest(nullptr) {}

bool CExifCopier::Fail(std::string reason) {
  m_lastFailure = std::move(reason);
  return false;
}

int CExifCopier::NoApp1(std::string reason) {
  Fail(std::move(reason));
  return 0;
}

int CExifCopier::LoadApp1(const char* path) {
  m_lastFailure.clear();
  m_pFileData.clear();
  m_pApp1 = nullptr;
  m_nApp1Length = 0;
  IoResult read = ReadWholeFile(path ? path : "", m_pFileData, kMaxFileBytes);
  if (!read) return NoApp1(read.reason());

  const std::vector<std::uint8_t>& data = m_pFileData;
  const std::size_t size = data.size();
  if (size <= kTailMargin) return NoApp1("too short for a JPEG");
  const std::size_t walkEnd = size - kTailMargin;

  std::size_t first = 0;
  while (first < size && data[first] != kMarkerPrefix) ++first;
  if (first > walkEnd || data[first + 1] != kStartOfImage || data[first + 2] != kMarkerPrefix)
    return NoApp1("no start of image");

  // pos is the code byte of a marker. The walk ends at the scan: behind it
  // lies entropy-coded data, not segments.
  std::size_t pos = first + 3;
  while (pos < walkEnd) {
    const std::uint8_t code = data[pos];
    if (data[pos - 1] != kMarkerPrefix || code == kStartOfScan || code == kEndOfImage) break;
    if (code == kMarkerPrefix) {  // fill byte before a marker
      ++pos;
      continue;
    }
    const uint16_t length = BigEndian16(&data[pos + 1]);
    if (code == kApp1) {
      if (length < 2 || pos + 1 + length > size) return NoApp1("APP1 segment runs past the end");
      m_pApp1 = &data[pos + 1];
      m_nApp1Length = length;
      return m_nApp1Length;
    }
    pos += std::size_t(length) + 2;
  }
  return NoApp1("no APP1 segment");
}

bool CExifCopier::WriteApp1(const char* path) {
  m_lastFailure.clear();
  if (!m_pApp1 || m_nApp1Length <= 0) return Fail("no APP1 segment loaded");
  IoResult written = WriteWholeFile(path ? path : "", m_pApp1, std::size_t(m_nApp1Length));
  return written ? true : Fail(written.reason());
}

bool CExifCopier::MergeApp1(const char* sourcePath, const char* app1Path, const char* destinationPath) {
  (void)OrOpenFile(sourcePath);  // the block has already been taken from the source
  const char* destination = destinationPath ? destinationPath : "";
  const int destApp1 = LoadApp1(destination);
  const std::size_t destApp1Offset = m_pApp1 ? std::size_t(m_pApp1 - m_pFileData.data()) : 0;
  const bool destHasExif = destApp1 > 0 && HasExifIdentifier(m_pApp1, destApp1);
  m_lastFailure.clear();
  m_pDestRest = nullptr;

  IoResult read = ReadWholeFile(app1Path ? app1Path : "", m_pApp1Data, kMaxFileBytes);
  if (!read) return Fail("APP1 file: " + read.reason());
  const std::size_t a = m_pApp1Data.size();
  if (a < 2 || BigEndian16(m_pApp1Data.data()) != a) return Fail("APP1 file is not one whole segment");

  read = ReadWholeFile(destination, m_pDestData, kMaxFileBytes);
  if (!read) return Fail("destination: " + read.reason());
  // A bitmap saved under any name must never get a JPEG header glued on.
  if (!StartsAsJpeg(m_pDestData)) return Fail("destination is not a JPEG");

  // The kept part of the destination: everything behind its start of image,
  // minus an EXIF segment it already carries (it is replaced, not doubled).
  const std::uint8_t* dest = m_pDestData.data();
  const std::size_t l = m_pDestData.size();
  std::size_t cutFrom = l, cutTo = l;
  if (destHasExif && m_exif.IsExifFile(destination)) {
    cutFrom = destApp1Offset - 2;  // its marker
    cutTo = destApp1Offset + std::size_t(destApp1);
  }
  m_pDestRest = dest + 2;

  std::vector<std::uint8_t> output;
  output.reserve(4 + a + l);
  output.insert(output.end(), {kMarkerPrefix, kStartOfImage, kMarkerPrefix, kApp1});
  output.insert(output.end(), m_pApp1Data.begin(), m_pApp1Data.end());
  output.insert(output.end(), m_pDestRest, dest + std::min(cutFrom, l));
  output.insert(output.end(), dest + std::min(cutTo, l), dest + l);

  IoResult written = WriteWholeFile(destination, output.data(), output.size());
  return written ? true : Fail("destination: " + written.reason());
}

CString FormatExifDateTime(const std::tm& t) {
  return CString::Formatted("%d:%02d:%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                            t.tm_hour, t.tm_min, t.tm_sec);
}

bool CExifCopier::StampDateTime(const char* tagName, const char* path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return PatchAsciiTag(path, tagName, FormatExifDateTime(local));
}

bool CExifCopier::PatchAsciiTag(const char* path, const char* tagName, const char* text) {
  m_lastFailure.clear();
  const std::string file = OrOpenFile(path);
  std::vector<std::uint8_t> bytes;
  IoResult read = ReadWholeFile(file, bytes, kMaxFileBytes);
  if (!read) return Fail(read.reason());

  m_exif.ReadExif(file.c_str());
  if (std::strcmp(tagName ? tagName : "", "DateTime") != 0 || m_exif.m_nDateTimeEntryPos < 0) return true;

  // The entry lies within the reader's first 20480 bytes, so inside m_head.
  const unsigned char* entry = m_exif.m_head + m_exif.m_nDateTimeEntryPos;
  const uint16_t type = m_exif.Read16(entry + 2);
  const uint32_t count = static_cast<uint32_t>(m_exif.Read32(entry + 4));
  if (type > kLastType) return Fail("DateTime entry of unknown type");
  if (type != kTypeAscii) return true;

  int64_t start;
  if (count <= 4) {
    start = m_exif.m_nDateTimeEntryPos + 8;  // a short text lies in the value field
  } else {
    const int32_t offset = m_exif.Read32(entry + 8);
    start = int64_t(m_exif.m_nTiffBase) + offset;
    if (offset < 1 || start > kMaxValuePos) return Fail("DateTime value outside the block");
  }

  // Never write past the block: its APP1 segment in a JPEG, the file in a TIFF.
  int64_t end = int64_t(bytes.size());
  if (m_exif.m_nTiffBase > 0) {
    const unsigned char* lengthField = m_exif.m_head + m_exif.m_nIdentPos - 2;
    end = std::min<int64_t>(end, int64_t(m_exif.m_nIdentPos) - 2 + BigEndian16(lengthField));
  }
  const std::size_t textLength = std::strlen(text ? text : "");
  for (int64_t j = 0; j < int64_t(count) && start + j < end; ++j)
    bytes[std::size_t(start + j)] = std::size_t(j) < textLength ? std::uint8_t(text[j]) : 0;

  IoResult written = WriteWholeFile(file, bytes.data(), bytes.size());
  return written ? true : Fail(written.reason());
}
