/*
 * Exercises regions, drawing and the in-memory window by reading back single points and pixels.
 * Region tests ask which points lie inside; drawing tests select pens and brushes into a CDC,
 * draw, then inspect the surface beneath it. The window tests follow a CDC from GetDC to its
 * release and read what the window recorded. Right and bottom edges are exclusive throughout.
 */
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/wnd.h>

#include <gtest/gtest.h>

#include <random>

TEST(CRgn, PointCircleIsAnElevenPixelDiscAroundThePoint) {
  const POINT p{40, 30};
  CRgn circle;
  // The +6 makes the exclusive edge leave p.x + 5 inside: x runs from 35 to 45, eleven pixels
  // centred on 40.
  circle.CreateEllipticRgn(p.x - 5, p.y - 5, p.x + 6, p.y + 6);
  RECT box;
  EXPECT_EQ(circle.GetRgnBox(&box), COMPLEXREGION);
  EXPECT_EQ(CRect(box), CRect(p.x - 5, p.y - 5, p.x + 6, p.y + 6));
  for (int d = -5; d <= 5; ++d) {
    EXPECT_TRUE(circle.PtInRegion(p.x + d, p.y)) << d;
    EXPECT_TRUE(circle.PtInRegion(p.x, p.y + d)) << d;
  }
  EXPECT_FALSE(circle.PtInRegion(p.x + 6, p.y));
  EXPECT_FALSE(circle.PtInRegion(p.x - 6, p.y));
  EXPECT_FALSE(circle.PtInRegion(p.x - 5, p.y - 5));  // corners are outside the disc
  EXPECT_FALSE(circle.PtInRegion(p.x + 5, p.y + 5));
  // Symmetric about the point.
  for (int dy = -6; dy <= 6; ++dy)
    for (int dx = -6; dx <= 6; ++dx)
      EXPECT_EQ(circle.PtInRegion(p.x + dx, p.y + dy), circle.PtInRegion(p.x - dx, p.y - dy));
}

TEST(CRgn, PolygonFillRuleDecidesTheOverlap) {
  // Two overlapping squares traced as one outline, both counter-clockwise:
  // the overlap winds twice, so WINDING fills it and ALTERNATE does not.
  const POINT pts[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                       {10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  CRgn winding, alternate;
  winding.CreatePolygonRgn(pts, 10, WINDING);
  alternate.CreatePolygonRgn(pts, 10, ALTERNATE);
  EXPECT_TRUE(winding.PtInRegion(15, 15));
  EXPECT_FALSE(alternate.PtInRegion(15, 15));
  EXPECT_TRUE(alternate.PtInRegion(5, 5));
  EXPECT_TRUE(alternate.PtInRegion(25, 25));
  // This point is within the bounding box of the outline but in neither square, so no fill rule
  // includes it.
  EXPECT_FALSE(winding.PtInRegion(25, 5));
  EXPECT_FALSE(winding.PtInRegion(20, 5));  // right edge excluded
  EXPECT_TRUE(winding.PtInRegion(19, 5));
}

TEST(CRgn, UnionTestsBothPartsAndRebuildsCleanly) {
  CRgn a, b, both;
  a.CreateRectRgn(0, 0, 10, 10);
  b.CreateEllipticRgn(20, 20, 31, 31);
  EXPECT_EQ(both.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
  EXPECT_TRUE(both.PtInRegion(5, 5));
  EXPECT_TRUE(both.PtInRegion(25, 25));
  // Lies in the gap between the two parts, though inside their joint bounding box, so testing the
  // box alone would wrongly accept it.
  EXPECT_FALSE(both.PtInRegion(15, 15));
  RECT box;
  both.GetRgnBox(&box);
  EXPECT_EQ(CRect(box), CRect(0, 0, 31, 31));
  // Combining leaves the source region a as the simple rectangle it was.
  EXPECT_EQ(a.GetRgnBox(&box), SIMPLEREGION);

  // The same object is emptied and then created again; the old parts must not survive, which the
  // last check at (5, 5) proves.
  both.DeleteObject();
  EXPECT_EQ(both.GetSafeHandle(), nullptr);
  EXPECT_FALSE(both.PtInRegion(5, 5));
  both.CreateRectRgn(100, 100, 101, 101);
  EXPECT_TRUE(both.PtInRegion(100, 100));
  EXPECT_FALSE(both.PtInRegion(5, 5));
}

TEST(CDC, LineExcludesItsEndPointAndBoxesTheirRightAndBottomEdge) {
  CPixelSurface s(20, 20);
  CDC dc(&s);
  CPen red(PS_SOLID, 1, RGB(255, 0, 0));
  dc.SelectObject(&red);
  dc.MoveTo(2, 2);
  // Draws x = 2 to 5. The end point stays unpainted but still becomes the current position.
  dc.LineTo(6, 2);
  // The surface keeps red in the high byte, whereas RGB() puts it in the low byte, so the colour
  // is converted on drawing.
  EXPECT_EQ(s.Pixel(2, 2), 0xFF0000u);
  EXPECT_EQ(s.Pixel(5, 2), 0xFF0000u);
  EXPECT_EQ(s.Pixel(6, 2), 0u);
  EXPECT_EQ(dc.GetCurrentPosition(), CPoint(6, 2));

  CBrush blue(RGB(0, 0, 255));
  dc.SelectObject(&blue);
  // Covers x 10 to 13 and y 10 to 12. The red pen is still selected, so it draws the outline
  // around the blue fill.
  dc.Rectangle(10, 10, 14, 13);
  EXPECT_EQ(s.Pixel(10, 10), 0xFF0000u);  // outline
  EXPECT_EQ(s.Pixel(13, 12), 0xFF0000u);
  EXPECT_EQ(s.Pixel(11, 11), 0x0000FFu);  // fill
  EXPECT_EQ(s.Pixel(14, 11), 0u);
  EXPECT_EQ(s.Pixel(11, 13), 0u);
}

TEST(CDC, XorDrawingTwiceRestoresEveryPixel) {
  CPixelSurface s(64, 64);
  // The fixed seed gives the same noise on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) s.SetPixel(x, y, rng() & 0xFFFFFF);
  const CPixelSurface before = s;

  CDC dc(&s);
  for (int width = 1; width <= 3; ++width) {
    CPen pen(PS_SOLID, width, RGB(0, 255, 255));
    CBrush brush(RGB(255, 0, 255));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.SetROP2(R2_XORPEN);
    const POINT line[] = {{3, 3}, {40, 9}, {20, 50}, {3, 3}, {60, 60}};
    // XOR undoes itself when each shape toggles the same pixels the same number of times in both
    // passes. Shapes may overlap, since only the total per pixel counts.
    for (int pass = 0; pass < 2; ++pass) {
      dc.Polyline(line, 5);
      dc.Ellipse(10, 10, 21, 21);
      dc.Ellipse(30, 5, 62, 25);
      dc.Rectangle(5, 40, 30, 60);
      dc.Arc(30, 30, 60, 60, 60, 45, 45, 30);
      if (pass == 0) {
        // Guards against a test that passes because nothing was drawn. The diagonal to (60, 60)
        // and the first ellipse's fill both reach this pixel: 0x00FFFF ^ 0xFF00FF = 0xFFFF00, so
        // it still differs.
        EXPECT_NE(s.Pixel(15, 15), before.Pixel(15, 15));
      }
    }
    // pen and brush die at the end of this loop body, so the earlier objects go back into the dc
    // first.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    dc.SetROP2(R2_COPYPEN);
  }
  // Compared once after all three widths, so a mismatch may come from any of them.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(s.Pixel(x, y), before.Pixel(x, y)) << x << "," << y;
}

TEST(CDC, EllipseFillsInsideItsOutlineAndStockObjectsSwap) {
  CPixelSurface s(30, 30, 0x123456);
  CDC dc(&s);
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  // Needed below to restore the brush, so the test stops here if it is null.
  ASSERT_NE(oldBrush, nullptr);
  dc.Ellipse(0, 0, 11, 11);
  EXPECT_EQ(s.Pixel(5, 5), 0x123456u);  // null brush leaves the inside alone
  EXPECT_EQ(s.Pixel(5, 0), 0u);         // black stock pen on the outline
  dc.SelectObject(oldBrush);            // the white stock brush again
  dc.Ellipse(15, 15, 26, 26);
  EXPECT_EQ(s.Pixel(20, 20), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(20, 15), 0u);
  // The corner of the bounding box is outside the ellipse, so the background remains.
  EXPECT_EQ(s.Pixel(15, 15), 0x123456u);
}

TEST(CSurfaceWnd, RecordsWhatTheLibrariesAsk) {
  CSurfaceWnd wnd(100, 50);
  // Calls go through the base class, as a library that knows only CWnd would make them.
  CWnd& w = wnd;
  CDC* dc = w.GetDC();
  EXPECT_EQ(wnd.OpenDCs(), 1);
  dc->SetPixel(1, 1, RGB(1, 2, 3));
  // The window deletes dc here, so it must not be used afterwards; the pixel stays because it was
  // drawn on the window's surface.
  w.ReleaseDC(dc);
  EXPECT_EQ(wnd.OpenDCs(), 0);
  EXPECT_EQ(wnd.Surface().Pixel(1, 1), 0x010203u);
  // With no arguments this asks for the whole client area with erasing, as the first record shows.
  w.Invalidate();
  RECT r{1, 2, 3, 4};
  w.InvalidateRect(&r, FALSE);
  ASSERT_EQ(wnd.Invalidations().size(), 2u);
  EXPECT_TRUE(wnd.Invalidations()[0].wholeClient);
  EXPECT_TRUE(wnd.Invalidations()[0].erase);
  EXPECT_FALSE(wnd.Invalidations()[1].erase);
  EXPECT_EQ(wnd.Invalidations()[1].rect, CRect(1, 2, 3, 4));
  w.SetClassCursor(IDC_SIZEALL);
  EXPECT_EQ(w.GetClassCursor(), IDC_SIZEALL);
  RECT client;
  w.GetClientRect(&client);
  EXPECT_EQ(CRect(client), CRect(0, 0, 100, 50));
}

TEST(CWindowDCScope, GivesTheContextBackAndIsEmptyWithoutAWindow) {
  CSurfaceWnd wnd(10, 10);
  {
    // The scope takes a CDC from the window and releases it when the block ends, which brings the
    // open count back to 0.
    CWindowDCScope scope(&wnd);
    ASSERT_NE(scope.get(), nullptr);
    EXPECT_EQ(wnd.OpenDCs(), 1);
  }
  EXPECT_EQ(wnd.OpenDCs(), 0);
  EXPECT_EQ(CWindowDCScope(nullptr).get(), nullptr);
}
