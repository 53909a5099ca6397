// The real main window on the offscreen platform, driven through its actions
// and widgets as a user would.
#include "core/app_state.h"
#include "core/testing/temp_folder.h"
#include "document/commands.h"
#include "document/lumisan_view.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "shell/about_dialog.h"
#include "shell/lumisan_app.h"
#include "shell/main_frame.h"
#include "shell/registration_dialog.h"
#include "shell/setup_sheet.h"
#include "shell/static_link.h"
#include "shell/view_widget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so bytes compare exactly. A file that cannot be opened gives an
// empty string; the polling loops further down depend on that while the settings file does not
// exist yet.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One program per test: its own settings file and program folder.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt fixes the settings folder once per process (main() points it into a
    // temporary folder), so each test starts from an empty profile instead.
    QSettings("Orvanta", "Lumisan").clear();
    ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
    // Saving keeps a copy of the EXIF block in the private temporary folder.
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    // The path and the scale are globals that exist apart from the program object, so without this
    // a test would begin with what the one before it left behind.
    g_csFilePath.Empty();
    g_dScale = 1.0;
    photo = folder.File("photo.jpg");
    // copy_file takes over the permission bits too. A read-only sample would give a photo that the
    // save tests could not write over, hence the owner's read and write bits set afterwards.
    fs::copy_file(LUMISAN_SAMPLE, photo);
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    // The program has to go while messages and answerYes still exist. They are declared after app,
    // so plain member destruction would remove them first, although the frame's message handler
    // refers to both.
    app.reset();
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  // Builds the program, runs its start-up with the given arguments and returns the shown main
  // window. A second call within one test needs app.reset() before it, because the assignment
  // builds the new program before it destroys the old one.
  CMainFrame* Start(QStringList arguments = {}) {
    app = std::make_unique<CLumisanApp>();
    // InitInstance gets a full command line, where the first entry is the program's name and a
    // photo comes second.
    arguments.prepend("lumisan");
    EXPECT_TRUE(app->InitInstance(arguments));
    CMainFrame* frame = app->MainFrame();
    // Stands in for the message boxes, which would otherwise wait for a user. A question is
    // answered with answerYes and a notice with true. It is installed after InitInstance, so a
    // message during start-up does not reach the list.
    frame->SetMessageHandler([this](bool question, const QString& text) {
      messages << text;
      return question ? answerYes : true;
    });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    return frame;
  }

  // Runs a command the way a menu click does. The states are refreshed first because Qt does not
  // trigger a disabled action, so an outdated state would swallow the command without a word.
  static void Trigger(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    QAction* action = frame->Actions(id).value(0);
    // value(0) of an empty list is null. The assertion leaves this helper, not the test that
    // called it, which goes on with its next line.
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }
  // The id must belong to at least one action, as the first one is used without a check.
  // Refreshing beforehand makes the answer reflect the present picture and not the last time a
  // menu was opened.
  static bool Enabled(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    return frame->Actions(id).value(0)->isEnabled();
  }

  // Declared first and so destroyed last, after the members that work with files in it.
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
  // Save is off while the picture equals its file. It goes on with the run and must be off again
  // after the save at the end of the test.
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  Trigger(frame, ID_RUN);  // median filter
  EXPECT_TRUE(g_bModified);
  // A run switches its own command off. Undo brings it back, which the second run below needs, and
  // so does picking a method in the box.
  EXPECT_FALSE(Enabled(frame, ID_RUN));
  EXPECT_TRUE(Enabled(frame, ID_EDIT_UNDO));
  EXPECT_TRUE(frame->StatusText().isEmpty());

  // The toolbar's "戻す" is the same command as the menu's undo.
  QList<QAction*> undo = frame->Actions(ID_EDIT_UNDO);
  // One id can stand for several actions, here one in the menu and one on the toolbar. The exact
  // size also guards the access to undo[1].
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
  // Qt sends activated for a choice made by the user and not for setCurrentIndex, so the signal is
  // emitted by hand. The median filter is already the current entry in an empty profile, so
  // setting the index alone would change nothing.
  box->setCurrentIndex(median);
  emit box->activated(median);
  EXPECT_TRUE(Enabled(frame, ID_RUN));

  Trigger(frame, ID_FILE_SAVE);
  // The backup is compared with the bytes read before the first run, so it has to be the untouched
  // file and not a copy of the processed picture.
  EXPECT_EQ(ReadBytes(folder.File("Original/photo.jpg")), original);
  const std::string saved = ReadBytes(photo);
  // FF D8 opens a JPEG and FF E1 is the segment that carries Exif, so the saved file must still
  // have its Exif block directly after the start.
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(frame->StatusText(), QString::fromUtf8("品質 85 で保存しました"));
}

TEST_F(ShellTest, TheRepairInPlaceSettingSavesInThePhotographsOwnCoding) {
  {
    // The block ends the QSettings object, which writes the value out before Start reads the
    // profile. The other tests that prepare settings use a block in the same way.
    QSettings settings("Orvanta", "Lumisan");
    settings.setValue("Save/m_bLosslessSave", 1);
  }
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  Trigger(frame, ID_RUN);  // the median filter changes every block
  Trigger(frame, ID_FILE_SAVE);
  // The status text tells which way the save went. With the setting off, the same run and save
  // report quality 85 instead, as in the test above.
  EXPECT_EQ(frame->StatusText(), QString::fromUtf8("元の量子化テーブルで再符号化して保存しました"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ShellTest, CommandLineNamesAreMadeFull) {
  const QString before = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(folder.Path()));
  CMainFrame* frame = Start({"photo.jpg"});
  // The working folder belongs to the whole process, so it is put back for the following tests. It
  // has to stay changed until Start returns, because the bare name is resolved against it.
  QDir::setCurrent(before);
  EXPECT_EQ(g_csFilePath.str(), photo);
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + photo));
}

TEST_F(ShellTest, FitAndActualSize) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(420, 320);  // a client area smaller than the 400 x 300 picture
  // Runs the event loop for a moment so that the new size reaches the layout and the view before
  // the scale and the client area are read. The waits after the other resizes do the same.
  QTest::qWait(20);
  Trigger(frame, ID_ACTUAL_SIZE);
  EXPECT_EQ(g_dScale, 1.0);
  EXPECT_FALSE(frame->Actions(ID_FIT_WINDOW).value(0)->isChecked());
  EXPECT_TRUE(frame->Actions(ID_ACTUAL_SIZE).value(0)->isChecked());
  Trigger(frame, ID_FIT_WINDOW);
  const CSize client = frame->ViewWidget()->ClientSize();
  // The smaller ratio wins, so that the whole picture is visible. A client area of 400 x 240, for
  // example, gives min(1.0, 0.8) = 0.8, and the picture is then 320 x 240.
  EXPECT_DOUBLE_EQ(g_dScale, std::min(client.cx / 400.0, client.cy / 300.0));
  EXPECT_LT(g_dScale, 1.0);
  EXPECT_TRUE(frame->Actions(ID_FIT_WINDOW).value(0)->isChecked());
}

// Navigation as in photo viewers: wheel, zoom steps, dragging.
class NavigationTest : public ShellTest {
 protected:
  // The photograph at actual size in a window smaller than it.
  CMainFrame* StartSmall() {
    CMainFrame* frame = Start({QString::fromStdString(photo)});
    frame->resize(360, 300);
    QTest::qWait(20);
    Trigger(frame, ID_ACTUAL_SIZE);
    return frame;
  }
  static QWidget* Viewport(CMainFrame* frame) { return frame->ViewWidget()->viewport(); }
  // The angle is in Qt's eighths of a degree, so 120 is one notch and a negative value turns
  // towards the user. The event goes to the viewport, where a scroll area receives its wheel
  // events.
  static void Wheel(CMainFrame* frame, QPoint at, int angle, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = Viewport(frame);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  }
  static void Mouse(CMainFrame* frame, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QWidget* viewport = Viewport(frame);
    // The held buttons describe the state after the event: a released button is no longer among
    // them, while a press or a move still has it. With the default NoButton a move is plain
    // hovering.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  // The picture point (in picture pixels) under a window point.
  static QPointF PictureAt(CMainFrame* frame, QPoint at) {
    // Reverses the drawing, where a window point is the origin plus the picture point times the
    // scale. With the origin at x = -40 and scale 2, window x 60 is picture x (60 + 40) / 2 = 50.
    // The result counts from the top-left corner of the picture and is not rounded.
    const CPoint origin = frame->View()->Geometry().Origin();
    return QPointF((at.x() - origin.x) / g_dScale, (at.y() - origin.y) / g_dScale);
  }
  static QString Pane(CMainFrame* frame, const char* name) {
    return frame->findChild<QLabel*>(name)->text();
  }
};

TEST_F(NavigationTest, TheWheelScrollsATenthOfTheViewAndZoomsWithCtrl) {
  CMainFrame* frame = StartSmall();
  const CSize client = frame->ViewWidget()->ClientSize();
  // The picture is 300 rows high at scale 1.0, so a higher client area would leave nothing to
  // scroll and the steps below would prove nothing.
  ASSERT_LT(client.cy, 300);
  frame->ScrollToOrigin();
  Wheel(frame, QPoint(50, 50), -120);  // one notch down
  // The step is a tenth of the client area in whole pixels: a height of 237 gives 23. The checks
  // that follow build on one another, so a wrong step here shows up in the later ones too.
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(0, client.cy / 10));
  Wheel(frame, QPoint(50, 50), -120, Qt::ShiftModifier);  // sideways
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(client.cx / 10, client.cy / 10));
  Wheel(frame, QPoint(50, 50), 120);
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(client.cx / 10, 0));
  QTest::keyClick(frame->ViewWidget(), Qt::Key_Down);  // the arrow keys step alike
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(client.cx / 10, client.cy / 10));

  // Ctrl + wheel: a zoom step per notch around the pointer; a touchpad's
  // smaller turns add up to one.
  const QPoint pointer(client.cx / 3, client.cy / 2);
  // Taken before the first zoom, so the comparison below covers both steps together and not just
  // the last one.
  const QPointF spot = PictureAt(frame, pointer);
  Wheel(frame, pointer, 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 1.5);
  // 60 is half a notch. The first half leaves the scale at 1.5, the second completes 120 and moves
  // it to 2.0.
  Wheel(frame, pointer, 60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 1.5);
  Wheel(frame, pointer, 60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 2.0);
  // Scroll positions are whole window pixels, so the spot cannot be held exactly. One picture
  // pixel of tolerance, two window pixels at this scale, covers the rounding of the two steps.
  EXPECT_NEAR(PictureAt(frame, pointer).x(), spot.x(), 1.0);
  EXPECT_NEAR(PictureAt(frame, pointer).y(), spot.y(), 1.0);
  EXPECT_FALSE(frame->View()->FitWindow());
  EXPECT_FALSE(frame->Actions(ID_ACTUAL_SIZE).value(0)->isChecked());
  EXPECT_EQ(Pane(frame, "paneZoom"), "200%");
}

TEST_F(NavigationTest, ZoomKeysStepAroundTheCentre) {
  CMainFrame* frame = StartSmall();
  frame->activateWindow();
  QWidget* target = frame->ViewWidget();
  const CSize client = frame->ViewWidget()->ClientSize();
  const QPoint centre(client.cx / 2, client.cy / 2);
  const QPointF spot = PictureAt(frame, centre);
  // The rows run in sequence and each starts from the scale the one before it left: 1.0, then 1.5,
  // 2.0, 1.5, 1.0 and 2/3. The last one is shown as 67%, so the pane rounds to whole percent.
  struct Step {
    Qt::Key key;
    double scale;
    const char* zoom;
  } steps[] = {{Qt::Key_Plus, 1.5, "150%"}, {Qt::Key_Plus, 2.0, "200%"}, {Qt::Key_Minus, 1.5, "150%"},
               {Qt::Key_Minus, 1.0, "100%"}, {Qt::Key_Minus, 2.0 / 3, "67%"}};
  for (const Step& step : steps) {
    QTest::keyClick(target, step.key);
    EXPECT_DOUBLE_EQ(g_dScale, step.scale) << step.zoom;
    EXPECT_EQ(Pane(frame, "paneZoom"), step.zoom);
    if (step.scale >= 1.0) {  // larger than the window: the centre spot stays
      EXPECT_NEAR(PictureAt(frame, centre).x(), spot.x(), 1.0) << step.zoom;
      EXPECT_NEAR(PictureAt(frame, centre).y(), spot.y(), 1.0) << step.zoom;
    }
  }
  EXPECT_EQ(Pane(frame, "panePictureSize"), "400 x 300");
  // The other panes keep their places in front of it.
  EXPECT_EQ(frame->statusBar()->findChildren<QLabel*>().size(), 4);
}

TEST_F(NavigationTest, FitAndActualSizeKeepTheSpotUnderThePointer) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(360, 300);
  frame->activateWindow();
  QTest::qWait(20);
  Trigger(frame, ID_FIT_WINDOW);
  ASSERT_LT(g_dScale, 1.0);
  // A point on the fitted picture, half across and three quarters down:
  // at actual size it can stay under the pointer.
  const CPoint origin = frame->View()->Geometry().Origin();
  const QPoint pointer(origin.x + int(200 * g_dScale), origin.y + int(225 * g_dScale));
  // Tells the view where the pointer is, as the key press that follows carries no position.
  Mouse(frame, QEvent::MouseMove, pointer);
  const QPointF spot = PictureAt(frame, pointer);
  QTest::keyClick(frame->ViewWidget(), Qt::Key_Colon);
  ASSERT_EQ(g_dScale, 1.0) << g_dScale;
  EXPECT_GT(frame->GetScrollPosition().x, 0);
  // On the fitted picture one window pixel covers more than one picture pixel, two of them at
  // scale 0.5. The pointer stands on whole window pixels, so the spot is allowed to be off by that
  // much.
  EXPECT_NEAR(PictureAt(frame, pointer).x(), spot.x(), 1.0 / 0.5);
  EXPECT_NEAR(PictureAt(frame, pointer).y(), spot.y(), 1.0 / 0.5);
  QTest::keyClick(frame->ViewWidget(), Qt::Key_Slash);
  EXPECT_TRUE(frame->View()->FitWindow());
  // A fitted picture lies wholly in the window, so the scroll position gained at actual size has
  // to return to zero.
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(NavigationTest, ASmallPictureIsCentredAndDraggingPans) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(900, 700);
  QTest::qWait(20);
  Trigger(frame, ID_ACTUAL_SIZE);
  CLumisanViewWidget* view = frame->ViewWidget();
  const CSize client = view->ClientSize();
  const CPoint origin = frame->View()->Geometry().Origin();
  // The space left over is halved in whole pixels. A client area of 880 x 600 puts the corner at
  // ((880 - 400) / 2, (600 - 300) / 2) = (240, 150).
  EXPECT_EQ(origin, CPoint((client.cx - 400) / 2, (client.cy - 300) / 2));
  const QImage shown = view->Render(view->viewport()->size());
  // The picture counts its rows from the bottom, so the top-left pixel on screen is row 299 of
  // 300. The mask removes the alpha byte that QImage adds, which the picture's own value lacks.
  // The pixel one column further left must already be the black surround.
  EXPECT_EQ(shown.pixel(origin.x, origin.y) & 0xFFFFFF, g_pImage->GetPixel(0, 299));
  EXPECT_EQ(shown.pixel(origin.x - 1, origin.y) & 0xFFFFFF, 0u);

  // The middle button drags the picture; so does the left one with space held.
  frame->resize(360, 300);
  QTest::qWait(20);
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::MiddleButton);
  Mouse(frame, QEvent::MouseMove, QPoint(60, 70), Qt::MiddleButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(60, 70), Qt::MiddleButton);
  // The picture follows the pointer, so the scroll position changes the opposite way: from (100,
  // 100) to (60, 70) is (-40, -30), which takes it from (0, 0) to (40, 30).
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(40, 30));
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(frame, QEvent::MouseMove, QPoint(90, 90), Qt::LeftButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(90, 90), Qt::LeftButton);
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(40, 30));  // a plain click does not drag
  // Space has to be down before the button is pressed and is let go after the button is released,
  // so the whole drag happens with it held.
  QTest::keyPress(view, Qt::Key_Space);
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(frame, QEvent::MouseMove, QPoint(120, 110), Qt::LeftButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(120, 110), Qt::LeftButton);
  QTest::keyRelease(view, Qt::Key_Space);
  // This drag goes right and down by (20, 10), which takes the position back from (40, 30) to (20,
  // 20).
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(20, 20));
}

TEST_F(ShellTest, MethodBoxUndoesTypedText) {
  CMainFrame* frame = Start();
  QComboBox* box = frame->MethodBox();
  EXPECT_EQ(box->currentText(), QString::fromUtf8("メディアンフィルタ"));
  // The box has a line edit that receives the keys, but its text must go on naming a method. The
  // three letters therefore leave the current entry standing and add no fourth item.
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
  // A value past 100 empties the bar instead of filling it, so progress that overshoots at the end
  // leaves no full bar behind.
  frame->SetProgress(104);  // the last row of a 100-row picture
  EXPECT_EQ(frame->Progress()->value(), 0);
  frame->SetStatusText("メディアンフィルタを実行しています");
  // SetStatusText gets plain char text, and the pane must show it read as UTF-8.
  EXPECT_EQ(frame->findChild<QLabel*>("pane111")->text(), QString::fromUtf8("メディアンフィルタを実行しています"));
}

TEST_F(ShellTest, RegistrationSliderLeftEndIsLevelOne) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->LevelLabel()->text(), "10");
  // The slider's zero stands for level 1. The dialog's logic, its label and the view each have to
  // hold the corrected value, not the raw position.
  dialog->Slider()->setValue(0);
  EXPECT_EQ(dialog->Logic().Level(), 1);
  EXPECT_EQ(dialog->LevelLabel()->text(), "1");
  EXPECT_EQ(frame->View()->Level(), 1);
  // Closing hides the dialog without destroying it, so the pointer remains usable and the same
  // dialog is shown again by the next command.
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
  dialog->PathEdit()->setText(QString::fromStdString(photo));
  ASSERT_TRUE(dialog->Logic().Histogram().has_value());
  QSlider* slider = dialog->Slider();
  // Marks the handle as held, as during a drag, so the checks in the loop cover the values before
  // release.
  slider->setSliderDown(true);
  // Starts left of the plot so that the first level passes. After that the marker has to move
  // strictly to the right with 5, 30 and 50.
  int lastX = -1;
  for (int level : {5, 30, 50}) {
    slider->setValue(level);
    EXPECT_EQ(dialog->Logic().ShownLevel(), level);
    const std::int64_t count = dialog->Logic().LiveDefectCount();
    // The count is worked out a second time straight from the histogram, so the live figure cannot
    // be left over from the level before.
    EXPECT_EQ(count, DefectsAboveLevel(*dialog->Logic().Histogram(), level));
    EXPECT_TRUE(dialog->DefectCountLabel()->text().contains(QString::number(count))) << level;
    // A daylight photograph has far more bright pixels than the limit.
    EXPECT_TRUE(dialog->DefectCountLabel()->text().contains(QString::fromUtf8("登録できません"))) << level;
    const int x = dialog->Histogram()->LevelX(level);
    EXPECT_GT(x, lastX);
    lastX = x;
  }
  slider->setSliderDown(false);
  // Levels 5, 30 and 50 were all refused above, so the lowest level that passes has to lie beyond
  // 50.
  EXPECT_GT(dialog->Logic().LowestPassingLevel(), 50);
  // The limit line stands above the floor and below the top of the plot.
  CDefectHistogram* plot = dialog->Histogram();
  // Window y grows downwards, so a larger count has a smaller y: 0 is the floor, 30000 lies above
  // it, and 400 * 300 = 120000, the count of every pixel in the photo, lies higher still.
  EXPECT_LT(plot->CountY(30000), plot->CountY(0));
  EXPECT_GT(plot->CountY(30000), plot->CountY(400 * 300));
  EXPECT_FALSE(plot->grab().isNull());
  dialog->reject();
  EXPECT_TRUE(dialog->DefectCountLabel()->text().isEmpty());
  // Shown again after an OK, it starts without the last file's evidence.
  dialog->PathEdit()->setText(QString::fromStdString(photo));
  // Hidden without reject, which would clear the evidence at once, as the check above shows. The
  // clearing must therefore come from showing the dialog again.
  dialog->hide();
  Trigger(frame, ID_REGISTER_DEFECTS);
  EXPECT_FALSE(dialog->Logic().Histogram().has_value());
  EXPECT_TRUE(dialog->DefectCountLabel()->text().isEmpty());
  dialog->reject();
}

TEST_F(ShellTest, BrowseRefusesFilesWithoutExif) {
  CMainFrame* frame = Start();
  Trigger(frame, ID_REGISTER_DEFECTS);
  CRegistrationDialog* dialog = frame->RegistrationDialog();
  const std::string plain = folder.File("plain.jpg");
  // The start of a JPEG, but with E0 in place of the E1 of an Exif segment. The space after it
  // also ends the hex escape. The temporary stream closes at the end of the statement, so the file
  // is complete before the dialog reads it.
  std::ofstream(plain, std::ios::binary) << "\xFF\xD8\xFF\xE0 no exif here";
  // Replaces the file dialog, which would block the test. The chooser refers to plain, so the
  // browse click has to happen while this test is still running.
  dialog->SetFileChooser([&](QWidget*) { return QString::fromStdString(plain); });
  QPushButton* browse = nullptr;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("参照(&B)")) browse = b;
  ASSERT_NE(browse, nullptr);
  browse->click();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("Exifファイルではありません。\n処理を中止します\n\n"));
  // The refused file must not stay in the path field, where a later OK could take it up.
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
  // Opening the photo from the card folder is what stores that folder in the profile. The program
  // is then ended and started again without a photo, so the folder can come from the stored
  // settings alone.
  Start({inCard});
  app.reset();
  CMainFrame* frame = Start();

  QString folderShown;
  QStringList filtersShown;
  // A modal dialog keeps control in its own event loop until it closes, so the answer has to be
  // queued before the command that opens it. The timer fires inside that loop, notes what the
  // dialog shows and rejects it. If no file dialog is active, nothing is noted and the comparison
  // fails.
  auto answerNextDialog = [&] {
    QTimer::singleShot(50, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        folderShown = dialog->directory().absolutePath();
        filtersShown = dialog->nameFilters();
        dialog->reject();
      }
    });
  };
  answerNextDialog();
  Trigger(frame, ID_FILE_OPEN);
  EXPECT_EQ(folderShown, card);
  EXPECT_EQ(filtersShown, QStringList({QString::fromUtf8("すべてのファイル (*)"),
                                       QString::fromUtf8("JPEGﾌｧｲﾙ (*.jpg *.jpeg)")}));

  // Without this the second check could pass on the folder noted from the first dialog.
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
  // RunGeneral does not return until the sheet closes, so the steps are queued first and run
  // inside its event loop. The other settings page tests work in the same way.
  QTimer::singleShot(0, [&] {
    auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
    EXPECT_TRUE(page->RightRadio()->isChecked());
    // 19 and 101 lie just outside 20 to 100, and abc is no number at all. The 20 entered
    // afterwards shows that the lower end itself is allowed.
    for (const char* refused : {"19", "101", "abc"}) {
      page->QualityEdit()->setText(refused);
      sheet.accept();
      EXPECT_TRUE(sheet.isVisible()) << refused;
    }
    // Kept before the valid value is entered, so the list holds just the refusals, one for each of
    // the three texts.
    seen = messages;
    page->QualityEdit()->setText("20");
    page->LeftRadio()->setChecked(true);
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunGeneral(&values));
  // Stops the test here if a refusal was silent, before seen[0] is read.
  ASSERT_EQ(seen.size(), 3);
  EXPECT_EQ(seen[0], QString::fromUtf8("20 から 100 までの整数を入力してください。"));
  EXPECT_EQ(values.jpegQuality, 20);
  EXPECT_FALSE(values.portraitRight);
}

TEST_F(ShellTest, SettingsPageCarriesTheRepairInPlaceChoice) {
  CMainFrame* frame = Start();
  // A first start has it off: saving behaves as it always has.
  EXPECT_FALSE(frame->View()->GetSettings().m_bLosslessSave);
  // Both directions are needed: a box that ignored the stored value, or a sheet that did not hand
  // the new one back, could pass for one starting state alone.
  for (bool stored : {false, true}) {
    CSetupPropertySheet sheet(&app->Profile(), frame);
    GeneralSettings values;
    values.backupFolder = "Original";
    values.losslessSave = stored;
    // Starts with the wrong answer, so the check after the sheet fails if the queued steps did not
    // run.
    bool shown = !stored;
    QTimer::singleShot(0, [&] {
      auto* page = static_cast<CSetupPropertyPage3*>(sheet.CurrentPage());
      shown = page->LosslessCheck()->isChecked();
      page->LosslessCheck()->setChecked(!stored);
      sheet.accept();
    });
    ASSERT_TRUE(sheet.RunGeneral(&values));
    EXPECT_EQ(shown, stored);
    EXPECT_EQ(values.losslessSave, !stored);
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
    // Each entry leads back to the photo's own folder: the empty text, a dot with or without
    // slashes, and Original/.., which goes down and up again. A copy kept there would have the
    // same path as the photo it should preserve.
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
  // The notice is stored with CR LF and shown with plain line feeds, so the expected text has its
  // line ends converted before the comparison.
  EXPECT_EQ(seen[0], QString::fromUtf8(kBackupFolderNotice).replace("\r\n", "\n"));
  EXPECT_EQ(values.backupFolder, "Backup");
}

TEST_F(ShellTest, WindowPlacementIsClampedAndSaved) {
  {
    QSettings settings("Orvanta", "Lumisan");
    // The values are out of range on purpose: 200 x 200 has to be raised to 400 x 300, and an x of
    // 100000, far off the screen, has to become 0.
    settings.setValue("Window/Window size cx", 200);
    settings.setValue("Window/Window size cy", 200);
    settings.setValue("Window/Window pos x", 100000);
  }
  CMainFrame* frame = Start();
  // Stored sizes are the window's outer size, frame included.
  EXPECT_EQ(frame->frameGeometry().width(), 400);
  EXPECT_EQ(frame->frameGeometry().height(), 300);
  EXPECT_EQ(frame->pos().x(), 0);
  frame->resize(450, 350);
  // Read before closing, because the outer size is what the profile must hold afterwards, not the
  // 450 x 350 given to resize.
  const QSize outer = frame->frameGeometry().size();
  frame->close();
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("Window/Window size cx").toInt(), outer.width());
  EXPECT_EQ(settings.value("Window/Window size cy").toInt(), outer.height());
  // Closing also wrote the view's settings.
  EXPECT_EQ(settings.value("Settings/m_nMethod").toInt(), kMethodMedian);
  // Nothing in this test sets the method or the quality, so closing stores the default values as
  // well.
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
  const CPoint corner = frame->View()->Geometry().Origin();
  // The screenshot covers the whole frame with its bars, so the picture's corner in the viewport
  // has to be converted to frame coordinates before pixels are read from the shot.
  const QPoint origin = view->viewport()->mapTo(frame, QPoint(corner.x, corner.y));
  QSet<QRgb> colours;
  // Takes every third pixel of a 100 x 100 square, 34 x 34 = 1156 samples. A flat area would give
  // a single colour, far from the more than 50 required.
  for (int y = 0; y < 100; y += 3)
    for (int x = 0; x < 100; x += 3) colours.insert(shot.pixel(origin.x() + x, origin.y() + y));
  EXPECT_GT(colours.size(), 50);

  // The menu bar: its text is drawn (dark and light pixels in its band).
  const QRect bar = frame->menuBar()->geometry();
  ASSERT_GT(bar.height(), 5);
  QSet<QRgb> menuColours;
  for (int y = bar.top(); y < bar.bottom(); ++y)
    for (int x = bar.left(); x < bar.left() + 200; ++x) menuColours.insert(shot.pixel(x, y));
  // A band without text would hold little more than its background colour. Drawn letters add their
  // own colour and the shades along their edges.
  EXPECT_GT(menuColours.size(), 3);

  // Black around the picture when it is smaller than the window.
  Trigger(frame, ID_ACTUAL_SIZE);
  frame->resize(900, 700);
  QTest::qWait(50);
  const QImage wide = view->Render(view->viewport()->size());
  // Two pixels in from the bottom-right corner, which a centred 400 x 300 picture does not reach
  // in this larger window.
  EXPECT_EQ(wide.pixel(wide.width() - 2, wide.height() - 2) & 0xFFFFFF, 0u);
}

TEST_F(ShellTest, EmptyWindowShowsTheWorkspaceColour) {
  CMainFrame* frame = Start();
  CLumisanViewWidget* view = frame->ViewWidget();
  const QImage image = view->Render(QSize(50, 50));
  EXPECT_EQ(image.pixel(40, 40), view->palette().color(QPalette::Dark).rgb());
  // Keeps the empty window distinct from the black surround of a picture. Without it, a palette
  // whose Dark colour is black would satisfy the check above.
  EXPECT_NE(image.pixel(40, 40) & 0xFFFFFF, 0u);
}

TEST_F(ShellTest, HelpThatCannotBeOpenedSaysSo) {
  CMainFrame* frame = Start();
  // Answers as a desktop that cannot open the address, so no browser is started and the failure
  // has to end in exactly one message.
  frame->SetUrlOpener([](const QUrl&) { return false; });
  Trigger(frame, ID_HELP_INDEX);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("オープンできません"));
}

TEST_F(ShellTest, AcceleratorsReachTheirCommands) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  // Shortcuts belong to the active window, so the frame is activated and given a moment before the
  // first key.
  frame->activateWindow();
  QTest::qWait(10);
  QWidget* target = frame->ViewWidget();
  QTest::keyClick(target, Qt::Key_Colon);
  EXPECT_FALSE(frame->View()->FitWindow());
  QTest::keyClick(target, Qt::Key_Slash);
  EXPECT_TRUE(frame->View()->FitWindow());
  QTest::keyClick(target, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_FALSE(frame->View()->FitWindow());
  QTest::keyClick(target, Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_TRUE(frame->View()->FitWindow());
  // The keypad's "*" as X11 delivers it: a key press that no shortcut took.
  QKeyEvent keypadStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
  // QTest's key clicks try the shortcuts first, while an event sent directly bypasses them. The
  // view's own key handling therefore has to catch this one.
  QApplication::sendEvent(target, &keypadStar);
  EXPECT_FALSE(frame->View()->FitWindow());

  // Undo answers to two key combinations, and each gets a fresh run so that there is something to
  // take back.
  Trigger(frame, ID_RUN);
  QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(g_bModified);
  Trigger(frame, ID_RUN);
  QTest::keyClick(target, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_FALSE(g_bModified);
}

// The desktop's keys beside the program's own: F5 reloads, Ctrl+Shift+S
// saves under a new name, Ctrl+Q quits through the save question.
TEST_F(ShellTest, DesktopKeysReachTheirCommands) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->activateWindow();
  QTest::qWait(10);
  QWidget* target = frame->ViewWidget();
  // F5 over unsaved work asks first; キャンセル keeps the work.
  Trigger(frame, ID_RUN);
  int asked = 0;
  YesNoCancel answer = YesNoCancel::Cancel;
  frame->SetYesNoCancelHandler([&](const QString&) {
    ++asked;
    return answer;
  });
  QTest::keyClick(target, Qt::Key_F5);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(g_bModified);
  answer = YesNoCancel::No;
  QTest::keyClick(target, Qt::Key_F5);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(g_bModified);

  Trigger(frame, ID_RUN);
  answer = YesNoCancel::Cancel;
  QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(frame->isVisible());

  QString dialogTitle;
  QTimer::singleShot(50, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialogTitle = dialog->windowTitle();
      dialog->close();
    }
  });
  QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogTitle, QString::fromUtf8("ファイルの保存"));
}

// In a narrow window the method bar takes a row of its own, so the method
// box stays in sight; a wide one puts it back beside the toolbar.
TEST_F(ShellTest, MethodBarWrapsInANarrowWindow) {
  CMainFrame* frame = Start();
  auto* toolBar = frame->findChild<QToolBar*>("toolbar128");
  QWidget* methodBar = frame->MethodBox()->parentWidget();
  // The third pass returns to the first width, which shows that the method bar goes back beside
  // the toolbar and does not stay on its own row.
  for (int width : {1000, 400, 1000}) {
    SCOPED_TRACE(width);
    frame->resize(width, 500);
    QTest::qWait(20);
    // The limit is worked out from the bars' own size hints, since their widths depend on font and
    // style. With hints of 500 and 200, for example, the bar wraps at 400 and not at 1000.
    const bool narrow = toolBar->sizeHint().width() + methodBar->sizeHint().width() > width;
    EXPECT_EQ(methodBar->y() > toolBar->y(), narrow);
    EXPECT_TRUE(frame->MethodBox()->isVisible());
    // Converted to frame coordinates so that contains tests the whole box: one cut off at the
    // right edge fails although Qt still calls it visible.
    const QRect box(frame->MethodBox()->mapTo(frame, QPoint(0, 0)), frame->MethodBox()->size());
    EXPECT_TRUE(frame->rect().contains(box)) << box.x() << " " << box.right();
  }
}

// Holding B, or the toggle, shows the picture before processing in place,
// at the same scale and scroll position; letting go shows the processed
// picture exactly as it was, and nothing was done to it meanwhile.
TEST_F(ShellTest, BeforeAndAfterShowInPlace) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->resize(300, 260);
  frame->activateWindow();
  QTest::qWait(20);
  Trigger(frame, ID_ACTUAL_SIZE);
  CLumisanViewWidget* view = frame->ViewWidget();
  // Both positions are away from zero, so a view that jumped back to the corner while showing the
  // original would be caught.
  view->horizontalScrollBar()->setValue(30);
  view->verticalScrollBar()->setValue(20);
  const QSize size = view->viewport()->size();
  const QImage before = view->Render(size);
  EXPECT_FALSE(Enabled(frame, ID_SHOW_ORIGINAL));
  Trigger(frame, ID_RUN);
  const QImage after = view->Render(size);
  // If the filter left the visible part as it was, the comparisons below could not tell the two
  // pictures apart, so the test stops here.
  ASSERT_NE(after, before);
  const CDib32 processed = *g_pImage;
  // Compares the global picture's pixels with those right after the run, to show that looking at
  // the original changed what was drawn and not the picture itself.
  auto unchanged = [&] {
    return std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits());
  };

  QTest::keyPress(view, Qt::Key_B);
  EXPECT_EQ(view->Render(size), before);
  EXPECT_EQ(view->ScrollPosition(), CPoint(30, 20));
  QTest::keyRelease(view, Qt::Key_B);
  EXPECT_EQ(view->Render(size), after);

  Trigger(frame, ID_SHOW_ORIGINAL);
  EXPECT_TRUE(frame->Actions(ID_SHOW_ORIGINAL).value(0)->isChecked());
  EXPECT_EQ(view->Render(size), before);
  Trigger(frame, ID_SHOW_ORIGINAL);
  EXPECT_EQ(view->Render(size), after);
  EXPECT_TRUE(unchanged());

  // Undo ends it: the next processing shows its own result.
  Trigger(frame, ID_SHOW_ORIGINAL);
  Trigger(frame, ID_EDIT_UNDO);
  EXPECT_FALSE(Enabled(frame, ID_SHOW_ORIGINAL));
  EXPECT_FALSE(frame->Actions(ID_SHOW_ORIGINAL).value(0)->isChecked());
  Trigger(frame, ID_RUN);
  // The filter gives the same pixels for the same input, so the second run must match the first
  // result. A toggle still in force would draw the picture from before processing.
  EXPECT_EQ(view->Render(size), after);
}

// After a dark-frame subtraction N and Shift+N visit each changed spot at
// actual size, round the end; the median filter, which changes everything,
// has none to visit.
TEST_F(ShellTest, ChangedSpotsAreVisitedAtActualSize) {
  // A flat grey photograph and a dark frame with two hot spots, as bitmaps
  // so that no compression blurs them.
  CDib32 grey;
  ASSERT_TRUE(grey.Resize(400, 300));
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) grey.SetPixel(c, r, 0x3C3C3C);
  CDib32 dark;
  ASSERT_TRUE(dark.Resize(400, 300));
  const CPoint hot[] = {{40, 30}, {360, 250}};  // from the top-left corner
  // Each spot is a block of 3 x 3 pixels. SetPixel counts rows from the bottom, so the centre 30
  // rows from the top lands in row 299 - 30 = 269.
  for (const CPoint& p : hot)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) dark.SetPixel(p.x + dx, 299 - (p.y + dy), 0xC8C8C8);
  CDibProcessor codec;
  const std::string flat = folder.File("flat.bmp");
  const std::string darkFile = folder.File("dark.bmp");
  ASSERT_TRUE(codec.Save(grey, flat.c_str(), 85));
  ASSERT_TRUE(codec.Save(dark, darkFile.c_str(), 85));
  {
    // Enters the dark frame as though it had been chosen in an earlier session. The bitmaps carry
    // no Exif model to compare with CAMERA, so the two Check values are switched off.
    QSettings settings("Orvanta", "Lumisan");
    settings.setValue("DarkFrame/m_csDarkFrameFileName", QString::fromStdString(darkFile));
    settings.setValue("DarkFrame/m_csDarkFrameModel", "CAMERA");
    settings.setValue("DarkFrame/m_nDarkFrameImageWidth", 400);
    settings.setValue("DarkFrame/m_nDarkFrameImageHeight", 300);
    settings.setValue("Check/m_bCCD_ModelCheck", 0);
    settings.setValue("Check/m_bCCD_SizeCheck", 0);
    settings.setValue("Settings/m_nMethod", kMethodDarkFrame);
  }
  CMainFrame* frame = Start({QString::fromStdString(flat)});
  frame->resize(320, 300);
  frame->activateWindow();
  QTest::qWait(20);
  CLumisanViewWidget* view = frame->ViewWidget();
  EXPECT_FALSE(Enabled(frame, ID_NEXT_CHANGE));
  Trigger(frame, ID_RUN);
  ASSERT_TRUE(g_bModified);
  ASSERT_TRUE(Enabled(frame, ID_NEXT_CHANGE));

  // At scale 1.0 picture and window pixels are the same size, so the visible part is a
  // viewport-sized rectangle that starts at the scroll position. At another scale this test would
  // not hold.
  auto shown = [&](const CPoint& p) {
    const CPoint scroll = view->ScrollPosition();
    return QRect(QPoint(scroll.x, scroll.y), view->viewport()->size()).contains(p.x, p.y);
  };
  struct Step {
    Qt::KeyboardModifiers modifiers;
    int spot;
  };
  // Two steps forward reach spots 0 and 1, the third passes the end and returns to 0, and the step
  // back from there passes the start and reaches 1.
  for (const Step& step : {Step{Qt::NoModifier, 0}, Step{Qt::NoModifier, 1},
                           Step{Qt::NoModifier, 0}, Step{Qt::ShiftModifier, 1}}) {
    QTest::keyClick(view, Qt::Key_N, step.modifiers);
    EXPECT_FALSE(frame->View()->FitWindow());
    EXPECT_EQ(g_dScale, 1.0);
    EXPECT_TRUE(shown(hot[step.spot])) << step.spot;
    // The spots are 360 - 40 = 320 columns apart and the window is 320 wide, so both cannot be in
    // view together. This check tells a visit to the right spot from one that merely shows a large
    // area.
    EXPECT_FALSE(shown(hot[1 - step.spot])) << step.spot;
  }

  Trigger(frame, ID_EDIT_UNDO);
  Trigger(frame, ID_METHOD_MEDIAN);
  Trigger(frame, ID_RUN);
  EXPECT_FALSE(Enabled(frame, ID_NEXT_CHANGE));
  EXPECT_FALSE(Enabled(frame, ID_PREV_CHANGE));
}

TEST_F(ShellTest, ToolbarButtonsWithoutHandlerAreDisabled) {
  CMainFrame* frame = Start();
  const QList<QAction*> unused = frame->Actions(ID_TOOLBAR_UNUSED);
  ASSERT_EQ(unused.size(), 4);
  EXPECT_EQ(unused[0]->text(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ"));
  // These states are read as they stand after start-up, without the refresh that Enabled makes.
  for (QAction* a : unused) EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(frame->Actions(ID_TOOLBAR_UNUSED2).value(0)->isEnabled());
  for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) EXPECT_FALSE(Enabled(frame, id)) << id;
  // The counter-check: a command that has a handler is on, so the refusals above do not come from
  // a frame with everything disabled.
  EXPECT_TRUE(Enabled(frame, ID_SETUP));
}

TEST_F(ShellTest, DroppedFilesOpenAndJoinTheRecentList) {
  CMainFrame* frame = Start();
  const std::string second = folder.File("second.jpg");
  fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/canon-s40.jpg", second);
  QMimeData mime;
  // Two files in one drop are opened in this order, so the second ends up on screen, recognisable
  // by its width of 480 instead of 400. It also heads the recent list, with the first one behind
  // it.
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  EXPECT_TRUE(frame->ViewWidget()->DropFiles(&mime));
  EXPECT_EQ(g_csFilePath.str(), second);
  EXPECT_EQ(g_pImage->GetWidth(), 480);
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), second);
  EXPECT_EQ(settings.value("Recent File List/File2").toString().toStdString(), photo);
}

TEST_F(ShellTest, RecentEntriesOpenAndVanishWhenTheFileIsGone) {
  const std::string gone = folder.File("gone.jpg");
  fs::copy_file(photo, gone);
  CMainFrame* frame = Start({QString::fromStdString(gone)});
  ASSERT_TRUE(frame->OpenDocumentFile(QString::fromStdString(photo)));
  // Lets pending work of the event loop finish before the recent menu is read.
  QCoreApplication::processEvents();
  QList<QAction*> entries = frame->RecentMenu()->actions();
  ASSERT_EQ(entries.size(), 2);
  // The newest file comes first, so the photo opened last is entry 0 and gone.jpg is entry 1.
  EXPECT_TRUE(entries[1]->text().endsWith("gone.jpg"));
  fs::remove(gone);
  entries[1]->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].endsWith(QString::fromUtf8("を開けませんでした。\n")));
  EXPECT_EQ(g_csFilePath.str(), photo);
  // The menu's actions are fetched again, because the pointers in entries may belong to a list
  // that has since been rebuilt. The entry of the missing file has to be gone after one failed
  // attempt.
  ASSERT_EQ(frame->RecentMenu()->actions().size(), 1);
  frame->RecentMenu()->actions()[0]->trigger();  // the file on screen: nothing happens
  EXPECT_EQ(messages.size(), 1);
}

TEST_F(ShellTest, WorkUnderWayRefusesWhatWouldReplaceThePicture) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  const std::string second = folder.File("second.jpg");
  fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/canon-s40.jpg", second);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});

  // A question during an open lets events through: a drop arriving then
  // must wait, not start a second open into the same picture.
  frame->View()->GetSettings().m_nMethod = kMethodDarkFrame;
  // The sample photo's model is E4600, as the dark-frame page test shows, so a dark frame
  // belonging to OTHER makes the reload ask.
  frame->View()->GetSettings().m_csDarkFrameModel = "OTHER";
  // Replaces the handler from Start. The drop is made while the question is open, in the middle of
  // the reload, and must be turned away there. The two checks read the states directly, so
  // commands have to be off already at that moment.
  frame->SetMessageHandler([&](bool question, const QString& text) {
    messages << text;
    if (question) {
      frame->ViewWidget()->DropFiles(&mime);
      EXPECT_FALSE(frame->Actions(ID_RUN).value(0)->isEnabled());
      EXPECT_FALSE(frame->MethodBox()->isEnabled());
    }
    return true;
  });
  Trigger(frame, ID_RELOAD);
  EXPECT_EQ(g_csFilePath.str(), photo);
  // The dropped file is 480 wide, so 400 shows that the picture still belongs to the path checked
  // above.
  EXPECT_EQ(g_pImage->GetWidth(), 400);
  EXPECT_TRUE(frame->MethodBox()->isEnabled());

  // The busy flag of the view refuses commands the same way.
  frame->View()->SetBusy(true);
  // RunCommand goes past the action's own state, where Trigger would be stopped by a disabled
  // action. The refusal therefore has to come from the busy flag.
  frame->RunCommand(ID_RUN);
  EXPECT_FALSE(g_bModified);
  frame->View()->SetBusy(false);
  // The mismatched dark frame from above is out of the way, so the same call now succeeds and
  // differs from the refused one in a way the flag can show.
  frame->View()->GetSettings().m_nMethod = kMethodMedian;
  frame->RunCommand(ID_RUN);
  EXPECT_TRUE(g_bModified);
}

TEST_F(ShellTest, WorkThatThrowsLeavesTheFrameReady) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  // The exception has to come out of RunWork unchanged, and the working state must be reset on the
  // way. Otherwise the commands would stay off for the rest of the session.
  EXPECT_THROW(frame->RunWork([] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_FALSE(frame->IsWorking());
  EXPECT_TRUE(Enabled(frame, ID_RUN));
  // A true result shows that the next job is accepted after the failed one.
  EXPECT_TRUE(frame->RunWork([] {}));
}

TEST_F(ShellTest, PrintsWhatTheViewDraws) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string pdf = folder.File("print.pdf");
  printer.setOutputFileName(QString::fromStdString(pdf));
  frame->PrintOn(&printer);
  // A PDF page without an image is far smaller than this, so the file size is enough to tell that
  // the picture was printed.
  EXPECT_GT(fs::file_size(pdf), 10000u);  // the picture is in it
}

TEST_F(ShellTest, PrintPreviewShowsThePicture) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  QPrinter printer;
  QPrintPreviewWidget preview(&printer);
  // The preview asks for its pages through this signal, so PrintOn draws on the preview just as it
  // does on paper.
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, frame, &CMainFrame::PrintOn);
  preview.resize(600, 800);
  preview.show();
  preview.updatePreview();
  QTest::qWait(50);
  // The middle of the picture's place on the page shows the photograph, not
  // the preview's grey showing through.
  const QImage shot = preview.grab().toImage();
  QSet<QRgb> colours;
  // Takes 25 x 25 = 625 samples from a square of 100 pixels. Plain grey or an empty page would
  // give one colour or very few.
  for (int y = 150; y < 250; y += 4)
    for (int x = 250; x < 350; x += 4) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 50);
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
    // The sheet must stay open with the unusable file still entered. The valid path follows in the
    // same run, which is why exactly one message is expected at the end.
    sheet.accept();
    EXPECT_TRUE(sheet.isVisible());
    page->FileBox()->setEditText(QString::fromStdString(photo));
    sheet.accept();
  });
  ASSERT_TRUE(sheet.RunDarkFrame(&choice));
  EXPECT_EQ(messages, QStringList{QString::fromUtf8("ダークフレーム画像を指定してください")});
  // Only the file was given, so the model, width and height were taken from the photo itself when
  // the sheet closed.
  EXPECT_EQ(choice.model, "E4600");
  EXPECT_EQ(choice.width, 400);
  EXPECT_EQ(choice.height, 300);
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("DarkFrame/csDarkFrameFileArray 20").toString().toStdString(), photo);
}

TEST_F(ShellTest, DarkFramePageBrowsesWithTheSheetsChooser) {
  CMainFrame* frame = Start();
  CSetupPropertySheet sheet(&app->Profile(), frame);
  // The chooser belongs to the sheet and is used by the page's browse button. It returns the photo
  // directly, so the click comes back without a dialog to answer.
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
  // The name goes both ways: it selects the entry shown at first and receives the one chosen. It
  // starts as the second entry so that index 0 is a real change.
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
  // Shrinks or grows the window to its preferred size, draws it into an image and requires more
  // than 100 x 50 pixels, so an empty layout is noticed. Files are written only if the variable is
  // set.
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
    // Queued before the Run call below, which blocks until the reject. The references to sheet and
    // kind stay valid because that call returns within the same pass of the loop.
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
  CStaticLink link("https://example.invalid/");
  int opened = 0;
  // The opener refers to this variable, so changing it later switches the same link from failure
  // to success without installing another opener.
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
  // The count includes the failed attempt: one failure and two successes make 3. A visited link
  // therefore still opens.
  EXPECT_EQ(opened, 3);
  EXPECT_EQ(link.Colour(), QColor(CStaticLink::kVisited));
  EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

// Qt's own texts follow the Japanese interface: the questions' buttons and
// the file dialogs are not left in English.
// アプリケーションの終了 and closing the window ask the question opening asks,
// with キャンセル that keeps everything; a saved picture asks nothing. The
// title shows unsaved work with "*" after the name.
TEST_F(ShellTest, QuittingWithUnsavedWorkAsksFirst) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  const QString title = QString::fromStdString("Lumisan - " + photo);
  const std::string original = ReadBytes(photo);
  QStringList asked;
  // Each question is recorded and cancelled, so the unsaved picture has to survive both ways of
  // leaving that follow.
  frame->SetYesNoCancelHandler([&](const QString& text) {
    asked << text;
    return YesNoCancel::Cancel;
  });
  Trigger(frame, ID_RUN);
  EXPECT_EQ(frame->windowTitle(), title + "*");
  Trigger(frame, ID_EDIT_UNDO);
  EXPECT_EQ(frame->windowTitle(), title);
  Trigger(frame, ID_RUN);
  EXPECT_EQ(frame->windowTitle(), title + "*");

  Trigger(frame, ID_APP_EXIT);
  EXPECT_TRUE(frame->isVisible());
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  const QString question = QString::fromStdString(photo) + QString::fromUtf8("\nは変更されています。\n保存しますか？\n\n");
  // One question from the menu command and one from closing the window. A second question for the
  // same attempt would make the list longer and fail here.
  EXPECT_EQ(asked, QStringList({question, question}));
  EXPECT_TRUE(g_bModified);
  EXPECT_EQ(ReadBytes(photo), original);

  Trigger(frame, ID_FILE_SAVE);
  EXPECT_EQ(frame->windowTitle(), title);
  Trigger(frame, ID_APP_EXIT);
  EXPECT_FALSE(frame->isVisible());
  // Still two: after the save there is nothing to lose, so the last exit asked nothing.
  EXPECT_EQ(asked.size(), 2);
}

// A termination signal quits at once although work is unsaved: nobody may
// be there to answer. The settings are still written.
TEST_F(ShellTest, ATerminationSignalQuitsWithoutAsking) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  int asked = 0;
  frame->SetYesNoCancelHandler([&](const QString&) {
    ++asked;
    return YesNoCancel::Cancel;
  });
  // Switches fitting off, so the 0 read from the profile at the end shows that the state of this
  // session was written.
  Trigger(frame, ID_ACTUAL_SIZE);
  Trigger(frame, ID_RUN);
  QuitOnTerminationSignals();
  // Raised from inside the event loop, because the timer cannot fire before exec runs. Should the
  // signal fail to end the loop, the second timer does so after ten seconds with code 1, and the
  // check on exec fails instead of hanging.
  QTimer::singleShot(0, [] { ::raise(SIGTERM); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  // Signal handlers belong to the process, so the default handling is put back for the tests that
  // follow.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(QSettings("Orvanta", "Lumisan").value("Settings/m_bFitWindow").toInt(), 0);
}

TEST_F(ShellTest, QuestionsAnswerInJapanese) {
  // The window itself is not used. The call starts the program, so that the boxes below are built
  // with the button texts it provides.
  Start();
  QMessageBox box(QMessageBox::Question, "Lumisan", "?", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("はい(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("いいえ(&N)"));
  QMessageBox three(QMessageBox::Question, "Lumisan", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(three.button(QMessageBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
}

// The program itself, ended by a termination signal as at logout or
// shutdown: the settings are written back as on closing the window.
TEST(ProgramProcess, ATerminationSignalStillWritesTheSettings) {
  CTempFolder home;
  const std::string photo = home.File("photo.jpg");
  fs::copy_file(LUMISAN_SAMPLE, photo);
  const std::string conf = home.File("Orvanta/Lumisan.conf");
  // Prepared before fork: the child only calls exec.
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "LUMISAN_HOME=" + home.Path(),
                               "XDG_CONFIG_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path()};
  // The pointers lead into the strings of env, so env must not change until the child has called
  // exec. The null pointer ends the list, and the child gets these four variables in place of the
  // parent's environment.
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // exec does not return if it succeeds. After a failure _exit ends the child at once, so the
  // copied test program does not run its own exit handlers or carry on with the tests.
  if (pid == 0) {
    ::execle(LUMISAN_PROGRAM, "lumisan", photo.c_str(), static_cast<char*>(nullptr), envp.data());
    ::_exit(127);
  }
  // Opening the photo adds it to the recent files; the file shows up once
  // the event loop runs.
  for (int i = 0; i < 200 && ReadBytes(conf).find("File1=") == std::string::npos; ++i) QTest::qWait(50);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The two macros separate a normal exit from death by the signal. A program that left SIGTERM to
  // its default handling would end without an exit code and fail here.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string written = ReadBytes(conf);
  EXPECT_NE(written.find("m_nMethod=3"), std::string::npos) << written;
  // QSettings writes a space in a key as %20 in its INI files, so the raw text is searched for in
  // that form.
  EXPECT_NE(written.find("Window%20size%20cx="), std::string::npos) << written;
}

// A child process with its own environment; the strings are prepared
// before fork, so the child only calls exec.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env) {
  // The parameters are copies, so exec can be given writable pointers into them, and they live
  // until this function returns.
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  // The first argument is also the file to run, and execve does not search PATH, so it has to be a
  // full path.
  if (pid == 0) {
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  // In the parent this is the child's id, or -1 if fork failed. Stop accepts both.
  return pid;
}

void Stop(pid_t pid) {
  // kill would take 0 as the caller's process group and -1 as every process it may signal, so the
  // id of a failed Spawn must not get that far. Otherwise the process is asked to end and then
  // collected, so that none is left behind.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// What a shell command prints, or "" when it cannot run.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// Under a real window manager, which adds its frame after the window is
// mapped and maximises windows itself: what a run saves is where the next
// run puts the window, so it stays where the user left it however often
// the program starts; a maximised window comes back maximised and keeps
// its normal rectangle apart; a stored rectangle hanging off the screen
// comes back wholly on it.
TEST(ProgramProcess, WindowPlacementComesBackAsSavedUnderAWindowManager) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xprop"})
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  int displayPipe[2];
  ASSERT_EQ(::pipe(displayPipe), 0);
  const pid_t server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(displayPipe[1]),
                              "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                             {});
  ::close(displayPipe[1]);
  char number[16] = {};
  const ssize_t got = ::read(displayPipe[0], number, sizeof number - 1);
  ::close(displayPipe[0]);
  ASSERT_GT(got, 0);
  const std::string displayName = ":" + std::string(number, std::strcspn(number, "\n"));
  const std::string display = "DISPLAY=" + displayName;
  CTempFolder home;
  const pid_t wm = Spawn({"/usr/bin/openbox"}, {display, "HOME=" + home.Path()});
  QTest::qWait(500);

  const std::string photo = home.File("photo.jpg");
  fs::copy_file(LUMISAN_SAMPLE, photo);
  const std::string conf = home.File("Orvanta/Lumisan.conf");
  struct Stored {
    int left, top, width, height, maximized;
  };
  const auto store = [&](const Stored& p) {
    QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
    settings.setValue("Window/Window pos x", p.left);
    settings.setValue("Window/Window pos y", p.top);
    settings.setValue("Window/Window size cx", p.width);
    settings.setValue("Window/Window size cy", p.height);
    settings.setValue("Window/Window maximized", p.maximized);
  };
  // One run of the program; what it saved, and the window manager's state
  // of its window while it ran.
  const auto run = [&](std::string* state) {
    {
      QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
      settings.remove("Recent File List");
    }
    const pid_t program =
        Spawn({LUMISAN_PROGRAM, photo},
              {display, "QT_QPA_PLATFORM=xcb", "HOME=" + home.Path(), "LUMISAN_HOME=" + home.Path(),
               "XDG_CONFIG_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path()});
    // The recent list is written once the photo is open; the window is
    // framed soon after.
    for (int i = 0; i < 200 && ReadBytes(conf).find("File1=") == std::string::npos; ++i)
      QTest::qWait(50);
    QTest::qWait(1000);
    const std::string active = Capture("xprop -display " + displayName + " -root _NET_ACTIVE_WINDOW");
    const std::size_t id = active.find("0x");
    if (id != std::string::npos)
      *state = Capture("xprop -display " + displayName + " -id " + active.substr(id, active.find_first_of(", \n", id) - id) +
                       " _NET_WM_STATE");
    Stop(program);
    QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
    return Stored{settings.value("Window/Window pos x").toInt(), settings.value("Window/Window pos y").toInt(),
                  settings.value("Window/Window size cx").toInt(), settings.value("Window/Window size cy").toInt(),
                  settings.value("Window/Window maximized").toInt()};
  };
  const auto expectStored = [](const Stored& got, const Stored& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.maximized, want.maximized);
  };

  store({120, 90, 640, 480, 0});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::string state;
    expectStored(run(&state), {120, 90, 640, 480, 0});
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
  }
  // Quitting a maximised window keeps the normal rectangle.
  store({120, 90, 640, 480, 1});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i + 10);
    std::string state;
    expectStored(run(&state), {120, 90, 640, 480, 1});
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  }
  // Hanging over the right and bottom edges: moved in as far as it takes.
  store({1000, 900, 640, 480, 0});
  std::string state;
  expectStored(run(&state), {1280 - 640, 1024 - 480, 640, 480, 0});
  Stop(wm);
  Stop(server);
}

TEST(AboutBox, ShowsNameVersionAndLink) {
  CAboutDialog about;
  EXPECT_EQ(about.windowTitle(), QString::fromUtf8("Lumisanのバージョン情報"));
  QStringList texts;
  // Collects the texts of all labels, so the version is found wherever it stands in the layout.
  for (QLabel* l : about.findChildren<QLabel*>()) texts << l->text();
  EXPECT_TRUE(texts.contains("Version 1.0"));
  EXPECT_EQ(about.Link()->text(), HomePageAddress());
  // The window's icon is the installed one, built into the program.
  const QList<QSize> sizes = ProgramIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(16, 16)) && sizes.contains(QSize(256, 256))) << sizes.size();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0) return RUN_ALL_TESTS();
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The settings of the tests never touch the user's own.
  CTempFolder config;
  ::setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
  // Kept outside the block so that the application is destroyed before main returns. The temporary
  // settings folder was created earlier and outlives it, so settings written late still go there.
  int result = 0;
  {
    QApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
