#include "exif/appended_images.h"

#include "exif/jpeg_metadata.h"
#include "image/jpeg_segments.h"

#include <cstring>
#include <set>

namespace appended_images {

namespace {

using Bytes = std::vector<std::uint8_t>;
using jpeg_metadata::Segment;
using jpeg_metadata::SegmentKind;

// A TIFF header's byte order and where it stands in the file.
struct TiffBase {
  std::size_t at;
  bool bigEndian;
};

bool TiffHeaderAt(const Bytes& bytes, std::size_t at, std::size_t end, TiffBase& base) {
  if (at + 8 > end) return false;
  const std::uint8_t* p = bytes.data() + at;
  if (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 0x2A) {
    base = {at, true};
    return true;
  }
  if (p[0] == 'I' && p[1] == 'I' && p[2] == 0x2A && p[3] == 0) {
    base = {at, false};
    return true;
  }
  return false;
}

std::uint32_t Read32(const Bytes& bytes, std::size_t at, bool bigEndian) {
  const std::uint8_t* p = bytes.data() + at;
  return bigEndian ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                   : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}
std::uint16_t Read16(const Bytes& bytes, std::size_t at, bool bigEndian) {
  const std::uint8_t* p = bytes.data() + at;
  return std::uint16_t(bigEndian ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
}
void Write32(Bytes& bytes, std::size_t at, std::uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// Where the entries of a multi-picture index stand in the file (16 bytes
// each: attributes, size, offset from the index's TIFF header, two
// dependent entries). Empty when the segment does not hold a readable one.
std::vector<std::size_t> MultiPictureEntries(const Bytes& bytes, const Segment& segment, TiffBase& base) {
  const std::size_t end = segment.start + segment.size;
  if (!TiffHeaderAt(bytes, segment.start + 8, end, base)) return {};  // FF E2, length, "MPF\0"
  const std::size_t ifd = base.at + Read32(bytes, base.at + 4, base.bigEndian);
  if (ifd < base.at || ifd + 2 > end) return {};
  const unsigned count = Read16(bytes, ifd, base.bigEndian);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * std::size_t(i);
    if (entry + 12 > end) return {};
    if (Read16(bytes, entry, base.bigEndian) != 0xB002) continue;  // MPEntry
    const std::size_t length = Read32(bytes, entry + 4, base.bigEndian);
    const std::size_t at = base.at + Read32(bytes, entry + 8, base.bigEndian);
    // The entries lie behind the directory (and its next-directory field):
    // an index whose entries overlap it is not rewritten.
    if (length < 16 || at < ifd + 2 + 12 * std::size_t(count) + 4 || at + length > end) return {};
    std::vector<std::size_t> entries;
    for (std::size_t e = 0; e + 16 <= length; e += 16) entries.push_back(at + e);
    return entries;
  }
  return {};
}

// The i-th segment of a kind.
const Segment* NthOfKind(const std::vector<Segment>& segments, SegmentKind kind, int n) {
  for (const Segment& s : segments)
    if (s.kind == kind && n-- == 0) return &s;
  return nullptr;
}

}  // namespace

bool CarryAppendedImages(const Bytes& source, Bytes& encoded) {
  std::size_t newEnd = jpeg_segments::PictureEnd(encoded.data(), encoded.size());
  if (newEnd == 0 || newEnd != encoded.size()) return false;
  const std::size_t oldEnd = jpeg_segments::PictureEnd(source.data(), source.size());
  if (oldEnd == 0 || oldEnd >= source.size()) return true;

  if (newEnd < oldEnd) {
    encoded.insert(encoded.end() - 2, oldEnd - newEnd, 0xFF);
    newEnd = oldEnd;
  }
  const std::size_t shift = newEnd - oldEnd;  // what the appended bytes move by

  const std::vector<Segment> oldSegments = jpeg_metadata::HeaderSegments(source.data(), source.size());
  const std::vector<Segment> newSegments = jpeg_metadata::HeaderSegments(encoded.data(), encoded.size());
  // Where appended images start in the source: behind its picture, where the
  // index says, and wherever a start of image is followed by a marker.
  std::set<std::size_t> starts;
  for (std::size_t p = oldEnd; p + 3 <= source.size(); ++p)
    if (source[p] == 0xFF && source[p + 1] == 0xD8 && source[p + 2] == 0xFF) starts.insert(p);
  for (int n = 0; const Segment* s = NthOfKind(oldSegments, SegmentKind::MultiPicture, n); ++n) {
    TiffBase base{};
    for (std::size_t entry : MultiPictureEntries(source, *s, base))
      if (const std::uint32_t offset = Read32(source, entry + 8, base.bigEndian); offset != 0)
        starts.insert(base.at + offset);
  }
  encoded.insert(encoded.end(), source.begin() + long(oldEnd), source.end());

  // The index's entries: offsets from its own TIFF header, and the first
  // picture's size.
  for (int n = 0; const Segment* s = NthOfKind(newSegments, SegmentKind::MultiPicture, n); ++n) {
    const Segment* was = NthOfKind(oldSegments, SegmentKind::MultiPicture, n);
    if (!was || was->size != s->size) continue;
    TiffBase base{};
    const std::size_t moved = s->start - was->start;  // unsigned arithmetic: wraps back on adding
    if (shift == 0 && moved == 0) continue;
    for (std::size_t entry : MultiPictureEntries(encoded, *s, base)) {
      const std::uint32_t offset = Read32(encoded, entry + 8, base.bigEndian);
      if (offset == 0) {
        Write32(encoded, entry + 4, std::uint32_t(newEnd), base.bigEndian);
      } else if (const std::size_t target = base.at - moved + offset; target >= oldEnd) {
        Write32(encoded, entry + 8, std::uint32_t(target + shift - base.at), base.bigEndian);
      }
    }
  }

  // Values in the EXIF blocks that point at an appended image from one of
  // the block's TIFF headers.
  for (int n = 0; const Segment* s = NthOfKind(newSegments, SegmentKind::Exif, n); ++n) {
    const Segment* was = NthOfKind(oldSegments, SegmentKind::Exif, n);
    if (!was || was->size != s->size) continue;
    const std::size_t moved = s->start - was->start;
    if (shift == 0 && moved == 0) continue;
    const std::size_t begin = was->start + 4, end = was->start + was->size;
    for (std::size_t at = begin; at + 8 <= end; ++at) {
      TiffBase base{};
      if (!TiffHeaderAt(source, at, end, base)) continue;
      for (std::size_t p = begin; p + 4 <= end; ++p) {
        const std::size_t target = base.at + Read32(source, p, base.bigEndian);
        if (starts.count(target)) Write32(encoded, p + moved, std::uint32_t(target + shift - base.at - moved), base.bigEndian);
      }
    }
  }
  return true;
}

}  // namespace appended_images
