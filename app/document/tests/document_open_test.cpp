// Opening photographs: what is on screen after an open, a failed open or a declined camera check.
#include "document_test_support.h"

namespace {

TEST_F(DocumentTest, OpeningTheSameFileDoesNothingButReloadDoes) {
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  ASSERT_TRUE(doc->OnOpenDocument(path));
  EXPECT_TRUE(g_bModified);  // same path: nothing happened
  EXPECT_TRUE(ui.Questions().empty());
  ASSERT_TRUE(Enabled(ID_RELOAD));
  ui.Answer(YesNoCancel::No);
  Command(ID_RELOAD);
  EXPECT_EQ(ui.Questions().size(), 1u);
  EXPECT_FALSE(g_bModified);
  EXPECT_FALSE(g_bProcessed);
}

TEST_F(DocumentTest, DroppedFilesOpenInTurn) {
  Create();
  const std::vector<CString> files = {Photo("canon-s40.jpg"), Photo("nikon-d100.jpg"),
                                      Photo("iphone-4s.jpg")};
  view->OnDropFiles(files);
  EXPECT_EQ(host.recent, files);
  EXPECT_EQ(g_csFilePath, files.back());
  EXPECT_EQ(g_pImage->GetWidth(), 180);
}

TEST_F(DocumentTest, FailedOpensLeaveThePictureOnScreen) {
  Create();
  const CString good = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(good));

  // A file that cannot be opened: the framework's notice, nothing changes.
  const CString missing(folder.File("missing.jpg"));
  EXPECT_FALSE(doc->OnOpenDocument(missing));
  EXPECT_EQ(ui.Messages().back(), (missing + "\r\nを開けませんでした。\r\n").str());
  EXPECT_EQ(g_csFilePath, good);
  EXPECT_EQ(g_pImage->GetWidth(), 400);

  // Files the codec refuses: said so, and the processed picture stays the
  // open file's, so a save still goes to it and never over the refused file.
  Command(ID_RUN);
  const CDib32 processed = *g_pImage;
  const struct {
    const char* name;
    std::string content;
  } refused[] = {
      {"picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0')},
      {"broken.jpg", "not a jpeg"},
      {"empty.bmp", ""},
  };
  for (const auto& file : refused) {
    SCOPED_TRACE(file.name);
    const std::string path = folder.File(file.name);
    std::ofstream(path, std::ios::binary) << file.content;
    ui.Answer(false);  // the save question before the open
    ASSERT_TRUE(doc->OnOpenDocument(CString(path)));
    EXPECT_EQ(ui.Messages().back(), path + "\r\nを読み込めませんでした。\r\n");
    EXPECT_EQ(g_csFilePath, good);
    EXPECT_EQ(view->LastLoadedPath(), good);
    EXPECT_EQ(g_csTitle, "Lumisan - " + good);
    EXPECT_TRUE(g_bModified);
    EXPECT_TRUE(g_bProcessed);
    ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
    EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
    EXPECT_EQ(ReadBytes(path), file.content);
    // Dropped, it is refused the same way and stays out of the recent list.
    ui.Answer(false);
    view->OnDropFiles({CString(path)});
    EXPECT_EQ(g_csFilePath, good);
    EXPECT_TRUE(g_bModified);
    EXPECT_TRUE(host.recent.empty());
  }
  ASSERT_TRUE(Enabled(ID_FILE_SAVE));
  Command(ID_FILE_SAVE);
  EXPECT_EQ(host.savedTo, std::vector<CString>{good});
}

TEST_F(DocumentTest, APhotographCutShortOpensWithOneNoticeThatSaysSo) {
  Create();
  const CString whole = Photo("canon-s40.jpg");
  const std::string bytes = ReadBytes(whole.str());
  const std::string cut = folder.File("cut.jpg");
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  ASSERT_TRUE(doc->OnOpenDocument(whole));
  EXPECT_TRUE(ui.Messages().empty());
  ASSERT_TRUE(doc->OnOpenDocument(CString(cut)));
  ASSERT_EQ(ui.Messages(), std::vector<std::string>{CutShortNotice(CString(cut)).str()});
  EXPECT_EQ(ui.Messages().front().rfind(cut + "\r\nは途中で切れています。", 0), 0u);
  // What could be read is on screen, as the open file.
  EXPECT_EQ(g_csFilePath, CString(cut));
  EXPECT_EQ(g_pImage->GetWidth(), 480);

  // A header claiming 23170 x 23170 over these 31 KB: cut short too, with
  // nothing to show, so the picture on screen stays.
  std::string bomb = bytes;
  std::size_t frame = 2;  // walked segment by segment: the EXIF thumbnail has a frame header too
  while (frame + 9 < bomb.size() && static_cast<unsigned char>(bomb[frame + 1]) != 0xC0)
    frame += 2 + (std::size_t(static_cast<unsigned char>(bomb[frame + 2])) << 8 | static_cast<unsigned char>(bomb[frame + 3]));
  ASSERT_LT(frame + 9, bomb.size());
  for (const std::size_t at : {frame + 5, frame + 7}) {
    bomb[at] = static_cast<char>(23170 >> 8);
    bomb[at + 1] = static_cast<char>(23170 & 0xFF);
  }
  const std::string claiming = folder.File("claiming.jpg");
  std::ofstream(claiming, std::ios::binary) << bomb;
  ASSERT_TRUE(doc->OnOpenDocument(CString(claiming)));
  EXPECT_EQ(ui.Messages().back(), claiming + "\r\nは途中で切れています。\r\n");
  EXPECT_EQ(g_csFilePath, CString(cut));
  EXPECT_EQ(g_pImage->GetWidth(), 480);
}

TEST_F(DocumentTest, PixelReplacementWithoutRegisteredModelRefusesToOpen) {
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  Create();
  const CString first = Photo("canon-s40.jpg");
  const CString second = Photo();
  // Checks off so that only the missing model stops the open.
  view->GetSettings().m_bCCD_ModelCheck = false;
  view->GetSettings().m_bCCD_SizeCheck = false;
  EXPECT_TRUE(doc->OnOpenDocument(first));
  EXPECT_EQ(ui.Messages().back(),
            "機種が登録されていません。\r\n「ダークノイズ画像の登録」でダークノイズ画像を登録してください。\r\n");
  EXPECT_TRUE(g_csFilePath.IsEmpty());
  EXPECT_TRUE(view->LastLoadedPath().IsEmpty());
  (void)second;
}

TEST_F(DocumentTest, DeclinedCameraCheckKeepsThePictureOnScreen) {
  Create();
  const CString first = Photo("canon-s40.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(first));
  // A dark frame registered for another camera and size.
  DarkFrameChoice dark{CString(folder.File("dark.jpg")), "OTHER CAMERA", 640, 480};
  host.darkFrame = dark;
  Command(ID_REGISTER_DARK_FRAME);
  EXPECT_EQ(view->Method(), kMethodDarkFrame);
  EXPECT_EQ(host.methodBox, "ダークフレーム減算");
  ui.Answer(false);
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            "OTHER CAMERAで撮影した画像ではないようです。\r\n正しい機種を選択してください。\r\n\r\n続けますか？\r\n");
  EXPECT_EQ(g_csFilePath, first);
  EXPECT_EQ(g_pImage->GetWidth(), 480);
}

TEST_F(DocumentTest, DeclinedSizeCheckKeepsThePictureOnScreen) {
  Create();
  const CString first = Photo("canon-s40.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(first));
  host.darkFrame = DarkFrameChoice{CString(folder.File("dark.jpg")), "E4600", 2272, 1704};
  Command(ID_REGISTER_DARK_FRAME);
  view->GetSettings().m_bCCD_ModelCheck = false;
  ui.Answer(false);
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            "2272 1704の画像サイズで撮影した画像ではないようです。\r\n「機種の選択」で正しい画像サイズを選択してください。\r\n\r\n続けますか？\r\n");
  EXPECT_EQ(g_csFilePath, first);

  // Yes goes on and opens the file.
  ui.Answer(true);
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  EXPECT_EQ(g_pImage->GetWidth(), 400);
}

}  // namespace
