/*
 * Tests that a saved JPEG keeps the metadata of the photograph it came from, at two levels. The
 * CarryMetadata tests build source and encoder output segment by segment and compare the result
 * byte for byte. The MetadataSaveTest tests go through real files: a picture is saved, loaded with
 * LoadPhotograph, written again by SavePhoto, and the outcome is read back. There exiftool both
 * puts the metadata in and lists it before and after, so SetUp fails the test when the tool is not
 * found.
 */
#include "exif/exif_save.h"
#include "exif/exif_reader.h"
#include "exif/jpeg_metadata.h"

#include "core/app_state.h"
#include "core/testing/env_scope.h"
#include "core/testing/scripted_user_interface.h"
#include "exif_test_support.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/testing/library_jpeg.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <fstream>
#include <jpeglib.h>
#include <unistd.h>
#include <sstream>

namespace {

using jpeg_metadata::CarryMetadata;

// The length field counts its own two bytes but not the marker: "a comment" has 9 characters and
// gets 00 0B. A payload may hold at most 65533 bytes to fit.
Bytes Segment(std::uint8_t code, const std::string& payload) {
  const std::size_t length = payload.size() + 2;
  Bytes out{0xFF, code, std::uint8_t(length >> 8), std::uint8_t(length)};
  for (char c : payload) out.push_back(std::uint8_t(c));
  return out;
}

Bytes Join(const std::vector<Bytes>& parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The explicit string lengths keep the NUL bytes, at which a plain literal would end. A density of
// 300 is written as 01 2C, once for each direction, and the payload comes to 14 bytes.
std::string Jfif(std::uint8_t units, std::uint16_t density) {
  return std::string("JFIF\0\x01\x02", 7) + char(units) + char(density >> 8) + char(density) + char(density >> 8) +
         char(density) + std::string("\0\0", 2);
}

const Bytes kSoi{0xFF, 0xD8};
const Bytes kEoi{0xFF, 0xD9};

TEST(CarryMetadata, CarriesDescriptiveSegmentsInOrderAndDropsWhatDescribesTheOldCoding) {
  // The last two bytes of the prefix are the chunk's number and the chunk count, here 1 of 2. The
  // profile is only whole when both chunks arrive, in this order.
  const Bytes icc1 = Segment(0xE2, std::string("ICC_PROFILE\0\x01\x02", 14) + "first half");
  const Bytes icc2 = Segment(0xE2, std::string("ICC_PROFILE\0\x02\x02", 14) + "second half");
  const Bytes xmp = Segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + "<x:xmpmeta/>");
  const Bytes extended = Segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35) + "rest");
  const Bytes iptc = Segment(0xED, std::string("Photoshop 3.0\0", 14) + "8BIM");
  const Bytes comment = Segment(0xFE, "a comment");
  // MPF data holds offsets into the old file, which would point to wrong places in the new one, so
  // the expected result leaves it out.
  const Bytes mpf = Segment(0xE2, std::string("MPF\0", 4) + "MM offsets");
  const Bytes unknown = Segment(0xE5, "maker stuff");
  const Bytes adobe = Segment(0xEE, "Adobe colour transform");
  const Bytes scan = Join({Segment(0xDB, "tables"), Segment(0xDA, "scan"), {0x12, 0x34}, kEoi});
  // The two ICC chunks stand apart, with other segments between them, so the test also shows that
  // kept segments are not regrouped by kind. The bytes after the first end marker must not be
  // carried.
  const Bytes source = Join({kSoi, Segment(0xE0, Jfif(1, 300)), icc1, mpf, xmp, extended, icc2, unknown, adobe,
                             comment, iptc, scan, {0xFF, 0xD8, 0x55}, kEoi});  // + an appended preview

  // No density unit and 1 by 1, unlike the source's 300 dpi, so the expected result shows whose
  // header won.
  const Bytes encoderApp0 = Segment(0xE0, Jfif(0, 1));
  const Bytes exif = Segment(0xE1, std::string("Exif\0\0", 6) + "MM");
  const Bytes encoderRest = Join({Segment(0xDB, "new tables"), Segment(0xDA, "new scan"), {0x56}, kEoi});
  Bytes encoded = Join({kSoi, exif, encoderApp0, encoderRest});

  ASSERT_TRUE(CarryMetadata(source, encoded));
  // The encoder's EXIF block stays first, the source's JFIF header takes the place of the
  // encoder's, and the other kept segments follow in source order before the new tables.
  const Bytes expected = Join({kSoi, exif, Segment(0xE0, Jfif(1, 300)), icc1, xmp, extended, icc2, comment, iptc,
                               encoderRest});
  EXPECT_EQ(encoded, expected);

  // Carrying again adds nothing: none of the kinds is doubled.
  ASSERT_TRUE(CarryMetadata(source, encoded));
  EXPECT_EQ(encoded, expected);

  // A bitmap gets nothing glued on.
  Bytes bitmap{'B', 'M', 0, 0, 0, 0};
  EXPECT_FALSE(CarryMetadata(source, bitmap));
  EXPECT_EQ(bitmap, (Bytes{'B', 'M', 0, 0, 0, 0}));
}

TEST(CarryMetadata, ADamagedSourceGivesWhatStandsBeforeTheDamage) {
  const Bytes comment = Segment(0xFE, "kept");
  Bytes source = Join({kSoi, comment, Segment(0xED, "Photoshop 3.0")});
  // The segment's length field says 15, but only 11 bytes are left from that field on. The call
  // still returns true, and the comment before the damage is carried.
  source.resize(source.size() - 4);  // the APP13 runs past the end
  Bytes encoded = Join({kSoi, Segment(0xE0, Jfif(0, 1)), Segment(0xDA, "s"), kEoi});
  ASSERT_TRUE(CarryMetadata(source, encoded));
  // The source had no JFIF header, so the result has none either.
  EXPECT_EQ(encoded, Join({kSoi, comment, Segment(0xDA, "s"), kEoi}));
}

// Every metadata tag exiftool finds, group and name first, values as
// numbers, sorted; file-system, derived and coding tags left out, and the one tag a
// save rewrites (IFD0 ModifyDate, the EXIF DateTime).
std::vector<std::string> MetadataTags(const std::string& path) {
  std::vector<std::string> tags;
  // With -G1 a line starts with its group in brackets, which is what the prefix tests below rely
  // on.
  for (const std::string& line : Lines(Exiftool({"-a", "-G1", "-s", "-n", "-All", "-File:Comment", path}))) {
    const bool derived = line.rfind("[File]", 0) == 0 || line.rfind("[System]", 0) == 0 ||
                         line.rfind("[ExifTool]", 0) == 0 || line.rfind("[Composite]", 0) == 0;
    // ThumbnailOffset is a position in the file and shifts when segments move, so it may differ
    // without any loss.
    if (line.find("ModifyDate") != std::string::npos || line.find(" ThumbnailOffset ") != std::string::npos)
      continue;
    // exiftool reports the JPEG comment under its File group, so it is let back in here. The
    // spaces around the name keep UserComment from matching.
    if (!derived || line.find(" Comment ") != std::string::npos) tags.push_back(line);
  }
  // The order of the segments may change (the EXIF block goes first).
  std::sort(tags.begin(), tags.end());
  return tags;
}

// Stderr is not merged here, as any message would mix with the binary profile. A file without a
// profile gives an empty result, so a caller comparing two files must also check that one is not
// empty.
Bytes IccProfile(const std::string& path) {
  int status = 0;
  const std::string out = RunProgram({ExiftoolPath(), "-q", "-q", "-b", "-ICC_Profile", path}, &status);
  return Bytes(out.begin(), out.end());
}

class MetadataSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ExiftoolPath().empty()) << "exiftool is needed (scripts/install-deps installs it)";
    ASSERT_EQ(::mkdir(m_temp.c_str(), 0700), 0);
    // The path is a global shared by the tests of this process, so TearDown puts it back.
    m_savedPath = g_csFilePath;
    m_picture.Resize(96, 64);
    // The largest values are 190, 189 and 158, so each stays within its own byte. The pixel at
    // column 10, row 20 becomes 0x143C1E.
    for (int r = 0; r < 64; ++r)
      for (int c = 0; c < 96; ++c)
        m_picture.SetPixel(c, r, uint32_t(c * 2) << 16 | uint32_t(r * 3) << 8 | uint32_t((c + r) & 0xFF));
  }
  void TearDown() override { g_csFilePath = m_savedPath; }

  // A photograph with every kind of metadata the save must keep: a camera
  // EXIF block, an ICC profile, XMP too long for one segment (so extended
  // XMP), IPTC, a comment and a JFIF density of 300 dpi.
  std::string RichPhotograph() {
    const std::string path = m_dir.File("rich.jpg");
    EXPECT_TRUE(m_processor.Save(m_picture, path.c_str(), 95));
    const std::string longText = m_dir.File("long.txt");
    // 70000 characters exceed the 65535 that a segment's length field can express. The stream is a
    // temporary and closes at the end of this statement, so the text is on disk before exiftool
    // reads it.
    std::ofstream(longText) << std::string(70000, 'x');
    // Each -TagsFromFile applies to the tags named after it: EXIF comes from the first fixture,
    // the ICC profile from the second. The "<=" makes exiftool read the value from a file; it
    // needs no quoting because no shell is involved.
    Exiftool({"-q", "-overwrite_original", "-TagsFromFile", FixturePath("canon-s40.jpg"), "-EXIF:all",
              "-TagsFromFile", FixturePath("nikon-d100.jpg"), "-ICC_Profile", "-XMP-dc:Title=Dawn",
              "-XMP-dc:Description<=" + longText, "-IPTC:Keywords=sky", "-IPTC:City=Nara", "-Comment=hot pixels",
              "-JFIF:XResolution=300", "-JFIF:YResolution=300", "-JFIF:ResolutionUnit=inches", path});
    return path;
  }

  // The order of the members matters: m_temp is made from m_dir, and the scopes below take
  // pointers to m_temp and m_ui. Members are destroyed in reverse, so what a scope points to
  // outlives it.
  CTempFolder m_dir;
  const std::string m_temp = m_dir.File("tmp");
  CEnvScope m_tmpdir{"TMPDIR", m_temp.c_str()};
  CEnvScope m_runtime{"XDG_RUNTIME_DIR", nullptr};
  CScriptedUserInterface m_ui;
  CUserInterfaceScope m_uiScope{&m_ui};
  CDibProcessor m_processor;
  CDib32 m_picture;
  CString m_savedPath;
};

struct ModeCase {
  const char* name;
  SaveOptions options;
  SaveReport::Mode expected;
};

class MetadataInEveryModeTest : public MetadataSaveTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(MetadataInEveryModeTest, EveryTagOfThePhotographSurvivesTheSave) {
  const std::string source = RichPhotograph();
  const std::vector<std::string> before = MetadataTags(source);
  // Without extended XMP in the source, the comparison of tags below would pass without testing
  // it.
  ASSERT_NE(std::find_if(before.begin(), before.end(),
                         [](const std::string& t) { return t.find("HasExtendedXMP") != std::string::npos; }),
            before.end());
  // The picture as opened, with a few pixels repaired.
  CDib32 picture;
  const PhotoSource photo = m_processor.LoadPhotograph(picture, source.c_str(), true);
  // The pixels run from (0,0) to (68,44) and fall into five different 8x8 blocks, leaving most of
  // the picture untouched.
  for (int i = 0; i < 5; ++i) picture.SetPixel(i * 17, i * 11, 0x102030);

  const std::string saved = m_dir.File("saved.jpg");
  const std::time_t from = std::time(nullptr);
  const SaveReport report = SavePhoto(photo, picture, saved.c_str(), GetParam().options);
  const std::time_t to = std::time(nullptr);
  ASSERT_TRUE(report.Saved()) << report.failure;
  EXPECT_EQ(report.mode, GetParam().expected) << DescribeSave(report);
  EXPECT_EQ(report.bytesWritten, ReadBytes(saved).size());
  EXPECT_FALSE(report.newSource) << "saved elsewhere: the source stays";
  EXPECT_EQ(MetadataTags(saved), before);
  // Every mode stamps the saving date, the block repair (which copies the
  // segments as they stand) included.
  auto info = std::make_unique<CExifInfo>();
  ASSERT_TRUE(info->ReadExif(saved.c_str()));
  std::tm stamped{};
  ASSERT_TRUE(strptime(info->m_csDateTime.c_str(), "%Y:%m:%d %H:%M:%S", &stamped)) << info->m_csDateTime.str();
  // The EXIF date carries no time zone, so mktime reads it as local time, and -1 lets it work out
  // daylight saving itself. The stamp must lie between the two clock readings, with a second to
  // spare on either side.
  stamped.tm_isdst = -1;
  EXPECT_GE(std::mktime(&stamped), from - 1) << info->m_csDateTime.str();
  EXPECT_LE(std::mktime(&stamped), to + 1) << info->m_csDateTime.str();
  EXPECT_EQ(IccProfile(saved), IccProfile(source));
  EXPECT_FALSE(IccProfile(saved).empty());
}

// The same photograph and edits run once per mode; only the options and the expected mode differ.
// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, MetadataInEveryModeTest,
    ::testing::Values(ModeCase{"full", {}, SaveReport::Mode::Reencoded},
                      ModeCase{"blocks", {.repairInPlace = true}, SaveReport::Mode::RepairedBlocks},
                      ModeCase{"sourceCoding", {.repairInPlace = true, .wholePictureChanged = true},
                               SaveReport::Mode::ReencodedInSourceCoding}),
    [](const auto& info) { return std::string(info.param.name); });

Bytes ArithmeticCoded(const CDib32& picture) {
  return LibraryJpeg(picture, [](jpeg_compress_struct& info) { info.arith_code = TRUE; });
}

// Each source asks for the repair, and the report must name the ordinary re-encoding together with
// a reason. The source file itself must stay as it was.
TEST_F(MetadataSaveTest, WhereTheRepairModeCannotWorkTheUsualSaveIsMadeAndSaysWhy) {
  const std::string rich = RichPhotograph();
  const Bytes richBytes = ReadBytes(rich);
  const std::string bitmap = m_dir.File("source.bmp");
  ASSERT_TRUE(m_processor.Save(m_picture, bitmap.c_str(), 85));
  const std::string arithmetic = m_dir.File("arith.jpg");
  WriteBytes(arithmetic, ArithmeticCoded(m_picture));
  const std::string truncated = m_dir.File("truncated.jpg");
  // The scan cut in half: the library fills in the rest, which a repair
  // must not write back as the photograph's own coefficients.
  const Bytes scanMarker{0xFF, 0xDA};
  // The last start-of-scan marker is taken because an EXIF thumbnail may contain one of its own.
  // With the marker at 1000 in a file of 3000 bytes, the cut falls at 2000.
  const long scan = std::find_end(richBytes.begin(), richBytes.end(), scanMarker.begin(), scanMarker.end()) -
                    richBytes.begin();
  WriteBytes(truncated, Bytes(richBytes.begin(), richBytes.begin() + (scan + long(richBytes.size())) / 2));

  for (const std::string& source : {bitmap, arithmetic, truncated}) {
    SCOPED_TRACE(source);
    CDib32 picture;
    const PhotoSource photo = m_processor.LoadPhotograph(picture, source.c_str(), true);
    ASSERT_FALSE(photo.IsEmpty());
    ASSERT_EQ(picture.GetWidth(), m_picture.GetWidth());
    const Bytes sourceBefore = ReadBytes(source);
    const std::string saved = m_dir.File("saved.jpg");
    const SaveReport report = SavePhoto(photo, picture, saved.c_str(), {.repairInPlace = true});
    ASSERT_TRUE(report.Saved()) << report.failure;
    EXPECT_EQ(report.mode, SaveReport::Mode::Reencoded);
    EXPECT_TRUE(FallbackReason(report));
    // Find gives -1 when nothing matches, so the description must fit on one line.
    EXPECT_EQ(DescribeSave(report).Find("\n"), -1);
    EXPECT_EQ(ReadBytes(source), sourceBefore);
    CDib32 reloaded;
    m_processor.Load(reloaded, saved.c_str());
    EXPECT_EQ(reloaded.GetWidth(), m_picture.GetWidth());
    EXPECT_EQ(reloaded.GetHeight(), m_picture.GetHeight());
  }
}

}  // namespace
