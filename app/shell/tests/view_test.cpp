// The picture in the window: scale, navigation, before and after, the
// changed spots, drawing and printing.
#include "shell/tests/shell_test_support.h"

namespace {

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

TEST_F(NavigationTest, TheWheelScrollsATenthOfTheViewAndZoomsWithCtrl) {
  CMainFrame* frame = StartSmall();
  const CSize client = frame->ViewWidget()->ClientSize();
  ASSERT_LT(client.cy, 300);
  frame->ScrollToOrigin();
  Wheel(frame, QPoint(50, 50), -120);  // one notch down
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
  const QPointF spot = PictureAt(frame, pointer);
  Wheel(frame, pointer, 120, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 1.5);
  Wheel(frame, pointer, 60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 1.5);
  Wheel(frame, pointer, 60, Qt::ControlModifier);
  EXPECT_DOUBLE_EQ(g_dScale, 2.0);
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
  // progress, status, message, pointer, size, zoom
  EXPECT_EQ(frame->statusBar()->findChildren<QLabel*>().size(), 6);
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
  Mouse(frame, QEvent::MouseMove, pointer);
  const QPointF spot = PictureAt(frame, pointer);
  QTest::keyClick(frame->ViewWidget(), Qt::Key_Colon);
  ASSERT_EQ(g_dScale, 1.0) << g_dScale;
  EXPECT_GT(frame->GetScrollPosition().x, 0);
  EXPECT_NEAR(PictureAt(frame, pointer).x(), spot.x(), 1.0 / 0.5);
  EXPECT_NEAR(PictureAt(frame, pointer).y(), spot.y(), 1.0 / 0.5);
  QTest::keyClick(frame->ViewWidget(), Qt::Key_Slash);
  EXPECT_TRUE(frame->View()->FitWindow());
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
  EXPECT_EQ(origin, CPoint((client.cx - 400) / 2, (client.cy - 300) / 2));
  const QImage shown = view->Render(view->viewport()->size());
  EXPECT_EQ(shown.pixel(origin.x, origin.y) & 0xFFFFFF, g_pImage->GetPixel(0, 299));
  EXPECT_EQ(shown.pixel(origin.x - 1, origin.y) & 0xFFFFFF, 0u);

  // The middle button drags the picture; so does the left one with space held.
  frame->resize(360, 300);
  QTest::qWait(20);
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::MiddleButton);
  Mouse(frame, QEvent::MouseMove, QPoint(60, 70), Qt::MiddleButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(60, 70), Qt::MiddleButton);
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(40, 30));
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(frame, QEvent::MouseMove, QPoint(90, 90), Qt::LeftButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(90, 90), Qt::LeftButton);
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(40, 30));  // a plain click does not drag
  QTest::keyPress(view, Qt::Key_Space);
  Mouse(frame, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
  Mouse(frame, QEvent::MouseMove, QPoint(120, 110), Qt::LeftButton);
  Mouse(frame, QEvent::MouseButtonRelease, QPoint(120, 110), Qt::LeftButton);
  QTest::keyRelease(view, Qt::Key_Space);
  EXPECT_EQ(frame->GetScrollPosition(), CPoint(20, 20));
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
  view->horizontalScrollBar()->setValue(30);
  view->verticalScrollBar()->setValue(20);
  const QSize size = view->viewport()->size();
  const QImage before = view->Render(size);
  EXPECT_FALSE(Enabled(frame, ID_SHOW_ORIGINAL));
  Trigger(frame, ID_RUN);
  const QImage after = view->Render(size);
  ASSERT_NE(after, before);
  const CDib32 processed = *g_pImage;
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
  for (const CPoint& p : hot)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) dark.SetPixel(p.x + dx, 299 - (p.y + dy), 0xC8C8C8);
  CDibProcessor codec;
  const std::string flat = folder.File("flat.bmp");
  const std::string darkFile = folder.File("dark.bmp");
  ASSERT_TRUE(codec.Save(grey, flat.c_str(), 85));
  ASSERT_TRUE(codec.Save(dark, darkFile.c_str(), 85));
  {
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

  auto shown = [&](const CPoint& p) {
    const CPoint scroll = view->ScrollPosition();
    return QRect(QPoint(scroll.x, scroll.y), view->viewport()->size()).contains(p.x, p.y);
  };
  struct Step {
    Qt::KeyboardModifiers modifiers;
    int spot;
  };
  for (const Step& step : {Step{Qt::NoModifier, 0}, Step{Qt::NoModifier, 1},
                           Step{Qt::NoModifier, 0}, Step{Qt::ShiftModifier, 1}}) {
    QTest::keyClick(view, Qt::Key_N, step.modifiers);
    EXPECT_FALSE(frame->View()->FitWindow());
    EXPECT_EQ(g_dScale, 1.0);
    EXPECT_TRUE(shown(hot[step.spot])) << step.spot;
    EXPECT_FALSE(shown(hot[1 - step.spot])) << step.spot;
    EXPECT_EQ(frame->StatusText(), QString::fromUtf8("修正箇所 %1 / 2").arg(step.spot + 1));
    // A yellow ring around the spot, clear of its pixels.
    const QImage screen = view->Render(view->viewport()->size());
    const CPoint scroll = view->ScrollPosition();
    const CPoint origin = frame->View()->Geometry().Origin();
    const QPoint at(hot[step.spot].x - scroll.x + origin.x, hot[step.spot].y - scroll.y + origin.y);
    for (int d = -1; d <= 1; ++d) EXPECT_NE(screen.pixel(at.x() + d, at.y()) & 0xFFFFFFu, 0xFFFF00u);
    const std::optional<CRect> ring = frame->View()->VisitedSpotRing();
    ASSERT_TRUE(ring.has_value());
    EXPECT_GT(ring->Width(), 3 * 2);
    int yellow = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) yellow += (screen.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u;
    EXPECT_GT(yellow, 20);
  }

  // The median lists its spots too: the pixels it changed by more than the
  // threshold (on the flat photo, the corner its outside zeros darken).
  Trigger(frame, ID_EDIT_UNDO);
  EXPECT_FALSE(Enabled(frame, ID_NEXT_CHANGE));
  Trigger(frame, ID_METHOD_MEDIAN);
  Trigger(frame, ID_RUN);
  ASSERT_TRUE(g_bModified);
  EXPECT_TRUE(Enabled(frame, ID_NEXT_CHANGE));
  EXPECT_TRUE(Enabled(frame, ID_PREV_CHANGE));
  EXPECT_GE(frame->View()->ChangedSpotCount(), 1);
  QTest::keyClick(view, Qt::Key_N);
  EXPECT_TRUE(frame->StatusText().startsWith(QString::fromUtf8("修正箇所 1 / ")));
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
  const QPoint origin = view->viewport()->mapTo(frame, QPoint(corner.x, corner.y));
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

TEST_F(ShellTest, PrintsWhatTheViewDraws) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  const std::string pdf = folder.File("print.pdf");
  printer.setOutputFileName(QString::fromStdString(pdf));
  frame->PrintOn(&printer);
  EXPECT_GT(fs::file_size(pdf), 10000u);  // the picture is in it
}

TEST_F(ShellTest, PrintPreviewShowsThePicture) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  QPrinter printer;
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested, frame, &CMainFrame::PrintOn);
  preview.resize(600, 800);
  preview.show();
  preview.updatePreview();
  QTest::qWait(50);
  // The middle of the picture's place on the page shows the photograph, not
  // the preview's grey showing through.
  const QImage shot = preview.grab().toImage();
  QSet<QRgb> colours;
  for (int y = 150; y < 250; y += 4)
    for (int x = 250; x < 350; x += 4) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 50);
}

}  // namespace
