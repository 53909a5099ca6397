#include "exif/exif_reader.h"

#include "core/file_io.h"
#include "image/jpeg_segments.h"
#include "image/image_format.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Where the block is looked for. Directories and values are read wherever
// the block puts them, up to its end (at most 64 KiB, which m_head holds
// whole): a model read only near the block's start let a foreign camera
// whose IFD0 or Model value lies further in pass the camera check.
constexpr int kIsExifSearchBytes = 2048;
constexpr int kReadExifMarkerWords = 100;  // even offsets 0..198
constexpr int kMaxTextLength = 1023;

constexpr uint16_t kApp1Marker = 0xFFE1;
constexpr uint16_t kIntelMark = 0x4949;  // "II"

enum TiffType : uint16_t {
  kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5,
  kUndefined = 7, kSShort = 8, kSLong = 9, kSRational = 10, kLastType = 12,
};

enum Tag : uint16_t {
  kTagMake = 0x010F, kTagModel = 0x0110, kTagDateTime = 0x0132,
  kTagExposureTime = 0x829A, kTagExifIfd = 0x8769,
};

constexpr int kEntrySize = 12;

// File size, or -1 when the file system cannot tell.
int64_t FileSize(const char* path) {
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return -1;
  return st.st_size;
}

// Reads up to capacity bytes from the start of the file; -1 when it cannot
// be opened or is no regular file. A read error stops early and keeps what
// was read.
int ReadFileStart(const char* path, unsigned char* buffer, int capacity) {
  const int fd = OpenRegularFileForReading(path);
  if (fd < 0) return -1;
  int total = 0;
  while (total < capacity) {
    ssize_t n = ::read(fd, buffer + total, static_cast<size_t>(capacity - total));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<int>(n);
  }
  ::close(fd);
  return total;
}

uint16_t BigEndian16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool IsExifIdentifier(const unsigned char* p) { return std::memcmp(p, "Exif", 5) == 0; }

struct StreamCloser {
  std::FILE* file;
  ~StreamCloser() {
    if (file) std::fclose(file);
  }
};

// Far beyond the segments any camera or editor puts before the scan.
constexpr std::size_t kMaxSegmentWalk = 16 << 20;

// The EXIF APP1 segment of a JPEG file (FF E1, its length field, "Exif\0\0"
// and the TIFF structure), wherever it stands before the first scan; empty
// when there is none or the segments are broken. The walk reads the file by
// seeking: only the segment headers and the APP1 segments are read.
std::vector<unsigned char> FindExifSegment(const char* path) {
  std::FILE* file = path ? OpenRegularFileStream(path) : nullptr;
  if (!file) return {};
  StreamCloser closer{file};
  jpeg_segments::FileBytes bytes(file);
  for (const jpeg_segments::Segment& s : jpeg_segments::WalkHeader(bytes, kMaxSegmentWalk).segments) {
    if (s.code != jpeg_segments::kApp1 || s.size < 10) continue;
    std::vector<unsigned char> segment(s.size);
    if (!bytes.Read(s.start, segment.data(), s.size)) return {};
    if (IsExifIdentifier(segment.data() + 4)) return segment;
  }
  return {};
}

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsTextTag(uint16_t tag) { return tag == kTagMake || tag == kTagModel || tag == kTagDateTime; }

CString LowerExtension(const char* path) {
  CString text(path);
  int dot = text.ReverseFind('.');
  CString extension = dot < 0 ? text : text.Mid(dot + 1);
  extension.MakeLower();
  return extension;
}

}  // namespace

CExifInfo::CExifInfo()
    : m_fExposureTime(-1.0f),
      m_nDateTimeEntryPos(-1),
      m_nFileSize(-1),
      m_nBytesRead(0),
      m_head{},
      m_bIntel(0),
      m_nIdentPos(0),
      m_nTiffBase(0) {}

void CExifInfo::Reset() {
  m_csMake.Empty();
  m_csModel.Empty();
  m_fExposureTime = -1.0f;
  m_csDateTime.Empty();
  m_nDateTimeEntryPos = -1;
  m_nFileSize = -1;
  // The block's position goes too: a read that finds no block (a TIFF name,
  // a file without one) must not leave the one an earlier read found.
  m_bIntel = 0;
  m_nIdentPos = 0;
  m_nTiffBase = 0;
  m_blockEnd = 0;
}

uint16_t CExifInfo::Read16(const unsigned char* p) const {
  return m_bIntel == 1 ? static_cast<uint16_t>(p[0] | p[1] << 8) : BigEndian16(p);
}

int32_t CExifInfo::Read32(const unsigned char* p) const {
  uint32_t v = m_bIntel == 1
                   ? uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                   : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
  return static_cast<int32_t>(v);
}

bool CExifInfo::IsExifFile(const char* path) const {
  if (FileSize(path) <= 0) return false;
  // Zero beyond the bytes read, so an identifier cut off by the end of a
  // short file never matches.
  unsigned char buffer[kIsExifSearchBytes + 8] = {};
  int n = ReadFileStart(path, buffer, kIsExifSearchBytes);
  if (n < 0) return false;
  return IsExifBytes(buffer, static_cast<std::size_t>(n));
}

bool CExifInfo::IsExifBytes(const unsigned char* data, std::size_t size) const {
  if (size == 0) return false;
  unsigned char buffer[kIsExifSearchBytes + 8] = {};
  const int n = static_cast<int>(std::min<std::size_t>(size, kIsExifSearchBytes));
  std::memcpy(buffer, data, static_cast<std::size_t>(n));
  for (int i = 0; i < n - 30 && 2 * i + 1 < n; ++i) {
    if (BigEndian16(buffer + 2 * i) == kApp1Marker) return IsExifIdentifier(buffer + 2 * i + 4);
  }
  return false;
}

bool CExifInfo::HasExifSegment(const char* path) const {
  return IsExifFile(path) || !FindExifSegment(path).empty();
}

bool CExifInfo::ReadExifFromSegments(const char* path) {
  if (ReadExif(path)) return true;
  if (!IsJpegName(path)) return false;
  std::vector<unsigned char> moved = FindExifSegment(path);
  if (moved.empty()) return false;
  moved.insert(moved.begin(), {0xFF, 0xD8});
  const int32_t fileSize = m_nFileSize;
  const bool read = ReadExifFromBytes(path, moved.data(), moved.size());
  m_nFileSize = fileSize;
  return read;
}

bool CExifInfo::ReadExif(const char* path) {
  Reset();
  int64_t size = FileSize(path);
  if (size <= 0) return false;
  m_csFilePath = path;
  m_nFileSize = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));

  int n = ReadFileStart(path, m_head, kHeadSize);
  if (n < 0) return false;
  m_nBytesRead = static_cast<uint32_t>(n);
  std::memset(m_head + n, 0, static_cast<size_t>(kHeadSize - n));
  return ReadHead(path);
}

bool CExifInfo::ReadExifFromBytes(const char* path, const unsigned char* data, size_t size) {
  Reset();
  if (!data || size == 0) return false;
  m_csFilePath = path ? path : "";
  m_nFileSize = static_cast<int32_t>(std::min<size_t>(size, INT32_MAX));
  const size_t n = std::min<size_t>(size, kHeadSize);
  std::memcpy(m_head, data, n);
  std::memset(m_head + n, 0, kHeadSize - n);
  m_nBytesRead = static_cast<uint32_t>(n);
  return ReadHead(m_csFilePath);
}

bool CExifInfo::ReadHead(const char* path) {
  CString extension = LowerExtension(path);
  int32_t ifd0Pos = 0;
  if (extension == "tif" || extension == "tiff") {
    m_nTiffBase = 0;
    m_blockEnd = m_nBytesRead;
    if (!ReadTiffHeader(&ifd0Pos, /*require42=*/true)) return false;
  } else if (IsJpegName(path)) {
    if (!FindTiffHeaderInJpeg()) return false;
    if (!ReadTiffHeader(&ifd0Pos, /*require42=*/false)) return false;
  } else {
    return true;
  }

  int32_t exifIfdPos = WalkIfd(ifd0Pos);
  if (exifIfdPos >= 0) WalkIfd(exifIfdPos);
  return true;
}

bool CExifInfo::FindTiffHeaderInJpeg() {
  for (int offset = 0; offset < 2 * kReadExifMarkerWords; offset += 2) {
    if (BigEndian16(m_head + offset) != kApp1Marker) continue;
    m_nIdentPos = offset + 4;  // behind the marker and its length field
    if (!IsExifIdentifier(m_head + m_nIdentPos)) return false;
    m_nTiffBase = m_nIdentPos + 6;
    // The length field counts itself; a segment said to run past the bytes
    // read ends with them.
    m_blockEnd = std::min<int64_t>(int64_t(offset) + 2 + BigEndian16(m_head + offset + 2), m_nBytesRead);
    return true;
  }
  return false;
}

bool CExifInfo::ReadTiffHeader(int32_t* ifd0Pos, bool require42) {
  // The TIFF base is at most 204 here, so the eight header bytes are in m_head.
  const unsigned char* header = m_head + m_nTiffBase;
  m_bIntel = BigEndian16(header) == kIntelMark ? 1 : 0;
  if (require42 && Read16(header + 2) != 42) return false;
  // Taken unsigned: a "negative" offset is as far out of bounds as a large one.
  uint32_t offset = static_cast<uint32_t>(Read32(header + 4));
  if (int64_t(m_nTiffBase) + offset + 2 > m_blockEnd) return false;
  *ifd0Pos = m_nTiffBase + static_cast<int32_t>(offset);
  return true;
}

namespace {

// One directory entry's value, as far as this reader needs it.
struct EntryValue {
  bool skipped = false;  // an out-of-range string or rational: the entry changes nothing
  bool hasText = false;
  CString text;
  float rational = -1.0f;
  int32_t number = 0;
};

}  // namespace

// Walks the directory at file offset pos and returns the Exif IFD position
// it names, or -1. Every read is checked against m_head; the Exif IFD is not
// followed from here, so a directory that names itself cannot loop.
int32_t CExifInfo::WalkIfd(int32_t pos) {
  if (pos < 0 || int64_t(pos) + 2 > m_blockEnd) return -1;
  const int count = Read16(m_head + pos);
  const int64_t firstEntry = int64_t(pos) + 2;
  const int64_t directoryEnd = m_blockEnd;

  // Resolves the position of an out-of-line value of `size` bytes; -1 when
  // it does not lie within the block.
  auto valuePos = [this](int32_t offset, int64_t size) -> int64_t {
    int64_t p = int64_t(m_nTiffBase) + offset;
    return (offset < 1 || p + size > m_blockEnd) ? -1 : p;
  };

  int32_t exifIfdPos = -1;
  for (int index = 0; index < count; ++index) {
    const int64_t entryPos = firstEntry + int64_t(kEntrySize) * index;
    if (entryPos + kEntrySize > directoryEnd) break;
    const unsigned char* entry = m_head + entryPos;
    const uint16_t tag = Read16(entry);
    const uint16_t type = Read16(entry + 2);
    const int32_t valueCount = Read32(entry + 4);
    const unsigned char* field = entry + 8;
    if (type > kLastType) return -1;

    EntryValue value;
    switch (type) {
      case kAscii: {
        const unsigned char* start = field;
        int64_t limit = 4;  // a short string lies in the value field itself
        if (valueCount > 4 || valueCount < 0) {
          int64_t p = valuePos(Read32(field), 1);
          if (p < 0) { value.skipped = true; break; }
          start = m_head + p;
          limit = std::min<int64_t>(m_blockEnd - p, kMaxTextLength);
        }
        // A string without its NUL stops at its own count rather than running
        // into the bytes behind it.
        if (valueCount >= 0) limit = std::min<int64_t>(limit, valueCount);
        int64_t length = 0;
        while (length < limit && start[length] != 0) ++length;
        value.hasText = true;
        value.text = CString(std::string_view(reinterpret_cast<const char*>(start), size_t(length)));
        break;
      }
      case kRational:
      case kSRational: {
        int64_t p = valuePos(Read32(field), 8);
        if (p < 0) { value.skipped = true; break; }
        int32_t numerator = Read32(m_head + p);
        int32_t denominator = Read32(m_head + p + 4);
        if (denominator != 0)
          value.rational = static_cast<float>(static_cast<double>(numerator) / denominator);
        break;
      }
      case kLong:
      case kSLong: value.number = Read32(field); break;
      case kShort:
      case kSShort: value.number = Read16(field); break;
      case kByte: value.number = field[0]; break;
      default: break;
    }
    if (value.skipped) continue;

    if (IsTextTag(tag) && !value.hasText) {
      // Some writers store these as UNDEFINED; keep what reads as a name.
      if (type == kUndefined) {
        int length = 0;
        while (length < 4 && IsAsciiAlnum(field[length])) ++length;
        value.text = CString(std::string_view(reinterpret_cast<const char*>(field), size_t(length)));
      }
    }

    switch (tag) {
      case kTagMake: m_csMake = value.text; break;
      case kTagModel: m_csModel = value.text; break;
      case kTagDateTime:
        m_csDateTime = value.text;
        m_nDateTimeEntryPos = static_cast<int32_t>(entryPos);
        break;
      case kTagExposureTime:
        m_fExposureTime = (type == kRational || type == kSRational) ? value.rational : -1.0f;
        break;
      case kTagExifIfd:
        if (type == kLong) {
          int64_t p = int64_t(m_nTiffBase) + value.number;
          exifIfdPos = (p >= 0 && p < m_blockEnd) ? static_cast<int32_t>(p) : -1;
        }
        break;
      default: break;
    }
  }
  return exifIfdPos;
}

CExifInfo& TheExifInfo() {
  static CExifInfo record;
  return record;
}
