// The one walk over a JPEG file's header: the marker segments between the
// start of image and the first scan. It serves the EXIF reader (over a file
// read piece by piece, so that finding a block reads only the segment
// headers and that block), the metadata a save carries, and the encoder's
// patching of its own headers (both over bytes in memory).
//
// The walk stops quietly at anything that is not a well-formed segment, so a
// damaged file yields the segments before the damage. Fill bytes (FF FF)
// before a marker are skipped, as are the standalone markers (TEM, RSTn).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace jpeg_segments {

constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kBaselineFrame = 0xC0;
constexpr std::uint8_t kRestartInterval = 0xDD;
constexpr std::uint8_t kApp0 = 0xE0;
constexpr std::uint8_t kApp1 = 0xE1;
constexpr std::uint8_t kApp15 = 0xEF;
constexpr std::uint8_t kComment = 0xFE;

// One segment: the bytes from its FF marker to the end of its payload, as
// offsets into the file.
struct Segment {
  std::uint8_t code;
  std::size_t start;  // offset of the FF
  std::size_t size;   // 2 marker bytes + the length field's value
  std::size_t PayloadStart() const { return start + 4; }
  std::size_t PayloadSize() const { return size - 4; }
  std::size_t End() const { return start + size; }
};

// Where the walk reads: Read copies count bytes from offset at, false when
// the source has fewer. The walk reads only the four bytes of each marker
// and length field.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t Size() const = 0;
  virtual bool Read(std::size_t at, std::uint8_t* out, std::size_t count) = 0;
};

// Bytes in memory (not copied: they must outlive the source).
class MemoryBytes : public ByteSource {
 public:
  MemoryBytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
  std::size_t Size() const override { return m_size; }
  bool Read(std::size_t at, std::uint8_t* out, std::size_t count) override;

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
};

// An open file, read by seeking (the caller keeps it open and closes it).
// Its size is taken once, at construction; offset 0 is the file's start.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(std::FILE* file);
  std::size_t Size() const override { return m_size; }
  bool Read(std::size_t at, std::uint8_t* out, std::size_t count) override;

 private:
  std::FILE* m_file;
  std::size_t m_size = 0;
};

struct HeaderWalk {
  // The segments behind the start of image, in file order, up to the first
  // scan (excluded); empty when the source does not start FF D8.
  std::vector<Segment> segments;
  // The first scan's header (FF DA and its length), when the walk reached
  // it whole: the coded data starts at its End().
  std::optional<Segment> scanHeader;
};

// Walks source's header. Segments starting at or beyond limit are not
// visited (the walk then stops as at damage).
HeaderWalk WalkHeader(ByteSource& source, std::size_t limit = SIZE_MAX);
HeaderWalk WalkHeader(const std::uint8_t* data, std::size_t size);

// The offset just past the end marker of the file's first picture (the
// same walk on through every scan, the entropy-coded data skipped); 0 when
// there is none.
std::size_t PictureEnd(const std::uint8_t* data, std::size_t size);

}  // namespace jpeg_segments
