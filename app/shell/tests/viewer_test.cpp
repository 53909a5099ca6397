// Working through a shoot as in a photo viewer: browsing the folder, the
// usual view keys, the pixel under the pointer, the information panel,
// copying, and the status bar at any width.
#include "shell/tests/shell_test_support.h"

#include <QClipboard>
#include <QDockWidget>

#include "exif/photo_facts.h"
#include "image/jpeg_file.h"

namespace {

class ViewerTest : public NavigationTest {
 protected:
  std::string Copy(const char* fixture, const std::string& name) {
    const std::string path = folder.File(name);
    fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/" + fixture, path);
    return path;
  }
  static std::string Shown(CMainFrame* frame) { return frame->View()->LastLoadedPath().str(); }
  static void Key(CMainFrame* frame, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(frame->ViewWidget(), key, modifiers);
  }
};

// Space / BackSpace, Alt+Right / Alt+Left, the mouse's forward and back
// buttons and the menu rows step through the folder in the file dialog's
// order, passing over a file the codec refuses, and stop at either end.
TEST_F(ViewerTest, BrowsingTheFolder) {
  const std::string a = Copy("nikon-e4600.jpg", "a.jpg");
  const std::string d9 = Copy("canon-s40.jpg", "d9.jpg");
  const std::string d10 = Copy("nikon-d100.jpg", "d10.jpg");
  std::ofstream(folder.File("e.jpg")) << "not a picture";
  std::ofstream(folder.File("notes.txt")) << "text";
  const std::string f = Copy("iphone-4s.jpg", "f.jpg");
  CMainFrame* frame = Start({QString::fromStdString(a)});
  frame->activateWindow();
  QTest::qWait(10);
  ASSERT_EQ(Shown(frame), a);
  // photo.jpg, the fixture's own photo, sorts after f.jpg.
  Key(frame, Qt::Key_Space);
  EXPECT_EQ(Shown(frame), d9);
  Key(frame, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(Shown(frame), d10);
  QTest::mouseClick(frame->ViewWidget()->viewport(), Qt::ForwardButton);
  EXPECT_EQ(Shown(frame), f);  // e.jpg is passed over
  EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
  Trigger(frame, ID_NEXT_PHOTO);
  EXPECT_EQ(Shown(frame), photo);
  Trigger(frame, ID_NEXT_PHOTO);  // the end: nothing further
  EXPECT_EQ(Shown(frame), photo);
  Key(frame, Qt::Key_Backspace);
  EXPECT_EQ(Shown(frame), f);
  QTest::mouseClick(frame->ViewWidget()->viewport(), Qt::BackButton);
  EXPECT_EQ(Shown(frame), d10);
  Key(frame, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(Shown(frame), d9);
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + d9));

  // Unsaved work: the save question first; キャンセル stays.
  Trigger(frame, ID_RUN);
  int asked = 0;
  frame->SetYesNoCancelHandler([&](const QString&) {
    ++asked;
    return YesNoCancel::Cancel;
  });
  Key(frame, Qt::Key_Space);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Shown(frame), d9);
  EXPECT_TRUE(g_bModified);
}

// Holding the space bar to drag the picture is not a step to the next photo.
TEST_F(ViewerTest, SpaceHeldForADragStaysOnThePhoto) {
  Copy("canon-s40.jpg", "q.jpg");
  CMainFrame* frame = StartSmall();
  QTest::keyPress(frame->ViewWidget(), Qt::Key_Space);
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(frame, QEvent::MouseMove, QPoint(80, 90));
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(80, 90), Qt::LeftButton);
  QTest::keyRelease(frame->ViewWidget(), Qt::Key_Space);
  EXPECT_EQ(Shown(frame), photo);
}

// Opened together from the file manager: the first opens, the others are
// the ones browsed among, in the order given.
TEST_F(ViewerTest, FilesOpenedTogetherAreBrowsedAmong) {
  const std::string a = Copy("nikon-e4600.jpg", "a.jpg");
  const std::string z = Copy("canon-s40.jpg", "z.jpg");
  CMainFrame* frame = Start({QString::fromStdString(z), QString::fromStdString(photo)});
  EXPECT_EQ(Shown(frame), z);
  Trigger(frame, ID_NEXT_PHOTO);
  EXPECT_EQ(Shown(frame), photo);
  Trigger(frame, ID_NEXT_PHOTO);
  EXPECT_EQ(Shown(frame), photo);  // a.jpg was not given
  Trigger(frame, ID_PREV_PHOTO);
  EXPECT_EQ(Shown(frame), z);
}

// Ctrl+0 fits, Ctrl+1 is actual size, a double click goes from one to the
// other, F11 is full screen and back.
TEST_F(ViewerTest, TheViewKeys) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(360, 300);
  frame->activateWindow();
  QTest::qWait(20);
  Key(frame, Qt::Key_1, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 1.0);
  EXPECT_FALSE(frame->View()->FitWindow());
  Key(frame, Qt::Key_0, Qt::ControlModifier);
  EXPECT_TRUE(frame->View()->FitWindow());
  EXPECT_LT(g_dScale, 1.0);
  QTest::mouseDClick(Viewport(frame), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_DOUBLE_EQ(g_dScale, 1.0);
  QTest::mouseDClick(Viewport(frame), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_TRUE(frame->View()->FitWindow());
  Key(frame, Qt::Key_F11);
  EXPECT_TRUE(frame->isFullScreen());
  EXPECT_TRUE(frame->Actions(ID_FULL_SCREEN).value(0)->isChecked());
  Key(frame, Qt::Key_F11);
  EXPECT_FALSE(frame->isFullScreen());
}

// The pointer's pane names the stored pixel under the pointer and its
// colour; Ctrl+C puts the picture on the clipboard.
TEST_F(ViewerTest, PixelUnderThePointerAndCopy) {
  CMainFrame* frame = StartSmall();
  frame->ScrollToOrigin();
  const CPoint origin = frame->View()->Geometry().Origin();
  const QPoint at(origin.x + 37, origin.y + 21);
  Mouse(frame, QEvent::MouseMove, at);
  const std::uint32_t c = g_pImage->GetPixel(37, g_pImage->GetHeight() - 1 - 21);
  EXPECT_EQ(Pane(frame, "panePointer"), QString("37, 21  RGB %1 %2 %3").arg(c >> 16 & 0xFF).arg(c >> 8 & 0xFF).arg(c & 0xFF));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(Viewport(frame), &leave);
  EXPECT_TRUE(Pane(frame, "panePointer").isEmpty());

  Key(frame, Qt::Key_C, Qt::ControlModifier);
  const QImage copied = QApplication::clipboard()->image();
  ASSERT_EQ(copied.size(), QSize(g_pImage->GetWidth(), g_pImage->GetHeight()));
  EXPECT_EQ(copied.pixel(37, 21) & 0xFFFFFFu, c);
}

// The panel of the photo's facts, toggled from 表示, follows the open photo.
TEST_F(ViewerTest, TheInformationPanel) {
  const std::string canon = Copy("canon-s40.jpg", "c.jpg");
  CMainFrame* frame = Start({QString::fromStdString(canon)});
  auto* panel = frame->findChild<QDockWidget*>("infoPanel");
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->isVisible());
  Trigger(frame, ID_VIEW_INFO_PANEL);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(frame->Actions(ID_VIEW_INFO_PANEL).value(0)->isChecked());
  const auto value = [&](const char* name) { return frame->findChild<QLabel*>(QString("info_") + name)->text(); };
  EXPECT_EQ(value("make"), "Canon");
  EXPECT_EQ(value("model"), "S40");
  EXPECT_EQ(value("size"), "480 x 360");
  EXPECT_EQ(value("date"), "2003:12:14 12:01:44");
  EXPECT_TRUE(value("exposure").startsWith(QString::fromUtf8("1/500 秒"))) << value("exposure").toStdString();
  Trigger(frame, ID_NEXT_PHOTO);  // photo.jpg: the sample
  EXPECT_NE(value("model"), "S40");
  Trigger(frame, ID_VIEW_INFO_PANEL);
  EXPECT_FALSE(panel->isVisible());
}

// No file: the title is the name alone. The progress indicator is cleared
// when work ends.
TEST_F(ViewerTest, TitleAndProgressAtRest) {
  CMainFrame* frame = Start();
  EXPECT_EQ(frame->windowTitle(), "Lumisan");
  ASSERT_TRUE(frame->OpenDocumentFile(QString::fromStdString(photo)));
  Trigger(frame, ID_RUN);
  EXPECT_EQ(frame->Progress()->value(), 0);
  const std::string copy = folder.File("copy.jpg");
  frame->SaveWithExif(CString(copy));
  frame->RunWork([] {});
  EXPECT_EQ(frame->Progress()->value(), 0);
}

// However narrow or wide the window, no two panes of the status bar share
// a pixel, and every pane lies inside the bar.
TEST_F(ViewerTest, StatusPanesNeverOverlap) {
  CMainFrame* frame = StartSmall();
  Mouse(frame, QEvent::MouseMove, QPoint(30, 30));
  frame->SetStatusText("メディアンフィルタを実行しています。長い文のときも重なりません");
  for (int width : {400, 460, 520, 640, 800, 1280, 1600}) {
    SCOPED_TRACE(width);
    frame->resize(width, 400);
    QTest::qWait(10);
    QStatusBar* bar = frame->statusBar();
    QList<QRect> panes;
    for (QWidget* pane : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (pane->isVisible() && pane->width() > 0 && qobject_cast<QLabel*>(pane)) panes << pane->geometry();
    ASSERT_EQ(panes.size(), 6);
    for (int i = 0; i < panes.size(); ++i) {
      EXPECT_TRUE(bar->rect().contains(panes[i])) << i;
      for (int j = i + 1; j < panes.size(); ++j) EXPECT_FALSE(panes[i].intersects(panes[j])) << i << " " << j;
    }
  }
}

// A camera photograph (400 x 300, stored landscape) whose EXIF block says
// it must be turned to stand upright.
std::string OrientedPhoto(const std::string& path, int orientation) {
  std::string bytes = ReadBytes(std::string(LUMISAN_FIXTURES_DIR) + "/nikon-e4600.jpg");
  // Its IFD0 entry 0x0112, SHORT, 1 value: 1.
  const std::string entry("\x12\x01\x03\x00\x01\x00\x00\x00\x01\x00", 10);
  const std::size_t at = bytes.find(entry);
  EXPECT_NE(at, std::string::npos);
  bytes[at + 8] = static_cast<char>(orientation);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// "Rotate 90 CW": shown upright, as a view only. The pointer's pixel, the
// defect marks and the copy follow; the stored picture and the saved file
// (with its orientation) do not change; 表示 can show it as stored.
TEST_F(ViewerTest, TheExifOrientationIsHowThePictureIsShown) {
  const std::string turned = OrientedPhoto(folder.File("turned.jpg"), 6);
  CMainFrame* frame = Start({QString::fromStdString(turned)});
  frame->resize(600, 700);
  Trigger(frame, ID_ACTUAL_SIZE);
  frame->ScrollToOrigin();
  CLumisanView* view = frame->View();
  EXPECT_EQ(g_pImage->GetWidth(), 400);  // the stored picture
  EXPECT_EQ(view->ShownSize().cx, 300);
  EXPECT_EQ(view->ShownSize().cy, 400);
  EXPECT_EQ(Pane(frame, "panePictureSize"), "300 x 400");

  // The stored pixel (x, y) stands upright at (299 - y, x).
  const CPoint stored(37, 21);
  const CPoint upright(299 - stored.y, stored.x);
  const CPoint window = view->PictureToWindow(upright);
  const std::uint32_t c = g_pImage->GetPixel(stored.x, 299 - stored.y);
  const QImage screen = frame->ViewWidget()->Render(frame->ViewWidget()->viewport()->size());
  EXPECT_EQ(screen.pixel(window.x, window.y) & 0xFFFFFFu, c);
  Mouse(frame, QEvent::MouseMove, QPoint(window.x, window.y));
  EXPECT_EQ(Pane(frame, "panePointer"), QString("37, 21  RGB %1 %2 %3").arg(c >> 16 & 0xFF).arg(c >> 8 & 0xFF).arg(c & 0xFF));
  Key(frame, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(300, 400));
  EXPECT_EQ(QApplication::clipboard()->image().pixel(upright.x, upright.y) & 0xFFFFFFu, c);

  // A defect at stored (37, 21), kept as row value 22: its mark upright.
  view->Map().positions = {37u | (22u << 16)};
  view->SetMarks(true);
  const CPoint centre = view->MarkBoxes().at(0).CenterPoint();
  EXPECT_EQ(centre.x, window.x);
  EXPECT_EQ(centre.y, window.y + 1);

  Trigger(frame, ID_VIEW_STORED_ORIENTATION);
  EXPECT_TRUE(frame->Actions(ID_VIEW_STORED_ORIENTATION).value(0)->isChecked());
  EXPECT_EQ(view->ShownSize().cx, 400);
  Trigger(frame, ID_VIEW_STORED_ORIENTATION);
  EXPECT_EQ(view->ShownSize().cx, 300);

  // The repair works on the stored picture; the saved file keeps the tag.
  Trigger(frame, ID_RUN);
  const std::string saved = folder.File("saved.jpg");
  frame->SaveWithExif(CString(saved));
  const std::string bytes = ReadBytes(saved);
  const PhotoFacts facts = ReadPhotoFacts(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(facts.orientation, 6);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(JpegFile::GetDimensions(saved.c_str(), width, height));
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
}

}  // namespace
