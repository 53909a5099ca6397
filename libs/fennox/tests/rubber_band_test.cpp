// The XOR rubber band: after a press and any number of steps the window
// shows the picture, XOR the feature as it was at the press, XOR the feature
// as it is now; every state in between has cancelled out.
#include <fennox/fennox.h>

#include <initializer_list>

#include "marker_host.h"

using namespace fennox_test;

namespace {

// XOR with this inverts green and blue and keeps red: 0x181E22 becomes 0x18E1DD, and a second pass
// brings 0x181E22 back.
constexpr COLORREF kCyan = RGB(0, 255, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Drags from press through the moves and checks the window against the
// pictures of the press-time and the final state. picture(marker) draws
// the marker's current state with the selected pen and brush.
template <class Marker, class Picture>
void ExpectRubberBand(Marker& marker, Host& host, CPoint press, int expectedSlot,
                      std::initializer_list<CPoint> moves, COLORREF colour, Picture picture) {
  const CPixelSurface untouched = host.wnd.Surface();
  // Must be drawn before the press and the moves change the marker. It goes to a surface of its
  // own, so the window stays as it was.
  const CPixelSurface atPress = XorPicture(colour, [&](CDC* dc) { picture(marker, dc); });
  marker.OnLButtonDown(0, press);
  ASSERT_EQ(marker.m_nSelect, expectedSlot);
  for (CPoint p : moves) marker.OnMouseMove(0, p);
  const CPixelSurface now = XorPicture(colour, [&](CDC* dc) { picture(marker, dc); });
  // The first step erases a picture that was never on the window: with states S0, S1, S2 the
  // passes are S0 ^ S1, then S1 ^ S2, which leaves S0 ^ S2. Both pictures come from the marker
  // itself, so this ties the drawing to its state and does not judge where the drag led.
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), XorCombine(untouched, atPress, now)), "");
  EXPECT_EQ(host.wnd.OpenDCs(), 0) << "every device context was released";
  EXPECT_TRUE(host.wnd.Invalidations().empty()) << "no repaint before the release";

  // The release repeats the last move's point, so it adds no motion; without moves it falls back
  // to the press.
  marker.OnLButtonUp(0, moves.size() ? *(moves.end() - 1) : press);
  // A full repaint with erase is what clears the XOR remains. The assert also guards the reads of
  // element 0 below.
  ASSERT_EQ(host.wnd.Invalidations().size(), 1u);
  EXPECT_TRUE(host.wnd.Invalidations()[0].wholeClient);
  EXPECT_TRUE(host.wnd.Invalidations()[0].erase);
  EXPECT_EQ(marker.m_nSelect, -1);
}

template <class Marker>
void OutlineAndDots(Marker& m, CDC* dc) {
  m.DrawBoundary(dc);
  m.DrawMarkAndLine(dc, m.m_ptPoint);
}

auto FacePicture = [](CUserFace& f, CDC* dc) {
  f.DrawBoundary(dc);
  f.DrawMarkAndLine(dc, f.m_ptCurrent);
};
auto EyePicture = [](CUserLeftEye& e, CDC* dc) {
  e.GetBoundary(dc);
  e.DrawMarkAndLine(dc, e.m_ptCurrent);
};
auto MouthPicture = [](CUserMouth& m, CDC* dc) {
  m.GetBoundary(dc);
  m.DrawMarkAndLine(dc, m.m_ptCurrent);
};
auto NosePicture = [](CUserNose& n, CDC* dc) {
  n.GetBoundary(dc);
  n.DrawMarkAndLine(dc, n.m_ptCurrent);
};

// A copied DragCase still refers to the same move points, which live only as long as the array the
// case was first written in. Keep cases in a local array that outlives the loop.
struct DragCase {
  const char* name;
  CPoint press;
  int slot;
  std::initializer_list<CPoint> moves;
};

TEST(RubberBand, FaceDrags) {
  // The picture covers all the dots, so the temple's partner is checked along with the grabbed
  // point. The last contour step is a single pixel, where old and new outline nearly coincide.
  const DragCase cases[] = {
      {"cheek point", {230, 622}, 2, {{235, 630}, {250, 640}, {251, 641}}},
      {"left temple, the right one follows", {162, 376}, 0, {{160, 380}, {150, 395}}},
      {"right temple", {538, 376}, 6, {{545, 370}}},
      {"whole contour", {350, 550}, CUserFace::kOutlineSlot, {{355, 547}, {362, 540}, {362, 541}}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a window without repaint requests or XOR remains, and the release at its end
    // adds a request.
    Host host;
    CUserFace face;
    face.Create(&host.wnd, 0);
    ExpectRubberBand(face, host, c.press, c.slot, c.moves, kCyan, FacePicture);
  }
}

TEST(RubberBand, EyeDrags) {
  // Slots 0 to 7 lie on the lids and 8 to 11 on the brow. The thickness moves include x steps, 239
  // to 260, that the marker must drop. The brow end finishes at 323, the peak's own height, so
  // their height difference becomes zero.
  const DragCase cases[] = {
      {"left corner with its twin", {223, 385}, 0, {{220, 388}, {214, 392}}},
      {"lower lid point", {283, 390}, 5, {{285, 395}, {286, 399}}},
      {"brow peak reshapes the marks", {239, 323}, 9, {{245, 318}, {250, 312}}},
      {"thickness point, vertically only", {239, 308}, 11, {{250, 300}, {260, 296}}},
      {"brow end level with the peak", {206, 342}, 8, {{206, 330}, {206, 323}}},
      {"whole eye", {265, 380}, CUserLeftEye::kEyeSlot, {{268, 378}, {275, 371}}},
      {"whole brow", {270, 330}, CUserLeftEye::kBrowSlot, {{272, 325}, {280, 322}}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    Host host;
    CUserLeftEye eye;
    eye.Create(&host.wnd, 0);
    ExpectRubberBand(eye, host, c.press, c.slot, c.moves, kCyan, EyePicture);
  }
}

TEST(RubberBand, MouthAndNoseDrags) {
  // Covers a point that takes others along in x only, one that drops its own x part, and a press
  // inside the outline that moves everything.
  const DragCase mouthCases[] = {
      {"centre takes the lips sideways", {350, 567}, 4, {{355, 569}, {362, 570}}},
      {"lip top, vertically only", {350, 549}, 1, {{357, 545}, {360, 540}}},
      {"whole mouth", {320, 575}, CUserMouth::kOutlineSlot, {{322, 578}, {330, 580}}},
  };
  for (const DragCase& c : mouthCases) {
    SCOPED_TRACE(c.name);
    Host host;
    CUserMouth mouth;
    mouth.Create(&host.wnd, 0);
    ExpectRubberBand(mouth, host, c.press, c.slot, c.moves, kCyan, MouthPicture);
  }
  const DragCase noseCases[] = {
      {"wing point with its mirror partner", {299, 466}, 1, {{303, 468}, {310, 470}}},
      {"bottom centre", {350, 511}, 4, {{352, 515}, {349, 520}}},
      {"whole nose", {350, 480}, CUserNose::kOutlineSlot, {{347, 483}, {340, 490}}},
  };
  for (const DragCase& c : noseCases) {
    SCOPED_TRACE(c.name);
    Host host;
    CUserNose nose;
    nose.Create(&host.wnd, 0);
    ExpectRubberBand(nose, host, c.press, c.slot, c.moves, kCyan, NosePicture);
  }
}

TEST(RubberBand, EarDragIsMagenta) {
  Host host;
  CUserRightEar ear;
  ear.Create(&host.wnd);
  // The lambda is needed because the bare name of a function template cannot be deduced as
  // Picture.
  ExpectRubberBand(ear, host, CPoint(571, 493), 3, {{580, 490}, {590, 488}}, kMagenta,
                   [](CUserRightEar& e, CDC* dc) { OutlineAndDots(e, dc); });
}

// While the face is dragged, the host moves the other features along.
TEST(RubberBand, FeaturesFollowingTheFace) {
  Host host;
  CUserFace face;
  CUserRightEye eye;
  CUserMouth mouth;
  CUserNose nose;
  CUserLeftEar ear;
  face.Create(&host.wnd, 0);
  eye.Create(&host.wnd, 0);
  mouth.Create(&host.wnd, 0);
  nose.Create(&host.wnd, 0);
  ear.Create(&host.wnd);
  const CPoint eyeStart = eye.m_ptCurrent[0], mouthStart = mouth.m_ptCurrent[4];
  const CPoint noseStart = nose.m_ptCurrent[9], earStart = ear.m_ptPoint[2];
  const CPoint browMarkStart = eye.m_ptBrowMark[1];

  // The face's and the eye's rubber bands, each leaving its picture at the
  // first position and its picture now.
  const CPixelSurface untouched = host.wnd.Surface();
  // The picture lambdas read the marker when called, so the same one gives the start picture now
  // and the current one after the moves.
  auto facePicture = [&] { return XorPicture(kCyan, [&](CDC* dc) { FacePicture(face, dc); }); };
  const CPixelSurface faceAtStart = facePicture();
  auto eyePicture = [&] {
    return XorPicture(kCyan, [&](CDC* dc) {
      eye.GetBoundary(dc);
      eye.DrawMarkAndLine(dc, eye.m_ptCurrent);
    });
  };
  const CPixelSurface atStart = eyePicture();

  face.OnLButtonDown(0, CPoint(350, 550));
  for (CPoint p : {CPoint(354, 548), CPoint(360, 541)}) {
    // The returned value is the step since the previous move: (4, -2), then (6, -7), together (10,
    // -9). Feeding running totals to the eye would move it by (14, -11).
    const CPoint delta = face.OnMouseMove(0, p);
    eye.OnMouseMoveByFace(delta);
  }
  const CPixelSurface faceOnly = XorCombine(untouched, faceAtStart, facePicture());
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), XorCombine(faceOnly, atStart, eyePicture())), "");
  EXPECT_EQ(eye.m_ptCurrent[0], eyeStart + CPoint(10, -9));
  EXPECT_EQ(eye.m_ptBrowMark[1], browMarkStart + CPoint(10, -9)) << "marks follow";
  EXPECT_EQ(eye.m_ptStart[0], CPoint(392, 387)) << "start points stay";

  // Mouth and nose get the same steps by hand, and only after the window check above, because
  // their own drawing is not part of the expected picture.
  for (CPoint delta : {CPoint(4, -2), CPoint(6, -7)}) {
    mouth.OnMouseMoveByFace(delta);
    nose.OnMouseMoveByFace(delta);
  }
  EXPECT_EQ(mouth.m_ptCurrent[4], mouthStart + CPoint(10, -9));
  EXPECT_EQ(mouth.m_ptCenterMark[2], mouth.m_ptCurrent[4]) << "marks follow";
  EXPECT_EQ(nose.m_ptCurrent[9], noseStart + CPoint(10, -9));
  EXPECT_EQ(nose.PtInRegion(nose.m_ptCurrent[9]), 9);

  // An ear moves without drawing anything.
  const CPixelSurface beforeEar = host.wnd.Surface();
  ear.OnMouseMoveByFace(CPoint(10, -9));
  EXPECT_EQ(ear.m_ptPoint[2], earStart + CPoint(10, -9));
  EXPECT_EQ(ear.PtInRegion(ear.m_ptPoint[2]), 2);
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), beforeEar), "");
  EXPECT_EQ(host.wnd.OpenDCs(), 0);
  EXPECT_TRUE(host.wnd.Invalidations().empty());
}

// Each step's erase pass must undo exactly what the previous draw pass drew.
TEST(RubberBand, DrawingAStepTwiceRestoresEveryPixel) {
  Host host;
  CUserLeftEye eye;
  eye.Create(&host.wnd, 2);
  const CPixelSurface untouched = host.wnd.Surface();
  CDC dc(&host.wnd.Surface());
  // Sets up by hand what a move would: the reference at the old place and point 9 already advanced
  // by (6, -4).
  eye.m_ptDragRef = eye.m_ptCurrent[9];
  eye.m_ptCurrent[9] += CPoint(6, -4);
  eye.TrickDrawMarks(&dc, CPoint(6, -4), 9);
  // Without this check, a step that draws nothing would pass the next one.
  EXPECT_NE(FirstDifference(host.wnd.Surface(), untouched), "");
  eye.TrickDrawMarks(&dc, CPoint(6, -4), 9);
  EXPECT_EQ(FirstDifference(host.wnd.Surface(), untouched), "");
  EXPECT_EQ(dc.GetROP2(), R2_COPYPEN) << "the caller's raster mode comes back";
}

}  // namespace
