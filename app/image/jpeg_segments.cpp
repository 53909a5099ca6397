#include "image/jpeg_segments.h"

#include <sys/stat.h>

#include <cstring>

namespace jpeg_segments {

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;

bool IsStandaloneMarker(std::uint8_t code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD7); }

// What stands at pos once fill bytes and standalone markers are passed
// over (pos is left at it): a whole segment, the end of image, or damage
// (no marker, a cut or impossible length, the data or limit reached). One
// read of the marker and its length field.
enum class Step { Segment, EndOfImage, Damage };
Step NextMarker(ByteSource& source, std::size_t& pos, std::size_t limit, Segment& segment) {
  const std::size_t size = source.Size();
  std::uint8_t head[4];
  while (pos + 2 <= size && pos < limit) {
    const bool withLength = pos + 4 <= size;
    if (!source.Read(pos, head, withLength ? 4 : 2) || head[0] != kMarkerPrefix) return Step::Damage;
    const std::uint8_t code = head[1];
    if (code == kMarkerPrefix) {  // fill byte
      ++pos;
      continue;
    }
    if (code == kEndOfImage) return Step::EndOfImage;
    if (IsStandaloneMarker(code)) {
      pos += 2;
      continue;
    }
    if (!withLength) return Step::Damage;
    const std::size_t length = std::size_t(head[2]) << 8 | head[3];
    if (length < 2 || pos + 2 + length > size) return Step::Damage;
    segment = Segment{code, pos, 2 + length};
    return Step::Segment;
  }
  return Step::Damage;
}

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
  for (Segment segment{}; NextMarker(source, pos, limit, segment) == Step::Segment; pos = segment.End()) {
    if (segment.code == kStartOfScan) {
      walk.scanHeader = segment;
      break;
    }
    walk.segments.push_back(segment);
  }
  return walk;
}

HeaderWalk WalkHeader(const std::uint8_t* data, std::size_t size) {
  MemoryBytes bytes(data, size);
  return WalkHeader(bytes);
}

std::size_t PictureEnd(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || data[0] != kMarkerPrefix || data[1] != kStartOfImage) return 0;
  MemoryBytes bytes(data, size);
  std::size_t pos = 2;
  for (Segment segment{};;) {
    const Step step = NextMarker(bytes, pos, SIZE_MAX, segment);
    if (step == Step::EndOfImage) return pos + 2;
    if (step == Step::Damage) return 0;
    pos = segment.End();
    if (segment.code != kStartOfScan) continue;
    // Entropy-coded data: a 0xFF is followed by a stuffed 0, a restart
    // marker or another fill byte, or it starts the next marker.
    for (; pos + 1 < size; ++pos) {
      if (data[pos] != kMarkerPrefix) continue;
      const std::uint8_t next = data[pos + 1];
      if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
        ++pos;
        continue;
      }
      if (next != kMarkerPrefix) break;
    }
  }
}

}  // namespace jpeg_segments
