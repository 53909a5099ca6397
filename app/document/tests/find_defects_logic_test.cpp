// The photo finder's dialog logic over the view: photos of a folder, the
// marks shown before anything is written, the question before a
// registered model and size is replaced, and what Cancel puts back.
#include "document_test_support.h"

#include "defects/testing/photo_set.h"
#include "document/find_defects_logic.h"

namespace {

class FindDefectsLogicTest : public DocumentTest {
 protected:
  // Five photos of one camera in folder "shoot", two hot pixels each, and
  // files that are no photos of it.
  std::vector<CString> Shoot() {
    fs::create_directory(folder.File("shoot"));
    std::vector<CString> photos;
    for (int i = 0; i < 5; ++i) {
      CDib32 picture = Scene(i + 30, 96, 64);
      Plant(picture, 30, 20, PhotoRgb(255, 255, 255));
      Plant(picture, 60, 44, PhotoRgb(40, 40, 255));
      photos.emplace_back(folder.File("shoot/p" + std::to_string(i + 8) + ".jpg"));
      EXPECT_TRUE(WriteCameraPhoto(photos.back().str(), picture, "Finder Cam"));
    }
    WriteCameraPhoto(folder.File("shoot/.hidden.jpg"), Scene(1, 96, 64), "Finder Cam");
    WriteCameraPhoto(folder.File("shoot/notes.txt"), Scene(1, 96, 64), "Finder Cam");
    return photos;
  }
};

TEST_F(FindDefectsLogicTest, FindsPreviewsAndRegistersAskingBeforeReplacing) {
  Create();
  const std::vector<CString> photos = Shoot();
  CFindDefectsLogic logic(&*view);
  // The folder's photos in the file dialog's order (p8 before p10).
  EXPECT_EQ(CFindDefectsLogic::PhotosInFolder(folder.File("shoot")), photos);

  const DefectMap before = view->Map();
  const bool marksBefore = view->MarksOn();
  logic.SetPhotos(CFindDefectsLogic::PhotosInFolder(folder.File("shoot")));
  logic.Find();
  ASSERT_EQ(logic.Findings().size(), 1u);
  EXPECT_EQ(logic.Findings()[0].defects.size(), 2u);
  EXPECT_EQ(logic.Summary().str().rfind("Finder Cam-96x64: 写真 5 枚を使い、欠落画素 2 個", 0), 0u) << logic.Summary().str();
  // Nothing open: the marks are shown on the group's first photo, and
  // nothing is written yet.
  EXPECT_EQ(g_pImage->GetWidth(), 96);
  EXPECT_TRUE(view->MarksOn());
  EXPECT_EQ(view->Map().positions, MapsFromFindings(logic.Findings()[0])[0].positions);
  EXPECT_FALSE(MapSetExists("Finder Cam-96x64"));

  // Cancel: the view's own map and marks come back.
  logic.Cancel();
  EXPECT_EQ(view->Map().positions, before.positions);
  EXPECT_EQ(view->MarksOn(), marksBefore);
  EXPECT_FALSE(MapSetExists("Finder Cam-96x64"));

  // OK registers; again, it asks first, and No keeps the maps.
  logic.Find();
  EXPECT_TRUE(logic.Accept(false));
  EXPECT_TRUE(MapSetExists("Finder Cam-96x64"));
  EXPECT_EQ(view->RegisteredName(), "Finder Cam-96x64");
  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_TRUE(ui.Questions().empty());
  const std::string registered = ReadBytes(folder.File("Finder Cam-96x64.ccd"));
  logic.Find();
  ui.Answer(false);
  EXPECT_FALSE(logic.Accept(false));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0], ReplaceMapsQuestion("Finder Cam-96x64").str());
  EXPECT_EQ(ReadBytes(folder.File("Finder Cam-96x64.ccd")), registered);
  // Merging asks nothing.
  logic.Find();
  EXPECT_TRUE(logic.Accept(true));
  EXPECT_EQ(ui.Questions().size(), 1u);
}

TEST_F(FindDefectsLogicTest, TooFewPhotosFindNothingAndSayWhy) {
  Create();
  std::vector<CString> photos = Shoot();
  photos.resize(3);
  CFindDefectsLogic logic(&*view);
  logic.SetPhotos(photos);
  logic.Find();
  EXPECT_TRUE(logic.Findings().empty());
  EXPECT_EQ(logic.Summary(), "同じ機種と画像サイズの写真が 5 枚以上ある組がありません。");
  ASSERT_EQ(logic.SkippedLines().size(), 3u);
  EXPECT_EQ(logic.SkippedLines()[0], "p8.jpg: Finder Cam-96x64 の写真は 3 枚で、5 枚必要です");
  EXPECT_FALSE(logic.Accept(false));
  logic.SetMinPhotos(3);
  logic.Find();
  EXPECT_EQ(logic.Findings().size(), 1u);
}

}  // namespace
