// The facemark host driven like a user: synthetic mouse events on the
// canvas and the boxes (offscreen platform), then the libraries' public
// points and the pixels on screen.
#include "drawn_face.h"
#include "main_window.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

QPoint ToQt(POINT p) { return {p.x, p.y}; }

// Press at `from`, move there in a few steps, release.
void Drag(QWidget* widget, QPoint from, QPoint delta, Qt::MouseButton button = Qt::LeftButton) {
  // Intermediate positions are rounded: a delta of (-7, 4) goes through (-2, 1) and (-5, 3) to
  // (-7, 4). The last move already reaches the end point, so the release adds no movement.
  constexpr int kSteps = 3;
  QTest::mousePress(widget, button, Qt::NoModifier, from);
  for (int i = 1; i <= kSteps; ++i) QTest::mouseMove(widget, from + delta * i / kSteps);
  QTest::mouseRelease(widget, button, Qt::NoModifier, from + delta);
}

// FaceSession::AllPoints (ears 0-13, left eye 14-25, right eye 26-37, nose
// 38-47, mouth 48-52, face 53-59), then the setting marker's two points.
constexpr int kSettingIndex = FaceSession::kAllPoints;
// With 60 feature points the setting marker takes indices 60 and 61, which makes 62 in total.
constexpr int kPointCount = kSettingIndex + 2;

// A snapshot by value, so that a test can compare the points before and after a drag.
std::vector<POINT> AllPoints(const FaceSession& session) {
  std::vector<POINT> points(kPointCount);
  session.AllPoints(points.data());
  points[kSettingIndex] = session.setting.m_ptPoint[0];
  points[kSettingIndex + 1] = session.setting.m_ptPoint[1];
  return points;
}

// Only the five features named or defaulted here are meant to be passed; one without its own case,
// such as an ear, would get a region of the face.
const CRgn& SlotRegion(const FaceSession& s, Feature feature, int slot) {
  switch (feature) {
    case Feature::LeftEye: return s.leftEye.m_rgnSlot[slot];
    case Feature::RightEye: return s.rightEye.m_rgnSlot[slot];
    case Feature::Nose: return s.nose.m_rgnSlot[slot];
    case Feature::Mouth: return s.mouth.m_rgnSlot[slot];
    default: return s.face.m_rgnSlot[slot];
  }
}

// A point where a press grabs the whole feature: inside its outline region
// and nowhere the host gives precedence to.
QPoint WholeFeaturePoint(FaceSession& s, Feature feature, int slot) {
  // The middle of the bounding box may lie on a handle or outside a curved region, so the search
  // starts there and widens square by square up to 39 pixels away. HitTest decides, so the point
  // found is one where a real press would take this slot. (-1, -1) means that none was found, and
  // the caller has to check for it.
  RECT box;
  SlotRegion(s, feature, slot).GetRgnBox(&box);
  const CPoint centre((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  for (int r = 0; r < 40; ++r) {
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        const CPoint p(centre.x + dx, centre.y + dy);
        if (s.HitTest(p) == MarkerHit{feature, slot}) return {p.x, p.y};
      }
    }
  }
  return {-1, -1};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

// Pixels of one colour (0x00RRGGBB) in the box of radius r around p.
int CountColour(const QImage& image, POINT p, int r, QRgb colour) {
  // Positions outside the image are skipped, and the alpha byte is masked off before comparing.
  // Radius 0 looks at a single pixel, so the result is then 0 or 1.
  int count = 0;
  for (int y = p.y - r; y <= p.y + r; ++y) {
    for (int x = p.x - r; x <= p.x + r; ++x) {
      if (image.rect().contains(x, y) && (image.pixel(x, y) & 0xFFFFFF) == colour) ++count;
    }
  }
  return count;
}

// Written without alpha, to match pixels masked with 0xFFFFFF.
constexpr QRgb kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kZoneOrange = 0xFF9600;
constexpr QPoint kNowhere(690, 20);  // over no marker

}  // namespace

// Drives a real MainWindow through mouse events and then reads the session, panel, preview and
// screen pixels. Qt Test calls the private slots: a slot ending in _data supplies the rows for the
// test of the same name, and init and cleanup run around each row, so no edit carries over to the
// next one.
class FacemarkTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    // The tests send mouse events and grab pixels, so the window has to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }
  void cleanup() { m_window.reset(); }

  void dragsOnePoint_data();
  void dragsOnePoint();
  void dragsWholeFeature_data();
  void dragsWholeFeature();
  void faceDragCarriesTheOtherFeatures();
  void cursorsFollowTheHoveredSlot_data();
  void cursorsFollowTheHoveredSlot();
  void canvasIsDrawn();
  void fitsEarsToTheFace();
  void plausibilityCheckBlinksOffendingPoints();
  void boxDragsMoveTheModels_data();
  void boxDragsMoveTheModels();
  void boxHelpTextInStatusBar();
  void arrowsNudgeTheRightClickedHandle();
  void closingAnEyeMovesTheEyeModel();
  void loadsPhotosAndRefusesBrokenOnes();

 private:
  // Recreated by init for each run; references taken from it are good only until cleanup.
  std::unique_ptr<MainWindow> m_window;
};

// Index into FaceSession::AllPoints: ears 0-13, left eye 14-25, right eye
// 26-37, nose 38-47, mouth 48-52, face 53-59.
void FacemarkTest::dragsOnePoint_data() {
  // An index is written as the feature's first index plus the point's own number: 14 + 9 is point
  // 9 of the left eye, index 23 in the whole list.
  QTest::addColumn<int>("index");
  QTest::addColumn<QPoint>("delta");
  // Points the marker couples to the dragged one, and how far they move.
  QTest::addColumn<QList<int>>("coupled");
  // Runs parallel to the coupled list: entry k is the movement of coupled point k.
  QTest::addColumn<QList<QPoint>>("coupledDelta");
  // The release puts the thickness point straight above the peak.
  QTest::newRow("left brow peak") << 14 + 9 << QPoint(8, -6) << QList<int>{14 + 11}
                                  << QList<QPoint>{{8, 0}};
  // An empty coupled list also makes a claim: no other point may move with this one.
  QTest::newRow("right eye lower lid") << 26 + 5 << QPoint(-4, 5) << QList<int>{} << QList<QPoint>{};
  // The temples stay level.
  QTest::newRow("left temple") << 53 + 0 << QPoint(-5, 10) << QList<int>{53 + 6}
                               << QList<QPoint>{{0, 10}};
  QTest::newRow("chin") << 53 + 3 << QPoint(6, 12) << QList<int>{} << QList<QPoint>{};
  QTest::newRow("right ear rim") << 7 + 3 << QPoint(9, -4) << QList<int>{} << QList<QPoint>{};
  // The nose's halves mirror each other: point i and 9 - i.
  QTest::newRow("nose wing") << 38 + 2 << QPoint(-5, 3) << QList<int>{38 + 7}
                             << QList<QPoint>{{5, 3}};
  // The lip's top moves vertically only.
  QTest::newRow("upper lip") << 48 + 1 << QPoint(0, -4) << QList<int>{} << QList<QPoint>{};
  // The second point of the setting marker, index 61, which lies beyond the session's own points.
  QTest::newRow("setting point") << kSettingIndex + 1 << QPoint(10, 5) << QList<int>{}
                                 << QList<QPoint>{};
}

// The slot of a whole feature comes after the slots of its points: an eye has 12 points, so 12 is
// the eye and 13 its brow; the nose uses 10 and the mouth 5. Within an eye, points 0-7 are the eye
// itself and 8-11 the brow, so the right brow is 26 + 8 = 34 to 37.
void FacemarkTest::dragsWholeFeature_data() {
  QTest::addColumn<int>("feature");
  QTest::addColumn<int>("slot");
  QTest::addColumn<int>("first");  // the points that move: first ..
  QTest::addColumn<int>("last");   // .. last, in AllPoints order
  QTest::newRow("left eye") << int(Feature::LeftEye) << 12 << 14 << 21;
  QTest::newRow("left eyebrow") << int(Feature::LeftEye) << 13 << 22 << 25;
  QTest::newRow("right eyebrow") << int(Feature::RightEye) << 13 << 34 << 37;
  QTest::newRow("nose") << int(Feature::Nose) << 10 << 38 << 47;
  QTest::newRow("mouth") << int(Feature::Mouth) << 5 << 48 << 52;
}

void FacemarkTest::dragsWholeFeature() {
  QFETCH(int, feature);
  QFETCH(int, slot);
  QFETCH(int, first);
  QFETCH(int, last);
  FaceSession& session = m_window->Session();
  const QPoint at = WholeFeaturePoint(session, Feature(feature), slot);
  // A negative x means that the search found no place to grab the feature.
  QVERIFY(at.x() >= 0);
  const std::vector<POINT> before = AllPoints(session);
  const QPoint delta(-7, 4);
  Drag(m_window->Canvas(), at, delta);
  const std::vector<POINT> after = AllPoints(session);
  // Goes through all the points, so a neighbour that moves along by mistake fails the test as
  // surely as a feature that stays behind.
  for (int i = 0; i < kPointCount; ++i) {
    const QPoint moved = i >= first && i <= last ? delta : QPoint(0, 0);
    QVERIFY2(Same(after[i], POINT{before[i].x + moved.x(), before[i].y + moved.y()}),
             qPrintable(QStringLiteral("point %1").arg(i)));
  }
}

void FacemarkTest::dragsOnePoint() {
  QFETCH(int, index);
  QFETCH(QPoint, delta);
  QFETCH(QList<int>, coupled);
  QFETCH(QList<QPoint>, coupledDelta);
  FaceSession& session = m_window->Session();
  const std::vector<POINT> before = AllPoints(session);
  // The press lands exactly on the point's current position.
  Drag(m_window->Canvas(), ToQt(before[index]), delta);
  const std::vector<POINT> after = AllPoints(session);
  for (int i = 0; i < kPointCount; ++i) {
    QPoint moved(0, 0);
    // A point is expected to stay put unless it is the dragged one or listed as coupled.
    if (i == index) moved = delta;
    if (coupled.contains(i)) moved = coupledDelta[coupled.indexOf(i)];
    const POINT expected{before[i].x + moved.x(), before[i].y + moved.y()};
    QVERIFY2(Same(after[i], expected), qPrintable(QStringLiteral("point %1 at (%2, %3)")
                                                       .arg(i).arg(after[i].x).arg(after[i].y)));
  }
  // The release must let go of the feature, or later mouse moves would go on dragging it.
  QCOMPARE(session.Grabbed(), Feature::None);
}

void FacemarkTest::faceDragCarriesTheOtherFeatures() {
  FaceSession& session = m_window->Session();
  // A cheek: inside the contour's region, outside every circle and feature.
  const QPoint cheek(250, 480);
  // Checks the precondition first: if the layout changed and this spot hit something else, the
  // drag would test the wrong thing.
  QCOMPARE(session.HitTest(CPoint(cheek.x(), cheek.y())),
           (MarkerHit{Feature::Face, CUserFace::kOutlineSlot}));
  const std::vector<POINT> before = AllPoints(session);
  // The start points are kept aside because the drag is expected to change the current points
  // only.
  const CPoint faceStart0 = session.face.m_ptStart[0];
  const CPoint eyeStart0 = session.leftEye.m_ptStart[0];
  const QPoint delta(15, 9);
  Drag(m_window->Canvas(), cheek, delta);

  const std::vector<POINT> after = AllPoints(session);
  // Ears, eyes, nose, mouth and face must all move by the same delta.
  for (int i = 0; i < FaceSession::kAllPoints; ++i) {  // the setting marker stays
    QVERIFY2(after[i].x == before[i].x + delta.x() && after[i].y == before[i].y + delta.y(),
             qPrintable(QStringLiteral("point %1").arg(i)));
  }
  QVERIFY(Same(session.face.m_ptStart[0], faceStart0));
  QVERIFY(Same(session.leftEye.m_ptStart[0], eyeStart0));
  // The setting marker is not a feature of the face.
  QVERIFY(Same(after[kSettingIndex], before[kSettingIndex]));
  // Boxes and models start again from the moved markers.
  QVERIFY(Same(m_window->Preview().face.m_ptStart[3], session.face.m_ptCurrent[3]));
}

// The positions are fixed canvas pixels in the starting layout of the drawn face, so a change to
// that layout means changing them too. The library's own cursors show up in Qt as BitmapCursor,
// system cursors by their shape.
void FacemarkTest::cursorsFollowTheHoveredSlot_data() {
  QTest::addColumn<QPoint>("at");
  QTest::addColumn<int>("shape");
  QTest::addColumn<int>("classCursor");
  QTest::newRow("face point") << QPoint(350, 686) << int(Qt::BitmapCursor) << IDC_FENNOX_POINT;
  QTest::newRow("face outline") << QPoint(250, 480) << int(Qt::SizeAllCursor) << IDC_SIZEALL;
  QTest::newRow("ear point") << QPoint(138, 414) << int(Qt::SizeAllCursor) << IDC_SIZEALL;
  QTest::newRow("setting point") << QPoint(124, 170) << int(Qt::BitmapCursor) << IDC_FENNOX_SETTING;
  QTest::newRow("nothing") << kNowhere << int(Qt::ArrowCursor) << IDC_ARROW;
}

void FacemarkTest::cursorsFollowTheHoveredSlot() {
  QFETCH(QPoint, at);
  QFETCH(int, shape);
  QFETCH(int, classCursor);
  CanvasWidget* canvas = m_window->Canvas();
  // Starts one pixel beside kNowhere, so that the second move is a real change of position even in
  // the row that hovers over nothing.
  QTest::mouseMove(canvas, kNowhere + QPoint(-1, 0));
  QTest::mouseMove(canvas, at);
  // Checks both ends of the path: the cursor the library set on the host window, and what Qt shows
  // on the widget.
  QCOMPARE(canvas->Window().GetClassCursor(), classCursor);
  QCOMPARE(int(canvas->cursor().shape()), shape);
  if (shape == Qt::BitmapCursor) {
    // The library's own image, not a stand-in.
    const CursorImage* image = FindCursorImage(classCursor);
    QVERIFY(image);
    // Size and hotspot must match the library's image: a wrong hotspot would leave the click
    // position off from the picture.
    QCOMPARE(canvas->cursor().pixmap().size(), QSize(image->width, image->height));
    QCOMPARE(canvas->cursor().hotSpot(), QPoint(image->hotspotX, image->hotspotY));
  }
}

void FacemarkTest::canvasIsDrawn() {
  CanvasWidget* canvas = m_window->Canvas();
  const QImage shot = canvas->grab().toImage();
  QCOMPARE(shot.size(), QSize(700, 800));
  // The picture: many colours, not one fill.
  QSet<QRgb> colours;
  // Sampling every seventh pixel gives 100 columns by 115 rows, enough to tell a picture from a
  // plain fill.
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) colours.insert(shot.pixel(x, y) & 0xFFFFFF);
  QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
  // The markers: the chin's dot is green at its centre.
  const CPoint chin = m_window->Session().face.m_ptCurrent[3];
  QCOMPARE(shot.pixel(chin.x, chin.y) & 0xFFFFFF, kGreen);
  // The zones of the models: the mouth zone's top-left corner, then gone
  // with the overlay switched off.
  const POINT corner = m_window->Preview().Zones()[16];
  QCOMPARE(shot.pixel(corner.x, corner.y) & 0xFFFFFF, kZoneOrange);
  // The same pixel is read again, so the orange must have come from the overlay and not from the
  // picture.
  canvas->SetOverlayVisible(false);
  QVERIFY((canvas->grab().toImage().pixel(corner.x, corner.y) & 0xFFFFFF) != kZoneOrange);
}

void FacemarkTest::fitsEarsToTheFace() {
  FaceSession& session = m_window->Session();
  // Pulls the ear off and moves a temple before fitting, so that the equalities below cannot hold
  // merely because of the starting layout.
  Drag(m_window->Canvas(), ToQt(session.leftEar.m_ptPoint[0]), QPoint(-15, -6));
  Drag(m_window->Canvas(), ToQt(session.face.m_ptCurrent[6]), QPoint(12, 0));
  QTest::mouseClick(m_window->FitEarsButton(), Qt::LeftButton);
  QCOMPARE(session.leftEar.m_ptPoint[0], session.face.m_ptCurrent[0]);
  QCOMPARE(session.rightEar.m_ptPoint[0], session.face.m_ptCurrent[6]);

  // The ears' upper ends now lie on the temples; a press there still takes
  // the temple, not the ear.
  const CPoint temple = session.face.m_ptCurrent[0];
  const CPoint earEnd = session.leftEar.m_ptPoint[0];
  Drag(m_window->Canvas(), ToQt(temple), QPoint(7, 9));
  QCOMPARE(session.face.m_ptCurrent[0], CPoint(temple.x + 7, temple.y + 9));
  // The ear end shared the temple's position before the drag, so its staying there shows that the
  // press took the temple alone.
  QCOMPARE(session.leftEar.m_ptPoint[0], earEnd);
}

void FacemarkTest::plausibilityCheckBlinksOffendingPoints() {
  FaceSession& session = m_window->Session();
  CanvasWidget* canvas = m_window->Canvas();
  // First the untouched face, which must pass: no blinking, and a result of 1.
  QTest::mouseClick(m_window->CheckButton(), Qt::LeftButton);
  QVERIFY(!m_window->IsBlinking());
  QCOMPARE(session.check.m_nResult, 1);

  // The left temple pulled in past the left eye's outer corner.
  Drag(canvas, ToQt(session.face.m_ptCurrent[0]), QPoint(60, 0));
  QTest::mouseMove(canvas, kNowhere);  // no blue hover dot
  QTest::mouseClick(m_window->CheckButton(), Qt::LeftButton);
  QVERIFY(m_window->IsBlinking());
  // The moved temple must fail this entry and raise the alert on the face, while the nose stays
  // without one.
  QCOMPARE(session.check.m_nMatch[39], 0);
  QCOMPARE(session.face.m_nAlert, 1);
  QCOMPARE(session.nose.m_nAlert, 0);

  const POINT temple = session.face.m_ptCurrent[0];
  const POINT chin = session.face.m_ptCurrent[3];
  QImage shot = canvas->grab().toImage();
  // Six pixels above the temple's centre lies on the alert mark and clear of the dot; radius 0
  // tests just that pixel.
  QVERIFY(CountColour(shot, {temple.x, temple.y - 6}, 0, kRed) == 1);
  // The colour changes with a timer, so the test polls with a fresh grab each time instead of
  // expecting a certain phase.
  QTRY_VERIFY_WITH_TIMEOUT(
      CountColour(canvas->grab().toImage(), {temple.x, temple.y - 6}, 0, kBlue) == 1, 2000);
  // The chin was not reported, so no blue may appear in the 15 by 15 pixels around it while the
  // temple blinks.
  QCOMPARE(CountColour(canvas->grab().toImage(), chin, 7, kBlue), 0);
  // The allowance is 12 * 250 + 2000 = 5000 ms: the full blink plus two seconds for a slow
  // machine.
  QTRY_VERIFY_WITH_TIMEOUT(!m_window->IsBlinking(),
                           MainWindow::kBlinkSteps * MainWindow::kBlinkIntervalMs + 2000);
  // Once the blink is over the mark must not be left in its blue phase.
  QCOMPARE(CountColour(canvas->grab().toImage(), {temple.x, temple.y - 6}, 1, kBlue), 0);
}

void FacemarkTest::boxDragsMoveTheModels_data() {
  QTest::addColumn<int>("box");
  QTest::addColumn<int>("handle");
  QTest::addColumn<QPoint>("delta");
  QTest::addColumn<QList<int>>("handles");   // handles whose displacement is checked
  QTest::addColumn<QList<QPoint>>("expected");
  // Face: twice the panel movement, limited to 12, mirrored on handle 5.
  QTest::newRow("face cheek") << int(ControlPanel::kFace) << 1 << QPoint(30, 30)
                              << QList<int>{1, 5} << QList<QPoint>{{24, 24}, {-24, 24}};
  // Handle 11 must follow handle 9 by the full delta, although only 9 is dragged.
  QTest::newRow("brow middle") << int(ControlPanel::kLeftEye) << 9 << QPoint(10, -4)
                               << QList<int>{9, 11} << QList<QPoint>{{10, -4}, {10, -4}};
  // The sideways part of the drag, 7, is dropped: this handle moves vertically.
  QTest::newRow("upper lip") << int(ControlPanel::kMouth) << 1 << QPoint(7, -5)
                             << QList<int>{1} << QList<QPoint>{{0, -5}};
  // Dragging one handle must move three by the same amount.
  QTest::newRow("nose length") << int(ControlPanel::kNose) << 1 << QPoint(0, 6)
                               << QList<int>{0, 1, 2} << QList<QPoint>{{0, 6}, {0, 6}, {0, 6}};
  // The 30 pixels sideways are limited to 20, and the vertical 8 is dropped.
  QTest::newRow("ear side") << int(ControlPanel::kRightEar) << 1 << QPoint(30, 8)
                            << QList<int>{1} << QList<QPoint>{{20, 0}};
}

void FacemarkTest::boxDragsMoveTheModels() {
  QFETCH(int, box);
  QFETCH(int, handle);
  QFETCH(QPoint, delta);
  QFETCH(QList<int>, handles);
  QFETCH(QList<QPoint>, expected);
  ControlPanel& panel = m_window->Panel();
  BoxWidget* view = m_window->BoxView(box);
  // Taken before the drag, for the comparison at the end.
  const std::vector<POINT> modelBefore = m_window->Preview().ModelPoints();

  // Where the handle is drawn in the panel, and its displacements.
  QPoint at;
  // Points into the box's own array, so after the drag it reads the new values without another
  // lookup.
  const CPoint* displacement = nullptr;
  // Generic because the box classes are different types that share these member names.
  const auto take = [&](auto& b) {
    at = ToQt(b.m_ptCurrent[handle]);
    displacement = b.m_ptDisplacement;
  };
  // A box without a case here leaves the pointer null, which the check below reports; a row for
  // another box needs its case added.
  switch (box) {
    case ControlPanel::kFace: take(panel.Get<CUserFaceBox>(ControlPanel::kFace)); break;
    case ControlPanel::kLeftEye: take(panel.Get<CUserLeftEyeBox>(ControlPanel::kLeftEye)); break;
    case ControlPanel::kMouth: take(panel.Get<CUserMouthBox>(ControlPanel::kMouth)); break;
    case ControlPanel::kNose: take(panel.Get<CUserNoseBox>(ControlPanel::kNose)); break;
    case ControlPanel::kRightEar: take(panel.Get<CUserRightEarBox>(ControlPanel::kRightEar)); break;
  }
  QVERIFY(displacement);
  Drag(view, at, delta);
  for (int k = 0; k < handles.size(); ++k) {
    const CPoint d = displacement[handles[k]];
    QCOMPARE(QPoint(d.x, d.y), expected[k]);
  }
  // The models moved: the overlay shows something new.
  const std::vector<POINT> modelAfter = m_window->Preview().ModelPoints();
  // One changed point is enough: this shows that the displacement reached the models, not how far
  // each point went.
  QVERIFY(!std::equal(modelBefore.begin(), modelBefore.end(), modelAfter.begin(), Same));
}

void FacemarkTest::boxHelpTextInStatusBar() {
  ControlPanel& panel = m_window->Panel();
  BoxWidget* view = m_window->BoxView(ControlPanel::kFace);
  // Hovering over the chin handle must show that handle's help: it moves up and down and sets the
  // length of the jaw.
  QTest::mouseMove(view, ToQt(panel.Get<CUserFaceBox>(ControlPanel::kFace).m_ptCurrent[3]));
  QCOMPARE(m_window->statusBar()->currentMessage(),
           QString::fromUtf8("상하 이동이 가능하며 턱의 길이를 조절할 수 있습니다."));
  // The panel's corner is over no handle, so the general text of the box returns: it changes the
  // outline of the face.
  QTest::mouseMove(view, QPoint(5, 5));
  QCOMPARE(m_window->statusBar()->currentMessage(), QString::fromUtf8("얼굴의 외형을 바꿉니다."));
}

void FacemarkTest::arrowsNudgeTheRightClickedHandle() {
  auto& box = m_window->Panel().Get<CUserFaceBox>(ControlPanel::kFace);
  const CPoint chinStart = m_window->Preview().face.m_ptStart[3];
  // A right click chooses the handle for the arrows without dragging it.
  QTest::mouseClick(m_window->BoxView(ControlPanel::kFace), Qt::RightButton, Qt::NoModifier,
                    ToQt(box.m_ptCurrent[3]));
  // The chin moves up and down only.
  QVERIFY(!m_window->ArrowButton(0)->isEnabled());
  QVERIFY(!m_window->ArrowButton(1)->isEnabled());
  QVERIFY(m_window->ArrowButton(2)->isEnabled());
  QVERIFY(m_window->ArrowButton(3)->isEnabled());
  QTest::mouseClick(m_window->ArrowButton(3), Qt::LeftButton);
  QTest::mouseClick(m_window->ArrowButton(3), Qt::LeftButton);
  // Each click nudges the handle by one panel pixel and the face box reports twice that, so two
  // clicks down give 2 * 1 * 2 = 4.
  QCOMPARE(box.m_ptDisplacement[3], CPoint(0, 4));
  // The same displacement must arrive in the model, counted from its start point.
  QCOMPARE(m_window->Preview().face.m_ptCurrent[3], CPoint(chinStart.x, chinStart.y + 4));
}

void FacemarkTest::closingAnEyeMovesTheEyeModel() {
  // The button acts on the box of the current tab and is enabled on the eye tabs, so the tab is
  // chosen first.
  m_window->BoxTabs()->setCurrentIndex(ControlPanel::kLeftEye);
  QVERIFY(m_window->CloseEyeButton()->isEnabled());
  QTest::mouseClick(m_window->CloseEyeButton(), Qt::LeftButton);
  const auto& box = m_window->Panel().Get<CUserLeftEyeBox>(ControlPanel::kLeftEye);
  // Upper and lower lid meet: handles 1 and 6 on one point, in the model too.
  QCOMPARE(box.m_ptCurrent[1], box.m_ptCurrent[6]);
  const GeometryPreview& preview = m_window->Preview();
  QVERIFY(Same(preview.eyes.m_ptLeftCurrent[1], preview.eyes.m_ptLeftCurrent[6]));
  // Changing to a box that is not an eye must disable the button again.
  m_window->BoxTabs()->setCurrentIndex(ControlPanel::kMouth);
  QVERIFY(!m_window->CloseEyeButton()->isEnabled());
}

void FacemarkTest::loadsPhotosAndRefusesBrokenOnes() {
  QString error;
  const QImage photo = LoadFacePhoto(QStringLiteral(FACEMARK_FIXTURES "/canon-s40.jpg"), &error);
  QVERIFY2(!photo.isNull(), qPrintable(error));
  // A loaded photo comes back at the size of the canvas.
  QCOMPARE(photo.size(), QSize(kCanvasWidth, kCanvasHeight));

  // The start of a real JPEG, cut off: an error naming the file, no picture.
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QFile source(QStringLiteral(FACEMARK_FIXTURES "/canon-s40.jpg"));
  QVERIFY(source.open(QIODevice::ReadOnly));
  const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
  QFile broken(cut);
  QVERIFY(broken.open(QIODevice::WriteOnly));
  broken.write(source.read(600));
  // Closed before loading, so that the 600 bytes are really in the file and not still in a buffer.
  broken.close();
  // Emptied so that a message from the earlier load cannot satisfy the check below.
  error.clear();
  QVERIFY(LoadFacePhoto(cut, &error).isNull());
  QVERIFY2(error.contains(cut), qPrintable(error));
  // A file that does not exist must also give a null picture.
  QVERIFY(LoadFacePhoto(dir.filePath(QStringLiteral("missing.jpg")), &error).isNull());
}

// Supplies main with a QApplication. The generated moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(FacemarkTest)
#include "facemark_gui_test.moc"
