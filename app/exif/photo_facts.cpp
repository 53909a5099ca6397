/*
 * Collects camera, date, exposure and orientation from the first EXIF segment of a JPEG.
 * ReadPhotoFacts takes the segment from HeaderSegments, wraps its TIFF part in a TiffBlock and
 * walks two directories: the first one, which also yields the offset of the second, and then the
 * EXIF directory. Offsets count from the TIFF header, and reads beyond the block give zero, empty
 * text or -1, so damaged entries leave a fact unknown.
 */
#include "exif/photo_facts.h"

#include "exif/jpeg_metadata.h"

#include <cmath>
#include <string>

namespace {
constexpr std::size_t kExifIdentifier = 6;  // "Exif\0\0"

// A TIFF structure in [data, data + size); every read is checked against it.
class TiffBlock {
 public:
  TiffBlock(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  // Must succeed before anything else is read, since it sets the byte order that U16 and U32
  // depend on. The 42 is read in that order too: "II" 2A 00 and "MM" 00 2A both pass.
  bool Open() {
    if (m_size < 8) return false;
    if (m_data[0] == 'I' && m_data[1] == 'I') m_intel = true;
    else if (m_data[0] == 'M' && m_data[1] == 'M') m_intel = false;
    else return false;
    return U16(2) == 42;
  }
  std::uint32_t FirstIfd() const { return U32(4); }
  std::uint16_t U16(std::size_t at) const {
    if (at + 2 > m_size) return 0;
    return m_intel ? m_data[at] | m_data[at + 1] << 8 : m_data[at] << 8 | m_data[at + 1];
  }
  std::uint32_t U32(std::size_t at) const {
    if (at + 4 > m_size) return 0;
    return m_intel ? std::uint32_t(U16(at)) | std::uint32_t(U16(at + 2)) << 16
                   : std::uint32_t(U16(at)) << 16 | std::uint32_t(U16(at + 2));
  }
  // Calls entry(tag, type, count, offset of the value or its pointer) for
  // each entry of the directory at ifd.
  template <typename Entry>
  void Walk(std::uint32_t ifd, Entry entry) const {
    // Offsets below 8 would fall inside the TIFF header. This also rejects 0, the value exifIfd
    // keeps when the first directory has no pointer, so that walk does nothing.
    if (ifd < 8 || ifd + 2 > m_size) return;
    const int count = U16(ifd);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = ifd + 2 + std::size_t(i) * 12;
      if (at + 12 > m_size) return;
      entry(U16(at), U16(at + 2), U32(at + 4), at + 8);
    }
  }
  // Where a value of count items of type lies: inline when it fits in 4 bytes.
  std::size_t ValueAt(std::uint16_t type, std::uint32_t count, std::size_t field) const {
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    const std::size_t unit = type < 13 ? kSizes[type] : 0;
    // Returning m_size marks the value as unusable: Text and Rational both reject an offset there.
    // Otherwise 4 ASCII bytes lie in the field itself, while one rational (8 bytes) lies where the
    // field points.
    if (unit == 0 || count > m_size) return m_size;
    return unit * count <= 4 ? field : U32(field);
  }
  CString Text(std::uint16_t type, std::uint32_t count, std::size_t field) const {
    const std::size_t at = ValueAt(type, count, field);
    // Subtracting from m_size, after at is known to be below it, keeps the length test from
    // overflowing.
    if (type != 2 || at >= m_size || count > m_size - at) return {};
    std::string text(reinterpret_cast<const char*>(m_data + at), count);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return CString(text.c_str());
  }
  double Rational(std::uint16_t type, std::uint32_t count, std::size_t field) const {
    const std::size_t at = ValueAt(type, count, field);
    if ((type != 5 && type != 10) || count < 1 || at + 8 > m_size) return -1;
    const std::uint32_t den = U32(at + 4);
    // Numerator 1 over denominator 250 gives 0.004; a zero denominator counts as unknown.
    return den == 0 ? -1 : double(U32(at)) / den;
  }
  std::uint32_t Integer(std::uint16_t type, std::uint32_t count, std::size_t field) const {
    if (count < 1) return 0;
    // A 16-bit value fills the first two bytes of the field. Read as 32 bits in an "MM" file,
    // orientation 6 (00 06 00 00) would come out as 393216.
    if (type == 3) return U16(field);
    if (type == 4) return U32(field);
    return 0;
  }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  bool m_intel = true;
};
}  // namespace

PhotoFacts ReadPhotoFacts(const std::uint8_t* data, std::size_t size) {
  PhotoFacts facts;
  for (const jpeg_metadata::Segment& segment : jpeg_metadata::HeaderSegments(data, size)) {
    if (segment.kind != jpeg_metadata::SegmentKind::Exif) continue;
    // Skips the marker and the length field, two bytes each, then the identifier, to land on the
    // TIFF header.
    const std::size_t payload = segment.start + 4 + kExifIdentifier;
    if (segment.size < 4 + kExifIdentifier || payload > size) break;
    const TiffBlock tiff(data + payload, segment.start + segment.size - payload);
    TiffBlock block = tiff;
    if (!block.Open()) break;
    std::uint32_t exifIfd = 0;
    // Held back until both directories are read, because DateTimeOriginal takes precedence.
    CString dateTime;
    block.Walk(block.FirstIfd(), [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t at) {
      switch (tag) {
        case 0x010F: facts.make = block.Text(type, count, at); break;
        case 0x0110: facts.model = block.Text(type, count, at); break;
        case 0x0132: dateTime = block.Text(type, count, at); break;
        case 0x0112: {
          const std::uint32_t o = block.Integer(type, count, at);
          facts.orientation = o >= 1 && o <= 8 ? int(o) : 1;
          break;
        }
        case 0x8769: exifIfd = block.Integer(type, count, at); break;
      }
    });
    block.Walk(exifIfd, [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::size_t at) {
      switch (tag) {
        case 0x829A: facts.exposureTime = block.Rational(type, count, at); break;
        case 0x829D: facts.fNumber = block.Rational(type, count, at); break;
        case 0x8827: facts.iso = int(block.Integer(type, count, at)); break;
        case 0x9003: facts.dateTime = block.Text(type, count, at); break;
        case 0xA434: facts.lens = block.Text(type, count, at); break;
      }
    });
    if (facts.dateTime.IsEmpty()) facts.dateTime = dateTime;
    // Later EXIF segments are ignored, even when this one held no facts.
    break;
  }
  return facts;
}

CString ExposureText(double seconds) {
  if (seconds <= 0) return {};
  // Short times become a fraction with a whole denominator: 0.004 gives 1/250. Longer ones are
  // rounded to tenths, and %g drops a trailing zero, so 2.0 shows as 2.
  if (seconds < 0.5) return CString::Formatted("1/%d 秒", int(std::lround(1 / seconds)));
  return CString::Formatted("%g 秒", std::round(seconds * 10) / 10);
}
