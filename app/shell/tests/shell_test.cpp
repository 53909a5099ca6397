// The real main window on the offscreen platform, driven through its actions
// and widgets as a user would.
#include "core/app_state.h"
#include "core/testing/temp_folder.h"
#include "document/commands.h"
#include "document/lumisan_view.h"
#include "image/dib32.h"
#include "shell/about_dialog.h"
#include "shell/lumisan_app.h"
#include "shell/main_frame.h"
#include "shell/registration_dialog.h"
#include "shell/setup_sheet.h"
#include "shell/static_link.h"
#include "shell/view_widget.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One program per test: its own settings file and program folder.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
    g_csFilePath.Empty();
    g_dScale = 1.0;
    photo = folder.File("photo.jpg");
    fs::copy_file(LUMISAN_SAMPLE, photo);
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    app.reset();
    SetFileChooserForTests(nullptr);
  }

  CMainFrame* Start(QStringList arguments = {}) {
    app = std::make_unique<CLumisanApp>();
    arguments.prepend("lumisan");
    EXPECT_TRUE(app->InitInstance(arguments));
    CMainFrame* frame = app->MainFrame();
    frame->SetMessageHandler([this](bool question, const QString& text) {
      messages << text;
      return question ? answerYes : true;
    });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    return frame;
  }

  static void Trigger(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    QAction* action = frame->Actions(id).value(0);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }
  static bool Enabled(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    return frame->Actions(id).value(0)->isEnabled();
  }

  CTempFolder folder;
  std::string photo;
  std::unique_ptr<CLumisanApp> app;
  QStringList messages;
  bool answerYes = true;
};

TEST_F(ShellTest, OpenRunUndoAndSaveWithBackup) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + photo));
  ASSERT_EQ(g_pImage->GetWidth(), 400);
  const std::string original = ReadBytes(photo);
  const CDib32 before = *g_pImage;

  ASSERT_TRUE(Enabled(frame, ID_RUN));
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  Trigger(frame, ID_RUN);  // median filter
  EXPECT_TRUE(g_bModified);
  EXPECT_FALSE(Enabled(frame, ID_RUN));
  EXPECT_TRUE(Enabled(frame, ID_EDIT_UNDO));
  EXPECT_TRUE(frame->StatusText().isEmpty());

  // The toolbar's "戻す" is the same command as the menu's undo.
  QList<QAction*> undo = frame->Actions(ID_EDIT_UNDO);
  ASSERT_EQ(undo.size(), 2);
  EXPECT_EQ(undo[1]->text(), QString::fromUtf8("戻す"));
  undo[1]->trigger();
  EXPECT_FALSE(g_bModified);
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), g_pImage->Bits()));

  // Picking a method in the box after a run enables "実行" again.
  Trigger(frame, ID_RUN);
  EXPECT_FALSE(Enabled(frame, ID_RUN));
  QComboBox* box = frame->MethodBox();
  const int median = box->findText(QString::fromUtf8("メディアンフィルタ"));
  box->setCurrentIndex(median);
  emit box->activated(median);
  EXPECT_TRUE(Enabled(frame, ID_RUN));

  Trigger(frame, ID_FILE_SAVE);
  EXPECT_EQ(ReadBytes(folder.File("Original/photo.jpg")), original);
  const std::string saved = ReadBytes(photo);
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ShellTest, FitAndActualSize) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(420, 320);  // a client area smaller than the 400 x 300 picture
  QTest::qWait(20);
  Trigger(frame, ID_ACTUAL_SIZE);
  EXPECT_EQ(g_dScale, 1.0);
  EXPECT_FALSE(frame->Actions(ID_FIT_WINDOW).value(0)->isChecked());
  EXPECT_TRUE(frame->Actions(ID_ACTUAL_SIZE).value(0)->isChecked());
  Trigger(frame, ID_FIT_WINDOW);
  const CSize client = frame->ViewWidget()->ClientSize();
  EXPECT_DOUBLE_EQ(g_dScale, std::min(client.cx / 400.0, client.cy / 300.0));
  EXPECT_LT(g_dScale, 1.0);
  EXPECT_TRUE(frame->Actions(ID_FIT_WINDOW).value(0)->isChecked());
}

TEST_F(ShellTest, MethodBoxUndoesTypedText) {
  CMainFrame* frame = Start();
  QComboBox* box = frame->MethodBox();
  EXPECT_EQ(box->currentText(), QString::fromUtf8("メディアンフィルタ"));
  QTest::keyClicks(box->lineEdit(), "abc");
  EXPECT_EQ(box->currentText(), QString::fromUtf8("メディアンフィルタ"));
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), QString::fromUtf8("ピクセル置換"));
  EXPECT_EQ(box->itemText(2), QString::fromUtf8("ダークフレーム減算"));
}

TEST_F(ShellTest, ProgressAndStatus) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame->Progress(), nullptr);
  EXPECT_EQ(frame->Progress()->width(), 215);
  frame->SetProgress(55);
  EXPECT_EQ(frame->Progress()->value(), 55);
  frame->SetProgress(104);  // the last row of a 100-row picture
  EXPECT_EQ(frame->Progress()->value(), 0);
  frame->SetStatusText("メディアンフィルタを実行しています");
  EXPECT_EQ(frame->findChild<QLabel*>("pane111")->text(), QString::fromUtf8("メディアンフィルタを実行しています"));
}

TEST_F(ShellTest, RegistrationSliderLeftEndIsLevelOne) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->LevelLabel()->text(), "10");
  dialog->Slider()->setValue(0);
  EXPECT_EQ(dialog->Logic().Level(), 1);
  EXPECT_EQ(dialog->LevelLabel()->text(), "1");
  EXPECT_EQ(frame->View()->Level(), 1);
  dialog->reject();
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ShellTest, BrowseRefusesFilesWithoutExif) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  const std::string plain = folder.File("plain.jpg");
  std::ofstream(plain, std::ios::binary) << "\xFF\xD8\xFF\xE0 no exif here";
  SetFileChooserForTests([&] { return QString::fromStdString(plain); });
  QPushButton* browse = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("参照(&B)")) browse = b;
  ASSERT_NE(browse, nullptr);
  browse->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("Exifファイルではありません。\n処理を中止します\n\n"));
  EXPECT_TRUE(dialog->PathEdit()->text().isEmpty());
  dialog->reject();
}

TEST_F(ShellTest, SettingsPageRefusesQualityOutOfRange) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  GeneralSettings values;
  values.backupFolder = "Original";
  QStringList seen;
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
    EXPECT_TRUE(page->RightRadio()->isChecked());
    for (const char* refused : {"19", "101", "abc"}) {
      page->QualityEdit()->setText(refused);
      sheet.accept();
      EXPECT_TRUE(sheet.isVisible()) << refused;
    }
    seen = messages;
    page->QualityEdit()->setText("20");
    page->LeftRadio()->setChecked(true);
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunGeneral(&values));
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0], QString::fromUtf8("20 から 100 までの整数を入力してください。"));
  EXPECT_EQ(values.jpegQuality, 20);
  EXPECT_FALSE(values.portraitRight);
}

TEST_F(ShellTest, WindowPlacementIsClampedAndSaved) {
  {
    QSettings settings("Orvanta", "Lumisan");
    settings.setValue("Window/Window size cx", 200);
    settings.setValue("Window/Window size cy", 200);
    settings.setValue("Window/Window pos x", 100000);
  }
  CMainFrame* frame = Start();
  EXPECT_EQ(frame->width(), 400);
  EXPECT_EQ(frame->height(), 300);
  EXPECT_EQ(frame->pos().x(), 0);
  frame->resize(450, 350);
  frame->close();
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("Window/Window size cx").toInt(), 450);
  EXPECT_EQ(settings.value("Window/Window size cy").toInt(), 350);
  // Closing also wrote the view's settings.
  EXPECT_EQ(settings.value("Settings/m_nMethod").toInt(), kMethodMedian);
  EXPECT_EQ(settings.value("Save/m_nJpegQuality").toInt(), 85);
}

TEST_F(ShellTest, ScreenshotShowsPictureAndMenus) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(700, 560);
  QTest::qWait(50);
  const QImage shot = frame->grab().toImage();
  ASSERT_TRUE(shot.save(QString::fromStdString(folder.File("main-window.png"))));

  // The picture: many different colours inside the view.
  CLumisanViewWidget* view = frame->ViewWidget();
  const QPoint origin = view->viewport()->mapTo(frame, QPoint(0, 0));
  QSet<QRgb> colours;
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 100; x += 3) colours.insert(shot.pixel(origin.x() + x, origin.y() + y));
  EXPECT_GT(colours.size(), 50);

  // The menu bar: its text is drawn (dark and light pixels in its band).
  const QRect bar = frame->menuBar()->geometry();
  ASSERT_GT(bar.height(), 5);
  QSet<QRgb> menuColours;
  for (int y = bar.top(); y < bar.bottom(); ++y)
    for (int x = bar.left(); x < bar.left() + 200; ++x) menuColours.insert(shot.pixel(x, y));
  EXPECT_GT(menuColours.size(), 3);

  // Black around the picture when it is smaller than the window.
  Trigger(frame, ID_ACTUAL_SIZE);
  frame->resize(900, 700);
  QTest::qWait(50);
  const QImage wide = view->Render(view->viewport()->size());
  EXPECT_EQ(wide.pixel(wide.width() - 2, wide.height() - 2) & 0xFFFFFF, 0u);
}

TEST_F(ShellTest, EmptyWindowShowsTheWorkspaceColour) {
  CMainFrame* frame = Start();
  CLumisanViewWidget* view = frame->ViewWidget();
  const QImage image = view->Render(QSize(50, 50));
  EXPECT_EQ(image.pixel(40, 40), view->palette().color(QPalette::Dark).rgb());
  EXPECT_NE(image.pixel(40, 40) & 0xFFFFFF, 0u);
}

TEST_F(ShellTest, HelpThatCannotBeOpenedSaysSo) {
  CMainFrame* frame = Start();
  frame->SetUrlOpener([](const QUrl&) { return false; });
  Trigger(frame, ID_HELP_INDEX);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("オープンできません"));
}

TEST(StaticLink, TurnsPurpleOnlyWhenOpened) {
  CStaticLink link("https://example.invalid/");
  int opened = 0;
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
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kVisited));
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST(AboutBox, ShowsNameVersionAndLink) {
  CAboutDialog about;
  EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Lumisanのバージョン情報"));
  QStringList texts;
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Version 1.0"));
  EXPECT_EQ(about.Link()->text(), HomePageAddress());
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
