/*
 * Checks JPEG reading, writing, rotation and in-place pixel transforms against camera fixtures,
 * small generated files and deliberately broken ones. Most tests put a file in a temporary folder,
 * call one operation, then judge the result by decoding it through Read or by inspecting raw bytes
 * and markers. Lossy paths are compared within a tolerance, while rotation and buffer transforms
 * are expected to be exact. Failure cases look at what is left behind as well as at the return
 * value: zeroed sizes, no stray files, an old file still intact. Scoped helpers stand in for the
 * user interface and for a full disk, and act only inside their block.
 */
#include "image/jpeg_file.h"
#include "test_jpegs.h"

#include "core/file_io.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace test_jpegs;
namespace fs = std::filesystem;

const std::string kFixtures = LUMISAN_FIXTURES_DIR;

// Returns the buffer through FreeRgb, the reader's own counterpart, instead of delete[]. A
// unique_ptr holding null never calls its deleter, so a failed read needs no special case.
struct RgbDeleter {
  void operator()(JpegFile::BYTE* p) const { JpegFile::FreeRgb(p); }
};
using RgbBuffer = std::unique_ptr<JpegFile::BYTE[], RgbDeleter>;

// Owns one decoded picture. The sizes start at -1 so that a test can tell a reader that set them
// to 0 on failure from one that left them alone.
struct Decoded {
  RgbBuffer rgb;
  int width = -1;
  int height = -1;
  // Rows follow each other without padding, three bytes per pixel. With width 40, At(30, 2, 0)
  // reads index (2 * 40 + 30) * 3 = 330. The cast makes the whole sum run in std::size_t. There is
  // no range or null check, so callers assert rgb first.
  int At(int x, int y, int channel) const { return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel]; }
};

// Takes ownership of the reader's buffer while the sizes are filled in by reference. Failure is
// not reported here: it shows as a null rgb with the sizes the reader left.
Decoded Read(const std::string& path) {
  Decoded d;
  d.rgb.reset(JpegFile::ReadRgb(path.c_str(), d.width, d.height));
  return d;
}

TEST(JpegFile, ReadsTheCameraFixturesAtTheirSize) {
  const struct { const char* name; int width, height; } fixtures[] = {
      {"canon-s40.jpg", 480, 360}, {"iphone-4s.jpg", 180, 142}, {"nikon-d100.jpg", 400, 266},
      {"nikon-e4600.jpg", 400, 300}, {"no-make-mm.jpg", 480, 640}, {"xiaomi-mi3.jpg", 4208, 3120}};
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::string path = kFixtures + "/" + f.name;
    int width = 0, height = 0;
    // The header-only query is checked for every fixture, the big one included, before the size
    // limit below skips the full decode.
    ASSERT_TRUE(JpegFile::GetDimensions(path.c_str(), width, height));
    EXPECT_EQ(width, f.width);
    EXPECT_EQ(height, f.height);
    // 4208 x 3120 is about 13.1 million pixels and is skipped; the next largest, 480 x 640, is
    // 307,200 and is decoded.
    if (f.width * f.height > 1000000) continue;  // the big one is decoded elsewhere
    const Decoded d = Read(path);
    ASSERT_NE(d.rgb, nullptr);
    EXPECT_EQ(d.width, f.width);
    EXPECT_EQ(d.height, f.height);
  }
}

// The three areas differ in colour and position, so a flipped picture or swapped channels would
// put a wrong colour under at least one probe.
TEST(JpegFile, WriteThenReadKeepsSizeOrientationAndColours) {
  CTempFolder folder;
  const int width = 40, height = 24;
  // Top half red, bottom half blue, a green column on the left.
  std::vector<JpegFile::BYTE> rgb(width * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      JpegFile::BYTE* p = &rgb[(y * width + x) * 3];
      // The column test comes first, so green covers the full height for x below 8. Only the
      // remaining columns are split at row 12 into red above and blue below.
      p[0] = x < 8 ? 0 : y < height / 2 ? 255 : 0;
      p[1] = x < 8 ? 255 : 0;
      p[2] = x < 8 ? 0 : y < height / 2 ? 0 : 255;
    }
  const std::string path = folder.File("round.jpg");
  ASSERT_TRUE(JpegFile::WriteRgb(path.c_str(), rgb.data(), width, height, true, 95));
  const Decoded d = Read(path);
  ASSERT_NE(d.rgb, nullptr);
  ASSERT_EQ(d.width, width);
  ASSERT_EQ(d.height, height);
  // The probes keep six or more pixels away from a colour edge, because lossy coding blurs edges.
  // The tolerance of 12 then only has to absorb rounding and quantisation.
  const struct { int x, y, r, g, b; } probes[] = {{30, 2, 255, 0, 0}, {30, 21, 0, 0, 255}, {2, 12, 0, 255, 0}};
  for (const auto& p : probes) {
    SCOPED_TRACE(testing::Message() << "(" << p.x << ", " << p.y << ")");
    EXPECT_NEAR(d.At(p.x, p.y, 0), p.r, 12);
    EXPECT_NEAR(d.At(p.x, p.y, 1), p.g, 12);
    EXPECT_NEAR(d.At(p.x, p.y, 2), p.b, 12);
  }
}

// One flat colour is stored in several component layouts and must come back as the same RGB,
// whichever ink convention the file uses.
TEST(JpegFile, ConvertsGreyAndFourComponentFiles) {
  CTempFolder folder;
  // Ink of a colour: stored inverted (255 = no ink) when the file carries
  // the Adobe marker, as Adobe's writers do.
  const auto ink = [](int rgbValue) { return 255 - rgbValue; };
  const int colour[3] = {200, 40, 90};  // K = 0: C, M, Y are 255 - R, G, B
  // For R = 200 the ink is 55: the Adobe rows store 255 - 55 = 200, the plain row stores 55. No
  // black is 255 when inverted and 0 when plain. In the last row K = 128 leaves 255 * 128 / 255 =
  // 128 in each channel. The lambdas hold references to ink and colour, which therefore have to
  // outlive this table.
  const struct { const char* name; Layout layout; SampleFunction sample; int r, g, b; } rows[] = {
      {"grey", kGrey, [](int, int, int) { return 77; }, 77, 77, 77},
      {"adobe-cmyk", kAdobeCmyk, [&](int, int, int k) { return k < 3 ? 255 - ink(colour[k]) : 255; }, 200, 40, 90},
      {"adobe-ycck", kAdobeYcck, [&](int, int, int k) { return k < 3 ? 255 - ink(colour[k]) : 255; }, 200, 40, 90},
      {"plain-cmyk", kPlainCmyk, [&](int, int, int k) { return k < 3 ? ink(colour[k]) : 0; }, 200, 40, 90},
      // Half black ink darkens every channel by half.
      {"adobe-cmyk-k", kAdobeCmyk, [&](int, int, int k) { return k < 3 ? 255 : 128; }, 128, 128, 128},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File(std::string(row.name) + ".jpg");
    // Every pixel is the same, so compression loses very little: a tolerance of 3 is enough and a
    // single probe can stand for the picture.
    Write(path, 16, 16, row.layout, row.sample);
    const Decoded d = Read(path);
    ASSERT_NE(d.rgb, nullptr);
    ASSERT_EQ(d.width, 16);
    EXPECT_NEAR(d.At(5, 5, 0), row.r, 3);
    EXPECT_NEAR(d.At(5, 5, 1), row.g, 3);
    EXPECT_NEAR(d.At(5, 5, 2), row.b, 3);
    // Grey has to expand to three identical channels. The tolerance above would still let a slight
    // tint through, so equality is checked separately.
    if (row.layout.components == 1) {
      EXPECT_EQ(d.At(5, 5, 0), d.At(5, 5, 1));
      EXPECT_EQ(d.At(5, 5, 1), d.At(5, 5, 2));
    }
  }
}

// Covers two stages of failure. The first four inputs break before a frame size can be read; the
// last two have a readable header and must fail only when decoded.
TEST(JpegFile, BrokenFilesFailCleanly) {
  CTempFolder folder;
  const std::vector<std::uint8_t> good = ReadBytes(kFixtures + "/canon-s40.jpg");
  // The header cut below takes the first 300 bytes, so a missing or tiny fixture has to stop the
  // test here before iterators run past its end.
  ASSERT_GT(good.size(), 1000u);
  // The last row claims 65000 x 65000 pixels, which at three bytes each would be 12,675,000,000
  // bytes, more than a 32-bit size can count.
  const struct { const char* name; std::vector<std::uint8_t> bytes; bool headerReadable; } rows[] = {
      {"empty", {}, false},
      {"soi only", {0xFF, 0xD8}, false},
      {"not a jpeg", std::vector<std::uint8_t>(500, 0x42), false},
      {"cut in the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 300), false},
      {"undefined huffman table", WithUndefinedHuffmanTable(good), true},
      {"claims 65000 x 65000 pixels", WithFrameSize(good, 65000, 65000), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("broken.jpg");
    WriteBytes(path, row.bytes);
    int width = -1, height = -1;
    EXPECT_EQ(JpegFile::GetDimensions(path.c_str(), width, height), row.headerReadable);
    // Read starts from -1, so the zeros expected below prove that the reader itself resets both
    // sizes on failure, even when the header gave valid ones.
    const Decoded d = Read(path);
    EXPECT_EQ(d.rgb, nullptr);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
  }
  // Set back to -1 for the same reason: a file that cannot be opened must also leave zero, not the
  // caller's old value.
  int width = -1, height = -1;
  EXPECT_EQ(JpegFile::ReadRgb(folder.File("missing.jpg").c_str(), width, height), nullptr);
  EXPECT_EQ(width, 0);
  EXPECT_FALSE(JpegFile::GetDimensions(folder.File("missing.jpg").c_str(), width, height));
}

TEST(JpegFile, TruncatedDataStillGivesAWholePicture) {
  // The library fills what is missing; nothing is read past the end (the
  // sanitizer build checks that) and the size is that of the header.
  CTempFolder folder;
  const std::vector<std::uint8_t> good = ReadBytes(kFixtures + "/canon-s40.jpg");
  // The first cut loses half of the file. The second drops three bytes, just more than the
  // two-byte end marker that normally closes a JPEG.
  for (std::size_t keep : {good.size() / 2, good.size() - 3}) {
    SCOPED_TRACE(keep);
    const std::string path = folder.File("cut.jpg");
    WriteBytes(path, std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(keep)));
    const Decoded d = Read(path);
    ASSERT_NE(d.rgb, nullptr);
    EXPECT_EQ(d.width, 480);
    EXPECT_EQ(d.height, 360);
  }
}

// The peak memory of this process so far, in bytes.
long long PeakMemory() {
  // Linux gives ru_maxrss in units of 1024 bytes. It is a high-water mark that never falls, so the
  // difference of two calls shows only growth beyond the earlier peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

// The quoted sizes match 1.5 coefficients per pixel at two bytes each: 24000 * 24000 * 3 is about
// 1.73 billion bytes and 21000 * 21000 * 3 about 1.32 billion.
TEST(JpegFile, AFewBytesClaimingAHugeProgressivePictureAreRefusedWithoutTakingMemory) {
  // A progressive start allocates every coefficient of the picture; these
  // headers asked for about 1.7 and 1.3 GB from 2 KB.
  CTempFolder folder;
  const std::string small = folder.File("small.jpg");
  // Starts from a valid 32 x 32 progressive file, so after the frame size is patched the claimed
  // dimensions are the only thing out of the ordinary.
  Write(small, 32, 32, kProgressiveRgb, [](int x, int y, int k) { return (x * 7 + y * 3 + k * 50) & 0xFF; }, 75);
  const struct { const char* what; int width, height; } rows[] = {
      {"more pixels than a decode may give", 24000, 24000},
      {"fewer pixels, but more coefficients than the library may hold", 21000, 21000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string path = folder.File("claims.jpg");
    WriteBytes(path, WithFrameSize(ReadBytes(small), row.width, row.height));
    // Confirms that the input stays tiny and that the large size exists only in its header.
    ASSERT_LT(fs::file_size(path), 4096u);
    int width = 0, height = 0;
    ASSERT_TRUE(JpegFile::GetDimensions(path.c_str(), width, height));
    ASSERT_EQ(width, row.width);
    // Has to be taken right before the decode, so that earlier growth is not charged to it.
    const long long before = PeakMemory();
    const Decoded d = Read(path);
    EXPECT_EQ(d.rgb, nullptr);
    EXPECT_EQ(d.width, 0);
    // 256LL << 20 is 256 MiB, far below either claim, yet roomy enough for ordinary allocations
    // during the call.
    EXPECT_LT(PeakMemory() - before, 256LL << 20);
  }
}

// Reading and writing report differently: a read ends with a 0 and lets pending events run, a
// write ends at 100 and does not. Each half has its own block, so the first interface is out of
// scope before the second is installed.
TEST(JpegFile, ReportsProgressInStepsOfFiveAndLetsEventsThrough) {
  CTempFolder folder;
  const std::string path = folder.File("progress.jpg");
  // With 200 rows one row is half a percent, so many rows fall between two reported steps and the
  // rounding to multiples of five is really exercised.
  Write(path, 8, 200, kRgb, [](int x, int y, int) { return (x * 31 + y) & 0xFF; });
  {
    CScriptedUserInterface ui;
    // Declared after ui, so it is destroyed first and never outlives the object it points to.
    CUserInterfaceScope scope(&ui);
    const Decoded d = Read(path);
    ASSERT_NE(d.rgb, nullptr);
    ASSERT_FALSE(ui.progress.empty());
    for (int p : ui.progress) EXPECT_EQ(p % 5, 0) << p;
    EXPECT_EQ(ui.progress.front(), 5);  // row 8: (8 + 2) / 200
    EXPECT_EQ(ui.progress.back(), 0);
    // The closing 0 is left out, since it would break the ascending order. The list is known to be
    // non-empty here, so end() - 1 is valid.
    EXPECT_TRUE(std::is_sorted(ui.progress.begin(), ui.progress.end() - 1));
    EXPECT_GE(ui.pendingEventCalls, 1);
    EXPECT_LT(ui.pendingEventCalls, 200);  // bounded, not once per fast scanline
  }
  {
    std::vector<JpegFile::BYTE> rgb(8 * 200 * 3, 128);
    CScriptedUserInterface ui;
    CUserInterfaceScope scope(&ui);
    ASSERT_TRUE(JpegFile::WriteRgb(folder.File("out.jpg").c_str(), rgb.data(), 8, 200, true, 85));
    ASSERT_FALSE(ui.progress.empty());
    for (int p : ui.progress) EXPECT_EQ(p % 5, 0) << p;
    EXPECT_EQ(ui.progress.back(), 100);  // no closing 0 when writing
    EXPECT_EQ(ui.pendingEventCalls, 0);
  }
}

// Bad arguments, an unreachable folder and a disk that fills up must all return false and leave
// the existing file as it was.
TEST(JpegFile, WriteRefusesNothingToWriteAndKeepsTheOldFileOnFailure) {
  CTempFolder folder;
  const std::string path = folder.File("keep.jpg");
  // Three arbitrary bytes serve as the old content, so even a partial overwrite would be noticed.
  WriteBytes(path, {1, 2, 3});
  std::vector<JpegFile::BYTE> rgb(16 * 16 * 3, 200);
  EXPECT_FALSE(JpegFile::WriteRgb(path.c_str(), nullptr, 16, 16, true, 85));
  EXPECT_FALSE(JpegFile::WriteRgb(path.c_str(), rgb.data(), 0, 16, true, 85));
  EXPECT_FALSE(JpegFile::WriteRgb(path.c_str(), rgb.data(), 16, 0, true, 85));
  EXPECT_FALSE(JpegFile::WriteRgb(folder.File("no/such/folder.jpg").c_str(), rgb.data(), 16, 16, true, 85));
  {
    FileFaultPlan plan;
    // The limit lets the write begin and then fail midway, which is the case where a half-written
    // target could replace the old file.
    plan.diskFullAfterBytes = 100;
    CFileFaultScope faults(plan);
    EXPECT_FALSE(JpegFile::WriteRgb(path.c_str(), rgb.data(), 16, 16, true, 85));
  }
  EXPECT_EQ(ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  // Exactly one entry may remain, keep.jpg itself, so a temporary file left by a failed write
  // would be caught.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), fs::directory_iterator()), 1);
}

// Directions 1 to 3 are accepted, and 0 and 4 lie just outside. Every failure must return its own
// code and leave no destination behind.
TEST(JpegFile, RotateFileResultCodes) {
  CTempFolder folder;
  const std::string photo = kFixtures + "/canon-s40.jpg";
  const std::string target = folder.File("r.jpg");
  const std::string notJpeg = folder.File("text.jpg");
  WriteBytes(notJpeg, std::vector<std::uint8_t>(100, 'x'));
  const struct { int direction; std::string source, destination; int code; } rows[] = {
      {0, photo, target, JpegFile::kRotateBadDirection},
      {4, photo, target, JpegFile::kRotateBadDirection},
      {1, folder.File("missing.jpg"), target, JpegFile::kRotateCannotOpenSource},
      {1, photo, folder.File("missing/r.jpg"), JpegFile::kRotateCannotOpenDestination},
      {2, notJpeg, target, JpegFile::kRotateReadError},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.direction << " " << row.source << " -> " << row.destination);
    EXPECT_EQ(JpegFile::RotateFile(row.direction, row.source.c_str(), row.destination.c_str()), row.code);
    EXPECT_FALSE(fs::exists(row.destination));
  }
  {
    FileFaultPlan plan;
    // 1000 bytes are accepted before the disk is full, so the rotation has already begun its
    // output when the error comes.
    plan.diskFullAfterBytes = 1000;
    CFileFaultScope faults(plan);
    EXPECT_EQ(JpegFile::RotateFile(1, photo.c_str(), target.c_str()), JpegFile::kRotateWriteError);
    EXPECT_FALSE(fs::exists(target));
  }
  // The same source and target now succeed once the disk limit has gone out of scope. A quarter
  // turn swaps 480 x 360 into 360 x 480.
  EXPECT_EQ(JpegFile::RotateFile(1, photo.c_str(), target.c_str()), JpegFile::kRotateOk);
  int width = 0, height = 0;
  ASSERT_TRUE(JpegFile::GetDimensions(target.c_str(), width, height));
  EXPECT_EQ(width, 360);
  EXPECT_EQ(height, 480);
}

// Both 480 and 640 are multiples of 16, so there are no partly filled blocks at the edges and the
// turns can be undone exactly.
TEST(JpegFile, QuarterTurnsBackAndForthRestoreABlockAlignedPhoto) {
  CTempFolder folder;
  const std::string photo = kFixtures + "/no-make-mm.jpg";  // 480 x 640
  const std::string right = folder.File("right.jpg"), back = folder.File("back.jpg");
  ASSERT_EQ(JpegFile::RotateFile(1, photo.c_str(), right.c_str()), JpegFile::kRotateOk);
  ASSERT_EQ(JpegFile::RotateFile(3, right.c_str(), back.c_str()), JpegFile::kRotateOk);
  const Decoded original = Read(photo), rotated = Read(right), restored = Read(back);
  ASSERT_NE(original.rgb, nullptr);
  ASSERT_NE(rotated.rgb, nullptr);
  ASSERT_NE(restored.rgb, nullptr);
  ASSERT_EQ(rotated.width, 640);
  ASSERT_EQ(rotated.height, 480);
  ASSERT_EQ(restored.width, 480);
  ASSERT_EQ(restored.height, 640);
  // Compares all 921,600 bytes without tolerance. Decoding and encoding again would normally
  // change some of them; moving the coefficients does not.
  EXPECT_TRUE(std::equal(original.rgb.get(), original.rgb.get() + 480 * 640 * 3, restored.rgb.get()));
  // Clockwise: the original's bottom-left corner is the rotated top-left.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(rotated.At(0, 0, k), original.At(0, 639, k), 24);
}

TEST(JpegFile, RotationCopiesEveryMarkerInOrderAndAddsNone) {
  CTempFolder folder;
  for (const char* name : {"xiaomi-mi3.jpg", "nikon-d100.jpg"}) {  // EXIF first; JFIF then EXIF
    SCOPED_TRACE(name);
    const std::string source = kFixtures + "/" + name, rotated = folder.File("rotated.jpg");
    ASSERT_EQ(JpegFile::RotateFile(2, source.c_str(), rotated.c_str()), JpegFile::kRotateOk);
    // Keeps APP0 to APP15 and comments, in file order. Other segments are left out because a
    // rotation may have to rewrite them, such as the frame header.
    const auto appMarkers = [](const std::vector<Segment>& segments) {
      std::vector<Segment> out;
      for (const Segment& s : segments)
        if ((s.marker >= 0xE0 && s.marker <= 0xEF) || s.marker == 0xFE) out.push_back(s);
      return out;
    };
    const std::vector<Segment> before = appMarkers(Segments(ReadBytes(source)));
    const std::vector<Segment> after = appMarkers(Segments(ReadBytes(rotated)));
    // Without this, a fixture with no markers would pass the comparison below without testing
    // anything.
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].marker, before[i].marker) << i;
      if (before[i].marker != 0xE0) {  // the JFIF header is rewritten with the same values
        EXPECT_EQ(after[i].payload, before[i].payload) << i;
      }
    }
  }
}

// The two functions measure rows differently: SwapRedBlue takes a width in pixels, FlipVertically
// a row length in bytes. The same nine bytes are 1 x 3 for one and 3 x 3 for the other.
TEST(JpegFile, BufferTransforms) {
  EXPECT_FALSE(JpegFile::SwapRedBlue(nullptr, 1, 1));
  EXPECT_FALSE(JpegFile::FlipVertically(nullptr, 3, 1));
  std::vector<JpegFile::BYTE> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9};  // 1 x 3, one pixel per row
  ASSERT_TRUE(JpegFile::SwapRedBlue(pixels.data(), 1, 3));
  EXPECT_EQ(pixels, (std::vector<JpegFile::BYTE>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
  // With an odd number of rows the outer two change places and the middle row, 6 5 4, stays.
  ASSERT_TRUE(JpegFile::FlipVertically(pixels.data(), 3, 3));
  EXPECT_EQ(pixels, (std::vector<JpegFile::BYTE>{9, 8, 7, 6, 5, 4, 3, 2, 1}));
  // Only the first two rows are passed, so the third, 3 2 1, must remain untouched.
  ASSERT_TRUE(JpegFile::FlipVertically(pixels.data(), 3, 2));  // even count: all rows move
  EXPECT_EQ(pixels, (std::vector<JpegFile::BYTE>{6, 5, 4, 9, 8, 7, 3, 2, 1}));
  // Zero rows count as success with nothing to do, unlike a null buffer.
  EXPECT_TRUE(JpegFile::FlipVertically(pixels.data(), 3, 0));
}

}  // namespace
