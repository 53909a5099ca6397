// Inputs the fuzz targets found, kept in fuzz/seeds, replayed through the
// reader that failed on them.
#include "robustness_support.h"

#include "exif/exif_reader.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <memory>

namespace robustness {
namespace {

std::string Seed(const std::string& name) { return std::string(LUMISAN_FUZZ_SEEDS_DIR) + "/" + name; }

TEST(ReaderRegressions, ABitmapWithOneSideOfZeroPixelsIsRefused) {
  // 54 bytes claimed a picture 0 pixels wide and a billion rows high, which
  // the reader then walked row by row.
  CTempFolder folder;
  const std::string found = Seed("fuzz_load_bitmap/no-pixel-data-tall.bmp");
  std::string header = ReadBytes(found);
  ASSERT_GE(header.size(), 54u);
  header[0] = 'B';
  struct Case {
    const char* what;
    std::uint32_t width, height;
    bool accepted;
  };
  for (const Case& c : {Case{"as found", 0, 0x42424242, false}, Case{"no rows", 5, 0, false},
                        Case{"no pixels at all", 0, 0, true}}) {
    SCOPED_TRACE(c.what);
    std::string bytes = header.substr(0, 54);
    for (int i = 0; i < 4; ++i) {
      bytes[18 + i] = static_cast<char>(c.width >> (8 * i));
      bytes[22 + i] = static_cast<char>(c.height >> (8 * i));
    }
    bytes[30] = bytes[31] = bytes[32] = bytes[33] = 0;  // uncompressed
    const std::string path = folder.File("case.bmp");
    WriteBytes(path, bytes);
    CDib32 picture;
    CDibProcessor processor;
    EXPECT_EQ(processor.Load(picture, path.c_str()), c.accepted);
    EXPECT_EQ(picture.GetWidth(), c.accepted ? 0 : 1);
    EXPECT_EQ(picture.GetHeight(), c.accepted ? 0 : 1);
  }
  CDib32 picture;
  CDibProcessor processor;
  EXPECT_FALSE(processor.Load(picture, found.c_str()));
}

TEST(ReaderRegressions, AReadLeavesNoBlockPositionOfAnEarlierRead) {
  // The walk found this block behind another segment and recorded its
  // position; reading the same bytes under a TIFF name then kept it, so the
  // record differed from a fresh one's.
  CTempFolder folder;
  const std::string bytes = ReadBytes(Seed("fuzz_exif_reader/walk-then-tiff-name.jpg"));
  const std::string jpeg = folder.File("found.jpg");
  const std::string tiff = folder.File("found.tif");
  WriteBytes(jpeg, bytes);
  WriteBytes(tiff, bytes);
  auto reused = std::make_unique<CExifInfo>();
  reused->ReadExifFromSegments(jpeg.c_str());
  for (const std::string& path : {tiff, jpeg}) {
    SCOPED_TRACE(path);
    auto fresh = std::make_unique<CExifInfo>();
    EXPECT_EQ(reused->ReadExif(path.c_str()), fresh->ReadExif(path.c_str()));
    EXPECT_EQ(reused->m_nIdentPos, fresh->m_nIdentPos);
    EXPECT_EQ(reused->m_nTiffBase, fresh->m_nTiffBase);
    EXPECT_EQ(reused->m_bIntel, fresh->m_bIntel);
  }
}

}  // namespace
}  // namespace robustness
