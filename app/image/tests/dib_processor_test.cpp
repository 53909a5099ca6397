/*
 * Drives CDibProcessor through real files in a temporary folder and holds the results against
 * independent witnesses: bytes written out by hand, JpegFile's RGB reader and writer, and libjpeg
 * called directly. Pattern makes most of the pictures; damaged files are made by cutting or
 * editing good ones. Load has two contracts here: an unreadable JPEG still gives true, with a 0 x
 * 0 picture, while a refused bitmap gives false and leaves the picture alone. CDib32 keeps its
 * bottom row first and a JPEG its top row first, so comparisons with RGB rows flip the picture.
 * The worker thread count outlasts the test that sets it, which therefore puts it back.
 */
#include "image/dib_processor.h"
#include "image/dib32.h"
#include "image/image_format.h"
#include "image/jpeg_file.h"
#include "image/testing/library_jpeg.h"
#include "test_jpegs.h"

#include "core/file_io.h"
#include "core/parallel.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

namespace {

using namespace test_jpegs;
namespace fs = std::filesystem;

// The build supplies this folder as a string literal; uses append a slash and the file name.
const std::string kFixtures = LUMISAN_FIXTURES_DIR;

// Each channel follows the position, so a flipped, shifted or channel-swapped picture compares
// unequal. Pixel (1, 2) has red 37 + 22 = 59, green 5 and blue 6, giving 0x003B0506. The top byte
// stays 0, which the exact bitmap round trip relies on, since that byte is not stored in the file.
CDib32 Pattern(int width, int height) {
  CDib32 dib;
  EXPECT_TRUE(dib.Resize(width, height));
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c)
      dib.SetPixel(c, r, static_cast<std::uint32_t>((c * 37 + r * 11) & 0xFF) << 16 | ((c * 5) & 0xFF) << 8 | (r * 3 & 0xFF));
  return dib;
}

// The sizes must be compared first: std::equal reads as many pixels from b as a has. All 32 bits
// count, so a stray top byte is a difference too.
bool SamePixels(const CDib32& a, const CDib32& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  return std::equal(a.Bits(), a.Bits() + a.PixelCount(), b.Bits());
}

// The size check comes first so that a file shorter than the prefix gives false instead of a read
// past its end.
bool StartsWith(const std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> prefix) {
  return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

TEST(DibProcessorLoad, TheNameDecidesBetweenJpegAndBitmap) {
  CTempFolder folder;
  const std::vector<std::uint8_t> jpeg = ReadBytes(kFixtures + "/canon-s40.jpg");
  // Every row is written with the same JPEG bytes, so only the name can change the outcome. A name
  // without a dot ("jpg") and one with a longer extension ("a.jpgx") both have to take the bitmap
  // way.
  const struct { const char* name; bool asJpeg; } rows[] = {
      {"a.jpg", true}, {"a.JPG", true}, {"a.Jpe", true}, {"a.jpeg", true}, {"a.JPEG", true},
      {"a.jfif", true}, {"a.JFIF", true}, {"a.jif", true},
      {"a.bmp", false}, {"a.png", false}, {"a.tmp", false}, {"jpg", false}, {"a.jpgx", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File(row.name);
    WriteBytes(path, jpeg);
    CDib32 dib;
    CDibProcessor processor;
    // As a bitmap a JPEG is refused and the picture left as it was.
    EXPECT_EQ(processor.Load(dib, path.c_str()), row.asJpeg);
    // A new CDib32 is 1 x 1, so finding that size shows that the refused load did not touch it;
    // 480 x 360 is the size of the fixture.
    EXPECT_EQ(dib.GetWidth(), row.asJpeg ? 480 : 1);
    EXPECT_EQ(dib.GetHeight(), row.asJpeg ? 360 : 1);
  }
}

// The file dialogs' patterns are the rule's names, in both cases.
TEST(DibProcessorLoad, TheDialogPatternsAreTheJpegNames) {
  EXPECT_EQ(JpegNamePatterns().str(),
            "*.jpg *.jpeg *.jpe *.jfif *.jif *.JPG *.JPEG *.JPE *.JFIF *.JIF");
  // Each pattern loses its star and gains a name: "*.jpg" becomes "a.jpg", which the name rule
  // must accept. This ties the dialog's list to the rule that Load goes by.
  std::istringstream patterns(JpegNamePatterns().str());
  for (std::string pattern; patterns >> pattern;) EXPECT_TRUE(IsJpegName(("a" + pattern.substr(1)).c_str())) << pattern;
}

TEST(DibProcessorLoad, JpegPixelsAreTheDecodedRgbRowsBottomUp) {
  // Load decodes straight into the picture; every colour space must come out
  // as the RGB reader's rows, flipped, with the top byte 0.
  CTempFolder folder;
  // The value of channel k at (x, y), wrapped to 8 bits: x = 10, y = 2, k = 1 gives 290 + 14 + 80
  // = 384, which becomes 128.
  const auto sample = [](int x, int y, int k) { return (x * 29 + y * 7 + k * 80) & 0xFF; };
  const struct { const char* name; Layout layout; } made[] = {
      {"grey.jpg", kGrey}, {"cmyk.jpg", kAdobeCmyk}, {"ycck.jpg", kAdobeYcck}, {"plain-cmyk.jpg", kPlainCmyk}};
  std::vector<std::string> paths = {kFixtures + "/nikon-d100.jpg"};
  for (const auto& m : made) {
    paths.push_back(folder.File(m.name));
    // Neither 35 nor 19 is a multiple of 8, so the blocks at the right and bottom edges are only
    // partly inside the picture and their clipping is compared as well.
    Write(paths.back(), 35, 19, m.layout, sample, 90);
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    CDib32 dib;
    CDibProcessor processor;
    ASSERT_TRUE(processor.Load(dib, path.c_str()));
    int width = 0, height = 0;
    JpegFile::BYTE* rgb = JpegFile::ReadRgb(path.c_str(), width, height);
    ASSERT_NE(rgb, nullptr);
    ASSERT_EQ(dib.GetWidth(), width);
    ASSERT_EQ(dib.GetHeight(), height);
    // Differences are counted and checked once per file, so a wrong conversion gives one failure
    // with its extent instead of one for each pixel.
    long differences = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const JpegFile::BYTE* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
        const std::uint32_t expected = static_cast<std::uint32_t>(p[0]) << 16 | p[1] << 8 | p[2];
        // RGB row y from the top is picture row height - 1 - y. The whole 32-bit value is
        // compared, so a nonzero top byte counts as a difference.
        differences += dib.GetPixel(x, height - 1 - y) != expected;
      }
    JpegFile::FreeRgb(rgb);
    EXPECT_EQ(differences, 0);
  }
}

TEST(DibProcessorLoad, UnreadableJpegsGiveAnEmptyPicture) {
  CTempFolder folder;
  const std::vector<std::uint8_t> good = ReadBytes(kFixtures + "/canon-s40.jpg");
  // The rows fail at different depths: no JPEG at all, a file cut after 400 bytes, and a file
  // whose header reads well but whose decoding then fails. The last one matters because the
  // picture's size is already known by then and must still end as 0 x 0.
  const struct { const char* name; std::vector<std::uint8_t> bytes; } rows[] = {
      {"garbage", std::vector<std::uint8_t>(64, 0x17)},
      {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 400)},
      {"fails after the header", WithUndefinedHuffmanTable(good)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("bad.jpg");
    WriteBytes(path, row.bytes);
    // The picture starts with pixels in it, so a size of 0 x 0 afterwards proves that Load emptied
    // it.
    CDib32 dib = Pattern(3, 3);
    CDibProcessor processor;
    EXPECT_TRUE(processor.Load(dib, path.c_str()));
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetHeight(), 0);
  }
  CDib32 dib;
  CDibProcessor processor;
  // A missing JPEG is treated like an unreadable one, true with an empty picture, whereas a
  // missing bitmap gives false.
  EXPECT_TRUE(processor.Load(dib, folder.File("missing.jpg").c_str()));
  EXPECT_EQ(dib.GetWidth(), 0);
}

TEST(DibProcessorLoad, AJpegWhoseDataEndsBeforeThePictureIsCompleteIsToldApart) {
  CTempFolder folder;
  const std::vector<std::uint8_t> camera = ReadBytes(kFixtures + "/canon-s40.jpg");
  const std::string progressivePath = folder.File("progressive.jpg");
  Write(progressivePath, 64, 64, kProgressiveRgb, [](int x, int y, int k) { return (x * 9 + y * 5 + k * 70) & 0xFF; });
  const std::vector<std::uint8_t> progressive = ReadBytes(progressivePath);
  // Bytes between two segments draw another of the library's warnings.
  std::vector<std::uint8_t> extraneous = camera;
  // The first segment's marker is at bytes 2 and 3 and its length at 4 and 5. The length counts
  // its own two bytes but not the marker, so the segment ends at 4 + length: a length of 16 puts
  // the next marker at 20.
  const std::size_t behindFirstSegment = 4 + (std::size_t(camera[4]) << 8 | camera[5]);
  extraneous.insert(extraneous.begin() + static_cast<long>(behindFirstSegment), {0x00, 0x00, 0x00});
  auto start = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size));
  };
  // Entropy-coded data stuffs every FF, so the last FF DA starts the last scan.
  std::size_t lastScan = progressive.size() - 2;
  while (lastScan > 0 && !(progressive[lastScan] == 0xFF && progressive[lastScan + 1] == 0xDA)) --lastScan;
  // With an end marker behind the cut, the file ends like a whole one, so looking at its last two
  // bytes would not reveal the loss.
  auto withEnd = [](std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    return bytes;
  };
  // The frame header claiming four times the width and height: a size bomb
  // whose data holds a sixteenth of what it claims.
  std::vector<std::uint8_t> claimingMore = camera;
  std::size_t frame = 2;  // walked segment by segment: the EXIF thumbnail has a frame header too
  // Each step skips the two marker bytes plus the length, which includes itself. The bound keeps
  // the size fields, up to frame + 8, inside the file, and the ASSERT after the loop fails if no
  // C0 header was found.
  while (frame + 9 < claimingMore.size() && claimingMore[frame + 1] != 0xC0)
    frame += 2 + (std::size_t(claimingMore[frame + 2]) << 8 | claimingMore[frame + 3]);
  ASSERT_LT(frame + 9, claimingMore.size());
  // In the frame header the height is at offset 5 and the width at offset 7, both high byte first.
  // A height of 360 (01 68) becomes 1440 (05 A0).
  for (const std::size_t at : {frame + 5, frame + 7}) {
    const unsigned side = (unsigned(claimingMore[at]) << 8 | claimingMore[at + 1]) * 4;
    claimingMore[at] = static_cast<std::uint8_t>(side >> 8);
    claimingMore[at + 1] = static_cast<std::uint8_t>(side);
  }
  // 48 one bits in the middle of the scans: no Huffman table has such a
  // code, and the decoder reads on with a guess.
  std::vector<std::uint8_t> badCode = progressive;
  std::size_t at = badCode.size() / 2;
  while (badCode[at - 1] == 0xFF) ++at;
  // Entropy-coded data writes a byte FF as FF 00, so these six pairs are read as 48 one bits and
  // not as a marker.
  for (std::size_t k = 0; k < 12; k += 2) badCode[at + k] = 0xFF, badCode[at + k + 1] = 0x00;
  // Damage and early end are different things: stray bytes or a missing end marker leave the
  // picture complete and must not be reported, while a progressive file lacking just its last scan
  // must be, although all of its area has been drawn.
  const struct { const char* name; std::vector<std::uint8_t> bytes; bool endedEarly; } rows[] = {
      {"whole", camera, false},
      {"progressive, with a code no table holds", badCode, true},
      {"cut in the middle", start(camera, camera.size() / 2), true},
      {"cut in the middle, with an end marker put behind", withEnd(start(camera, camera.size() / 2)), true},
      {"a header claiming more than the data holds", claimingMore, true},
      {"progressive, cut in the middle", start(progressive, progressive.size() / 2), true},
      {"progressive, without its last scan", start(progressive, lastScan), true},
      {"progressive, without its last scan, with an end marker", withEnd(start(progressive, lastScan)), true},
      {"progressive, whole", progressive, false},
      {"only the end marker missing", start(camera, camera.size() - 2), false},
      {"stray bytes between segments", extraneous, false},
  };
  // One processor loads every row, so the flag also has to be cleared again: whole files follow
  // cut ones in the table.
  CDibProcessor processor;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("photo.jpg");
    WriteBytes(path, row.bytes);
    CDib32 dib;
    EXPECT_TRUE(processor.Load(dib, path.c_str()));
    // Data that ends early still yields a picture; only the flag tells it from a complete one.
    EXPECT_GT(dib.PixelCount(), 0u);
    EXPECT_EQ(processor.LastLoadEndedEarly(), row.endedEarly);
  }
}

TEST(DibProcessorLoad, AHeaderClaimingFarMoreThanItsDataHoldsIsCutShortBeforeAnythingIsAllocated) {
  // 31 KB claiming 23170 x 23170 would take 2 GB and seconds to come out
  // grey; the blocks of that size need more than 3 MB even at their least.
  CTempFolder folder;
  std::vector<std::uint8_t> bomb = ReadBytes(kFixtures + "/canon-s40.jpg");
  std::size_t frame = 2;  // walked segment by segment: the EXIF thumbnail has a frame header too
  while (frame + 9 < bomb.size() && bomb[frame + 1] != 0xC0) frame += 2 + (std::size_t(bomb[frame + 2]) << 8 | bomb[frame + 3]);
  ASSERT_LT(frame + 9, bomb.size());
  for (const std::size_t at : {frame + 5, frame + 7}) {
    // 23170 is 0x5A82, so the two bytes become 5A and 82, the high byte first as the frame header
    // has it.
    bomb[at] = 23170 >> 8;
    bomb[at + 1] = 23170 & 0xFF;
  }
  const std::string path = folder.File("bomb.jpg");
  WriteBytes(path, bomb);
  CDibProcessor processor;
  CDib32 dib = Pattern(3, 3);
  EXPECT_TRUE(processor.Load(dib, path.c_str()));
  // Here the early end goes with an empty picture, unlike the cut files above, which keep what
  // could be decoded.
  EXPECT_EQ(dib.PixelCount(), 0u) << "decoded into a grey picture of that size";
  EXPECT_TRUE(processor.LastLoadEndedEarly());
}

TEST(DibProcessorSave, TheNameDecidesTheFormat) {
  CTempFolder folder;
  const CDib32 picture = Pattern(20, 10);
  const struct { const char* name; bool saved; bool jpeg; } rows[] = {
      {"a.jpg", true, true}, {"b.JPG", true, true}, {"e.jpeg", true, true}, {"E.JPEG", true, true},
      {"h.jpe", true, true}, {"i.Jfif", true, true}, {"j.jif", true, true},
      {"c.tmp", true, false}, {"f.bmp", true, false}, {"g.png", true, false},
      {"a.jp", false, false}, {"abcd", false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A relative name of under five characters is refused before anything is
    // written; the others are written in the temporary folder.
    const std::string path = std::string(row.name).size() < 5 ? row.name : folder.File(row.name);
    CDibProcessor processor;
    EXPECT_EQ(processor.Save(picture, path.c_str(), 85), row.saved);
    if (!row.saved) {
      // The refused names are relative, so this looks in the working directory, where nothing may
      // have been created.
      EXPECT_FALSE(fs::exists(path));
      continue;
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    // Both signatures are checked for each name, so a name such as "g.png" is shown to hold bitmap
    // bytes, not merely something other than a JPEG.
    EXPECT_EQ(StartsWith(bytes, {0xFF, 0xD8}), row.jpeg);
    EXPECT_EQ(StartsWith(bytes, {'B', 'M'}), !row.jpeg);
  }
}

TEST(DibProcessorSave, BitmapBytesAreExactlyTheFileLayout) {
  CTempFolder folder;
  CDib32 picture;
  ASSERT_TRUE(picture.Resize(2, 2));
  picture.SetPixel(0, 0, 0x00112233);  // bottom row
  picture.SetPixel(1, 0, 0xFF445566);  // the top byte is not written
  picture.SetPixel(0, 1, 0x00778899);  // top row
  picture.SetPixel(1, 1, 0x00AABBCC);
  const std::string path = folder.File("golden.bmp");
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(picture, path.c_str(), 85));
  const std::vector<std::uint8_t> expected = {
      'B', 'M', 70, 0, 0, 0,  // file size: 54 + stride 8 x 2 rows
      0, 0, 0, 0,             // reserved
      54, 0, 0, 0,            // pixel data offset
      40, 0, 0, 0,            // info header size
      2, 0, 0, 0,             // width
      2, 0, 0, 0,             // height, positive: bottom-up
      1, 0,                   // planes
      24, 0,                  // bits per pixel
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no compression, sizes, colours
      0x33, 0x22, 0x11, 0x66, 0x55, 0x44, 0, 0,  // bottom row: blue, green, red; two bytes of padding
      0x99, 0x88, 0x77, 0xCC, 0xBB, 0xAA, 0, 0,  // top row
  };
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(DibProcessorSave, BitmapsRoundTripExactly) {
  CTempFolder folder;
  // The widths give rows with and without padding: 1, 5 and 33 pixels take 3, 15 and 99 bytes and
  // need one more, while 8 pixels take 24 and need none.
  const struct { int width, height; } sizes[] = {{1, 1}, {5, 3}, {8, 2}, {33, 17}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const CDib32 picture = Pattern(size.width, size.height);
    const std::string path = folder.File("round.bmp");
    CDibProcessor processor;
    ASSERT_TRUE(processor.Save(picture, path.c_str(), 85));
    // Rows are rounded up to a multiple of 4 bytes: for a width of 5, (15 + 3) / 4 * 4 = 16, so
    // the 5 x 3 file has 54 + 48 = 102 bytes.
    const std::size_t stride = (size.width * 3 + 3) / 4 * 4;
    EXPECT_EQ(fs::file_size(path), 54 + stride * size.height);
    CDib32 loaded;
    ASSERT_TRUE(processor.Load(loaded, path.c_str()));
    EXPECT_TRUE(SamePixels(loaded, picture));
  }
}

// Overwrites bytes in place and keeps the length. There is no bounds check: at plus the number of
// values must not exceed the size of bytes.
std::vector<std::uint8_t> Edited(std::vector<std::uint8_t> bytes, std::size_t at, std::vector<std::uint8_t> values) {
  std::copy(values.begin(), values.end(), bytes.begin() + static_cast<long>(at));
  return bytes;
}

TEST(DibProcessorLoad, BitmapsThatAreNotOursAreRefusedWithoutOverreading) {
  CTempFolder folder;
  const std::string goodPath = folder.File("good.bmp");
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(Pattern(5, 4), goodPath.c_str(), 85));
  const std::vector<std::uint8_t> good = ReadBytes(goodPath);  // 54 + 16 x 4 bytes
  // The edits hit header fields stored low byte first: data offset at 10, width at 18, height at
  // 22, bits per pixel at 28, compression at 30. FC FF FF FF is -4, the good height negated, and
  // FF FF FF 7F is 2147483647, where a row size of width * 3 no longer fits 32 bits.
  const struct { const char* name; std::vector<std::uint8_t> bytes; } rows[] = {
      {"empty", {}},
      {"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
      {"not starting with B", Edited(good, 0, {'X'})},
      {"32 bits per pixel", Edited(good, 28, {32})},
      {"compressed", Edited(good, 30, {1})},
      {"top-down", Edited(good, 22, {0xFC, 0xFF, 0xFF, 0xFF})},
      {"negative width", Edited(good, 18, {0xFB, 0xFF, 0xFF, 0xFF})},
      {"last row cut", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"rows past the end", Edited(good, 22, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"huge width", Edited(good, 18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"offset past the end", Edited(good, 10, {0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("bad.bmp");
    WriteBytes(path, row.bytes);
    CDib32 dib = Pattern(2, 3);
    // A copy taken before the load, because a refused bitmap must leave both size and pixels as
    // they were.
    const CDib32 before = dib;
    EXPECT_FALSE(processor.Load(dib, path.c_str()));
    EXPECT_TRUE(SamePixels(dib, before));
  }
  CDib32 dib;
  EXPECT_FALSE(processor.Load(dib, folder.File("missing.bmp").c_str()));
}

TEST(DibProcessorSave, JpegRoundTripKeepsSizeAndOrientation) {
  CTempFolder folder;
  CDib32 picture;
  ASSERT_TRUE(picture.Resize(48, 32));
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 48; ++c) picture.SetPixel(c, r, r >= 16 ? 0x00FF0000 : 0x000000FF);  // top half red
  const std::string path = folder.File("round.jpg");
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(picture, path.c_str(), 90));
  CDib32 loaded;
  ASSERT_TRUE(processor.Load(loaded, path.c_str()));
  ASSERT_EQ(loaded.GetWidth(), 48);
  ASSERT_EQ(loaded.GetHeight(), 32);
  // JPEG is lossy, so the colours are checked with a margin and well away from the border at row
  // 16. Row 28 is in the top half, because rows count from the bottom; a flipped picture would
  // show blue there.
  EXPECT_GT(loaded.GetRed(20, 28), 240);
  EXPECT_LT(loaded.GetBlue(20, 28), 16);
  EXPECT_GT(loaded.GetBlue(20, 4), 240);
  EXPECT_LT(loaded.GetRed(20, 4), 16);
  for (std::size_t i = 0; i < loaded.PixelCount(); ++i) ASSERT_EQ(loaded.Bits()[i] >> 24, 0u) << i;
}

TEST(DibProcessorSave, JpegBytesAreThoseOfTheRgbWriter) {
  // Save encodes straight from the picture; the file must be the one the
  // RGB buffer path (rows top-down, red, green, blue) writes.
  CTempFolder folder;
  const CDib32 picture = Pattern(37, 21);
  std::vector<JpegFile::BYTE> rgb;
  // Starts at the highest row, which is the top of the picture, because WriteRgb gets its rows
  // top-down. The shifts 16, 8, 0 put out red, green, blue.
  for (int r = picture.GetHeight() - 1; r >= 0; --r)
    for (int c = 0; c < picture.GetWidth(); ++c)
      for (int shift : {16, 8, 0}) rgb.push_back(static_cast<JpegFile::BYTE>(picture.GetPixel(c, r) >> shift));
  const std::string viaPicture = folder.File("picture.jpg"), viaRgb = folder.File("rgb.jpg");
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(picture, viaPicture.c_str(), 77));
  ASSERT_TRUE(JpegFile::WriteRgb(viaRgb.c_str(), rgb.data(), 37, 21, true, 77));
  EXPECT_EQ(ReadBytes(viaPicture), ReadBytes(viaRgb));
}

// The bytes libjpeg itself writes for the picture with a restart interval,
// in one pass on one thread.
std::vector<std::uint8_t> LibraryJpegWithRestarts(const CDib32& picture, int quality,
                                                  unsigned restartInterval) {
  return LibraryJpeg(picture, [&](jpeg_compress_struct& info) {
    jpeg_set_quality(&info, quality, TRUE);
    info.restart_interval = restartInterval;
  });
}

// A large picture is coded in bands of 128 rows on all cores and joined
// with restart markers: exactly the file the library writes with a restart
// interval of one band, whatever the number of threads.
TEST(DibProcessorSave, LargePicturesAreBandsJoinedByRestartMarkers) {
  const struct { int width, height; } sizes[] = {{1030, 1100}, {1024, 1024}};  // a partial MCU and band; exact
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
    const CDib32 picture = Pattern(size.width, size.height);
    // The interval counts MCUs of 16 x 16 pixels: a width of 1030 needs 65 across, and 8 rows of
    // them make a band of 128 pixel rows, so 520. A height of 1100 gives eight full bands and one
    // of 76 rows; 1024 gives exactly eight.
    const unsigned interval = static_cast<unsigned>((size.width + 15) / 16 * 8);
    const std::vector<std::uint8_t> expected = LibraryJpegWithRestarts(picture, 85, interval);
    for (int threads : {1, 3, 16}) {
      SetWorkerThreads(threads);
      CDibProcessor processor;
      std::vector<std::uint8_t> bytes;
      ASSERT_TRUE(processor.Encode(picture, ImageFormat::Jpeg, 85, bytes));
      EXPECT_EQ(bytes, expected) << threads << " threads";
    }
  }
  // The thread count would otherwise stay at 16 for whatever runs next in this program.
  SetWorkerThreads(ProcessorsAvailable());
  // Smaller pictures are one interval, as before.
  const CDib32 small = Pattern(640, 480);
  CDibProcessor processor;
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(processor.Encode(small, ImageFormat::Jpeg, 85, bytes));
  EXPECT_EQ(bytes, LibraryJpegWithRestarts(small, 85, 0));
}

// A photograph's load gives its source: the bytes as read, the file's
// identity, the original when asked for; a file replaced since is told.
TEST(DibProcessorLoad, APhotographComesWithItsSource) {
  CTempFolder folder;
  const std::string path = folder.File("photo.jpg");
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(Pattern(64, 48), path.c_str(), 90));
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    CDib32 picture;
    const PhotoSource source = processor.LoadPhotograph(picture, path.c_str(), keep);
    ASSERT_FALSE(source.IsEmpty());
    EXPECT_TRUE(source.IsJpeg());
    EXPECT_EQ(source.bytes, ReadBytes(path));
    EXPECT_TRUE(source.StillOnDisk());
    // The decoded original is held only on request. OriginalOf must give the same pixels either
    // way, from the held picture or from the bytes.
    EXPECT_EQ(source.original != nullptr, keep);
    const std::shared_ptr<const CDib32> original = OriginalOf(source);
    ASSERT_TRUE(original);
    EXPECT_TRUE(SamePixels(*original, picture)) << "decoded again, the same pixels";
  }
  CDib32 picture;
  const PhotoSource source = processor.LoadPhotograph(picture, path.c_str(), false);
  // Another file renamed over the name, and the same file rewritten.
  const std::string other = folder.File("other.jpg");
  ASSERT_TRUE(processor.Save(Pattern(64, 48), other.c_str(), 90));
  ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
  EXPECT_FALSE(source.StillOnDisk());
  // Loaded after the rename, so this source describes the new file; the save that follows must
  // then make it out of date in its turn.
  const PhotoSource again = processor.LoadPhotograph(picture, path.c_str(), false);
  ASSERT_TRUE(processor.Save(Pattern(64, 40), path.c_str(), 90));
  EXPECT_FALSE(again.StillOnDisk());

  // A file that yields no picture gives no source, and a plain load none at all.
  WriteBytes(folder.File("broken.jpg"), {0xFF, 0xD8, 0xFF});
  EXPECT_TRUE(processor.LoadPhotograph(picture, folder.File("broken.jpg").c_str(), true).IsEmpty());
  EXPECT_EQ(picture.PixelCount(), 0);
}

TEST(DibProcessorSave, FailedSavesKeepThePreviousFile) {
  CTempFolder folder;
  const CDib32 picture = Pattern(64, 64);
  const struct { const char* name; FileFaultPlan plan; bool jpeg; } rows[] = {
      {"disk full", [] { FileFaultPlan p; p.diskFullAfterBytes = 500; return p; }(), true},
      {"flush fails", [] { FileFaultPlan p; p.failSync = true; return p; }(), true},
      {"rename fails", [] { FileFaultPlan p; p.failRename = true; return p; }(), true},
      {"bitmap disk full", [] { FileFaultPlan p; p.diskFullAfterBytes = 500; return p; }(), false},
  };
  for (auto row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File(row.jpeg ? "keep.jpg" : "keep.bmp");
    WriteBytes(path, {9, 8, 7});
    ::chmod(path.c_str(), 0640);
    CScriptedUserInterface ui;
    CUserInterfaceScope scope(&ui);
    {
      // The faults last for this block only, so reading the old file back, listing the folder and
      // removing the file run without them.
      CFileFaultScope faults(row.plan);
      CDibProcessor processor;
      EXPECT_FALSE(processor.Save(picture, path.c_str(), 85));
    }
    EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{9, 8, 7}));
    // A failed JPEG save also shows a message, whereas a failed bitmap save speaks through its
    // result alone.
    EXPECT_EQ(ui.Messages(), row.jpeg ? std::vector<std::string>{"Write Error"} : std::vector<std::string>{});
    // One entry means that only the old file is left: a failed save must clear away whatever it
    // had begun to write beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
    fs::remove(path);
  }
}

TEST(DibProcessorSave, ReplacingAFileKeepsItsPermissions) {
  CTempFolder folder;
  const std::string path = folder.File("mode.jpg");
  WriteBytes(path, {1});
  ::chmod(path.c_str(), 0604);
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(Pattern(8, 8), path.c_str(), 85));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode. A mode of 0604 is an unlikely default for a
  // new file, so finding it shows that it was carried over.
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_TRUE(StartsWith(ReadBytes(path), {0xFF, 0xD8}));
}

TEST(DibProcessorSave, JpegWriteErrorsAreShown) {
  CTempFolder folder;
  CScriptedUserInterface ui;
  CUserInterfaceScope scope(&ui);
  CDibProcessor processor;
  EXPECT_FALSE(processor.Save(Pattern(8, 8), folder.File("no/such/folder.jpg").c_str(), 85));
  CDib32 empty;
  // A new CDib32 is 1 x 1, which could be saved, so it has to be made empty explicitly.
  empty.Resize(0, 0);
  EXPECT_FALSE(processor.Save(empty, folder.File("empty.jpg").c_str(), 85));
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"Write Error", "Write Error"}));
  // A bitmap failure is reported by the result only.
  EXPECT_FALSE(processor.Save(Pattern(8, 8), folder.File("no/such/folder.bmp").c_str(), 85));
  EXPECT_EQ(ui.Messages().size(), 2u);
}

}  // namespace
