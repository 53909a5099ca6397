#include "image/jpeg_segments.h"

#include <sys/stat.h>

#include <cstring>

namespace jpeg_segments {

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;

bool IsStandaloneMarker(std::uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

}  // namespace

bool MemoryBytes::Read(std::size_t at, std::uint8_t* out, std::size_t count) {
  if (at > m_size || count > m_size - at) return false;
  std::memcpy(out, m_data + at, count);
  return true;
}

FileBytes::FileBytes(std::FILE* file) : m_file(file) {
  struct stat st {};
  if (file && ::fstat(fileno(file), &st) == 0 && st.st_size > 0) m_size = static_cast<std::size_t>(st.st_size);
}

bool FileBytes::Read(std::size_t at, std::uint8_t* out, std::size_t count) {
  if (!m_file || at > m_size || count > m_size - at) return false;
  if (std::fseek(m_file, static_cast<long>(at), SEEK_SET) != 0) return false;
  return std::fread(out, 1, count, m_file) == count;
}

HeaderWalk WalkHeader(ByteSource& source, std::size_t limit) {
  HeaderWalk walk;
  const std::size_t size = source.Size();
  std::uint8_t head[4];
  if (size < 4 || !source.Read(0, head, 2) || head[0] != kMarkerPrefix || head[1] != kStartOfImage) return walk;
  std::size_t pos = 2;
  while (pos + 4 <= size && pos < limit && source.Read(pos, head, 4)) {
    if (head[0] != kMarkerPrefix) break;
    const std::uint8_t code = head[1];
    if (code == kMarkerPrefix) {  // fill byte
      ++pos;
      continue;
    }
    if (code == kEndOfImage) break;
    if (IsStandaloneMarker(code)) {
      pos += 2;
      continue;
    }
    const std::size_t length = std::size_t(head[2]) << 8 | head[3];
    if (length < 2 || pos + 2 + length > size) break;
    const Segment segment{code, pos, 2 + length};
    if (code == kStartOfScan) {
      walk.scanHeader = segment;
      break;
    }
    walk.segments.push_back(segment);
    pos += 2 + length;
  }
  return walk;
}

HeaderWalk WalkHeader(const std::uint8_t* data, std::size_t size) {
  MemoryBytes bytes(data, size);
  return WalkHeader(bytes);
}

}  // namespace jpeg_segments
