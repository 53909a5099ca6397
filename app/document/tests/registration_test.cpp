// The registration dialog's logic over the view: previews, levels, the maps it writes.
#include "document_test_support.h"

namespace {

TEST_F(DocumentTest, RegistrationSliderLevels) {
  Create();
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  EXPECT_EQ(dialog.Level(), 10);
  dialog.SliderMoved(30);  // dragging: the view follows, the dialog's level stays
  EXPECT_EQ(dialog.ShownLevel(), 30);
  EXPECT_EQ(view->Level(), 30);
  EXPECT_EQ(dialog.Level(), 10);
  dialog.SliderReleased(0, false);  // the left end is level 1
  EXPECT_EQ(dialog.Level(), 1);
  EXPECT_EQ(view->Level(), 1);
  dialog.SliderReleased(50, false);
  EXPECT_EQ(dialog.Level(), 50);
}

TEST_F(DocumentTest, RegistrationPreviewAndCancelRestoreTheFile) {
  Create();
  const CString photo = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(photo));
  Command(ID_RUN);
  ASSERT_TRUE(Enabled(ID_FILE_SAVE));
  Command(ID_REGISTER_DEFECTS);
  EXPECT_EQ(host.registrationShown, 1);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  const CString dark = Photo("canon-s40.jpg", "dark.jpg");
  dialog.PathChanged(dark);
  EXPECT_EQ(dialog.Info().maker, "Canon");
  EXPECT_EQ(dialog.Info().width, 480);
  EXPECT_EQ(g_pImage->GetWidth(), 480);  // the preview shows the dark-noise picture
  // A daylight photograph is far over the defect limit: detection ran on it.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("欠落画素が30000を超えました。", 0), 0u);
  EXPECT_FALSE(view->IsBusy());
  EXPECT_FALSE(dialog.IsBusy());
  EXPECT_EQ(g_csFilePath, photo);
  // The preview must never be saved over the photograph.
  EXPECT_FALSE(Enabled(ID_FILE_SAVE));
  EXPECT_FALSE(Enabled(ID_FILE_SAVE_AS));

  dialog.Cancel();
  EXPECT_EQ(g_pImage->GetWidth(), 400);  // the open file is back
  EXPECT_TRUE(dialog.Path().IsEmpty());
}

TEST_F(DocumentTest, SaveQuestionDuringAPreviewSavesTheProcessedPhotograph) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  const CString dark = Photo("canon-s40.jpg", "dark.jpg");
  const CString b = Photo("nikon-d100.jpg", "b.jpg");
  const std::string darkBytes = ReadBytes(dark.str());
  ASSERT_TRUE(doc->OnOpenDocument(a));
  Command(ID_RUN);
  Command(ID_REGISTER_DEFECTS);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(dark);
  ASSERT_EQ(g_pImage->GetWidth(), 480);  // the preview is on screen

  // Opening another file asks about a.jpg, and Yes saves a.jpg's picture.
  ui.Answer(true);
  host.saveAnswers.push_back(a);
  ASSERT_TRUE(doc->OnOpenDocument(b));
  ASSERT_FALSE(ui.Questions().empty());
  EXPECT_EQ(ui.Questions()[0], (a + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str());
  ASSERT_EQ(host.saveDialogs.size(), 1u);
  EXPECT_EQ(host.saveDialogs[0].second, "a.jpg");
  EXPECT_EQ(host.savedTo, std::vector<CString>{a});
  EXPECT_EQ(ReadBytes(dark.str()), darkBytes);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(JpegFile::GetDimensions(a, width, height));
  EXPECT_EQ(width, 400);
  CExifInfo exif;
  exif.ReadExif(a);
  EXPECT_EQ(exif.m_csModel, "E4600");
  EXPECT_EQ(view->LastLoadedPath(), b);
}

// The end of a preview (cancel, or the registration itself) brings the
// processed photo back as it was, undo included, instead of its file.
TEST_F(DocumentTest, TheProcessedPhotoComesBackAfterARegistrationPreview) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  // A black dark-noise picture with one white block: few enough defects to register.
  std::vector<std::uint8_t> rgb(64 * 48 * 3, 0);
  for (int y = 8; y < 16; ++y) std::fill_n(&rgb[(y * 64 + 8) * 3], 8 * 3, 255);
  const CString dark(folder.File("dark.jpg"));
  ASSERT_TRUE(JpegFile::WriteRgb(dark, rgb.data(), 64, 48, true, 100));
  for (bool registers : {false, true}) {
    SCOPED_TRACE(registers);
    ASSERT_TRUE(doc->OnOpenDocument(a));
    const CDib32 original = *g_pImage;
    Command(ID_RUN);
    const CDib32 processed = *g_pImage;
    Command(ID_REGISTER_DEFECTS);
    CRegistrationDialogLogic dialog(&*view);
    dialog.Initialise();
    dialog.PathChanged(dark);
    ASSERT_EQ(g_pImage->GetWidth(), 64);
    if (registers)
      dialog.Accept(dark, "DARK", "64", "48");
    else
      dialog.Cancel();
    EXPECT_EQ(view->LastLoadedPath(), a);
    EXPECT_TRUE(g_bModified);
    ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
    EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));
    Command(ID_EDIT_UNDO);
    ASSERT_EQ(g_pImage->PixelCount(), original.PixelCount());
    EXPECT_TRUE(std::equal(original.Bits(), original.Bits() + original.PixelCount(), g_pImage->Bits()));
    ui.Answer(YesNoCancel::No);
    view->SelectMethod(kMethodMedian);
  }
}

TEST_F(DocumentTest, APreviewOfAnUnprocessedPhotographAsksNothing) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo("nikon-e4600.jpg", "a.jpg")));
  Command(ID_REGISTER_DEFECTS);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(Photo("canon-s40.jpg", "dark.jpg"));
  // Processing the preview itself makes nothing worth saving.
  Command(ID_RUN);
  ASSERT_TRUE(doc->OnOpenDocument(Photo("nikon-d100.jpg", "b.jpg")));
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_TRUE(host.saveDialogs.empty());
}

TEST_F(DocumentTest, RegistrationPathBeingTypedDetectsNothing) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  // Each keystroke is a path change; none of these names a readable file,
  // so the daylight photograph on screen must not be taken for dark noise.
  for (const char* typed : {"/", "/tm", "/tmp/dark.jp"}) {
    dialog.PathChanged(typed);
    EXPECT_TRUE(ui.Messages().empty()) << typed;
    EXPECT_EQ(g_pImage->GetWidth(), 400) << typed;
  }
  EXPECT_FALSE(view->IsBusy());
}

TEST_F(DocumentTest, RegistrationOverTheLimitMovesTheSlider) {
  Create();
  // A white picture: every pixel is above any level.
  const std::string white = folder.File("white.bmp");
  CDib32 picture;
  picture.Resize(200, 200);
  for (size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] = 0xFFFFFF;
  ASSERT_TRUE(view->Processor().Save(picture, white.c_str(), 85));
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  view->LoadIntoCurrentPicture(CString(white));
  EXPECT_TRUE(dialog.SliderReleased(20, true));
  EXPECT_EQ(dialog.SliderPosition(), 40);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(DocumentTest, RegistrationOkWritesTheMapsAndSelectsPixelReplacement) {
  Create();
  // A dark-noise photograph: black with three hot pixels, carrying the EXIF
  // block of a real camera file.
  const CString camera = Photo("nikon-e4600.jpg", "camera.jpg");
  g_csFilePath = camera;
  CDib32 dark;
  dark.Resize(400, 300);
  for (auto [c, r] : {std::pair{20, 30}, {200, 100}, {390, 290}}) dark.SetPixel(c, r, 0xFFFFFF);
  const CString darkPath(folder.File("dark.jpg"));
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(camera), dark, darkPath, {.quality = 95}).Saved());
  g_csFilePath.Empty();

  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(darkPath);
  EXPECT_EQ(dialog.Info().model, "E4600");
  EXPECT_TRUE(view->MarksOn());
  const size_t previewDefects = view->Map().positions.size();
  EXPECT_GE(previewDefects, 3u);
  dialog.Accept(darkPath, dialog.Info().model, "400", "300");

  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_EQ(view->RegisteredName(), "E4600-400x300");
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"})
    EXPECT_TRUE(fs::exists(folder.File(std::string("E4600-400x300") + suffix))) << suffix;
  EXPECT_FALSE(fs::exists(folder.File("E4600-400x300R.jpg")));
  EXPECT_EQ(ui.Messages().back().rfind("E4600-400x300\r\nの欠落画素を登録しました。", 0), 0u);
  EXPECT_EQ(view->Map().positions.size(), previewDefects);
  EXPECT_FALSE(view->IsBusy());

  // Registering that model and size again asks first: No keeps the maps
  // and the dialog; Yes replaces them.
  EXPECT_TRUE(ui.Questions().empty());
  const std::string before = ReadBytes(folder.File("E4600-400x300.ccd"));
  const std::size_t notices = ui.Messages().size();
  dialog.SliderReleased(50, false);
  ui.Answer(false);
  EXPECT_FALSE(dialog.Accept(darkPath, dialog.Info().model, "400", "300"));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0], ReplaceMapsQuestion("E4600-400x300").str());
  EXPECT_EQ(ReadBytes(folder.File("E4600-400x300.ccd")), before);
  EXPECT_EQ(ui.Messages().size(), notices);
  ui.Answer(true);
  EXPECT_TRUE(dialog.Accept(darkPath, dialog.Info().model, "400", "300"));
  EXPECT_NE(ReadBytes(folder.File("E4600-400x300.ccd")), before);  // level 50 finds fewer
}

// The count the dialog shows while the slider moves is the count that OK
// then writes, and the level it marks as failing is the one that fails.
TEST_F(DocumentTest, TheLiveDefectCountIsWhatRegistrationWrites) {
  Create();
  const CString camera = Photo("nikon-e4600.jpg", "camera.jpg");
  g_csFilePath = camera;
  // Faint noise over the whole picture and a sprinkling of hot pixels: low
  // levels find far more than the limit, high ones only the hot pixels.
  CDib32 dark;
  dark.Resize(400, 300);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) {
      const unsigned v = (c * 37 + r * 101) % 97 == 0 ? 230 : static_cast<unsigned>((c ^ r) % 13);
      dark.SetPixel(c, r, v * 0x010101u);
    }
  const CString darkPath(folder.File("dark.jpg"));
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(camera), dark, darkPath, {.quality = 95}).Saved());
  g_csFilePath.Empty();

  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  EXPECT_EQ(dialog.LiveDefectCount(), -1);
  dialog.PathChanged(darkPath);
  ASSERT_TRUE(dialog.Histogram().has_value());
  const int lowest = dialog.LowestPassingLevel();
  ASSERT_GT(lowest, 1);
  ASSERT_LE(lowest, 50);
  const auto written = [&] {
    DefectMap map;
    LoadDefectMap(map, "E4600-400x300", kLandscape);
    return static_cast<std::int64_t>(map.positions.size());
  };
  for (int level : {50, 20, lowest}) {
    dialog.SliderMoved(level);
    const std::int64_t shown = dialog.LiveDefectCount();
    EXPECT_EQ(dialog.LiveDefectText(), CString::Formatted("このレベルの欠落画素: %lld 個", static_cast<long long>(shown)));
    EXPECT_FALSE(dialog.SliderReleased(level, false));
    dialog.Accept(darkPath, dialog.Info().model, "400", "300");
    EXPECT_EQ(written(), shown) << level;
    EXPECT_EQ(view->Map().count, shown) << level;
  }
  // One level lower the dialog says it fails, and OK writes nothing.
  const std::int64_t before = written();
  dialog.SliderMoved(lowest - 1);
  EXPECT_GT(dialog.LiveDefectCount(), 30000);
  // On a line of its own, so the wrap never parts a word.
  EXPECT_NE(dialog.LiveDefectText().str().find("\n（30000を超えるため登録できません）"), std::string::npos);
  dialog.SliderReleased(lowest - 1, false);
  const size_t notices = ui.Messages().size();
  dialog.Accept(darkPath, dialog.Info().model, "400", "300");
  ASSERT_EQ(ui.Messages().size(), notices + 1);
  EXPECT_EQ(ui.Messages().back().rfind("欠落画素が30000を超えました。", 0), 0u);
  EXPECT_EQ(written(), before);

  dialog.Cancel();
  EXPECT_FALSE(dialog.Histogram().has_value());
}

// A saturated blue hot pixel has a luminance of about 30: only the
// per-channel rule finds it at 40. The dialog counts by the rule it
// registers with, and shows the exposure's noise floor as the level to
// take.
TEST_F(DocumentTest, TheDialogDetectsInEveryChannelAndShowsTheNoiseFloor) {
  Create();
  const CString camera = Photo("nikon-e4600.jpg", "camera.jpg");
  g_csFilePath = camera;
  CDib32 dark;
  dark.Resize(400, 300);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) dark.SetPixel(c, r, static_cast<unsigned>((c * 7 + r * 3) % 5) * 0x010101u);
  for (int i = 0; i < 12; ++i) dark.SetPixel(20 + 30 * i, 40 + 20 * i, 0x0000FFu);  // saturated blue sites
  const CString darkPath(folder.File("dark.jpg"));
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(camera), dark, darkPath, {.quality = 95}).Saved());
  g_csFilePath.Empty();

  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  EXPECT_EQ(dialog.NoiseFloorText(), "");
  EXPECT_EQ(dialog.SuggestedLevel(), 0);
  dialog.PathChanged(darkPath);
  ASSERT_GT(dialog.NoiseFloor(), 0);
  EXPECT_LT(dialog.NoiseFloor(), 30);
  EXPECT_EQ(dialog.NoiseFloorText(), CString::Formatted("ノイズの上限: %d", dialog.NoiseFloor()));
  EXPECT_EQ(dialog.SuggestedLevel(), dialog.NoiseFloor());

  EXPECT_FALSE(dialog.PerChannel());
  dialog.SliderMoved(40);
  EXPECT_EQ(dialog.LiveDefectCount(), 0);
  dialog.SetPerChannel(true);
  EXPECT_TRUE(view->GetSettings().m_bPerChannel);
  const std::int64_t shown = dialog.LiveDefectCount();
  EXPECT_GE(shown, 12);
  EXPECT_FALSE(dialog.SliderReleased(40, false));
  dialog.Accept(darkPath, dialog.Info().model, "400", "300");
  DefectMap map;
  ASSERT_EQ(LoadDefectMap(map, "E4600-400x300", kLandscape), MapLoadResult::Loaded);
  EXPECT_EQ(static_cast<std::int64_t>(map.positions.size()), shown);
  dialog.Cancel();
  EXPECT_EQ(dialog.NoiseFloor(), 0);
}

}  // namespace
