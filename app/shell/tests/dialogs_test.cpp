// The dialogs: registration, the settings sheet and its pages, the file
// dialogs, the About box.
#include "shell/tests/shell_test_support.h"

#include "defects/testing/photo_set.h"
#include "shell/find_defects_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace {

TEST_F(ShellTest, RegistrationSliderLeftEndIsLevelOne) {
  CMainFrame* frame = Start();
  // The command returns while the dialog is still showing, so the test can drive it directly
  // without a timer, unlike the settings sheet.
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->LevelLabel()->text(), "10");
  // Slider position 0 stands for level 1, not 0. The same 1 has to reach three places: the
  // dialog's logic, its label and the view.
  dialog->Slider()->setValue(0);
  EXPECT_EQ(dialog->Logic().Level(), 1);
  EXPECT_EQ(dialog->LevelLabel()->text(), "1");
  EXPECT_EQ(frame->View()->Level(), 1);
  dialog->reject();
  EXPECT_FALSE(dialog->isVisible());
}

// The dialog shows what the level will find before OK: the count follows
// the slider while it is dragged, the plot marks the level and the limit.
TEST_F(ShellTest, RegistrationShowsTheDefectCountLive) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  EXPECT_TRUE(dialog->DefectCountLabel()->text().isEmpty());  // no picture yet
  // Setting the path is enough to load the photo and count its pixels; no button is pressed. The
  // histogram is asserted because the loop below dereferences it.
  dialog->PathEdit()->setText(QString::fromStdString(photo));
  ASSERT_TRUE(dialog->Logic().Histogram().has_value());
  QSlider* slider = dialog->Slider();
  // Puts the slider in its dragged state, so the setValue calls below act as moves of a handle
  // that has not been let go.
  slider->setSliderDown(true);
  // Starts left of any pixel column, so the first level only has to land at 0 or beyond; after
  // that the position must grow strictly from 5 to 30 to 50.
  int lastX = -1;
  for (int level : {5, 30, 50}) {
    slider->setValue(level);
    EXPECT_EQ(dialog->Logic().ShownLevel(), level);
    const std::int64_t count = dialog->Logic().LiveDefectCount();
    // The expected count is worked out afresh from the histogram, so the live figure cannot lag
    // behind the slider by one step.
    EXPECT_EQ(count, DefectsAboveLevel(*dialog->Logic().Histogram(), level));
    EXPECT_TRUE(dialog->DefectCountLabel()->text().contains(QString::number(count))) << level;
    // A daylight photograph has far more bright pixels than the limit.
    EXPECT_TRUE(dialog->DefectCountLabel()->text().contains(QString::fromUtf8("登録できません"))) << level;
    const int x = dialog->Histogram()->LevelX(level);
    EXPECT_GT(x, lastX);
    lastX = x;
  }
  slider->setSliderDown(false);
  // Level 50 was still refused in the loop, so the lowest level that passes has to lie above it.
  EXPECT_GT(dialog->Logic().LowestPassingLevel(), 50);
  // The limit line stands above the floor and below the top of the plot.
  CDefectHistogram* plot = dialog->Histogram();
  // Widget y grows downwards, so a higher line has a smaller y. 400 * 300 = 120000 is every pixel
  // of the photo, the largest count possible, and the order must be CountY(120000) < CountY(30000)
  // < CountY(0).
  EXPECT_LT(plot->CountY(30000), plot->CountY(0));
  EXPECT_GT(plot->CountY(30000), plot->CountY(400 * 300));
  EXPECT_FALSE(plot->grab().isNull());
  // The noise floor beside the plot, marked on it as the suggested level.
  EXPECT_EQ(dialog->NoiseFloorLabel()->text(), ToQString(dialog->Logic().NoiseFloorText()));
  EXPECT_FALSE(dialog->NoiseFloorLabel()->text().isEmpty());
  EXPECT_EQ(plot->SuggestedLevel(), dialog->Logic().SuggestedLevel());
  // Each channel: the evidence is counted again by that rule.
  EXPECT_FALSE(dialog->PerChannelCheck()->isChecked());
  // Ticking the box writes the choice to the view's settings at once, without OK, and replaces the
  // histogram with one counted from the loaded picture by brightest channel.
  dialog->PerChannelCheck()->setChecked(true);
  EXPECT_TRUE(frame->View()->GetSettings().m_bPerChannel);
  EXPECT_EQ(*dialog->Logic().Histogram(), CountBrightestChannels(*g_pImage));
  dialog->PerChannelCheck()->setChecked(false);
  EXPECT_FALSE(frame->View()->GetSettings().m_bPerChannel);
  dialog->reject();
  EXPECT_TRUE(dialog->DefectCountLabel()->text().isEmpty());
  EXPECT_TRUE(dialog->NoiseFloorLabel()->text().isEmpty());
  // Shown again after an OK, it starts without the last file's evidence.
  dialog->PathEdit()->setText(QString::fromStdString(photo));
  // hide closes the dialog without going through reject, whose clearing was checked above. The
  // empty state after the next command therefore does not depend on reject.
  dialog->hide();
  Trigger(frame, ID_REGISTER_DEFECTS);
  EXPECT_FALSE(dialog->Logic().Histogram().has_value());
  EXPECT_TRUE(dialog->DefectCountLabel()->text().isEmpty());
  dialog->reject();
}

// The photo finder's dialog, from the menu entry beside the registration:
// what it found and the marks on a photo before anything is written, then
// the registration, asked about when it would replace a registered map.
TEST_F(ShellTest, FindDefectsDialogShowsWhatItFoundBeforeRegistering) {
  CMainFrame* frame = Start();
  QAction* entry = frame->Actions(ID_FIND_DEFECTS).value(0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text(), QString::fromUtf8("写真から欠落画素を検出(&F)…"));
  std::vector<CString> photos;
  // Scene gets a different first argument for each photo, 50 to 54, while the two planted pixels
  // keep their places and colours. These two repeats are what the summary must report as 2.
  for (int i = 0; i < 5; ++i) {
    CDib32 picture = Scene(i + 50, 96, 64);
    Plant(picture, 30, 20, PhotoRgb(255, 255, 255));
    Plant(picture, 60, 44, PhotoRgb(40, 40, 255));
    photos.emplace_back(folder.File("cam" + std::to_string(i) + ".jpg"));
    // The camera name and the 96x64 size together make the key "Finder Cam-96x64". All five photos
    // share it, hence the single entry in the group box.
    ASSERT_TRUE(WriteCameraPhoto(photos.back().str(), picture, "Finder Cam"));
  }
  CFindDefectsDialog dialog(frame->View(), frame);
  EXPECT_FALSE(dialog.RegisterButton()->isEnabled());
  // The photos are handed over directly, without a file dialog, and the search is finished when
  // the call returns, so the results can be checked at once.
  dialog.UsePhotos(photos);
  EXPECT_TRUE(dialog.RegisterButton()->isEnabled());
  EXPECT_EQ(dialog.GroupBox()->count(), 1);
  EXPECT_TRUE(dialog.SummaryLabel()->text().contains(QString::fromUtf8("写真 5 枚を使い、欠落画素 2 個")))
      << dialog.SummaryLabel()->text().toStdString();
  EXPECT_FALSE(dialog.Histogram()->grab().isNull());
  EXPECT_TRUE(frame->View()->MarksOn());  // previewed, not written
  EXPECT_FALSE(MapSetExists("Finder Cam-96x64"));
  // accept is called without exec: it does the registration itself, and result() can be read
  // afterwards.
  dialog.accept();
  EXPECT_TRUE(MapSetExists("Finder Cam-96x64"));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);

  // Again, without merging: the question first; No keeps the dialog open.
  CFindDefectsDialog again(frame->View(), frame);
  again.UsePhotos(photos);
  // Drops the notices of the first registration, so the size check counts only what the second
  // attempt brings.
  messages.clear();
  answerYes = false;
  again.accept();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], ToQString(ReplaceMapsQuestion("Finder Cam-96x64")));
  EXPECT_NE(again.result(), QDialog::Accepted);
  // With the merge box ticked nothing is asked.
  again.MergeCheck()->setChecked(true);
  again.accept();
  EXPECT_EQ(messages.size(), 2);  // the registration's own notice only
  EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST_F(ShellTest, BrowseRefusesFilesWithoutExif) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  const std::string plain = folder.File("plain.jpg");
  // FF D8 starts a JPEG and FF E0 is its APP0 segment, while Exif sits in APP1, FF E1. The space
  // after \xE0 ends the escape, which would otherwise swallow a following hex digit. The temporary
  // stream closes at the end of the statement, so the file is complete before the click.
  std::ofstream(plain, std::ios::binary) << "\xFF\xD8\xFF\xE0 no exif here";
  // Takes the place of the file dialog, which would otherwise wait for an answer during click().
  dialog->SetFileChooser([&](QWidget*) { return QString::fromStdString(plain); });
  QPushButton* browse = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("参照(&B)")) browse = b;
  ASSERT_NE(browse, nullptr);
  browse->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("Exifファイルではありません。\n処理を中止します\n\n"));
  // The refused name must not reach the path field, where setting it would start loading the file.
  EXPECT_TRUE(dialog->PathEdit()->text().isEmpty());
  dialog->reject();
}

// File dialogs start in the folder of the photo opened last, also after a
// restart: the open dialog, offering the photographs beside all files, and
// the registration dialog's 参照.
TEST_F(ShellTest, FileDialogsStartWhereTheLastPhotoWas) {
  const QString card = QString::fromStdString(folder.File("card"));
  fs::create_directory(card.toStdString());
  const QString inCard = card + "/p.jpg";
  fs::copy_file(photo, inCard.toStdString());
  Start({inCard});
  // Ends the first program before the second starts. The second gets no file, so the folder can
  // only come from what the first one left behind.
  app.reset();
  CMainFrame* frame = Start();

  QString folderShown;
  QStringList filtersShown;
  // Must be called before the step that opens a dialog, because that step blocks until the dialog
  // closes. The timer fires inside the dialog's own loop, notes what it shows and rejects it, so
  // nothing is opened.
  auto answerNextDialog = [&] {
    QTimer::singleShot(50, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        folderShown = dialog->directory().absolutePath();
        filtersShown = dialog->nameFilters();
        dialog->reject();
      }
    });
  };
  // First, before any other dialog of this test has been in that folder:
  // the photos and folders to find the defects in are chosen from there.
  CFindDefectsDialog finder(frame->View(), frame);
  for (const char* label : {"写真を選ぶ(&P)…", "フォルダーを選ぶ(&F)…"}) {
    SCOPED_TRACE(label);
    QPushButton* choose = nullptr;
    for (QPushButton* b : finder.findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8(label)) choose = b;
    ASSERT_NE(choose, nullptr);
    // Without this, the folder noted from the previous button could satisfy the check even if this
    // one opened no dialog.
    folderShown.clear();
    answerNextDialog();
    choose->click();
    EXPECT_EQ(folderShown, card);
  }

  answerNextDialog();
  Trigger(frame, ID_FILE_OPEN);
  EXPECT_EQ(folderShown, card);
  // Lists compare equal only in the same order, so the filter for all files has to come before the
  // JPEG one.
  EXPECT_EQ(filtersShown, QStringList({QString::fromUtf8("すべてのファイル (*)"),
                                       QString::fromUtf8("JPEGﾌｧｲﾙ (*.jpg *.jpeg)")}));

  folderShown.clear();
  Trigger(frame, ID_REGISTER_DEFECTS);
  QPushButton* browse = nullptr;
  for (QPushButton* b : frame->RegistrationDialog()->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("参照(&B)")) browse = b;
  ASSERT_NE(browse, nullptr);
  answerNextDialog();
  browse->click();
  EXPECT_EQ(folderShown, card);
  frame->RegistrationDialog()->reject();

}

TEST_F(ShellTest, SettingsPageRefusesQualityOutOfRange) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  GeneralSettings values;
  values.backupFolder = "Original";
  QStringList seen;
  // RunGeneral blocks in a modal loop, so the steps are queued first and run once the sheet is up.
  // The cast relies on RunGeneral showing this page.
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
    EXPECT_TRUE(page->RightRadio()->isChecked());
    // 19 and 101 lie just outside the range of 20 to 100, and abc is no number. Each must leave
    // the sheet open and add one message, three in all.
    for (const char* refused : {"19", "101", "abc"}) {
      page->QualityEdit()->setText(refused);
      sheet.accept();
      EXPECT_TRUE(sheet.isVisible()) << refused;
    }
    // Copied before the valid entry is sent, so that only the refusals are counted. The valid
    // accept below also ends the modal loop; without it RunGeneral would not return.
    seen = messages;
    page->QualityEdit()->setText("20");
    page->LeftRadio()->setChecked(true);
    sheet.accept();
  });
  // values goes in as the page's starting state and comes back with what was accepted: the right
  // radio button was ticked at first, and choosing the left one returns false. The quality of 20
  // shows that the lower limit itself is allowed.
  ASSERT_TRUE(sheet.RunGeneral(&values));
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0], QString::fromUtf8("20 から 100 までの整数を入力してください。"));
  EXPECT_EQ(values.jpegQuality, 20);
  EXPECT_FALSE(values.portraitRight);
}

TEST_F(ShellTest, SettingsPageCarriesTheRepairChoices) {
  CMainFrame* frame = Start();
  // A first start has both off: repairs and saves behave as they always have.
  EXPECT_FALSE(frame->View()->GetSettings().m_bLosslessSave);
  EXPECT_FALSE(frame->View()->GetSettings().m_bInterpolate);
  // Each row ties a settings field to its check box through member pointers, so one loop body
  // serves both. A further choice needs only a row of its own.
  const struct {
    const char* what;
    bool GeneralSettings::*field;
    QCheckBox* (CSetupPropertyPage3::*check)() const;
  } choices[] = {
      {"repair in place", &GeneralSettings::losslessSave, &CSetupPropertyPage3::LosslessCheck},
      {"interpolating repair", &GeneralSettings::interpolate, &CSetupPropertyPage3::InterpolateCheck},
  };
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.what);
    for (bool stored : {false, true}) {
      CSetupPropertySheet sheet(&app->Profile(), frame);
      GeneralSettings values;
      values.backupFolder = "Original";
      values.*choice.field = stored;
      // Starts as the wrong answer, so the check below fails if the queued steps never read the
      // box.
      bool shown = !stored;
      QTimer::singleShot(0, [&] {
        auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
        shown = (page->*choice.check)()->isChecked();
        (page->*choice.check)()->setChecked(!stored);
        sheet.accept();
      });
      ASSERT_TRUE(sheet.RunGeneral(&values));
      EXPECT_EQ(shown, stored);
      // Both directions are covered: a stored false must show unticked and come back true after
      // the flip, and a stored true the other way round.
      EXPECT_EQ(values.*choice.field, !stored);
    }
  }
}

TEST_F(ShellTest, SettingsPageRefusesABackupFolderThatIsThePhotographsOwn) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  GeneralSettings values;
  values.backupFolder = "Original";
  QStringList seen;
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
    // All five spellings lead to the photograph's own folder; "Original/.." steps in and straight
    // back out. A backup keeps the photo's file name, so there it would land on the photo itself.
    // The check has to compare the folder meant, not the text typed.
    for (const char* refused : {"", ".", "./", ".//.", "Original/.."}) {
      page->FolderEdit()->setText(refused);
      sheet.accept();
      EXPECT_TRUE(sheet.isVisible()) << refused;
    }
    seen = messages;
    page->FolderEdit()->setText("Backup");
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunGeneral(&values));
  ASSERT_EQ(seen.size(), 5);
  // The notice is written with CR LF line ends but reaches the message handler with plain LF, so
  // the expected text is converted the same way.
  EXPECT_EQ(seen[0], QString::fromUtf8(kBackupFolderNotice).replace("\r\n", "\n"));
  EXPECT_EQ(values.backupFolder, "Backup");
}

TEST_F(ShellTest, DarkFramePageTakesFileModelAndSize) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  DarkFrameChoice choice;
  choice.file = CString(photo);
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage4*>(sheet.CurrentPage());
    EXPECT_EQ(page->FileBox()->currentText().toStdString(), photo);
    EXPECT_EQ(page->findChild<QLabel*>("static1010")->text(), "0.0 sec.");
    // A file that is no picture cannot be taken.
    page->FileBox()->setEditText(QString::fromStdString(folder.File("none.jpg")));
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    page->FileBox()->setEditText(QString::fromStdString(photo));
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunDarkFrame(&choice));
  // Exactly one message: the missing file was refused with it, and the real photo was then taken
  // without a word.
  EXPECT_EQ(messages, QStringList{QString::fromUtf8("ダークフレーム画像を指定してください")});
  // Only the file name was entered; the model and the size are read from the photo itself.
  EXPECT_EQ(choice.model, "E4600");
  EXPECT_EQ(choice.width, 400);
  EXPECT_EQ(choice.height, 300);
  // Accepting also stores the file name. It is read back through a separate QSettings object, not
  // from the sheet.
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("DarkFrame/csDarkFrameFileArray 20").toString().toStdString(), photo);
}

TEST_F(ShellTest, DarkFramePageBrowsesWithTheSheetsChooser) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  // The chooser is given to the sheet while the button sits on its page, so the page has to ask
  // the sheet's one. A real file dialog would leave the test waiting.
  sheet.SetFileChooser([&](QWidget*) { return QString::fromStdString(photo); });
  DarkFrameChoice choice;
  QTimer::singleShot(0, [&] {
    for (QPushButton* b : sheet.CurrentPage()->findChildren<QPushButton*>())
      if (b->text() == QString::fromUtf8("参照(&B)")) b->click();
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunDarkFrame(&choice));
  EXPECT_EQ(choice.file.str(), photo);
  EXPECT_EQ(choice.width, 400);
}

TEST_F(ShellTest, ModelPageOffersTheRegisteredNames) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  // Begins as the second of the two names, so finding it shown proves that the page selects by
  // name and does not just start at the first entry.
  CString name = "B-640x480";
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage2*>(sheet.CurrentPage());
    EXPECT_EQ(page->List()->currentText(), "B-640x480");
    page->List()->setCurrentIndex(0);
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunModelSelection({"A-400x300", "B-640x480"}, &name));
  EXPECT_EQ(name, "A-400x300");
}

// Every window of the program renders; with LUMISAN_SCREENSHOTS set to a
// folder, their pictures are kept there for comparing with the texts.
TEST_F(ShellTest, EveryDialogRenders) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  const char* keep = std::getenv("LUMISAN_SCREENSHOTS");
  // grab paints a widget into a pixmap even when it is not on screen, so dialogs that were never
  // shown can be checked too. adjustSize comes first to give them the size their contents ask for.
  auto shoot = [&](QWidget* w, const char* name) {
    w->adjustSize();
    const QImage image = w->grab().toImage();
    EXPECT_GT(image.width(), 100) << name;
    EXPECT_GT(image.height(), 50) << name;
    if (keep) image.save(QString::fromUtf8(keep) + "/" + name + ".png");
  };
  shoot(frame, "main-window");
  CAboutDialog about(frame);
  shoot(&about, "about");
  Trigger(frame, ID_REGISTER_DEFECTS);
  shoot(frame->RegistrationDialog(), "registration");
  frame->RegistrationDialog()->reject();
  for (int kind = 0; kind < 3; ++kind) {
    CSetupPropertySheet sheet(&app->Profile(), frame);
    // Queued before the Run call that opens the sheet, and reject ends that call. The references
    // to sheet and kind stay valid because the steps run before the loop body is left.
    QTimer::singleShot(0, [&] {
      shoot(&sheet, kind == 0 ? "settings" : kind == 1 ? "model-selection" : "dark-frame");
      sheet.reject();
    });
    GeneralSettings general;
    CString model;
    DarkFrameChoice dark;
    if (kind == 0) sheet.RunGeneral(&general);
    if (kind == 1) sheet.RunModelSelection({"E4600-400x300"}, &model);
    if (kind == 2) sheet.RunDarkFrame(&dark);
  }
}

TEST(StaticLink, TurnsPurpleOnlyWhenOpened) {
  // No SetLink call follows, so the text itself serves as the address the opener must receive.
  CStaticLink link("https://example.invalid/");
  int opened = 0;
  // Read by the opener through a reference, so one opener can fail on the first click and succeed
  // on the later ones.
  bool succeed = false;
  link.SetOpener([&](const QUrl& url) {
    EXPECT_EQ(url.toString(), "https://example.invalid/");
    ++opened;
    return succeed;
  });
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kUnvisited));
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kUnvisited));  // failure: stays blue
  succeed = true;
  QTest::mouseClick(&link, Qt::LeftButton);
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kVisited));
  QTest::mouseClick(&link, Qt::LeftButton);  // opened again, still purple
  // Three clicks, three calls: neither the earlier failure nor the visited state stops the link
  // from opening again.
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kVisited));
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST(AboutBox, ShowsNameVersionAndLink) {
  CAboutDialog about;
  EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Lumisanのバージョン情報"));
  QStringList texts;
  // Gathers the text of every label in the box, so the version check does not depend on where its
  // label stands.
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Version 1.0"));
  EXPECT_EQ(about.Link()->text(), HomePageAddress());
  // The window's icon is the installed one, built into the program.
  const QList<QSize> sizes = ProgramIcon().availableSizes();
  // Both the smallest and the largest size named here must be present; on failure the number of
  // sizes found is printed.
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256))) << sizes.size();
}

}  // namespace
