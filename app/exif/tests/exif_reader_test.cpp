/*
 * Checks what the EXIF reader takes from a file against exiftool for real photographs, and against
 * known values for blocks built here. The built tests share one path: a TIFF block is assembled in
 * either byte order, wrapped in a JPEG, written to a temporary folder and read into a record. Many
 * tests read file after file into the same record, so they also show that a read leaves nothing of
 * the previous file's tags. The later tests feed damaged and shortened blocks, move the block
 * behind other segments, and check the record shared by the application.
 */
#include "exif/exif_reader.h"

#include "exif_test_support.h"
#include "exif/testing/segments_before_exif.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

namespace {

constexpr uint16_t kMake = 0x010F, kModel = 0x0110, kDateTime = 0x0132, kExposure = 0x829A;

// Owns one record on the heap and forwards -> to it, so a test uses it like a pointer to
// CExifInfo.
struct Reader {
  std::unique_ptr<CExifInfo> info = std::make_unique<CExifInfo>();  // 90 KB: not on the stack
  CExifInfo* operator->() { return info.get(); }
};

// A small camera-like block: maker, model and date in IFD0, exposure in the
// Exif IFD.
TiffBuilder CameraBlock(bool intel) {
  // The order of the IFD0 entries matters: the tests compute the position of DateTime as that of
  // the third entry.
  TiffBuilder b(intel);
  b.AddAscii(false, kMake, "Orvanta Optics");
  b.AddAscii(false, kModel, "OV-100");
  b.AddAscii(false, kDateTime, "2024:03:07 09:05:01");
  b.AddRational(true, kExposure, 1, 250);
  return b;
}

// getline yields no field after a final tab, so an empty last column would be lost. With -T
// exiftool writes "-" for a missing tag, which keeps five tags at five fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// Takes exiftool's answer as the expected record, then reads the same bytes from memory and
// requires the same fields again.
TEST(ExifReader, EveryFixtureMatchesExiftool) {
  const std::string exiftool = ExiftoolPath();
  ASSERT_FALSE(exiftool.empty()) << "exiftool is needed (scripts/install-deps installs it)";
  const std::vector<std::string> names = FixtureNames();
  ASSERT_FALSE(names.empty());
  Reader r;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = FixturePath(name);
    int status = 0;
    // With -n exiftool gives plain values: the exposure as a number and the byte order as II or
    // MM, as the comparisons below need them.
    std::string line = RunProgram({exiftool, "-n", "-T", "-Make", "-Model", "-ExposureTime",
                                   "-IFD0:ModifyDate", "-ExifByteOrder", path},
                                  &status);
    ASSERT_EQ(status, 0);
    // Left in place, the line end would become part of the last field, and "II" would no longer
    // match.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    std::vector<std::string> expected = SplitTabs(line);
    ASSERT_EQ(expected.size(), 5u) << line;
    auto orEmpty = [](const std::string& s) { return s == "-" ? std::string() : s; };

    EXPECT_TRUE(r->IsExifFile(path.c_str()));
    ASSERT_TRUE(r->ReadExif(path.c_str()));
    EXPECT_EQ(CString(r->m_csMake).TrimRight().str(), orEmpty(expected[0]));
    // exiftool drops trailing blanks; the record keeps the text as stored
    // (registered model names are built from it).
    EXPECT_EQ(CString(r->m_csModel).TrimRight().str(), orEmpty(expected[1]));
    if (expected[2] == "-") {
      EXPECT_EQ(r->m_fExposureTime, -1.0f);
    } else {
      // The tolerance is relative, because exposures differ by orders of magnitude: for 1/250 s it
      // is 4e-9, still wider than the rounding of a float.
      EXPECT_NEAR(r->m_fExposureTime, std::stod(expected[2]), 1e-6 * std::stod(expected[2]));
    }
    EXPECT_EQ(r->m_csDateTime.str(), orEmpty(expected[3]));
    EXPECT_EQ(r->m_bIntel, expected[4] == "II" ? 1 : 0);
    if (expected[3] == "-") {
      EXPECT_EQ(r->m_nDateTimeEntryPos, -1);
    } else {
      ASSERT_GE(r->m_nDateTimeEntryPos, 0);
      // The position must lead to the entry itself: its first two bytes are the tag, the next two
      // the type.
      EXPECT_EQ(r->Read16(r->m_head + r->m_nDateTimeEntryPos), kDateTime);
      EXPECT_EQ(r->Read16(r->m_head + r->m_nDateTimeEntryPos + 2), 2);  // ASCII
    }
    // The identifier is "Exif" and two zero bytes, six in all; the TIFF header follows.
    EXPECT_EQ(r->m_nTiffBase, r->m_nIdentPos + 6);
    EXPECT_EQ(r->m_nFileSize, static_cast<int32_t>(ReadBytes(path).size()));

    // The same bytes from memory give the same record.
    const Bytes bytes = ReadBytes(path);
    Reader m;
    ASSERT_TRUE(m->ReadExifFromBytes(path.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(m->m_csMake, r->m_csMake);
    EXPECT_EQ(m->m_csModel, r->m_csModel);
    EXPECT_EQ(m->m_csDateTime, r->m_csDateTime);
    EXPECT_EQ(m->m_nDateTimeEntryPos, r->m_nDateTimeEntryPos);
    EXPECT_EQ(m->m_fExposureTime, r->m_fExposureTime);
    EXPECT_EQ(m->m_nBytesRead, r->m_nBytesRead);
    EXPECT_EQ(m->m_nFileSize, r->m_nFileSize);
  }
}

// The files differ in byte order or in the order mark alone, so entry positions must agree as well
// as values.
TEST(ExifReader, BothByteOrdersGiveTheSameRecord) {
  CTempFolder dir;
  Reader intel, motorola, unknownMark;
  WriteBytes(dir.File("ii.jpg"), JpegWithExif(CameraBlock(true).Build()));
  WriteBytes(dir.File("mm.jpg"), JpegWithExif(CameraBlock(false).Build()));
  Bytes odd = CameraBlock(false).Build();
  odd[0] = 'X';  // anything but "II" reads big-endian
  odd[1] = 'X';
  WriteBytes(dir.File("xx.jpg"), JpegWithExif(odd));
  ASSERT_TRUE(intel->ReadExif(dir.File("ii.jpg").c_str()));
  ASSERT_TRUE(motorola->ReadExif(dir.File("mm.jpg").c_str()));
  ASSERT_TRUE(unknownMark->ReadExif(dir.File("xx.jpg").c_str()));

  EXPECT_EQ(intel->m_bIntel, 1);
  // Both big-endian records are held against the little-endian one, whose own values are checked
  // against literals afterwards.
  for (CExifInfo* other : {motorola.info.get(), unknownMark.info.get()}) {
    EXPECT_EQ(other->m_bIntel, 0);
    EXPECT_EQ(other->m_csMake, intel->m_csMake);
    EXPECT_EQ(other->m_csModel, intel->m_csModel);
    EXPECT_EQ(other->m_csDateTime, intel->m_csDateTime);
    EXPECT_EQ(other->m_nDateTimeEntryPos, intel->m_nDateTimeEntryPos);
    EXPECT_EQ(other->m_fExposureTime, intel->m_fExposureTime);
  }
  EXPECT_EQ(intel->m_csMake, "Orvanta Optics");
  EXPECT_EQ(intel->m_csModel, "OV-100");
  EXPECT_EQ(intel->m_csDateTime, "2024:03:07 09:05:01");
  EXPECT_FLOAT_EQ(intel->m_fExposureTime, 1.0f / 250);
  // JPEG: SOI 2 + APP0 18 + marker 2 + length 2 = 24; TIFF base 30; IFD0 at
  // base + 8, DateTime is its third entry.
  EXPECT_EQ(intel->m_nIdentPos, 24);
  EXPECT_EQ(intel->m_nTiffBase, 30);
  EXPECT_EQ(intel->m_nDateTimeEntryPos, 30 + 8 + 2 + 2 * 12);
}

// Where the APP1 marker may stand: ReadExif looks at the first 200 bytes,
// IsExifFile at the first 2048, both at even offsets only.
TEST(ExifReader, MarkerSearchWindows) {
  struct Case {
    const char* what;
    // Counts the segment's own two length bytes, as JPEG lengths do. 0 leaves the segment out, and
    // APP1 then stands at 2.
    int app0Length;
    bool oddFiller;
    // The two answers are listed apart because the windows differ: with APP1 at 200, IsExifFile
    // says yes while ReadExif finds nothing.
    bool isExif;
    bool read;
  };
  // APP1 offset = 2 + 2 + app0Length (+1 with the filler).
  const Case cases[] = {
      {"APP1 at 20", 16, false, true, true},
      {"APP1 at 198, the last word ReadExif looks at", 194, false, true, true},
      {"APP1 at 200", 196, false, true, false},
      {"APP1 at 1500", 1496, false, true, false},
      {"APP1 at 2040, identifier ends at 2048", 2036, false, true, false},
      {"APP1 at 2044, identifier cut off at 2048", 2040, false, false, false},
      {"APP1 at 2100", 2096, false, false, false},
      {"APP1 at odd offset 21", 16, true, false, false},
      {"APP1 at odd offset 1501", 1496, true, false, false},
      {"no APP0, APP1 at 2", 0, false, true, true},
  };
  CTempFolder dir;
  Reader r;
  const Bytes tiff = CameraBlock(true).Build();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File("case.jpg");
    WriteBytes(path, JpegWithExif(tiff, c.app0Length, c.oddFiller));
    EXPECT_EQ(r->IsExifFile(path.c_str()), c.isExif);
    EXPECT_EQ(r->ReadExif(path.c_str()), c.read);
    // The record is shared by the cases, so an empty maker after a refused file shows that the
    // values of an earlier case were cleared.
    EXPECT_EQ(r->m_csMake, c.read ? "Orvanta Optics" : "");
    EXPECT_EQ(r->m_csModel, c.read ? "OV-100" : "");
    // Header 8, entry count 2 and two entries of 12 bytes come before DateTime. Counting from the
    // TIFF base makes this hold for each APP0 length.
    EXPECT_EQ(r->m_nDateTimeEntryPos, c.read ? r->m_nTiffBase + 8 + 2 + 24 : -1);
  }
}

// Shows how the file name's extension, the TIFF magic number and the IFD0 offset decide the
// outcome. The number 42 is required under a tif name and ignored under a jpg name.
TEST(ExifReader, HeaderRules) {
  struct Case {
    const char* what;
    const char* name;
    bool asJpeg;  // wrap the TIFF in a JPEG; otherwise the file is the bare TIFF
    uint32_t ifd0Offset;
    uint16_t magic;
    bool intel;
    // The result of ReadExif and the state of the record are separate: a bmp name gives true with
    // an empty record. True alone does not mean that tags were found.
    bool read;
    bool filled;
  };
  const Case cases[] = {
      {"IFD0 at 2048 accepted", "a.jpg", true, 2048, 42, true, true, true},
      {"IFD0 far into the block read", "a.jpg", true, 40000, 42, true, true, true},
      {"IFD0 far into a tif read", "a.tif", false, 40000, 42, false, true, true},
      {"jpg without 42 read", "a.jpg", true, 8, 43, false, true, true},
      {"tif without 42 refused", "a.tif", false, 8, 43, true, false, false},
      {"tif with 42 read", "a.TIF", false, 8, 42, true, true, true},
      {"tiff with 42 read", "a.tiff", false, 8, 42, false, true, true},
      {"upper-case JPG", "a.JPG", true, 8, 42, true, true, true},
      {"jpeg", "a.jpeg", true, 8, 42, true, true, true},
      {"jpe", "a.jpe", true, 8, 42, true, true, true},
      {"jif", "a.jif", true, 8, 42, true, true, true},
      {"bmp: true with an empty record", "a.bmp", true, 8, 42, true, true, false},
      {"no extension: true with an empty record", "noext", true, 8, 42, true, true, false},
      {"a jpg name on a bare TIFF has no APP1", "a.jpg", false, 8, 42, true, false, false},
  };
  CTempFolder dir;
  Reader r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.File(c.name);
    Bytes tiff = CameraBlock(c.intel).Build(c.ifd0Offset, c.magic);
    WriteBytes(path, c.asJpeg ? JpegWithExif(tiff) : tiff);
    EXPECT_EQ(r->ReadExif(path.c_str()), c.read);
    EXPECT_EQ(r->m_csMake, c.filled ? "Orvanta Optics" : "");
    EXPECT_EQ(r->m_fExposureTime, c.filled ? 1.0f / 250 : -1.0f);
    if (c.filled) {
      EXPECT_EQ(r->m_bIntel, c.intel ? 1 : 0);
    }
    // Path and size are kept once the file was found, whatever the outcome.
    EXPECT_EQ(r->m_csFilePath, path.c_str());
    EXPECT_EQ(r->m_nFileSize, static_cast<int32_t>(ReadBytes(path).size()));
    std::remove(path.c_str());
  }
  // An IFD0 said to lie behind the block's end is not looked for there.
  Bytes tiff = CameraBlock(true).Build();
  const std::uint32_t past = static_cast<std::uint32_t>(tiff.size());
  // Bytes 4 to 7 of the header hold the IFD0 offset, lowest byte first in this II block. The
  // offset equals the block's size, the first position behind it.
  for (int k = 0; k < 4; ++k) tiff[4 + k] = static_cast<std::uint8_t>(past >> (8 * k));
  const std::string path = dir.File("past.jpg");
  WriteBytes(path, JpegWithExif(tiff));
  EXPECT_FALSE(r->ReadExif(path.c_str()));
  EXPECT_EQ(r->m_csMake, "");
}

TEST(ExifReader, EntryValueRules) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*build)(TiffBuilder&);
    const char* make;
    float exposure;
    bool hasDateTime;
  };
  // Rows that add one tag twice show what the second entry does to the first: a SHORT maker clears
  // "First", while a string offset out of bounds leaves "Kept". "Abc" with its NUL takes four
  // bytes and so fits into the entry itself. In the row without a NUL, the model's text is there
  // to be picked up if the reader runs past the count of 6.
  const Case cases[] = {
      {"three-letter maker in the value field",
       [](TiffBuilder& b) { b.AddAscii(false, kMake, "Abc"); }, "Abc", -1.0f, false},
      {"UNDEFINED text keeps its leading letters and digits",
       [](TiffBuilder& b) { b.Add(false, kMake, 7, 4, {'A', 'b', '1', '-'}); }, "Ab1", -1.0f, false},
      {"SHORT maker gives empty text",
       [](TiffBuilder& b) { b.AddAscii(false, kMake, "First"); b.AddRaw(false, kMake, 3, 1, 7); }, "", -1.0f, false},
      {"string without NUL stops at its count",
       [](TiffBuilder& b) { b.Add(false, kMake, 2, 6, {'S', 'i', 'x', 'C', 'h', 'r'}); b.AddAscii(false, kModel, "Next"); },
       "SixChr", -1.0f, false},
      {"string offset past the bounds is skipped and changes nothing",
       [](TiffBuilder& b) { b.AddAscii(false, kMake, "Kept"); b.AddRaw(false, kMake, 2, 10, 30000); }, "Kept", -1.0f, false},
      {"string offset 0 is skipped",
       [](TiffBuilder& b) { b.AddAscii(false, kMake, "Kept"); b.AddRaw(false, kMake, 2, 10, 0); }, "Kept", -1.0f, false},
      {"denominator 0 gives -1",
       [](TiffBuilder& b) { b.AddRational(true, kExposure, 1, 0); }, "", -1.0f, false},
      {"SRATIONAL exposure",
       [](TiffBuilder& b) {
         // Type 10 is a signed rational: numerator, then denominator, four bytes each in the
         // block's byte order. 0xFFFFFFFF read as signed is -1, so the value is -1 / 4 = -0.25.
         Bytes v = b.U32(uint32_t(-1)), d = b.U32(4);
         v.insert(v.end(), d.begin(), d.end());
         b.Add(true, kExposure, 10, 1, v);
       },
       "", -0.25f, false},
      {"exposure as SHORT gives -1",
       [](TiffBuilder& b) { b.AddRational(true, kExposure, 1, 8); b.AddRaw(true, kExposure, 3, 1, 5); }, "", -1.0f, false},
      {"a type above 12 ends IFD0 and drops the Exif pointer met before",
       [](TiffBuilder& b) { b.AddRational(true, kExposure, 1, 8); b.AddAscii(false, kMake, "Before"); b.AddRaw(false, 0x9999, 13, 1, 0); }, "Before", -1.0f, false},
      {"DateTime in the Exif IFD counts too",
       [](TiffBuilder& b) { b.AddAscii(true, kDateTime, "2001:02:03 04:05:06"); }, "", -1.0f, true},
      {"maker in the Exif IFD overwrites",
       [](TiffBuilder& b) { b.AddAscii(false, kMake, "Zero"); b.AddAscii(true, kMake, "ExifIfd"); }, "ExifIfd", -1.0f, false},
  };
  CTempFolder dir;
  Reader r;
  for (bool intel : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (intel ? " (II)" : " (MM)"));
      TiffBuilder b(intel);
      c.build(b);
      const std::string path = dir.File("v.jpg");
      WriteBytes(path, JpegWithExif(b.Build()));
      // A bad entry costs its own value or ends the directory, but the read as a whole still
      // succeeds.
      ASSERT_TRUE(r->ReadExif(path.c_str()));
      EXPECT_EQ(r->m_csMake, c.make);
      EXPECT_EQ(r->m_fExposureTime, c.exposure);
      EXPECT_EQ(r->m_nDateTimeEntryPos >= 0, c.hasDateTime);
    }
  }
}

TEST(ExifReader, ShortFileAfterLongShowsNothingOfIt) {
  CTempFolder dir;
  Reader r;
  ASSERT_TRUE(r->ReadExif(FixturePath("xiaomi-mi3.jpg").c_str()));
  // The first file must fill the whole buffer; otherwise the count of leftovers below could be 0
  // without any clearing.
  ASSERT_EQ(r->m_nBytesRead, uint32_t(CExifInfo::kHeadSize));
  ASSERT_EQ(r->m_csMake, "XIAOMI");

  TiffBuilder b(true);
  b.AddAscii(false, kModel, "Tiny");
  const Bytes tiny = JpegWithExif(b.Build(), 0);
  WriteBytes(dir.File("tiny.jpg"), tiny);
  ASSERT_TRUE(r->ReadExif(dir.File("tiny.jpg").c_str()));
  EXPECT_EQ(r->m_nBytesRead, tiny.size());
  EXPECT_EQ(r->m_csMake, "");
  EXPECT_EQ(r->m_csModel, "Tiny");
  EXPECT_EQ(r->m_csDateTime, "");
  EXPECT_EQ(r->m_nDateTimeEntryPos, -1);
  EXPECT_EQ(r->m_fExposureTime, -1.0f);
  size_t leftovers = 0;
  // Counts bytes that are not zero between the short file's end and the buffer's end; one left
  // from the first photograph would raise it.
  for (size_t i = tiny.size(); i < size_t(CExifInfo::kHeadSize); ++i) leftovers += r->m_head[i] != 0;
  EXPECT_EQ(leftovers, 0u);
}

TEST(ExifReader, UnreadableFilesGiveFalse) {
  CTempFolder dir;
  Reader r;
  // Fills the record first, so the checks below can tell a cleared field from one that was never
  // set.
  ASSERT_TRUE(r->ReadExif(FixturePath("canon-s40.jpg").c_str()));
  const std::string missing = dir.File("missing.jpg");
  EXPECT_FALSE(r->IsExifFile(missing.c_str()));
  EXPECT_FALSE(r->ReadExif(missing.c_str()));
  EXPECT_EQ(r->m_csMake, "");
  EXPECT_EQ(r->m_nFileSize, -1);
  // A path that names no file does not replace the last one found, although maker and size are
  // reset.
  EXPECT_EQ(r->m_csFilePath, FixturePath("canon-s40.jpg").c_str());  // not a file found

  WriteBytes(dir.File("empty.jpg"), {});
  EXPECT_FALSE(r->IsExifFile(dir.File("empty.jpg").c_str()));
  EXPECT_FALSE(r->ReadExif(dir.File("empty.jpg").c_str()));
  EXPECT_EQ(r->m_nFileSize, -1);

  // A folder is no photograph.
  ASSERT_EQ(::mkdir(dir.File("folder.jpg").c_str(), 0700), 0);
  // The folder has a jpg name, so its extension cannot be the reason for the refusal.
  EXPECT_FALSE(r->IsExifFile(dir.File("folder.jpg").c_str()));
  EXPECT_FALSE(r->ReadExif(dir.File("folder.jpg").c_str()));
}

// Blocks that lie: none of them may make the reader leave m_head (the
// sanitizer build turns any stray read into a failure).
TEST(ExifReader, HostileBlocksAreReadWithoutFault) {
  CTempFolder dir;
  Reader r;
  std::vector<std::pair<const char*, Bytes>> files;
  {
    TiffBuilder b(true);
    b.AddRaw(false, kMake, 2, 0xFFFFFFFF, 0x7FFFFFFF);      // huge count, offset far out
    b.AddRaw(false, kModel, 2, 0x80000000, 0xFFFFFFF0);     // negative offset
    b.AddRaw(false, kExposure, 5, 1, 19999);                // rational straddling the bound
    b.AddRaw(false, kDateTime, 2, 2000, 19990);             // text running to the text limit
    files.push_back({"offsets past the end", JpegWithExif(b.Build())});
  }
  {
    TiffBuilder b(false);
    // IFD0 starts at offset 8, so the pointer leads back to the directory that holds it; following
    // such pointers without a limit would not end.
    b.AddRaw(false, 0x8769, 4, 1, 8);  // Exif IFD pointer naming IFD0 itself
    b.AddAscii(false, kMake, "Loop");
    files.push_back({"IFD pointing at itself", JpegWithExif(b.Build())});
  }
  {
    TiffBuilder b(true);
    // Added to a TIFF base, 0x7FFFFFFF passes the largest signed 32-bit number; 0x80000000 in the
    // next entry is negative when taken as signed.
    b.AddRaw(false, 0x8769, 4, 1, 0x7FFFFFFF);
    b.AddRaw(false, 0x8769, 4, 1, 0x80000000);
    files.push_back({"Exif IFD pointers far out", JpegWithExif(b.Build())});
  }
  {
    Bytes tiff = CameraBlock(true).Build();
    // The entry count stands at offset 8, where IFD0 begins. 65535 entries of 12 bytes would need
    // 786420 bytes, far more than the block has.
    tiff[8] = 0xFF;  // IFD0 claims 65535 entries
    tiff[9] = 0xFF;
    files.push_back({"entry count past the end", JpegWithExif(tiff)});
  }
  {
    Bytes tiff = CameraBlock(true).Build(2048);
    tiff.resize(2050);  // IFD0 at 2048 with its count cut in half
    Bytes jpeg = JpegWithExif(tiff);
    jpeg.resize(jpeg.size() - 2);
    files.push_back({"IFD0 at the very end", jpeg});
  }
  for (auto& [what, bytes] : files) {
    SCOPED_TRACE(what);
    WriteBytes(dir.File("h.jpg"), bytes);
    EXPECT_TRUE(r->ReadExif(dir.File("h.jpg").c_str()));
  }
  // Looks at the record of the last file in the list, whose IFD0 has no entries left; a file added
  // behind it would change what this line checks.
  EXPECT_EQ(r->m_csMake, "");

  // Every truncation and random damage of a real block.
  const Bytes original = ReadBytes(FixturePath("nikon-e4600.jpg"));
  const size_t blockEnd = std::min<size_t>(original.size(), 24000);
  std::mt19937 random(12345);
  // Steps of 7 give 429 beginnings of the file, from 0 to 2996 bytes, so the photograph must be at
  // least that long. The results are ignored: here it matters only that each read comes back.
  for (size_t length = 0; length < 3000; length += 7) {
    WriteBytes(dir.File("t.jpg"), Bytes(original.begin(), original.begin() + length));
    r->ReadExif(dir.File("t.jpg").c_str());
    r->IsExifFile(dir.File("t.jpg").c_str());
  }
  for (int round = 0; round < 400; ++round) {
    Bytes damaged(original.begin(), original.begin() + blockEnd);
    // Damages offsets 20 to 2067 and leaves the first 20 bytes as they were. The fixed seed makes
    // a failing round repeatable.
    for (int k = 0; k < 20; ++k) damaged[random() % 2048 + 20] = uint8_t(random());
    WriteBytes(dir.File("d.jpg"), damaged);
    r->ReadExif(dir.File("d.jpg").c_str());
    // However the counts and offsets are damaged, the stored text must keep within 1023
    // characters.
    EXPECT_LE(r->m_csMake.GetLength(), 1023);
    EXPECT_LE(r->m_csModel.GetLength(), 1023);
  }
}

// Puts another segment in front of a photograph's EXIF block, so that the marker search of
// ReadExif misses it, and requires the walk over the segments to give the same tags as the
// untouched photograph.
TEST(ExifReader, TheSegmentWalkFindsABlockThatDoesNotStandFirst) {
  CTempFolder folder;
  const Bytes camera = ReadBytes(FixturePath("nikon-e4600.jpg"));
  const std::string path = folder.File("moved.jpg");
  Reader reference;
  ASSERT_TRUE(reference->ReadExif(FixturePath("nikon-e4600.jpg").c_str()));
  ASSERT_EQ(reference->m_csModel, "E4600");
  for (const auto& segment : exif_testing::SegmentsBeforeExif()) {
    SCOPED_TRACE(segment.what);
    WriteBytes(path, exif_testing::WithSegmentFirst(camera, segment));
    // A new record for each segment, so no value can come from the round before.
    Reader r;
    EXPECT_FALSE(r->ReadExif(path.c_str())) << "ReadExif keeps its 200-byte window";
    EXPECT_TRUE(r->HasExifSegment(path.c_str()));
    ASSERT_TRUE(r->ReadExifFromSegments(path.c_str()));
    EXPECT_EQ(r->m_csMake, reference->m_csMake);
    EXPECT_EQ(r->m_csModel, "E4600");
    EXPECT_EQ(r->m_fExposureTime, reference->m_fExposureTime);
    // The inserted segment adds its payload, two marker bytes and two length bytes.
    EXPECT_EQ(r->m_nFileSize, static_cast<int32_t>(camera.size() + segment.payload.size() + 4));
  }
  // Without any block the walk finds nothing and the record stays as reset.
  WriteBytes(path, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xD9});
  // The ten bytes are a start marker, an APP0 segment of length 4 and an end marker: a well-formed
  // walk that meets no APP1.
  Reader none;
  EXPECT_FALSE(none->HasExifSegment(path.c_str()));
  EXPECT_FALSE(none->ReadExifFromSegments(path.c_str()));
  EXPECT_TRUE(none->m_csModel.IsEmpty());
}

// The addresses are equal, so what one call reads is seen through the next. A read through this
// record replaces the values for everyone who uses it.
TEST(ExifReader, TheApplicationRecordIsOneObject) {
  EXPECT_EQ(&TheExifInfo(), &TheExifInfo());
  ASSERT_TRUE(TheExifInfo().ReadExif(FixturePath("canon-s40.jpg").c_str()));
  EXPECT_EQ(TheExifInfo().m_csModel, "S40");
}

}  // namespace
