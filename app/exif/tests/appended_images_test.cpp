/*
 * Builds a JPEG with a preview appended behind its end marker, saves a repaired picture over it
 * and checks that the preview and both pointers to it survive. One pointer is an offset in IFD0,
 * counted from the EXIF segment's TIFF header; the other is an entry of the multi-picture index,
 * counted from that index's own TIFF header. The builder writes both as zero and patches them once
 * the encoded length is known. The checks follow the pointers directly and through exiftool,
 * before the save as well as after it, so a badly built input shows up first.
 */
#include "exif/appended_images.h"

#include "core/testing/scripted_user_interface.h"
#include "exif/exif_save.h"
#include "exif/jpeg_metadata.h"
#include "exif_test_support.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/jpeg_segments.h"
#include "image/testing/library_jpeg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace {

Bytes Big32(std::uint32_t v) { return {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)}; }

// Overwrites four bytes in place and never resizes, so offsets already measured in the file stay
// valid; at + 4 must not pass the end.
void Put32(Bytes& bytes, std::size_t at, std::uint32_t v) {
  const Bytes b = Big32(v);
  std::copy(b.begin(), b.end(), bytes.begin() + long(at));
}

std::uint32_t Get32(const Bytes& bytes, std::size_t at) {
  // The casts come before the shifts: a bare byte is promoted to int, where 0x80 or more shifted
  // by 24 does not fit.
  return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 | std::uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

constexpr std::uint16_t kPreviewPointerTag = 0xC6A0;  // a private IFD0 tag: LONG, from the TIFF header

// Where a segment kind starts in a file (its FF), or fails the test.
std::size_t SegmentStart(const Bytes& file, jpeg_metadata::SegmentKind kind) {
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(file.data(), file.size()))
    if (s.kind == kind) return s.start;
  // ADD_FAILURE records the failure and goes on, where an ASSERT_ macro could not be used in a
  // function that returns a value. The caller continues with offset 0.
  ADD_FAILURE() << "no such segment";
  return 0;
}

// A photograph as a camera with a large preview writes it: an EXIF block
// whose IFD0 points at the preview behind the picture, a multi-picture
// index listing picture and preview, the preview appended after the end
// marker. Big-endian throughout.
Bytes CameraFileWithPreview(const CDib32& picture, const Bytes& preview) {
  TiffBuilder tiff(false);
  tiff.AddAscii(false, 0x010F, "Lumisan test camera");
  // Must stay the second entry added: the patch at the end counts one 12-byte entry before it. The
  // value 0 only holds the place.
  tiff.AddRaw(false, kPreviewPointerTag, 4, 1, 0);
  Bytes app1 = Bytes{'E', 'x', 'i', 'f', 0, 0};
  const Bytes tiffBytes = tiff.Build();
  app1.insert(app1.end(), tiffBytes.begin(), tiffBytes.end());

  // MPF: "MPF\0", TIFF header, an IFD of three entries (version, number of
  // images, the entries' 32 bytes at offset 50), then the two entries.
  Bytes mpf{'M', 'P', 'F', 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8, 0, 3};
  // The value must be exactly four bytes, since nothing pads it. An entry is then 2 + 2 + 4 + 4 =
  // 12 bytes, and the image entries start at 8 (header) + 2 (count) + 3 * 12 + 4 (next IFD) = 50.
  const auto entry = [&mpf](std::uint16_t tag, std::uint16_t type, std::uint32_t count, Bytes value) {
    mpf.insert(mpf.end(), {std::uint8_t(tag >> 8), std::uint8_t(tag), std::uint8_t(type >> 8), std::uint8_t(type)});
    const Bytes c = Big32(count);
    mpf.insert(mpf.end(), c.begin(), c.end());
    mpf.insert(mpf.end(), value.begin(), value.end());
  };
  entry(0xB000, 7, 4, {'0', '1', '0', '0'});
  entry(0xB001, 4, 1, Big32(2));
  entry(0xB002, 7, 32, Big32(50));
  mpf.insert(mpf.end(), {0, 0, 0, 0});
  // Each image entry takes 16 bytes: attributes, size, offset and two 16-bit numbers. The
  // picture's size and the preview's offset are 0 until the picture has been encoded.
  for (const Bytes& part : {Big32(0x20030000), Big32(0), Big32(0), Bytes{0, 0, 0, 0},  // the picture
                            Big32(0x00010001), Big32(std::uint32_t(preview.size())), Big32(0), Bytes{0, 0, 0, 0}})
    mpf.insert(mpf.end(), part.begin(), part.end());

  Bytes file = LibraryJpeg(
      picture, [](jpeg_compress_struct& info) { info.optimize_coding = TRUE; },
      [&](jpeg_compress_struct& info) {
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1.data(), unsigned(app1.size()));
        jpeg_write_marker(&info, JPEG_APP0 + 2, mpf.data(), unsigned(mpf.size()));
      });
  // The length of the picture alone, hence the position where the preview starts. The patches
  // below change bytes but no lengths, so it stays true.
  const std::size_t primary = file.size();
  file.insert(file.end(), preview.begin(), preview.end());
  // Marker 2, length 2 and the four identifier bytes stand before the TIFF header from which the
  // index counts.
  const std::size_t mpfBase = SegmentStart(file, jpeg_metadata::SegmentKind::MultiPicture) + 8;
  Put32(file, mpfBase + 50 + 4, std::uint32_t(primary));
  Put32(file, mpfBase + 50 + 16 + 8, std::uint32_t(primary - mpfBase));
  // Here the identifier has six bytes, so the TIFF header starts 2 + 2 + 6 = 10 behind the marker.
  const std::size_t tiffBase = SegmentStart(file, jpeg_metadata::SegmentKind::Exif) + 10;
  Put32(file, tiffBase + 8 + 2 + 12 + 8, std::uint32_t(primary - tiffBase));  // IFD0's second entry
  return file;
}

// The preview's bytes as the IFD0 pointer finds them (empty when it points
// at no start of image).
Bytes PreviewByPointer(const Bytes& file, std::size_t size) {
  const std::size_t tiffBase = SegmentStart(file, jpeg_metadata::SegmentKind::Exif) + 10;
  const std::size_t at = tiffBase + Get32(file, tiffBase + 8 + 2 + 12 + 8);
  // The bounds test comes first, so the two marker bytes are read only when the whole range lies
  // in the file.
  if (at + size > file.size() || file[at] != 0xFF || file[at + 1] != 0xD8) return {};
  return Bytes(file.begin() + long(at), file.begin() + long(at + size));
}

class AppendedImagesTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running.
  void SetUp() override { ASSERT_FALSE(ExiftoolPath().empty()) << "exiftool is needed"; }
  CTempFolder m_dir;
  CScriptedUserInterface m_ui;
  // Declared after m_ui and therefore destroyed before it, so the scope does not outlive the
  // object it points at.
  CUserInterfaceScope m_scope{&m_ui};
};

TEST_F(AppendedImagesTest, ABlockRepairKeepsThePreviewAndEveryPointerToItWhetherThePictureShrinksOrGrows) {
  CDib32 scene;
  scene.Resize(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) scene.SetPixel(x, y, std::uint32_t(x + y) / 2 << 16 | std::uint32_t(y) << 8 | 90);
  // Hot pixels in the photograph: their repair makes the picture shorter.
  for (int i = 0; i < 30; ++i) scene.SetPixel((i * 37) % 159, (i * 53) % 119, 0xFFFFFF);
  CDib32 small;
  small.Resize(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) small.SetPixel(x, y, std::uint32_t(x * 6) << 8);
  const Bytes preview = LibraryJpeg(small, [](jpeg_compress_struct&) {});
  const Bytes camera = CameraFileWithPreview(scene, preview);

  struct Case {
    const char* name;
    bool grows;
  } cases[] = {{"hot pixels repaired", false}, {"noise painted in", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = m_dir.File(std::string(c.grows ? "grows" : "shrinks") + ".jpg");
    WriteBytes(path, camera);
    const std::string mpBefore = Exiftool({"-b", "-MPImage2:PreviewImage", path});
    ASSERT_EQ(Bytes(mpBefore.begin(), mpBefore.end()), preview);
    ASSERT_EQ(PreviewByPointer(camera, preview.size()), preview);
    // What exiftool already finds in the built file; after the save only findings missing from
    // this set count as failures.
    const std::set<std::string> before = Findings(path);

    CDibProcessor processor;
    CDib32 picture;
    const PhotoSource photo = processor.LoadPhotograph(picture, path.c_str(), true);
    ASSERT_FALSE(photo.IsEmpty());
    std::mt19937 random(5);
    for (int y = 0; y < picture.GetHeight(); ++y)
      for (int x = 0; x < picture.GetWidth(); ++x) {
        // Green is y in the gradient, at most 119, so a threshold of 160 picks out the white spots
        // and leaves the gradient alone.
        if (!c.grows && (picture.GetPixel(x, y) >> 8 & 0xFF) > 160) picture.SetPixel(x, y, 0x404040);
        // Random colours in the top half compress badly, which makes the picture longer. The fixed
        // seed repeats the same noise in every run.
        if (c.grows && y < 60) picture.SetPixel(x, y, random() & 0xFFFFFF);
      }
    const SaveReport report = SavePhoto(photo, picture, path.c_str(), {.repairInPlace = true});
    ASSERT_TRUE(report.Saved()) << report.failure;
    ASSERT_EQ(report.mode, SaveReport::Mode::RepairedBlocks) << DescribeSave(report);

    const Bytes saved = ReadBytes(path);
    const std::size_t picturePart = jpeg_segments::PictureEnd(saved.data(), saved.size());
    if (c.grows)
      EXPECT_GT(picturePart, camera.size() - preview.size());
    else
      EXPECT_EQ(saved.size(), camera.size()) << "the picture is filled up to its old length";
    EXPECT_GT(report.blocksReencoded, 0);
    // Nothing may stand between the picture's end and the preview, nor behind the preview.
    EXPECT_EQ(Bytes(saved.begin() + long(picturePart), saved.end()), preview);
    const std::string mpImage = Exiftool({"-b", "-MPImage2:PreviewImage", path});
    EXPECT_EQ(Bytes(mpImage.begin(), mpImage.end()), preview);
    EXPECT_EQ(Lines(Exiftool({"-s3", "-a", "-MPImageLength", path})),
              (std::vector<std::string>{std::to_string(picturePart), std::to_string(preview.size())}));
    EXPECT_EQ(PreviewByPointer(saved, preview.size()), preview);
    for (const std::string& finding : Findings(path)) EXPECT_TRUE(before.count(finding)) << "new: " << finding;
    CDib32 reloaded;
    processor.Load(reloaded, path.c_str());
    EXPECT_EQ(reloaded.GetWidth(), picture.GetWidth());
    EXPECT_TRUE(m_ui.Messages().empty());
  }
}

}  // namespace
