// Names that come from outside — camera model texts in EXIF blocks, map file
// names, dropped paths — against the folders the program may write to.
#include "robustness_support.h"

#include "defects/defect_map.h"
#include "document/registration_logic.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <unistd.h>

namespace robustness {
namespace {

// A JPEG of a black 64 x 48 dark-noise picture with two bright dots and an
// EXIF block whose Model entry holds model (NUL added), little-endian.
std::string DarkNoiseWithModel(const CProgramFixture& f, const std::string& model) {
  CDib32 picture;
  picture.Resize(64, 48);
  picture.SetPixel(3, 4, 0xFFFFFF);
  picture.SetPixel(40, 30, 0xFFFFFF);
  const std::string plain = f.File("plain.jpg");
  CDibProcessor processor;
  EXPECT_TRUE(processor.Save(picture, plain.c_str(), 95));
  const std::string jpeg = ReadBytes(plain);
  ::unlink(plain.c_str());

  auto u16 = [](std::uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
  auto u32 = [&](std::uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); };
  const std::string text = model + '\0';
  std::string tiff = "II" + u16(42) + u32(8);
  const bool inValueField = text.size() <= 4;  // a short text lies in the entry itself
  const std::string field = inValueField ? text + std::string(4 - text.size(), '\0') : u32(26);
  tiff += u16(1) + u16(0x0110) + u16(2) + u32(static_cast<std::uint32_t>(text.size())) + field + u32(0);
  if (!inValueField) tiff += text;
  const std::string segment = "Exif" + std::string(2, '\0') + tiff;
  const std::size_t length = segment.size() + 2;
  return "\xFF\xD8\xFF\xE1" + std::string{char(length >> 8), char(length & 0xFF)} + segment + jpeg.substr(2);
}

// What a snapshot may gain: plain files directly inside the program's folder.
void ExpectChangesOnlyInsideTheProgramFolder(const Snapshot& before, const Snapshot& after) {
  for (const std::string& change : Differences(before, after)) {
    const std::string name = change.substr(change.find(' ') + 1);
    EXPECT_EQ(name.rfind("home/", 0), 0u) << change;
    EXPECT_EQ(name.find('/', 5), std::string::npos) << change;
  }
}

struct NameCase {
  const char* what;
  std::string model;
};

std::vector<NameCase> HostileModels() {
  return {
      {"parent folder", "../escape"},
      {"two levels up", "../../escape"},
      {"just dots", ".."},
      {"a separator", "sub/escape"},
      {"a backslash", "sub\\escape"},
      {"an absolute path", "/tmp/escape"},
      {"a control character", "cam\x01"},
      {"a line break", "cam\r\nera"},
      {"delete", "cam\x7F"},
      {"format directives", "%s%n%x"},
      {"invalid UTF-8", "cam\xFF\xFE"},
      {"a cut UTF-8 sequence", "cam\xE3\x81"},
      {"very long", std::string(1000, 'M')},
  };
}

TEST(HostileNames, ModelNamesFromTheExifBlockStayInTheProgramFolder) {
  for (const NameCase& c : HostileModels()) {
    SCOPED_TRACE(c.what);
    CProgramFixture f;
    f.Create();
    const std::string dark = f.File("dark/dark.jpg");
    fs::create_directories(f.File("dark"));
    WriteBytes(dark, DarkNoiseWithModel(f, c.model));
    const Snapshot before = TakeSnapshot(f.Root());

    CRegistrationDialogLogic dialog(&*f.view);
    dialog.Initialise();
    dialog.PathChanged(CString(dark));
    EXPECT_EQ(dialog.Info().model, CString(c.model));
    dialog.Accept(CString(dark), dialog.Info().model, "64", "48");

    ExpectChangesOnlyInsideTheProgramFolder(before, TakeSnapshot(f.Root()));
    EXPECT_EQ(f.ui.Messages().size(), 1u) << "registered, refused or incomplete: one notice";
  }
}

TEST(HostileNames, UnsafeRegisteredNamesTouchNoFile) {
  // A map planted where an escaping name would lead: it must not be read.
  CProgramFixture f;
  DefectMap planted;
  planted.modelSize = "planted";
  ASSERT_TRUE(SaveDefectMap(planted, "planted", kLandscape));
  const std::string plantedBytes = ReadBytes(f.Home() + "/planted.ccd");
  for (const char* name : {"escape-64x48.ccd", "sub/escape-64x48.ccd"}) {
    fs::create_directories(fs::path(f.File(name)).parent_path());
    WriteBytes(f.File(name), plantedBytes);
  }
  const Snapshot before = TakeSnapshot(f.Root());

  for (const char* name : {"../escape-64x48", "../sub/escape-64x48", "..", "a/b", "x\x1Fy", "/abs"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(MapFilePath(name, kLandscape).IsEmpty());
    DefectMap map;
    map.modelSize = "kept";
    for (int orientation : {kLandscape, kPortraitRight, kPortraitLeft}) {
      EXPECT_FALSE(SaveDefectMap(map, name, orientation));
      EXPECT_EQ(LoadDefectMap(map, name, orientation), MapLoadResult::UnsafeName);
    }
    EXPECT_EQ(map.modelSize, "kept");
  }
  EXPECT_EQ(Differences(before, TakeSnapshot(f.Root())), std::vector<std::string>{});
}

TEST(HostileNames, ALinkInTheProgramFolderIsReplacedNotWrittenThrough) {
  // Map files and the rotated copies of a registration, planted as links to
  // a file outside: registering replaces the links and the file stays.
  CProgramFixture f;
  f.Create();
  const std::string outside = f.File("outside.txt");
  WriteBytes(outside, "precious");
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd", "R.jpg", "L.jpg"})
    fs::create_symlink(outside, f.Home() + "/Cam-64x48" + suffix);
  const std::string dark = f.File("dark.jpg");
  WriteBytes(dark, DarkNoiseWithModel(f, "Cam"));

  f.view->RegisterDefectMapFromDialog(CString(dark), "Cam", 64, 48, 50);

  EXPECT_EQ(ReadBytes(outside), "precious");
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"}) {
    const fs::path map = f.Home() + "/Cam-64x48" + suffix;
    EXPECT_FALSE(fs::is_symlink(map)) << map;
    EXPECT_TRUE(fs::is_regular_file(map)) << map;
  }
}

TEST(HostileNames, ADroppedPathLongerThan299CharactersOpensThatFile) {
  CProgramFixture f;
  // Where a path cut at 299 characters would lead, a different picture waits.
  std::string folder = f.File("drop");
  while (folder.size() + 41 < 280) folder += "/" + std::string(40, 'd');
  const std::string photo = folder + "/" + std::string(60, 'p') + ".jpg";
  ASSERT_GT(photo.size(), 299u);
  f.Photo(fs::relative(photo, f.Root()).string());
  const std::string cut = photo.substr(0, 299);
  CDib32 decoy;
  decoy.Resize(7, 5);
  CDibProcessor processor;
  ASSERT_TRUE(processor.Save(decoy, cut.c_str(), 90));
  f.Create();

  f.view->OnDropFiles({CString(photo)});

  EXPECT_EQ(g_csFilePath, CString(photo));
  EXPECT_EQ(f.view->LastLoadedPath(), CString(photo));
  EXPECT_EQ(g_pImage->GetWidth(), 400);
  EXPECT_EQ(g_pImage->GetHeight(), 300);
  EXPECT_EQ(f.host.recent, std::vector<CString>{CString(photo)});
}

}  // namespace
}  // namespace robustness
