// The information panel's facts, read from the camera photographs and held
// to what exiftool reads from the same files.
#include "exif/photo_facts.h"

#include "core/file_io.h"
#include "exif/tests/exif_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Fixture(const std::string& name) {
  std::vector<std::uint8_t> bytes;
  EXPECT_TRUE(ReadWholeFile(std::string(LUMISAN_FIXTURES_DIR) + "/" + name, bytes, std::size_t{64} << 20));
  return bytes;
}

// exiftool's values of the tags the facts hold (numbers as numbers), by
// name; a tag the file lacks is absent.
std::map<std::string, std::string> Oracle(const std::string& file) {
  const std::string out =
      Exiftool({"-q", "-q", "-s", "-n", "-EXIF:Make", "-EXIF:Model", "-EXIF:DateTimeOriginal", "-EXIF:ModifyDate",
                "-EXIF:LensModel", "-EXIF:ISO", "-EXIF:ExposureTime", "-EXIF:Orientation",
                std::string(LUMISAN_FIXTURES_DIR) + "/" + file});
  std::map<std::string, std::string> tags;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t colon = line.find(" : ");
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    tags[name] = line.substr(colon + 3);
  }
  return tags;
}

TEST(PhotoFacts, AgreeWithExiftoolOnTheCameraPhotographs) {
  if (ExiftoolPath().empty()) GTEST_SKIP() << "exiftool is not installed";
  for (const char* file : {"canon-s40.jpg", "iphone-4s.jpg", "nikon-d100.jpg", "nikon-e4600.jpg", "no-make-mm.jpg",
                           "xiaomi-mi3.jpg"}) {
    SCOPED_TRACE(file);
    const std::vector<std::uint8_t> bytes = Fixture(file);
    const PhotoFacts facts = ReadPhotoFacts(bytes.data(), bytes.size());
    std::map<std::string, std::string> tag = Oracle(file);
    EXPECT_EQ(facts.make.str(), tag["Make"]);
    EXPECT_EQ(facts.model.str(), tag["Model"]);
    EXPECT_EQ(facts.dateTime.str(), tag["DateTimeOriginal"].empty() ? tag["ModifyDate"] : tag["DateTimeOriginal"]);
    EXPECT_EQ(facts.lens.str(), tag["LensModel"]);
    EXPECT_EQ(facts.iso, std::atoi(tag["ISO"].c_str()));
    if (tag["ExposureTime"].empty())
      EXPECT_LT(facts.exposureTime, 0);
    else
      EXPECT_NEAR(facts.exposureTime, std::atof(tag["ExposureTime"].c_str()), 1e-6);
    EXPECT_EQ(facts.orientation, tag["Orientation"].empty() ? 1 : std::atoi(tag["Orientation"].c_str()));
  }
}

// Pointers that leave the block, counts beyond it and a file without EXIF
// give defaults, never a read outside the bytes.
TEST(PhotoFacts, DamagedBlocksGiveDefaults) {
  std::vector<std::uint8_t> bytes = Fixture("nikon-e4600.jpg");
  EXPECT_EQ(ReadPhotoFacts(bytes.data(), 20).orientation, 1);
  const std::vector<std::uint8_t> none = {0xFF, 0xD8, 0xFF, 0xD9};
  EXPECT_TRUE(ReadPhotoFacts(none.data(), none.size()).model.IsEmpty());
  // Every byte of the block in turn set to 0xFF: whatever it says, the read
  // stays inside the bytes (the sanitizer build checks it).
  for (std::size_t i = 0; i < 2048 && i < bytes.size(); ++i) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[i] = 0xFF;
    const PhotoFacts facts = ReadPhotoFacts(damaged.data(), damaged.size());
    EXPECT_TRUE(facts.orientation >= 1 && facts.orientation <= 8);
  }
  EXPECT_EQ(ExposureText(1.0 / 250).str(), "1/250 秒");
  EXPECT_EQ(ExposureText(2.5).str(), "2.5 秒");
  EXPECT_TRUE(ExposureText(-1).IsEmpty());
}

}  // namespace
