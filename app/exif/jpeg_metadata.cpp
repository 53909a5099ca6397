#include "exif/jpeg_metadata.h"

#include "image/jpeg_segments.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace jpeg_metadata {

namespace {

using jpeg_segments::kApp0;
using jpeg_segments::kApp1;
using jpeg_segments::kApp15;
using jpeg_segments::kComment;
using jpeg_segments::kStartOfImage;
constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kApp2 = 0xE2;
constexpr std::uint8_t kApp13 = 0xED;

// Byte offsets inside a JFIF APP0 segment counted from its FF: marker 2,
// length 2, "JFIF\0" 5, version 2, then units 1, X density 2, Y density 2.
constexpr std::size_t kJfifDensityAt = 11;
// Units 1 + X 2 + Y 2: the copy spans offsets 11 to 15, so both headers need at least 16 bytes.
constexpr std::size_t kJfifDensityBytes = 5;

struct Signature {
  std::uint8_t code;
  const char* identifier;  // compared with its terminating NUL
  std::size_t length;      // bytes compared
  SegmentKind kind;
};

// Each length takes in the closing NUL, so "JFIFX" is not taken for "JFIF". "Exif\0" compares 6
// bytes: its written NUL and the literal's own.
constexpr Signature kSignatures[] = {
    {kApp0, "JFIF", 5, SegmentKind::JfifHeader},
    {kApp1, "Exif\0", 6, SegmentKind::Exif},
    {kApp1, "http://ns.adobe.com/xap/1.0/", 29, SegmentKind::Xmp},
    {kApp1, "http://ns.adobe.com/xmp/extension/", 35, SegmentKind::ExtendedXmp},
    {kApp2, "ICC_PROFILE", 12, SegmentKind::IccProfile},
    {kApp2, "MPF", 4, SegmentKind::MultiPicture},
};

// What a marker code and its payload (behind the length field) stand for.
SegmentKind Classify(std::uint8_t code, const std::uint8_t* payload, std::size_t payloadSize) {
  if (code == kComment) return SegmentKind::Comment;
  // Judged by the marker code alone; the payload is not looked at, as with comments.
  if (code == kApp13) return SegmentKind::Photoshop;
  for (const Signature& s : kSignatures)
    if (s.code == code && payloadSize >= s.length && std::memcmp(payload, s.identifier, s.length) == 0)
      return s.kind;
  return SegmentKind::Other;
}

std::vector<Segment> CarriedSegments(const std::vector<Segment>& segments) {
  std::vector<Segment> carried;
  for (const Segment& s : segments)
    if (CarriedOnReencode(s.kind)) carried.push_back(s);
  return carried;
}

// Where carried segments go: behind the leading run of APP segments.
std::size_t InsertionPoint(const std::vector<Segment>& segments) {
  std::size_t at = 2;
  for (const Segment& s : segments) {
    // A gap, left by a skipped fill byte or standalone marker, ends the run too. APP0 of 18 bytes
    // at 2 and APP1 of 100 at 20 give 120.
    if (s.code < kApp0 || s.code > kApp15 || s.start != at) break;
    at = s.start + s.size;
  }
  return at;
}

const Segment* FindKind(const std::vector<Segment>& segments, SegmentKind kind) {
  for (const Segment& s : segments)
    if (s.kind == kind) return &s;
  return nullptr;
}

}  // namespace

std::vector<Segment> HeaderSegments(const std::uint8_t* data, std::size_t size) {
  std::vector<Segment> segments;
  for (const jpeg_segments::Segment& s : jpeg_segments::WalkHeader(data, size).segments)
    segments.push_back({s.code, s.start, s.size, Classify(s.code, data + s.PayloadStart(), s.PayloadSize())});
  return segments;
}

bool CarriedOnReencode(SegmentKind kind) {
  switch (kind) {
    case SegmentKind::Xmp:
    case SegmentKind::ExtendedXmp:
    case SegmentKind::IccProfile:
    case SegmentKind::Photoshop:
    case SegmentKind::Comment:
      return true;
    default:
      return false;
  }
}

bool CarryMetadata(const std::vector<std::uint8_t>& source, std::vector<std::uint8_t>& encoded) {
  const std::vector<Segment> target = HeaderSegments(encoded.data(), encoded.size());
  if (encoded.size() < 4 || encoded[0] != kMarkerPrefix || encoded[1] != kStartOfImage) return false;
  const std::vector<Segment> sourceSegments = HeaderSegments(source.data(), source.size());

  // The density first: it changes no offsets.
  const Segment* sourceJfif = FindKind(sourceSegments, SegmentKind::JfifHeader);
  const Segment* targetJfif = FindKind(target, SegmentKind::JfifHeader);
  if (sourceJfif && targetJfif && sourceJfif->size >= kJfifDensityAt + kJfifDensityBytes &&
      targetJfif->size >= kJfifDensityAt + kJfifDensityBytes)
    std::copy_n(source.begin() + long(sourceJfif->start + kJfifDensityAt), kJfifDensityBytes,
                encoded.begin() + long(targetJfif->start + kJfifDensityAt));

  // The encoder's JFIF header is dropped where the source photograph had
  // none (an EXIF file from a camera): nothing is invented. A source that is
  // no JPEG (a bitmap) has no segments to go by and keeps it.
  std::vector<Segment> kept = target;
  if (!sourceJfif && targetJfif && source.size() >= 2 && source[0] == kMarkerPrefix && source[1] == kStartOfImage) {
    encoded.erase(encoded.begin() + long(targetJfif->start), encoded.begin() + long(targetJfif->start + targetJfif->size));
    kept = HeaderSegments(encoded.data(), encoded.size());
  }

  std::set<SegmentKind> present;
  for (const Segment& s : kept) present.insert(s.kind);
  std::vector<std::uint8_t> inserted;
  for (const Segment& s : CarriedSegments(sourceSegments)) {
    if (present.count(s.kind)) continue;
    inserted.insert(inserted.end(), source.begin() + long(s.start), source.begin() + long(s.start + s.size));
  }
  if (inserted.empty()) return true;
  encoded.insert(encoded.begin() + long(InsertionPoint(kept)), inserted.begin(), inserted.end());
  return true;
}

}  // namespace jpeg_metadata
