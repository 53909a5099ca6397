/*
 * Drives CExifCopier through temporary files and compares the results byte by byte. One path takes
 * a JPEG's EXIF segment into the copier with LoadApp1, out to a side file with WriteApp1, and from
 * there into another JPEG with MergeApp1; WriteApp1 refuses after a load that found nothing. The
 * other path, PatchAsciiTag and StampDateTime, changes a date inside a file in place and needs no
 * load first. A refused merge must leave its destination as it was.
 */
#include "exif/exif_writer.h"

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/testing/file_faults.h"
#include "exif_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr uint16_t kMake = 0x010F, kDateTime = 0x0132;

std::unique_ptr<CExifCopier> NewCopier() { return std::make_unique<CExifCopier>(); }

// Position of the first occurrence of needle in haystack, or npos.
size_t Find(const Bytes& haystack, const std::string& needle) {
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  return it == haystack.end() ? std::string::npos : size_t(it - haystack.begin());
}

// A plain JFIF-like file as the encoder writes it: SOI, APP0, a table, the
// scan, EOI. Nothing here is decoded; only the segment chain matters.
Bytes PlainJpeg() {
  // The APP0 length 0x0010 counts its own two bytes but not the marker, so SOI, marker and segment
  // fill 2 + 2 + 16 = 20 bytes. A merge test cuts this file at offset 20 and relies on that.
  Bytes out{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
  out.insert(out.end(), {0xFF, 0xDB, 0x00, 0x05, 1, 2, 3});
  out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x04, 9, 9});
  // The values climb to 252 and then wrap to 3, 10 and 17, so no scan byte is 0xFF and no marker
  // arises by accident.
  for (int i = 0; i < 40; ++i) out.push_back(uint8_t(i * 7));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Both texts are longer than four bytes, so TIFF keeps them outside their directory entries. Dates
// of equal length give blocks of equal size, on which a merge test below depends.
Bytes SmallBlock(bool intel, const std::string& dateTime = "2003:12:14 12:01:44") {
  TiffBuilder b(intel);
  b.AddAscii(false, kMake, "Orvanta");
  b.AddAscii(false, kDateTime, dateTime);
  return b.Build();
}

TEST(ExifCopier, LoadApp1FindsTheSegmentOfEveryFixture) {
  CTempFolder dir;
  auto copier = NewCopier();
  for (const std::string& name : FixtureNames()) {
    SCOPED_TRACE(name);
    const Bytes file = ReadBytes(FixturePath(name));
    const int length = copier->LoadApp1(FixturePath(name).c_str());
    ASSERT_GT(length, 8);
    // m_pApp1 points at the two length bytes, just behind the FF E1 marker. The length counts from
    // there and includes itself, which is why at - 2 and at - 1 hold the marker and the Exif
    // signature starts at at + 2.
    const size_t at = size_t(copier->m_pApp1 - copier->m_pFileData.data());
    ASSERT_EQ(file[at - 2], 0xFF);
    ASSERT_EQ(file[at - 1], 0xE1);
    EXPECT_EQ(file[at] << 8 | file[at + 1], length);
    EXPECT_EQ(std::memcmp(&file[at + 2], "Exif\0\0", 6), 0);

    // The side file starts with the length bytes and leaves out FF E1; MergeApp1 has to add the
    // marker.
    ASSERT_TRUE(copier->WriteApp1(dir.File("app1").c_str()));
    EXPECT_EQ(ReadBytes(dir.File("app1")), Bytes(file.begin() + long(at), file.begin() + long(at) + length));
  }
}

TEST(ExifCopier, LoadApp1RefusesWhatIsNoWholeSegment) {
  CTempFolder dir;
  Bytes withExif = JpegWithExif(SmallBlock(true));
  withExif.resize(withExif.size() + 40, 0);  // room behind the segment
  Bytes cut = JpegWithExif(SmallBlock(true));
  cut.resize(cut.size() - 30);  // the APP1 runs past the end
  cut.resize(cut.size() + 20, 0);
  Bytes bitmap{'B', 'M'};
  bitmap.resize(200, 0xFF);
  Bytes leadingJunk = withExif;
  leadingJunk.insert(leadingJunk.begin(), {1, 2, 3});
  Bytes noApp1 = PlainJpeg();
  // Bytes of the scan that happen to read FF E1 are no segment.
  Bytes app1InScan = PlainJpeg();
  // The insertion point leaves 8 scan bytes and the EOI behind it. The bytes form a correct header
  // with length 8 = 2 + 6, so only their place after the scan marker FF DA rules them out.
  app1InScan.insert(app1InScan.end() - 10, {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0});
  app1InScan.resize(app1InScan.size() + 20, 0);

  struct Case {
    const char* what;
    const Bytes* bytes;
    bool found;
  };
  const Case cases[] = {
      {"EXIF JPEG", &withExif, true},   {"APP1 past the end", &cut, false},
      {"bitmap", &bitmap, false},       {"junk before the start of image", &leadingJunk, true},
      {"no APP1", &noApp1, false},      {"FF E1 inside the scan", &app1InScan, false},
  };
  // One copier serves all cases, so a failed load must also drop the segment of the load before
  // it. After the leading-junk case, which succeeds, a stale m_pApp1 would make the next case
  // fail.
  auto copier = NewCopier();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("f.jpg"), *c.bytes);
    const int length = copier->LoadApp1(dir.File("f.jpg").c_str());
    EXPECT_EQ(length > 0, c.found);
    EXPECT_EQ(copier->m_pApp1 != nullptr, c.found);
    EXPECT_EQ(copier->WriteApp1(dir.File("app1").c_str()), c.found);
  }
  EXPECT_EQ(copier->LoadApp1(dir.File("missing.jpg").c_str()), 0);
  EXPECT_FALSE(copier->WriteApp1(dir.File("app1").c_str()));
}

TEST(ExifCopier, MergePutsTheBlockFirst) {
  CTempFolder dir;
  const Bytes source = JpegWithExif(SmallBlock(false), 16);
  WriteBytes(dir.File("src.jpg"), source);
  auto copier = NewCopier();
  const int a = copier->LoadApp1(dir.File("src.jpg").c_str());
  ASSERT_GT(a, 0);
  ASSERT_TRUE(copier->WriteApp1(dir.File("app1").c_str()));
  const Bytes app1 = ReadBytes(dir.File("app1"));

  const Bytes plain = PlainJpeg();
  WriteBytes(dir.File("out.jpg"), plain);
  ASSERT_TRUE(copier->MergeApp1(dir.File("src.jpg").c_str(), dir.File("app1").c_str(), dir.File("out.jpg").c_str()))
      << copier->LastFailure();
  Bytes expected{0xFF, 0xD8, 0xFF, 0xE1};
  expected.insert(expected.end(), app1.begin(), app1.end());
  expected.insert(expected.end(), plain.begin() + 2, plain.end());
  const Bytes merged = ReadBytes(dir.File("out.jpg"));
  EXPECT_EQ(merged, expected);
  // The plain file has 75 bytes; with a = 100 the result would have 75 + 100 + 2 = 177, the 2
  // being the FF E1 marker.
  EXPECT_EQ(merged.size(), plain.size() + size_t(a) + 2);

  // Merging again replaces the block instead of doubling it.
  ASSERT_TRUE(copier->MergeApp1("", dir.File("app1").c_str(), dir.File("out.jpg").c_str()));
  EXPECT_EQ(ReadBytes(dir.File("out.jpg")), expected);
}

TEST(ExifCopier, MergeReplacesAnExifSegmentBehindApp0) {
  CTempFolder dir;
  auto copier = NewCopier();
  WriteBytes(dir.File("src.jpg"), JpegWithExif(SmallBlock(true, "2001:01:01 01:01:01")));
  ASSERT_GT(copier->LoadApp1(dir.File("src.jpg").c_str()), 0);
  ASSERT_TRUE(copier->WriteApp1(dir.File("app1").c_str()));

  // The destination carries an older block behind its APP0.
  Bytes dest = JpegWithExif(SmallBlock(true, "1999:09:09 09:09:09"), 16);
  dest.pop_back();
  dest.pop_back();
  const Bytes tail = PlainJpeg();
  dest.insert(dest.end(), tail.begin() + 20, tail.end());  // tables, scan, EOI
  WriteBytes(dir.File("out.jpg"), dest);
  ASSERT_TRUE(copier->MergeApp1("", dir.File("app1").c_str(), dir.File("out.jpg").c_str())) << copier->LastFailure();

  const Bytes merged = ReadBytes(dir.File("out.jpg"));
  EXPECT_NE(Find(merged, "2001:01:01"), std::string::npos);
  EXPECT_EQ(Find(merged, "1999:09:09"), std::string::npos);
  ASSERT_GT(merged.size(), 4u);
  EXPECT_EQ(merged[3], 0xE1);  // the block first, the APP0 kept behind it
  EXPECT_GT(Find(merged, "JFIF"), Find(merged, "2001:01:01"));
  EXPECT_EQ(merged.size(), dest.size());  // both blocks are the same size
}

TEST(ExifCopier, MergeRefusesAndLeavesTheDestination) {
  CTempFolder dir;
  auto copier = NewCopier();
  WriteBytes(dir.File("src.jpg"), JpegWithExif(SmallBlock(true)));
  ASSERT_GT(copier->LoadApp1(dir.File("src.jpg").c_str()), 0);
  ASSERT_TRUE(copier->WriteApp1(dir.File("app1").c_str()));
  Bytes brokenApp1 = ReadBytes(dir.File("app1"));
  brokenApp1.resize(brokenApp1.size() - 3);
  WriteBytes(dir.File("broken-app1"), brokenApp1);
  Bytes bitmap{'B', 'M', 0x36, 0, 0, 0};
  bitmap.resize(80, 0x11);

  struct Case {
    const char* what;
    Bytes destination;
    const char* app1;
    bool writesFail;
  };
  const Case cases[] = {
      {"a bitmap gets no JPEG header", bitmap, "app1", false},
      {"an APP1 file that is no whole segment", PlainJpeg(), "broken-app1", false},
      {"a missing APP1 file", PlainJpeg(), "no-such-file", false},
      {"the disk refuses the new file", PlainJpeg(), "app1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(dir.File("out.jpeg"), c.destination);
    FileFaultPlan plan;
    plan.diskFullAfterBytes = c.writesFail ? 10 : FileFaultPlan::kNever;
    // The faults start after the destination is written and end with each pass of the loop. The
    // plain JPEG has 75 bytes, so a limit of 10 must stop the merged file; the old content
    // survives only if it isn't overwritten before the new file is complete.
    CFileFaultScope faults(plan);
    EXPECT_FALSE(copier->MergeApp1("", dir.File(c.app1).c_str(), dir.File("out.jpeg").c_str()));
    EXPECT_FALSE(copier->LastFailure().empty());
    EXPECT_EQ(ReadBytes(dir.File("out.jpeg")), c.destination);
  }
  EXPECT_FALSE(copier->MergeApp1("", dir.File("app1").c_str(), dir.File("missing.jpg").c_str()));
}

TEST(ExifCopier, FormatsTheExifDateTime) {
  std::tm t{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 2 must come out as 2026 and 03, with
  // single digits padded to two places.
  t.tm_year = 2026 - 1900;
  t.tm_mon = 2;  // March
  t.tm_mday = 7;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 1;
  EXPECT_EQ(FormatExifDateTime(t), "2026:03:07 09:05:01");
}

// The DateTime text after patching, read back through the reader.
std::string PatchedDateTime(const std::string& path) {
  auto info = std::make_unique<CExifInfo>();
  info->ReadExif(path.c_str());
  return info->m_csDateTime.str();
}

TEST(ExifCopier, PatchAsciiTagRewritesOnlyTheDateText) {
  CTempFolder dir;
  auto copier = NewCopier();
  for (bool intel : {true, false}) {
    SCOPED_TRACE(intel ? "II" : "MM");
    const Bytes original = JpegWithExif(SmallBlock(intel));
    const std::string path = dir.File("p.jpg");
    WriteBytes(path, original);
    ASSERT_TRUE(copier->PatchAsciiTag(path.c_str(), "DateTime", "2026:03:07 09:05:01"));
    const Bytes patched = ReadBytes(path);
    EXPECT_EQ(PatchedDateTime(path), "2026:03:07 09:05:01");
    // Exactly the 20 bytes of the text (19 characters and a NUL) changed.
    ASSERT_EQ(patched.size(), original.size());
    const size_t at = Find(original, "2003:12:14 12:01:44");
    for (size_t i = 0; i < original.size(); ++i) {
      if (i < at || i >= at + 20) {
        ASSERT_EQ(patched[i], original[i]) << "byte " << i;
      }
    }
    EXPECT_EQ(patched[at + 19], 0);

    // A shorter text is padded with NULs over the whole count.
    ASSERT_TRUE(copier->PatchAsciiTag(path.c_str(), "DateTime", "short"));
    EXPECT_EQ(PatchedDateTime(path), "short");
    const Bytes padded = ReadBytes(path);
    // The 5 letters fill at to at + 4; the remaining 15 of the 20 bytes must be NUL, or the tail
    // of the previous date would stay behind the text.
    EXPECT_TRUE(std::all_of(padded.begin() + long(at) + 5, padded.begin() + long(at) + 20, [](uint8_t b) { return b == 0; }));
  }
}

TEST(ExifCopier, PatchAsciiTagLeavesWhatItCannotPatch) {
  struct Case {
    const char* what;
    void (*build)(TiffBuilder&);
    const char* tag;
    // True also where nothing was patched: a tag that is absent or unusable is no error. In this
    // test only the missing file gives false.
    bool result;
    bool changes;
  };
  // AddRaw takes the TIFF type (2 is ASCII, 4 is LONG), the count and the raw value field. Up to
  // four bytes of text sit in that field itself; with more, such as 20, the field is an offset
  // that has to lie inside the block.
  const Case cases[] = {
      {"another tag name", [](TiffBuilder& b) { b.AddAscii(false, kDateTime, "2003:12:14 12:01:44"); }, "Make", true, false},
      {"no DateTime entry", [](TiffBuilder& b) { b.AddAscii(false, kMake, "Orvanta"); }, "DateTime", true, false},
      {"DateTime not ASCII", [](TiffBuilder& b) { b.AddRaw(false, kDateTime, 4, 1, 77); }, "DateTime", true, false},
      {"DateTime offset outside the block is never found", [](TiffBuilder& b) { b.AddRaw(false, kDateTime, 2, 20, 30000); }, "DateTime", true, false},
      {"DateTime offset 0 is never found", [](TiffBuilder& b) { b.AddRaw(false, kDateTime, 2, 20, 0); }, "DateTime", true, false},
      {"a short DateTime lies in the value field", [](TiffBuilder& b) { b.AddRaw(false, kDateTime, 2, 4, 0x41424300); }, "DateTime", true, true},
  };
  CTempFolder dir;
  auto copier = NewCopier();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TiffBuilder b(true);
    c.build(b);
    const Bytes original = JpegWithExif(b.Build());
    WriteBytes(dir.File("p.jpg"), original);
    EXPECT_EQ(copier->PatchAsciiTag(dir.File("p.jpg").c_str(), c.tag, "2026:03:07 09:05:01"), c.result);
    EXPECT_EQ(ReadBytes(dir.File("p.jpg")) != original, c.changes);
  }
  EXPECT_FALSE(copier->PatchAsciiTag(dir.File("missing.jpg").c_str(), "DateTime", "x"));
}

TEST(ExifCopier, PatchNeverWritesOutsideTheSegment) {
  CTempFolder dir;
  // A DateTime whose count claims far more bytes than the block holds.
  TiffBuilder b(true);
  // The text has 20 real bytes, enough for the new date and its NUL. Padding over the whole
  // claimed count would run through the segments behind, so the patch has to stop at the end of
  // the block.
  b.Add(false, kDateTime, 2, 0x7FFFFFFF, Bytes(20, 'x'));
  Bytes file = JpegWithExif(b.Build());
  file.pop_back();
  file.pop_back();
  const size_t segmentEnd = file.size();
  const Bytes rest = PlainJpeg();
  file.insert(file.end(), rest.begin() + 2, rest.end());
  WriteBytes(dir.File("p.jpg"), file);

  auto copier = NewCopier();
  ASSERT_TRUE(copier->PatchAsciiTag(dir.File("p.jpg").c_str(), "DateTime", "2026:03:07 09:05:01"));
  const Bytes patched = ReadBytes(dir.File("p.jpg"));
  ASSERT_EQ(patched.size(), file.size());
  EXPECT_TRUE(std::equal(file.begin() + long(segmentEnd), file.end(), patched.begin() + long(segmentEnd)));
  EXPECT_NE(Find(patched, "2026:03:07 09:05:01"), std::string::npos);
}

TEST(ExifCopier, EmptyPathMeansTheOpenFile) {
  CTempFolder dir;
  WriteBytes(dir.File("open.jpg"), JpegWithExif(SmallBlock(false)));
  // g_csFilePath is shared by the whole program, so it is put back before the results are read.
  // The checks in between are EXPECT, which carry on after a failure and so reach the restoring
  // line.
  const CString saved = g_csFilePath;
  g_csFilePath = dir.File("open.jpg").c_str();
  auto copier = NewCopier();
  EXPECT_TRUE(copier->PatchAsciiTag("", "DateTime", "2026:03:07 09:05:01"));
  EXPECT_TRUE(copier->StampDateTime("DateTime", nullptr));
  g_csFilePath = saved;
  // The stamped time isn't fixed, so the check is that the old date is gone and the new text has
  // the usual 19 characters.
  EXPECT_NE(PatchedDateTime(dir.File("open.jpg")), "2003:12:14 12:01:44");
  EXPECT_EQ(PatchedDateTime(dir.File("open.jpg")).size(), 19u);
}

}  // namespace
