/*
 * Pins the binary layout of a stored defect map by running EncodeDefectMap and DecodeDefectMap
 * against bytes worked out by hand and against each other. The offsets rest on one fixed start: 16
 * header bytes, 6 tag bytes and the 11-letter class name put the first list's count at byte 33.
 * SampleMap supplies the usual input, and Decoded with ExpectSameMap closes the round trip. Tests
 * that cut or patch an encoded file also check that a failed decode leaves the target as it was.
 */
#include "defects/defect_map_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void Append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
void AppendText(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

DefectMap SampleMap() {
  DefectMap map;
  map.width = 640;
  map.height = 480;
  map.positions = {0x01E00000, 0x00050003};  // bottom-left pixel; column 3, stored row 5
  map.values = {0x00FFFFFF, 0x00102030};
  map.modelSize = "S40-640x480";
  map.level = 10;
  map.count = 2;
  return map;
}

void ExpectSameMap(const DefectMap& a, const DefectMap& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.values, b.values);
  EXPECT_EQ(a.modelSize, b.modelSize);
  EXPECT_EQ(a.level, b.level);
  EXPECT_EQ(a.count, b.count);
  EXPECT_EQ(a.reserved1, b.reserved1);
  EXPECT_EQ(a.reserved2, b.reserved2);
  EXPECT_EQ(a.reserved3, b.reserved3);
  EXPECT_EQ(a.reserved4, b.reserved4);
  EXPECT_EQ(a.reserved5, b.reserved5);
}

// A failed decode is recorded with its reason, yet the test goes on with whatever the map holds,
// because ASSERT cannot be used in a function that returns a value.
DefectMap Decoded(const Bytes& bytes) {
  DefectMap map;
  std::string reason;
  EXPECT_TRUE(DecodeDefectMap(bytes.data(), bytes.size(), &map, &reason)) << reason;
  return map;
}

// The bytes are spelled out rather than produced by the encoder, so an error shared by encoder and
// decoder would still show.
TEST(DefectMapFile, MatchesGoldenBytes) {
  Bytes golden;
  Append(golden, {0xE8, 0x03, 0, 0});          // format number 1000
  Append(golden, {0x80, 0x02, 0, 0});          // width 640
  Append(golden, {0xE0, 0x01, 0, 0});          // height 480
  Append(golden, {2, 0, 0, 0});                // number of positions
  Append(golden, {0xFF, 0xFF, 0, 0, 11, 0});   // new class, schema 0, name length 11
  AppendText(golden, "CDWordArray");
  Append(golden, {2, 0});                      // two positions
  Append(golden, {0x00, 0x00, 0xE0, 0x01});    // 0 | 480 << 16
  Append(golden, {0x03, 0x00, 0x05, 0x00});    // 3 | 5 << 16
  // Little-endian 0x8001 takes the place of the 17 bytes that introduced the class.
  Append(golden, {0x01, 0x80});                // the same class again
  Append(golden, {2, 0});                      // two values
  Append(golden, {0xFF, 0xFF, 0xFF, 0x00});
  Append(golden, {0x30, 0x20, 0x10, 0x00});
  Append(golden, {11});                        // name length
  AppendText(golden, "S40-640x480");
  Append(golden, {10, 0, 0, 0});               // level
  Append(golden, {2, 0, 0, 0});                // count
  Append(golden, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // three reserved numbers
  Append(golden, {0, 0});                      // two empty reserved texts

  EXPECT_EQ(EncodeDefectMap(SampleMap()), golden);
  ExpectSameMap(Decoded(golden), SampleMap());
}

TEST(DefectMapFile, EmptyMapHasZeroCounts) {
  DefectMap map;
  map.modelSize = "";
  const Bytes bytes = EncodeDefectMap(map);
  // The sum is 62 bytes. ASSERT stops here on a wrong size, since the lines below index up to byte
  // 38.
  ASSERT_EQ(bytes.size(), 16u + 6 + 11 + 2 + 2 + 2 + 1 + 4 + 4 + 12 + 2);
  EXPECT_EQ(bytes[33], 0);  // first list count
  EXPECT_EQ(bytes[34], 0);
  EXPECT_EQ(bytes[35], 0x01);  // class reference right after
  EXPECT_EQ(bytes[36], 0x80);
  EXPECT_EQ(bytes[37], 0);  // second list count
  EXPECT_EQ(bytes[38], 0);
  // Starting from a filled map shows that decoding replaces both lists instead of adding to them.
  DefectMap filled = SampleMap();
  ASSERT_TRUE(DecodeDefectMap(bytes.data(), bytes.size(), &filled));
  EXPECT_TRUE(filled.positions.empty());
  EXPECT_TRUE(filled.values.empty());
  EXPECT_EQ(filled.modelSize, "");
}

// Counts up to 65534 take two bytes. 0xFFFF marks a four-byte count behind it, so 65535 itself
// needs the long form; 70000 is 0x00011170, stored as 70 11 01 00.
TEST(DefectMapFile, CountFormSwitchesAt65535) {
  const struct { std::size_t n; Bytes countBytes; } rows[] = {
      {65534, {0xFE, 0xFF}},
      {65535, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {70000, {0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.n);
    DefectMap map;
    for (std::size_t i = 0; i < row.n; ++i) {
      // The two lists differ from the second entry on, so exchanged lists would not compare equal.
      map.positions.push_back(static_cast<std::uint32_t>(i * 7));
      map.values.push_back(static_cast<std::uint32_t>(i));
    }
    const Bytes bytes = EncodeDefectMap(map);
    const std::size_t listStart = 33;
    EXPECT_EQ(Bytes(bytes.begin() + listStart, bytes.begin() + listStart + row.countBytes.size()), row.countBytes);
    const std::size_t secondTag = listStart + row.countBytes.size() + 4 * row.n;
    EXPECT_EQ(bytes[secondTag], 0x01);
    EXPECT_EQ(bytes[secondTag + 1], 0x80);
    EXPECT_EQ(bytes.size(), 33 + 2 * (row.countBytes.size() + 4 * row.n) + 2 + 1 + 8 + 12 + 2);
    ExpectSameMap(Decoded(bytes), map);
  }
}

// Lengths up to 254 take one byte, lengths up to 0xFFFD take 0xFF and two bytes, longer ones 0xFF,
// 0xFFFF and four bytes. 0xFFFE cannot use the middle form: FF FE FF is the UTF-16 marker that
// RefusesDamagedStructure expects to be refused.
TEST(DefectMapFile, TextLengthForms) {
  const struct { std::size_t length; Bytes prefix; } rows[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0xFF, 0x00}},
      {0xFFFD, {0xFF, 0xFD, 0xFF}},
      {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
      {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    DefectMap map;
    map.modelSize = CString(std::string(row.length, 'm'));
    const Bytes bytes = EncodeDefectMap(map);
    const std::size_t textStart = 16 + 6 + 11 + 2 + 2 + 2;
    EXPECT_EQ(Bytes(bytes.begin() + textStart, bytes.begin() + textStart + row.prefix.size()), row.prefix);
    EXPECT_EQ(bytes.size(), textStart + row.prefix.size() + row.length + 4 + 4 + 12 + 2);
    EXPECT_EQ(Decoded(bytes).modelSize, map.modelSize);
  }
}

TEST(DefectMapFile, ReadsLongReservedTextsAndIgnoresTrailingBytes) {
  DefectMap map = SampleMap();
  map.reserved1 = 7;
  // 300 is past the one-byte limit, so this text gets the prefix FF 2C 01 and reserved5 must be
  // found after it.
  map.reserved4 = CString(std::string(300, 'r'));
  map.reserved5 = "x";
  Bytes bytes = EncodeDefectMap(map);
  Append(bytes, {1, 2, 3});
  ExpectSameMap(Decoded(bytes), map);
}

TEST(DefectMapFile, EveryTruncationFailsAndLeavesTheMapAlone) {
  const Bytes bytes = EncodeDefectMap(SampleMap());
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    DefectMap target = SampleMap();
    // The target otherwise equals the encoded map, so this name is what would betray a partly
    // stored result.
    target.modelSize = "kept";
    std::string reason;
    EXPECT_FALSE(DecodeDefectMap(bytes.data(), size, &target, &reason)) << size;
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(target.modelSize, "kept") << size;
    EXPECT_EQ(target.positions, SampleMap().positions) << size;
  }
}

TEST(DefectMapFile, RefusesDamagedStructure) {
  const Bytes good = EncodeDefectMap(SampleMap());
  const std::size_t secondTag = 33 + 2 + 8;
  const std::size_t textStart = secondTag + 2 + 2 + 8;
  // Each patch overwrites bytes in place, so the file keeps its 89 bytes. The huge count reads as
  // the long form and takes in two old bytes: FF FF E0 01 gives 0x01E0FFFF entries, far more than
  // the file can hold.
  const struct { const char* what; std::size_t offset; Bytes bytes; } rows[] = {
      {"class tag", 16, {0xFE, 0xFF}},
      {"schema", 18, {0x01, 0x00}},
      {"name length", 20, {10, 0}},
      {"class name", 22, {'X'}},
      {"class reference", secondTag, {0x02, 0x80}},
      {"huge first count", 33, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"second list longer", secondTag + 2, {3, 0}},
      {"UTF-16 text marker", textStart, {0xFF, 0xFE, 0xFF}},
      {"text longer than the file", textStart, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    Bytes bad = good;
    std::copy(row.bytes.begin(), row.bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(row.offset));
    DefectMap target;
    target.modelSize = "kept";
    EXPECT_FALSE(DecodeDefectMap(bad.data(), bad.size(), &target));
    EXPECT_EQ(target.modelSize, "kept");
  }
}

// The check under test is the decoder's: one value for two positions must be refused.
TEST(DefectMapFile, RefusesListsOfDifferentLengths) {
  DefectMap map = SampleMap();
  map.values.pop_back();
  const Bytes bytes = EncodeDefectMap(map);
  DefectMap target;
  EXPECT_FALSE(DecodeDefectMap(bytes.data(), bytes.size(), &target));
}

}  // namespace
