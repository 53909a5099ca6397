/*
 * Drives the setting marker and the plausibility check against a host window and reads the effects
 * back from the window's pixels, invalidation list, class cursor and open DC count. Marker tests
 * initialize with a layout code, then send button and mouse messages in the order down, move, up,
 * because a move or release has a drag to act on only after a grab. Plausibility tests start from
 * one flat array of 46 default points, displace a few, load it through SetRawData and read the
 * match flags and the overall result. Flat indices in that array identify the points, so the order
 * in which it is assembled matters throughout.
 */
#include <fennox/fennox.h>

#include <algorithm>
#include <set>
#include <vector>

#include "marker_host.h"

using namespace fennox_test;

namespace {

TEST(ImageSettingMarker, InitializeLoadsTheLayoutAndClearsTheDragFields) {
  struct Case {
    int code;
    CPoint p0, p1;
  };
  // Codes 1 and 9 differ only in the first point's y, 174 against 170, so mixing up the two
  // layouts fails here.
  for (const Case& c : {Case{1, {124, 174}, {200, 170}}, Case{2, {268, 118}, {304, 117}},
                        Case{3, {69, 142}, {115, 143}}, Case{9, {124, 170}, {200, 170}}}) {
    Host host;
    CImageSettingUser marker;
    marker.Initialize(&host.wnd, c.code);
    EXPECT_EQ(marker.m_ptPoint[0], c.p0) << c.code;
    EXPECT_EQ(marker.m_ptPoint[1], c.p1) << c.code;
    EXPECT_EQ(marker.m_ptDragRef, CPoint(-1, -1));
    EXPECT_EQ(marker.m_ptDragStart, CPoint(-1, -1));
    EXPECT_EQ(marker.m_nSelect, -1);
    EXPECT_EQ(marker.m_nSpare, -1);
  }
}

TEST(ImageSettingMarker, DragRepaintsThroughTheHost) {
  Host host;
  CImageSettingUser marker;
  marker.Initialize(&host.wnd, 0);
  const CPixelSurface untouched = host.wnd.Surface();
  // Initialize already leaves -1 here, so a different value is planted to show that the button
  // press itself resets it.
  marker.m_nSpare = 5;
  marker.OnLButtonDown(0, CPoint(126, 171));
  EXPECT_EQ(marker.m_nSpare, -1);
  ASSERT_EQ(marker.m_nSelect, 0);
  EXPECT_EQ(marker.m_ptDragRef, CPoint(124, 170)) << "the circle's centre, not the mouse";
  // The point jumps to the mouse position and does not keep the grab offset. The press was 2 right
  // and 1 below the centre, so keeping that offset would give (126, 171) instead of (128, 172).
  marker.OnMouseMove(0, CPoint(128, 172));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_FENNOX_SETTING) << "the hover test comes before the step";
  EXPECT_EQ(marker.m_ptPoint[0], CPoint(128, 172));
  marker.OnMouseMove(0, CPoint(140, 180));
  EXPECT_EQ(marker.m_ptPoint[0], CPoint(140, 180));
  ASSERT_EQ(host.wnd.Invalidations().size(), 2u);
  for (const auto& inv : host.wnd.Invalidations()) {
    EXPECT_FALSE(inv.wholeClient);
    EXPECT_EQ(inv.rect, CRect(0, 0, 640, 480));
    EXPECT_FALSE(inv.erase);
  }
  marker.OnLButtonUp(0, CPoint(140, 180));
  // Must be an ASSERT, since index 2 is read next. Two moves and one release make three entries;
  // the press adds none.
  ASSERT_EQ(host.wnd.Invalidations().size(), 3u);
  EXPECT_TRUE(host.wnd.Invalidations()[2].wholeClient);
  EXPECT_TRUE(host.wnd.Invalidations()[2].erase);
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), untouched), "") << "no rubber band of its own";
  EXPECT_EQ(host.wnd.OpenDCs(), 0);

  // The drag has ended, so this move changes the cursor but must not repaint. The final count of 3
  // covers both this move and the release after it.
  marker.OnMouseMove(0, CPoint(10, 10));
  EXPECT_EQ(host.wnd.GetClassCursor(), IDC_ARROW);
  marker.OnLButtonUp(0, CPoint(10, 10));
  EXPECT_EQ(host.wnd.Invalidations().size(), 3u) << "a release without a grab repaints nothing";
}

TEST(ImageSettingMarker, Drawing) {
  Host host;
  CImageSettingUser marker;
  marker.Initialize(&host.wnd, 0);
  CDC dc(&host.wnd.Surface());
  marker.DrawMarkAndLine(&dc);
  EXPECT_EQ(host.wnd.Surface().Pixel(160, 170), 0x00FF00u) << "green line";
  EXPECT_EQ(host.wnd.Surface().Pixel(124, 170), 0xFF0000u) << "red dot";
  EXPECT_EQ(host.wnd.Surface().Pixel(124 - 5, 170), 0x00FF00u) << "green outline";

  // The XOR feedback for a host: twice restores, and leaves the stock black
  // brush and the caller's pen selected.
  const CPixelSurface drawn = host.wnd.Surface();
  CPen* pen = dc.GetCurrentPen();
  // Set by hand because no button press precedes the feedback drawing in this test.
  marker.m_ptDragRef = CPoint(130, 160);
  marker.TrickDrawMarks(&dc, 0);
  // Without this check, a call that draws nothing would also pass the restore test below.
  EXPECT_NE(FirstDifference(host.wnd.Surface(), drawn), "");
  marker.TrickDrawMarks(&dc, 0);
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), drawn), "");
  EXPECT_EQ(dc.GetCurrentPen(), pen);
  // The second DC exists only to obtain the stock black brush for comparison; nothing is drawn on
  // its one-pixel surface.
  CPixelSurface scratch(1, 1);
  CDC other(&scratch);
  other.SelectStockObject(BLACK_BRUSH);
  EXPECT_EQ(dc.GetCurrentBrush(), other.GetCurrentBrush());
}

// The 46 points of the default layouts of every feature marker.
std::vector<POINT> DefaultFeaturePoints() {
  CSurfaceWnd wnd(10, 10);
  CUserLeftEye left;
  CUserRightEye right;
  CUserNose nose;
  CUserMouth mouth;
  CUserFace face;
  left.Create(&wnd, 0);
  right.Create(&wnd, 0);
  nose.Create(&wnd, 0);
  mouth.Create(&wnd, 0);
  face.Create(&wnd, 0);
  std::vector<POINT> q;
  auto append = [&q](const auto& points) {
    for (const CPoint& p : points) q.push_back(p);
  };
  // The append order fixes the flat indices: left eye 0-11, right eye 12-23, nose 24-33, mouth
  // 34-38, face 39-45. Thus 42 is face point 3, the chin, and 37 is mouth point 3.
  append(left.m_ptCurrent);
  append(right.m_ptCurrent);
  append(nose.m_ptCurrent);
  append(mouth.m_ptCurrent);
  append(face.m_ptCurrent);
  return q;
}

// A flag of 0 marks an offender; a point in order keeps 1.
std::set<int> Offending(const CUserTrueOrFalse& check) {
  std::set<int> out;
  for (int i = 0; i < CUserTrueOrFalse::kPoints; ++i)
    if (check.m_nMatch[i] == 0) out.insert(i);
  return out;
}

struct Move {
  // Index into the flat 46-point array; the target is an absolute position, not a displacement.
  int index;
  POINT to;
};

struct PlausibilityCase {
  const char* name;
  std::vector<Move> moves;
  std::set<int> offending;
};

TEST(PlausibilityCheck, RulesOverTheFeatureLayout) {
  // The two temple cases pin the limit: 167 - 162 = 5 passes, while 166 - 162 = 4 flags both the
  // brow end 8 and the temple 39. A brow inside its eye flags the brow point alone.
  const PlausibilityCase cases[] = {
      {"default layouts", {}, {}},
      // Rule 2: the leftmost left-eye point (brow end 8, x 206) must lie more
      // than 5 pixels right of the left temple (x 162).
      {"left eye 5 pixels inside the temple", {{8, {167, 342}}}, {}},
      {"left eye 4 pixels inside the temple", {{8, {166, 342}}}, {8, 39}},
      {"right eye beyond the right temple", {{22, {534, 342}}}, {22, 45}},
      {"brow inside its eye", {{9, {265, 380}}}, {9}},
      {"right brow inside its eye", {{21, {430, 378}}}, {21}},
      // Two eye points share the lowest y: the smaller index is compared, and
      // of the two highest nose points (0 and 9) the first.
      {"eyes too low, tied", {{5, {283, 420}}, {18, {417, 420}}}, {5, 24}},
      {"nose too low", {{35, {350, 515}}}, {27, 35}},
      {"mouth on the chin", {{42, {350, 600}}}, {37, 42}},
      {"nose top inside region T", {{24, {265, 378}}}, {5, 24}},
  };
  const std::vector<POINT> defaults = DefaultFeaturePoints();
  // SetRawData receives a bare pointer without a length, so a wrong count must stop the test
  // before any indexing.
  ASSERT_EQ(defaults.size(), 46u);
  for (const PlausibilityCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case keeps one case's moves out of the next.
    std::vector<POINT> q = defaults;
    for (const Move& m : c.moves) q[m.index] = m.to;
    Host host;
    CUserTrueOrFalse check;
    check.SetRawData(&host.wnd, q.data());
    EXPECT_EQ(Offending(check), c.offending);
    EXPECT_EQ(check.m_nResult, c.offending.empty() ? 1 : 0);
    EXPECT_EQ(check.m_pOwner, &host.wnd);
  }
}

TEST(PlausibilityCheck, IsMatchKeepsFlagsUntilSetRawData) {
  std::vector<POINT> q = DefaultFeaturePoints();
  q[8] = POINT{150, 342};
  Host host;
  CUserTrueOrFalse check;
  check.SetRawData(&host.wnd, q.data());
  ASSERT_EQ(check.m_nResult, 0);
  // Writes the stored point directly, bypassing SetRawData. The position is valid again, yet the
  // old flags for 8 and 39 remain.
  check.m_ptFeature[8] = CPoint(206, 342);
  EXPECT_EQ(check.IsMatch(), 0) << "flags are not reset by IsMatch";
  EXPECT_EQ(Offending(check), (std::set<int>{8, 39}));
  q[8] = POINT{206, 342};
  check.SetRawData(&host.wnd, q.data());
  EXPECT_EQ(check.m_nResult, 1);

  CUserTrueOrFalse copy(check);
  CUserTrueOrFalse assigned;
  assigned = check;
  // Copies share the owner pointer, not a window of their own, so the host must outlive them.
  for (const CUserTrueOrFalse* c : {&copy, &assigned}) {
    EXPECT_EQ(c->m_pOwner, &host.wnd);
    EXPECT_EQ(c->m_ptFeature[8], CPoint(206, 342));
    EXPECT_EQ(c->m_nResult, 1);
  }
  CUserTrueOrFalse fresh;
  EXPECT_EQ(fresh.m_ptFeature[45], CPoint(0, 0));
  // Flags start at 1, so an object without data counts as matching.
  EXPECT_EQ(fresh.m_nMatch[45], 1);
  EXPECT_EQ(fresh.m_nResult, 1);
  fresh.Draw(0);  // no owner yet: nothing to draw on
}

TEST(PlausibilityCheck, OffendingPointsBlinkRedAndBlue) {
  std::vector<POINT> q = DefaultFeaturePoints();
  Host host;
  CUserTrueOrFalse check;
  check.SetRawData(&host.wnd, q.data());
  const CPixelSurface untouched = host.wnd.Surface();
  check.Draw(0);
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), untouched), "") << "nothing offends";

  q[42] = POINT{350, 600};  // the chin, and mouth point 37 at (350, 594)
  check.SetRawData(&host.wnd, q.data());
  check.Draw(0);
  EXPECT_EQ(host.wnd.Surface().Pixel(350 - 5, 600), 0xFF0000u);
  // Drawn over the red ring with no repaint between, so the same pixel turning blue shows that the
  // phase picks the colour.
  check.Draw(1);
  EXPECT_EQ(host.wnd.Surface().Pixel(350 - 5, 600), 0x0000FFu);
  EXPECT_EQ(host.wnd.Surface().Pixel(350 + 4, 594), 0x0000FFu) << "both offenders ring";
  EXPECT_EQ(host.wnd.Surface().Pixel(350, 630), untouched.Pixel(350, 630));
  EXPECT_EQ(host.wnd.OpenDCs(), 0);
}

}  // namespace
