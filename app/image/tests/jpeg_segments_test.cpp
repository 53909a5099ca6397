/*
 * Checks the JPEG header walk and the search for a picture's end on small byte strings built by
 * hand. Segments get matching length fields, are joined into whole files and are paired in a table
 * with the codes the walk should list. That table runs through memory and then through a temporary
 * file, so both byte sources meet the same expectations. The remaining tests pin exact offsets for
 * the walk's limit and the picture's end.
 */
#include "image/jpeg_segments.h"

#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A segment with a payload of n bytes (value 0x11).
Bytes Seg(std::uint8_t code, std::size_t n) {
  // The big-endian length counts its own two bytes but not the marker: n = 4 stores 0x00 0x06 and
  // gives 8 bytes in all.
  Bytes s{0xFF, code, static_cast<std::uint8_t>((n + 2) >> 8), static_cast<std::uint8_t>(n + 2)};
  s.insert(s.end(), n, 0x11);
  return s;
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
const Bytes kSoi{0xFF, 0xD8};
const Bytes kScanData{0x12, 0x34, 0xFF, 0xD9};

struct Row {
  const char* name;
  Bytes file;
  std::vector<std::uint8_t> codes;  // of the segments before the scan
  bool scanReached;
};

std::vector<Row> Rows() {
  // A broken segment is left out while those before it are kept. Length 0x4000 claims 16384 bytes
  // where four remain; length 1 cannot even cover its own two bytes.
  return {
      {"a plain header", Join({kSoi, Seg(0xE0, 14), Seg(0xE1, 30), Seg(0xDB, 65), Seg(0xC0, 15), Seg(0xDA, 10), kScanData}),
       {0xE0, 0xE1, 0xDB, 0xC0}, true},
      {"fill bytes and standalone markers are stepped over",
       Join({kSoi, {0xFF, 0xFF}, Seg(0xE0, 4), {0xFF, 0xD0, 0xFF, 0x01}, Seg(0xFE, 3), Seg(0xDA, 10), kScanData}),
       {0xE0, 0xFE}, true},
      {"a segment running past the end stops the walk", Join({kSoi, Seg(0xE0, 4), {0xFF, 0xE1, 0x40, 0x00, 1, 2}}),
       {0xE0}, false},
      {"a length below 2 stops the walk", Join({kSoi, Seg(0xE0, 4), {0xFF, 0xE1, 0x00, 0x01}, Seg(0xDA, 10)}), {0xE0},
       false},
      {"bytes that are no marker stop the walk", Join({kSoi, Seg(0xE0, 4), {0x00, 0xFF}, Seg(0xDA, 10)}), {0xE0}, false},
      {"the end of image ends it", Join({kSoi, Seg(0xE0, 4), {0xFF, 0xD9}, Seg(0xE1, 4)}), {0xE0}, false},
      {"no start of image, no segments", Join({Seg(0xE0, 4), Seg(0xDA, 10)}), {}, false},
  };
}

std::vector<std::uint8_t> Codes(const jpeg_segments::HeaderWalk& walk) {
  std::vector<std::uint8_t> codes;
  for (const auto& s : walk.segments) codes.push_back(s.code);
  return codes;
}

// The walk over memory and the walk over the same bytes in a file, read by
// seeking, agree on every row.
TEST(JpegSegments, WalksMemoryAndFilesAlike) {
  CTempFolder folder;
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.name);
    const jpeg_segments::HeaderWalk walk = jpeg_segments::WalkHeader(row.file.data(), row.file.size());
    EXPECT_EQ(Codes(walk), row.codes);
    EXPECT_EQ(walk.scanHeader.has_value(), row.scanReached);
    if (walk.scanHeader) {
      EXPECT_EQ(row.file[walk.scanHeader->End()], 0x12);
    }
    // Starts behind the two-byte start marker. In the fill-byte row the search moves from 2 to 4
    // for 0xE0, whose 8 bytes end at 12, then from 12 to 16 for 0xFE.
    std::size_t expectedStart = 2;
    for (const auto& s : walk.segments) {
      while (row.file[expectedStart + 1] != s.code) ++expectedStart;  // fill bytes, standalone markers
      EXPECT_EQ(s.start, expectedStart);
      EXPECT_EQ(s.size, 4u + (std::size_t(row.file[s.start + 2]) << 8 | row.file[s.start + 3]) - 2);
      expectedStart = s.End();
    }

    const std::string path = folder.File("walk.jpg");
    std::FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    std::fwrite(row.file.data(), 1, row.file.size(), file);
    // A stream opened for update needs a flush or a seek between writing and reading.
    std::fflush(file);
    jpeg_segments::FileBytes bytes(file);
    const jpeg_segments::HeaderWalk fromFile = jpeg_segments::WalkHeader(bytes);
    std::fclose(file);
    EXPECT_EQ(Codes(fromFile), row.codes);
    EXPECT_EQ(fromFile.scanHeader.has_value(), row.scanReached);
  }
}

TEST(JpegSegments, NoSegmentIsVisitedAtOrBeyondTheLimit) {
  // 0xE0 starts at 2, below the limit of 8, and counts although it ends at 10, where 0xE1 starts.
  const Bytes file = Join({kSoi, Seg(0xE0, 4), Seg(0xE1, 4), Seg(0xDA, 10), kScanData});
  jpeg_segments::MemoryBytes bytes(file.data(), file.size());
  EXPECT_EQ(Codes(jpeg_segments::WalkHeader(bytes, 8)), (std::vector<std::uint8_t>{0xE0}));
  EXPECT_FALSE(jpeg_segments::WalkHeader(bytes, 8).scanHeader);
}

TEST(PictureEnd, SkipsTheScanWithItsStuffedBytesRestartsAndFillBytes) {
  // The end marker fills offsets 20 and 21, so the end is 22, and the second picture behind it is
  // not included. Passing 21 bytes cuts off the 0xD9.
  const Bytes file{0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x03, 'c',  0xFF, 0xDA, 0x00, 0x02, 0x12, 0xFF, 0x00, 0x34,
                   0xFF, 0xD3, 0x56, 0xFF, 0xFF, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_EQ(jpeg_segments::PictureEnd(file.data(), file.size()), 22u);
  EXPECT_EQ(jpeg_segments::PictureEnd(file.data(), 21), 0u) << "cut before the end marker";
  const Bytes bitmap{'B', 'M', 0, 0};
  EXPECT_EQ(jpeg_segments::PictureEnd(bitmap.data(), bitmap.size()), 0u);
}

}  // namespace
