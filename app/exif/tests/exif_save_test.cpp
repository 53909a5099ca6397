#include "exif/exif_save.h"

#include "core/app_state.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/testing/env_scope.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "exif/exif_writer.h"
#include "exif/jpeg_metadata.h"
#include "exif_test_support.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

namespace {

constexpr int kQuality = 90;

// Every EXIF and maker-note tag with its value, as exiftool lists them.
std::vector<std::string> ExifTags(const std::string& path) {
  return Lines(Exiftool({"-a", "-G1", "-s", "-n", "-EXIF:all", "-MakerNotes:all", path}));
}

// exiftool's validation findings; the block's own findings come along
// unchanged, so the saved file may show those and nothing more.
std::time_t ParseExifTime(const std::string& text) {
  std::tm t{};
  if (!strptime(text.c_str(), "%Y:%m:%d %H:%M:%S", &t)) return -1;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

std::string TrimNewline(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(".lumisan", 0) == 0) names.push_back(name);
  }
  return names;
}

int32_t TiffBase(const std::string& path) {
  auto info = std::make_unique<CExifInfo>();
  info->ReadExif(path.c_str());
  return info->m_nTiffBase;
}

// Compares the tag lists of a camera file and its saved copy: the DateTime
// (exiftool's ModifyDate) must lie within [from, to]; offsets that exiftool
// reports from the start of the file (ThumbnailOffset) move with the block,
// by baseShift; everything else is the same. Returns how many tags differ.
int ExpectSameTagsButTheDate(const std::string& original, const std::string& saved, std::time_t from,
                             std::time_t to) {
  const std::vector<std::string> before = ExifTags(original), after = ExifTags(saved);
  const long baseShift = long(TiffBase(saved)) - TiffBase(original);
  EXPECT_EQ(before.size(), after.size());
  int differing = 0;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (before[i] == after[i]) continue;
    ++differing;
    const size_t colon = after[i].find(": ");
    const std::string name = before[i].substr(0, colon), value = after[i].substr(colon + 2);
    if (name.find(" ModifyDate ") != std::string::npos) {
      const std::time_t stamped = ParseExifTime(value);
      EXPECT_GE(stamped, from - 1) << value;
      EXPECT_LE(stamped, to + 1) << value;
    } else if (name.find(" ThumbnailOffset ") != std::string::npos) {
      EXPECT_EQ(std::stol(value), std::stol(before[i].substr(colon + 2)) + baseShift) << name;
    } else {
      EXPECT_EQ(after[i], before[i]);
    }
  }
  return differing;
}

size_t CarriedBytes(const Bytes& file) {
  size_t total = 0;
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(file.data(), file.size()))
    if (jpeg_metadata::CarriedOnReencode(s.kind)) total += s.size;
  return total;
}

bool HasJfifHeader(const Bytes& file) {
  for (const jpeg_metadata::Segment& s : jpeg_metadata::HeaderSegments(file.data(), file.size()))
    if (s.kind == jpeg_metadata::SegmentKind::JfifHeader) return true;
  return false;
}

std::string Thumbnail(const std::string& path) {
  int status = 0;
  return RunProgram({ExiftoolPath(), "-q", "-q", "-b", "-ThumbnailImage", path}, &status);
}

class SaveWithExifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ExiftoolPath().empty()) << "exiftool is needed (scripts/install-deps installs it)";
    ASSERT_EQ(::mkdir(m_temp.c_str(), 0700), 0);
    m_savedPath = g_csFilePath;
    g_bProcessed = true;
    m_picture.Resize(64, 48);
    for (int r = 0; r < 48; ++r)
      for (int c = 0; c < 64; ++c) m_picture.SetPixel(c, r, uint32_t(c * 4) << 16 | uint32_t(r * 5) << 8 | 0x40);
  }
  void TearDown() override { g_csFilePath = m_savedPath; }

  std::string Copy(const std::string& fixture, const std::string& name) {
    WriteBytes(m_dir.File(name), ReadBytes(FixturePath(fixture)));
    return m_dir.File(name);
  }
  bool Save(const std::string& source, const std::string& destination, std::string* failure = nullptr) {
    SaveOptions options;
    options.quality = kQuality;
    const SaveReport report = SavePhoto(ReadPhotoSource(source.c_str()), m_picture, destination.c_str(), options);
    if (failure) *failure = report.failure;
    return report.Saved();
  }
  Bytes App1Of(const std::string& path) {
    auto copier = std::make_unique<CExifCopier>();
    int length = copier->LoadApp1(path.c_str());
    return length > 0 ? Bytes(copier->m_pApp1, copier->m_pApp1 + length) : Bytes();
  }

  CTempFolder m_dir;
  const std::string m_temp = m_dir.File("tmp");
  // The private temporary folder goes inside the test's own folder.
  CEnvScope m_tmpdir{"TMPDIR", m_temp.c_str()};
  CEnvScope m_runtime{"XDG_RUNTIME_DIR", nullptr};
  CScriptedUserInterface m_ui;
  CUserInterfaceScope m_uiScope{&m_ui};
  CDibProcessor m_processor;
  CDib32 m_picture;
  CString m_savedPath;
};

TEST_F(SaveWithExifTest, EverySavedFixtureKeepsItsBlockAndGetsTheSavingTime) {
  const std::string plain = m_dir.File("plain.jpg");
  ASSERT_TRUE(Save("", plain));
  const size_t encoderOutput = ReadBytes(plain).size();
  EXPECT_EQ(ReadBytes(plain).at(3), 0xE0);  // the encoder's own JFIF file

  Bytes lastBlock;
  for (const std::string& name : FixtureNames()) {
    SCOPED_TRACE(name);
    const std::string source = Copy(name, "src-" + name);
    const std::string saved = m_dir.File("saved-" + name);
    const Bytes block = App1Of(source);
    ASSERT_FALSE(block.empty());

    const std::time_t before = std::time(nullptr);
    std::string failure;
    ASSERT_TRUE(Save(source, saved, &failure)) << failure;
    const std::time_t after = std::time(nullptr);

    // FF D8 FF E1, the block, the encoder's output behind its start of image
    // (its JFIF header only where the photograph had one: 18 bytes)...
    const Bytes bytes = ReadBytes(saved);
    const size_t jfif = HasJfifHeader(ReadBytes(source)) ? 0 : 18;
    // ... and the other metadata segments the photograph carries.
    EXPECT_EQ(bytes.size(), encoderOutput - jfif + block.size() + 2 + CarriedBytes(ReadBytes(source)));
    ASSERT_GE(bytes.size(), 4 + block.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));

    // exiftool: nothing wrong beyond what the camera's block already had.
    const std::set<std::string> original = Findings(source), now = Findings(saved);
    for (const std::string& finding : now) EXPECT_TRUE(original.count(finding)) << "new finding: " << finding;

    // DateTime is the moment of saving; nothing else in the block moved.
    const bool hasDateTime = !TrimNewline(Exiftool({"-s3", "-IFD0:ModifyDate", source})).empty();
    EXPECT_EQ(ExpectSameTagsButTheDate(source, saved, before, after) > 0, hasDateTime);
    EXPECT_EQ(Thumbnail(saved), Thumbnail(source));
    // The picture itself is the new one.
    EXPECT_EQ(TrimNewline(Exiftool({"-s3", "-File:ImageWidth", "-File:ImageHeight", saved})), "64\n48");
    lastBlock = block;
  }
  EXPECT_TRUE(m_ui.Messages().empty());
  EXPECT_TRUE(Leftovers(m_dir.Path()).empty());

  // The block of the last picture saved stays in the private temporary folder.
  const CString folder = PrivateTempFolder();
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(ReadBytes(JoinPath(folder, "_cpexif.tmp").str()), lastBlock);
  struct stat st;
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(folder.str().rfind(m_temp, 0), 0u);
}

TEST_F(SaveWithExifTest, SavingOverTheOriginalKeepsItsExif) {
  const std::string photo = Copy("nikon-d100.jpg", "photo.jpg");
  ASSERT_TRUE(m_processor.Load(m_picture, photo.c_str()));
  ASSERT_EQ(m_picture.GetWidth(), 400);
  g_csFilePath = photo.c_str();

  const std::string originalDates = Exiftool({"-s3", "-DateTimeOriginal", "-CreateDate", photo});
  const std::string reference = Copy("nikon-d100.jpg", "reference.jpg");

  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(Save(g_csFilePath.str(), photo));
  const std::time_t after = std::time(nullptr);
  ExpectSameTagsButTheDate(reference, photo, before, after);
  EXPECT_EQ(Exiftool({"-s3", "-DateTimeOriginal", "-CreateDate", photo}), originalDates);
  EXPECT_EQ(Thumbnail(photo), Thumbnail(reference));

  // The saved photograph decodes at its own size.
  CDib32 reloaded;
  ASSERT_TRUE(m_processor.Load(reloaded, photo.c_str()));
  EXPECT_EQ(reloaded.GetWidth(), 400);
  EXPECT_EQ(reloaded.GetHeight(), 266);
}

// The destination's name alone decides the format: every JPEG name gets a
// JPEG with the block (a bitmap over photo.jpeg would lose the photograph's
// type and metadata), every other name a bare bitmap.
TEST_F(SaveWithExifTest, TheDestinationsNameDecidesTheFormat) {
  const std::string source = Copy("canon-s40.jpg", "src.jpg");
  const struct { const char* name; bool jpeg; } rows[] = {
      {"out.jpeg", true}, {"out.JPEG", true}, {"out.jpe", true}, {"out.JPE", true},
      {"out.jfif", true}, {"out.Jfif", true}, {"out.jpg", true},
      {"out.bmp", false}, {"out.tmp", false}, {"out.png", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(Save(source, m_dir.File(row.name)));
    const Bytes bytes = ReadBytes(m_dir.File(row.name));
    ASSERT_GE(bytes.size(), 4u);
    if (row.jpeg) {
      EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0xFF, 0xD8, 0xFF, 0xE1}));
      EXPECT_EQ(TrimNewline(Exiftool({"-s3", "-Make", m_dir.File(row.name)})), "Canon");
      auto info = std::make_unique<CExifInfo>();
      ASSERT_TRUE(info->ReadExif(m_dir.File(row.name).c_str()));
      EXPECT_NE(info->m_csDateTime, "2003:12:14 12:01:44") << "stamped under every JPEG name";
    } else {
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(bytes[1], 'M');
      EXPECT_EQ(bytes.size(), 54u + 64 * 3 * 48);
    }
  }
}

// Another program replaces the photograph between its opening and the save
// (renamed over it, as sync tools and editors do): the save refuses rather
// than put the old pixels under the new file, and with the user's consent
// saves the photograph as read, with its own block, never the new file's.
TEST_F(SaveWithExifTest, APhotographReplacedSinceItWasReadIsNeverMergedWithTheNewFile) {
  const std::string photo = Copy("canon-s40.jpg", "photo.jpg");
  const PhotoSource source = ReadPhotoSource(photo.c_str());
  const std::string other = Copy("nikon-d100.jpg", "other.jpg");
  ASSERT_EQ(std::rename(other.c_str(), photo.c_str()), 0);
  const Bytes replaced = ReadBytes(photo);

  for (const std::string& destination : {photo, m_dir.File("elsewhere.jpg")}) {
    SCOPED_TRACE(destination);
    SaveOptions options;
    const SaveReport refused = SavePhoto(source, m_picture, destination.c_str(), options);
    EXPECT_EQ(refused.outcome, SaveReport::Outcome::SourceChanged);
    EXPECT_FALSE(refused.failure.empty());
    EXPECT_EQ(ReadBytes(photo), replaced);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("elsewhere.jpg")));
  }
  SaveOptions accepting;
  accepting.acceptChangedSource = true;
  const SaveReport saved = SavePhoto(source, m_picture, photo.c_str(), accepting);
  ASSERT_TRUE(saved.Saved()) << saved.failure;
  EXPECT_EQ(TrimNewline(Exiftool({"-s3", "-Make", photo})), "Canon") << "the block read with the photograph";
  // Written over the path it was read from: the written file is the new source.
  ASSERT_TRUE(saved.newSource);
  EXPECT_EQ(saved.newSource->bytes, ReadBytes(photo));
  EXPECT_TRUE(saved.newSource->StillOnDisk());
  EXPECT_EQ(saved.bytesWritten, ReadBytes(photo).size());
  EXPECT_TRUE(m_ui.Messages().empty()) << "the save tells nobody; its caller presents the report";
}

TEST_F(SaveWithExifTest, WithoutABlockTheCodecOutputStandsAlone) {
  ASSERT_TRUE(m_processor.Save(m_picture, m_dir.File("direct.jpg").c_str(), kQuality));
  const Bytes direct = ReadBytes(m_dir.File("direct.jpg"));
  // A JFIF source without EXIF, and no source at all.
  const std::string jfif = m_dir.File("jfif.jpg");
  WriteBytes(jfif, direct);
  for (const std::string& source : {jfif, std::string()}) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(Save(source, m_dir.File("out.jpg")));
    EXPECT_EQ(ReadBytes(m_dir.File("out.jpg")), direct);
  }
  EXPECT_FALSE(std::filesystem::exists(m_temp + "/lumisan-" + std::to_string(::geteuid()) + "/_cpexif.tmp"));
}

// A long segment in front of the block: the quick test still finds it
// within 2048 bytes and the block travels, though the reader's 200-byte
// window cannot read the source itself; beyond 2048 bytes nothing travels.
TEST_F(SaveWithExifTest, TheBlockTravelsWhereverItStandsBeforeTheScan) {
  // Behind a long APP13 segment (where the quick test and the reader do not
  // look), and behind an XMP APP1: the EXIF block still travels and is stamped.
  const Bytes canon = ReadBytes(FixturePath("canon-s40.jpg"));
  struct Case {
    const char* what;
    uint8_t marker;
    const char* ident;
    int padding;
  };
  const Case cases[] = {
      {"APP13, 600 bytes", 0xED, "", 600},
      {"APP13, 3000 bytes", 0xED, "", 3000},
      {"XMP APP1 first", 0xE1, "http://ns.adobe.com/xap/1.0/", 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string ident = c.ident[0] ? std::string(c.ident) + '\0' : "";
    const int length = int(ident.size()) + c.padding + 2;
    Bytes source{0xFF, 0xD8, 0xFF, c.marker, uint8_t(length >> 8), uint8_t(length)};
    for (char ch : ident) source.push_back(uint8_t(ch));
    source.resize(source.size() + size_t(c.padding), 0x20);
    source.insert(source.end(), canon.begin() + 2, canon.end());
    const std::string path = m_dir.File("padded.jpg");
    WriteBytes(path, source);
    auto info = std::make_unique<CExifInfo>();
    ASSERT_FALSE(info->ReadExif(path.c_str()));

    ASSERT_TRUE(Save(path, m_dir.File("out.jpg")));
    const std::string tags = Exiftool({"-s3", "-Make", "-DateTimeOriginal", m_dir.File("out.jpg")});
    EXPECT_EQ(TrimNewline(tags), "Canon\n2003:12:14 12:01:44");
    ASSERT_TRUE(info->ReadExif(m_dir.File("out.jpg").c_str()));
    EXPECT_NE(info->m_csDateTime, "2003:12:14 12:01:44");  // stamped

    // A block repair keeps every segment where it stands: stamped there too.
    CDibProcessor processor;
    CDib32 decoded;
    const PhotoSource photo = processor.LoadPhotograph(decoded, path.c_str(), true);
    ASSERT_FALSE(photo.IsEmpty());
    decoded.SetPixel(3, 3, 0xFFFFFF);
    const std::string blocks = m_dir.File("blocks.jpg");
    const SaveReport report = SavePhoto(photo, decoded, blocks.c_str(), {.repairInPlace = true});
    ASSERT_TRUE(report.Saved()) << report.failure;
    ASSERT_EQ(report.mode, SaveReport::Mode::RepairedBlocks) << DescribeSave(report);
    const std::string stamped = TrimNewline(Exiftool({"-s3", "-IFD0:ModifyDate", blocks}));
    EXPECT_NE(stamped, "2003:12:14 12:01:44");
    EXPECT_EQ(stamped.size(), 19u) << stamped;
  }
}

// The written file is the new source exactly where it took the source's
// name: saved over it, or through a link to it; not under a hard link's
// other name (only that name is replaced) nor elsewhere.
TEST_F(SaveWithExifTest, TheWrittenFileIsTheNewSourceWhereItReplacedTheSourcesName) {
  const struct { const char* what; bool newSource; } rows[] = {
      {"over the source", true}, {"through a link to it", true}, {"under a hard link", false}, {"elsewhere", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string photo = Copy("canon-s40.jpg", "photo.jpg");
    const PhotoSource source = ReadPhotoSource(photo.c_str());
    std::string destination = photo;
    if (row.what == std::string("through a link to it")) {
      destination = m_dir.File("alias.jpg");
      std::filesystem::remove(destination);
      std::filesystem::create_symlink(photo, destination);
    } else if (row.what == std::string("under a hard link")) {
      destination = m_dir.File("hard.jpg");
      std::filesystem::remove(destination);
      std::filesystem::create_hard_link(photo, destination);
    } else if (row.what == std::string("elsewhere")) {
      destination = m_dir.File("other.jpg");
    }
    const SaveReport report = SavePhoto(source, m_picture, destination.c_str(), SaveOptions{});
    ASSERT_TRUE(report.Saved()) << report.failure;
    ASSERT_EQ(report.newSource.has_value(), row.newSource);
    if (row.newSource) {
      EXPECT_EQ(report.newSource->bytes, ReadBytes(photo));
      EXPECT_TRUE(report.newSource->StillOnDisk());
    } else {
      EXPECT_EQ(ReadBytes(photo), source.bytes);
      EXPECT_TRUE(source.StillOnDisk());
    }
  }
}

TEST_F(SaveWithExifTest, AFailedSaveLeavesTheDestinationAndSaysWhy) {
  const std::string source = Copy("canon-s40.jpg", "src.jpg");
  const Bytes original = ReadBytes(source);

  struct Case {
    const char* what;
    std::string destination;
    FileFaultPlan plan;
  };
  // The encoder's output fits, the merged file does not: only the landing fails.
  ASSERT_TRUE(Save("", m_dir.File("plain.jpg")));
  FileFaultPlan encoderFails, diskFull, renameFails, landingFails;
  encoderFails.failOpen = true;
  diskFull.diskFullAfterBytes = 1000;
  renameFails.failRename = true;
  landingFails.diskFullAfterBytes = ReadBytes(m_dir.File("plain.jpg")).size();
  const Case cases[] = {
      {"the temporary file cannot be created", source, encoderFails},
      {"the disk fills up", source, diskFull},
      {"the final rename fails", source, renameFails},
      {"the merged file does not fit", source, landingFails},
      {"the destination folder does not exist", m_dir.File("none/out.jpg"), FileFaultPlan()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_ui.events.clear();
    FileFaultPlan plan = c.plan;
    std::string failure;
    {
      CFileFaultScope faults(plan);
      EXPECT_FALSE(Save(source, c.destination, &failure));
    }
    EXPECT_FALSE(failure.empty());
    EXPECT_TRUE(m_ui.Messages().empty());
    EXPECT_EQ(ReadBytes(source), original);
    EXPECT_TRUE(Leftovers(m_dir.Path()).empty());
  }
}

TEST_F(SaveWithExifTest, AFolderByTheFixedNameThatIsNotOursIsLeftAlone) {
  const std::string source = Copy("iphone-4s.jpg", "src.jpg");
  // Someone else's symlink where the private folder would be.
  const std::string elsewhere = m_dir.File("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
  ASSERT_EQ(::symlink(elsewhere.c_str(), (m_temp + "/lumisan-" + std::to_string(::geteuid())).c_str()), 0);

  std::string failure;
  ASSERT_TRUE(Save(source, m_dir.File("out.jpg"), &failure)) << failure;
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // The block still travels, from memory.
  EXPECT_EQ(TrimNewline(Exiftool({"-s3", "-Model", m_dir.File("out.jpg")})), "iPhone 4S");
}

// A save killed midway leaves its temporaries beside the destination under
// the name of its process; the next save there removes them.
TEST_F(SaveWithExifTest, ASaveKilledMidwayLeavesNothingTheNextSaveKeeps) {
  const std::string source = Copy("canon-s40.jpg", "photo.jpg");
  m_picture.Resize(640, 480);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Killed while the encoder is halfway down the picture.
    struct CKillMidway : CScriptedUserInterface {
      void SetProgress(int percent) override {
        if (percent >= 50) ::_exit(0);
      }
    } killer;
    CUserInterfaceScope scope(&killer);
    Save(source, source);
    ::_exit(1);  // the save was not interrupted: the test cannot show anything
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Everything beside the photograph but the private temporary folder.
  auto leftovers = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
      if (entry.path() != source && entry.path() != m_temp) names.push_back(entry.path().filename());
    return names;
  };
  // The picture is encoded in memory and the file written at the end, so a
  // save killed while encoding leaves nothing behind and the photograph as
  // it was (a writer killed later is cleaned up by the next save: see the
  // file writer's tests).
  EXPECT_EQ(leftovers(), std::vector<std::string>{});
  EXPECT_EQ(ReadBytes(source), ReadBytes(FixturePath("canon-s40.jpg")));

  ASSERT_TRUE(Save(source, source));
  EXPECT_TRUE(leftovers().empty());
}

}  // namespace

namespace {

// The window and the batch describe a save with the same catalogue line:
// every mode and fallback reason, in each language, filled in completely.
TEST(DescribeSave, EveryModeAndReasonIsOneFilledLineInEachLanguage) {
  std::vector<SaveReport> reports(4);
  reports[0].mode = SaveReport::Mode::RepairedBlocks;
  reports[0].blocksReencoded = 87;
  reports[0].blocksTotal = 972;
  reports[1].mode = SaveReport::Mode::ReencodedInSourceCoding;
  reports[3].fallback = SaveReport::Fallback::BitmapDestination;
  using JpegRepair::Refusal;
  for (Refusal refusal : {Refusal::NotJpeg, Refusal::OtherSize, Refusal::ArithmeticCoding, Refusal::UnsupportedCoding,
                          Refusal::UnsupportedColour, Refusal::DamagedSource, Refusal::NoOriginalPixels,
                          Refusal::WriteFailed}) {
    reports.emplace_back().fallback = SaveReport::Fallback::Refused;
    reports.back().refusal = refusal;
  }
  for (SaveReport& report : reports) report.quality = 85;
  std::set<std::string> reasons;
  for (UserLanguage language : {UserLanguage::English, UserLanguage::Japanese}) {
    for (const SaveReport& report : reports) {
      const std::string line = DescribeSave(report, language).str();
      SCOPED_TRACE(line);
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.find('{'), std::string::npos);
      EXPECT_EQ(line.find('\n'), std::string::npos);
      if (const std::optional<UserText> reason = FallbackReason(report)) {
        EXPECT_NE(line.find(UserTextIn(*reason, language)), std::string::npos);
        reasons.insert(UserTextIn(*reason, language));
      }
    }
  }
  EXPECT_EQ(reasons.size(), 2 * (reports.size() - 3)) << "one reason each";
  EXPECT_EQ(DescribeSave(reports[0]).str(), "ブロック単位で保存しました（87 / 972 ブロックを再符号化）");
  EXPECT_EQ(DescribeSave(reports[2]).str(), "品質 85 で保存しました");
  EXPECT_EQ(DescribeSave(reports[6], UserLanguage::Japanese).str(),
            "元のファイルが算術符号化の JPEG のため、通常の保存をしました。（品質 85）");
}

}  // namespace
