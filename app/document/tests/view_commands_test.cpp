// The view as a controller: command rules, scale, painting, settings.
#include "document_test_support.h"

namespace {

TEST_F(DocumentTest, CommandRules) {
  Create();
  // No file: only what needs no picture.
  EXPECT_FALSE(Enabled(ID_RUN));
  EXPECT_FALSE(Enabled(ID_RELOAD));
  EXPECT_TRUE(Enabled(ID_SETUP));
  EXPECT_TRUE(Enabled(ID_REGISTER_DEFECTS));
  EXPECT_TRUE(Enabled(ID_REGISTER_DARK_FRAME));
  EXPECT_FALSE(view->QueryCommand(ID_EDIT_COPY).handled);

  // Marks and model selection belong to pixel replacement.
  EXPECT_TRUE(Checked(ID_METHOD_MEDIAN));
  EXPECT_FALSE(Enabled(ID_MARK_LIGHT_PIXEL));
  EXPECT_FALSE(Enabled(ID_SELECT_MODEL));
  Command(ID_METHOD_REPLACE);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_TRUE(Checked(ID_METHOD_REPLACE));
  EXPECT_FALSE(Checked(ID_METHOD_MEDIAN));
  EXPECT_TRUE(Enabled(ID_MARK_LIGHT_PIXEL));
  EXPECT_TRUE(Enabled(ID_SELECT_MODEL));
  Command(ID_METHOD_MEDIAN);

  // Fit and actual size check each other out.
  EXPECT_TRUE(Checked(ID_FIT_WINDOW));
  EXPECT_FALSE(Checked(ID_ACTUAL_SIZE));
  g_dScale = 0.3;
  Command(ID_ACTUAL_SIZE);
  EXPECT_EQ(g_dScale, 1.0);
  EXPECT_FALSE(Checked(ID_FIT_WINDOW));
  EXPECT_TRUE(Checked(ID_ACTUAL_SIZE));

  // After a method, picking one in the method box enables "実行" again and
  // hides the marks; the next open clears that.
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  Command(ID_RUN);
  EXPECT_FALSE(Enabled(ID_RUN));
  view->SetMarks(true);
  view->OnMethodBoxSelection("メディアンフィルタ");
  EXPECT_TRUE(Enabled(ID_RUN));
  EXPECT_FALSE(view->MarksOn());
  EXPECT_TRUE(view->RunEnableOverride());
  Command(ID_RUN);  // a second method on the processed picture
  ui.Answer(false);
  Command(ID_RELOAD);
  EXPECT_FALSE(view->RunEnableOverride());

  // Picking a method with nothing processed changes only the method.
  view->OnMethodBoxSelection("ダークフレーム減算");
  EXPECT_EQ(view->Method(), kMethodDarkFrame);
  EXPECT_FALSE(view->RunEnableOverride());
}

TEST_F(DocumentTest, FitScale) {
  Create();
  struct Case {
    int width, height, clientWidth, clientHeight;
    double scale;
  } cases[] = {
      {400, 300, 100, 60, 0.2},  // the smaller of 0.25 and 0.2
      {30, 20, 100, 60, 1.0},    // never enlarged
      {400, 300, 800, 200, 200.0 / 300},
      {0, 0, 100, 60, 1.0},      // empty picture
      {400, 300, 0, 0, 1.0},     // no client area yet
  };
  for (const Case& c : cases) {
    g_pImage->Resize(c.width, c.height);
    host.client = CSize(c.clientWidth, c.clientHeight);
    EXPECT_DOUBLE_EQ(view->FitScale(), c.scale) << c.width << "x" << c.height << " in "
                                                << c.clientWidth << "x" << c.clientHeight;
  }
  // The scroll extent follows the scale, truncated.
  g_pImage->Resize(400, 300);
  host.client = CSize(100, 60);
  Command(ID_FIT_WINDOW);
  EXPECT_EQ(g_dScale, 0.2);
  EXPECT_EQ(host.total.cx, 80);
  EXPECT_EQ(host.total.cy, 60);
}

TEST_F(DocumentTest, MarksFollowScaleAndScroll) {
  Create();
  g_pImage->Resize(2000, 1500);  // larger than the client area at this scale, so it scrolls
  view->Map().positions = {400u | (300u << 16)};
  g_dScale = 0.5;
  host.scroll = CPoint(100, 50);
  const std::vector<CRect> boxes = view->MarkBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], CRect(95, 95, 105, 105));
}

TEST_F(DocumentTest, PaintDrawsThePictureAndRedCircles) {
  Create();
  host.client = CSize(40, 40);  // filled by the picture: drawn at the window's corner
  g_pImage->Resize(40, 40);
  for (size_t i = 0; i < g_pImage->PixelCount(); ++i) g_pImage->Bits()[i] = 0x203040;
  view->Map().positions = {20u | (20u << 16)};
  view->SetMarks(true);
  CPixelSurface surface(60, 60, 0);
  CDC dc(&surface);
  view->Paint(&dc);
  EXPECT_EQ(surface.Pixel(5, 5), 0x203040u);
  EXPECT_EQ(surface.Pixel(50, 50), 0u);  // outside the picture
  EXPECT_EQ(surface.Pixel(20, 20), 0x203040u);  // inside the circle
  int red = 0;
  for (int y = 14; y <= 26; ++y)
    for (int x = 14; x <= 26; ++x) red += surface.Pixel(x, y) == 0xFF0000u;
  EXPECT_GT(red, 20);
  view->SetMarks(false);
  CPixelSurface plain(60, 60, 0);
  CDC plainDc(&plain);
  view->Paint(&plainDc);
  EXPECT_EQ(plain.Pixel(15, 20), 0x203040u);
}

TEST_F(DocumentTest, SettingsReadAtCreateAndWrittenBackInTableOrder) {
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  profile.WriteProfileInt("CCD", "m_nCCDLimit", 25);
  Create();
  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(view->Level(), 25);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_EQ(g_csTitle, "Lumisan");

  view->SetLevel(33);
  const size_t before = profile.WriteLog().size();
  view->OnDestroy();
  std::vector<CString> written(profile.WriteLog().begin() + static_cast<long>(before),
                               profile.WriteLog().end());
  std::vector<CString> table;
  for (const SettingEntry& e : SettingsTable()) table.push_back(CString(e.section) + "/" + e.key);
  EXPECT_EQ(written, table);
  EXPECT_EQ(profile.GetProfileInt("CCD", "m_nCCDLimit", 0), 33);
}

TEST_F(DocumentTest, NextStartLoadsTheSelectedMapAndKeepsTheStoredLevel) {
  DefectMap map;
  map.width = 400;
  map.height = 300;
  map.positions = {1u | (2u << 16), 3u | (4u << 16)};
  map.values = {0xFFFFFF, 0xFFFFFF};
  map.modelSize = "E4600-400x300";
  map.level = 44;
  map.count = 2;
  ASSERT_TRUE(SaveDefectMap(map, "E4600-400x300", kLandscape));
  profile.WriteProfileString("CCD", "m_csCCDModelSize", "E4600-400x300");
  profile.WriteProfileInt("CCD", "m_nCCDLimit", 12);
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  Create();
  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(view->Map().positions, map.positions);
  EXPECT_EQ(view->Level(), 12);  // the setting, read after the map
}

// The settings are taken back; the photo is read again only where the
// save in its own coding needs it (that choice turned on), and then after
// the save question.
TEST_F(DocumentTest, SettingsPageKeepsTheProcessedPhoto) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  Command(ID_RUN);
  host.editSettings = [](GeneralSettings* v) {
    EXPECT_EQ(v->jpegQuality, 85);
    EXPECT_EQ(v->backupFolder, "Original");
    v->jpegQuality = 90;
    v->portraitRight = false;
    return true;
  };
  Command(ID_SETUP);
  EXPECT_EQ(view->GetSettings().m_nJpegQuality, 90);
  EXPECT_FALSE(view->GetSettings().m_bPortraitRight);
  EXPECT_TRUE(g_bModified);
  EXPECT_TRUE(ui.Questions().empty());

  // Cancel changes nothing.
  host.editSettings = [](GeneralSettings* v) {
    v->jpegQuality = 20;
    return false;
  };
  Command(ID_SETUP);
  EXPECT_EQ(view->GetSettings().m_nJpegQuality, 90);
  EXPECT_TRUE(g_bModified);
}

TEST_F(DocumentTest, ModelSelectionLoadsTheChosenMap) {
  Create();
  DefectMap map;
  map.width = 400;
  map.height = 300;
  map.positions = {5u | (7u << 16)};
  map.values = {0xFFFFFF};
  map.modelSize = "E4600-400x300";
  map.level = 12;
  map.count = 1;
  ASSERT_TRUE(SaveDefectMap(map, "E4600-400x300", kLandscape));
  Command(ID_METHOD_REPLACE);
  host.chooseModel = CString("E4600-400x300");
  Command(ID_SELECT_MODEL);
  EXPECT_EQ(host.offeredModels, std::vector<CString>{"E4600-400x300"});
  EXPECT_EQ(view->RegisteredName(), "E4600-400x300");
  EXPECT_EQ(view->Map().positions, map.positions);

  // The replacement now runs on a matching photograph without questions.
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  EXPECT_TRUE(ui.Questions().empty());
  Command(ID_RUN);
  EXPECT_TRUE(g_bModified);
  EXPECT_EQ(g_pImage->GetPixel(5, 300 - 7), g_pImage->GetPixel(5, 300 - 7 + 1));
}

}  // namespace
