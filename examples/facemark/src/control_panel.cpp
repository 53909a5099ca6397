/*
 * Builds the seven control boxes, loads them from the markers and the geometry models, and draws
 * the backdrops beneath them. Initialize gathers the session's points, derives the object zones
 * from them and hands each box its size, handles and origin; Displacements later collects what the
 * boxes have recorded. The boxes have no common base class, so templates and overloads do the
 * shared work, and each box's own handle count sets the array sizes. Every box is created again
 * with the parent window it already holds, so the windows have to be attached before Initialize
 * runs.
 */
#include "control_panel.h"

#include <sabrel/user_spline.h>

#include <algorithm>
#include <climits>
#include <iterator>

namespace {

constexpr COLORREF kBackdropColour = RGB(150, 150, 150);
// Room around the ear's points in the ear boxes: the handles travel 20.
constexpr int kEarMargin = 20;

// A gray 1-pixel pen in copy mode for the backdrop; restores the DC.
class BackdropPen {
 public:
  explicit BackdropPen(CDC* dc) : m_dc(dc), m_pen(PS_SOLID, 1, kBackdropColour) {
    m_oldPen = dc->SelectObject(&m_pen);
    m_oldRop = dc->SetROP2(R2_COPYPEN);
  }
  // This body runs before the members are destroyed, so m_pen is out of the DC by the time it is
  // deleted. The DC itself must outlive this object.
  ~BackdropPen() {
    m_dc->SelectObject(m_oldPen);
    m_dc->SetROP2(m_oldRop);
  }

 private:
  CDC* m_dc;
  CPen m_pen;
  CPen* m_oldPen;
  int m_oldRop;
};

// Moves to the last corner first, so that the loop draws exactly count edges and ends where it
// began. The count must be at least 1.
void DrawClosed(CDC* dc, const CPoint* corners, int count) {
  dc->MoveTo(corners[count - 1]);
  for (int i = 0; i < count; ++i) dc->LineTo(corners[i]);
}

void DrawLimitBox(const CPoint (&reference)[4], CDC* dc) {
  BackdropPen pen(dc);
  DrawClosed(dc, reference, 4);
}

// The eye boxes show handles only; the lids through them make the eye legible.
template <class EyeBox>
void DrawEyeBackdrop(EyeBox& box, CDC* dc) {
  DrawLimitBox(box.m_ptReference, dc);
  BackdropPen pen(dc);
  constexpr int kLidSamples = 41;
  for (int lid = 0; lid < 2; ++lid) {
    POINT control[4];
    // Points 0 to 3 control the first lid and 4 to 7 the second. They are the current points, so
    // the lids follow the handles when the box is repainted.
    std::copy(box.m_ptCurrent + 4 * lid, box.m_ptCurrent + 4 * lid + 4, control);
    POINT curve[kLidSamples];
    CUserSpline().GetAssistPointsUserEye(control, curve, kLidSamples);
    dc->Polyline(curve, kLidSamples);
  }
}

// Each ear handle moves along one axis, 20 pixels either way.
template <class EarBox>
void DrawEarBackdrop(EarBox& box, CDC* dc) {
  BackdropPen pen(dc);
  constexpr int kTravel = 20;
  for (int i = 0; i < EarBox::kHandleCount; ++i) {
    const CPoint s = box.m_ptStart[i];
    // Handle 1 travels sideways, the others up and down. LineTo leaves out its end pixel, hence
    // the + 1: a start at x = 100 gives a line covering 80 to 120.
    if (i == 1) {
      dc->MoveTo(s.x - kTravel, s.y);
      dc->LineTo(s.x + kTravel + 1, s.y);
    } else {
      dc->MoveTo(s.x, s.y - kTravel);
      dc->LineTo(s.x, s.y + kTravel + 1);
    }
  }
}

// Loads a box whose limits are a four-corner zone, given in the order top-left, top-right,
// bottom-right, bottom-left. Both arrays are read by length: four corners, and as many points as
// the box has handles.
template <class Box>
void LoadZoneBox(Box& box, const POINT* zone, const POINT* points) {
  box.Create(box.m_pParent);
  std::copy(zone, zone + 4, box.m_ptReference);
  // Width comes from the top edge and height from the left one: corners (100, 200), (180, 200),
  // (180, 250), (100, 250) give 80 x 50, with (100, 200) as the origin passed on below.
  const CSize size(zone[1].x - zone[0].x, zone[3].y - zone[0].y);
  POINT pts[Box::kHandleCount];
  std::copy(points, points + Box::kHandleCount, pts);
  box.Initialize(size, pts, CPoint(zone[0]), 0);
}

template <class EarBox>
void LoadEarBox(EarBox& box, const CPoint (&ear)[7], const POINT* handles) {
  // An inside-out rectangle, so the first point included replaces all four sides and no special
  // case is needed for it.
  CRect bounds(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  const auto include = [&](POINT p) {
    bounds.left = std::min(bounds.left, p.x);
    bounds.top = std::min(bounds.top, p.y);
    bounds.right = std::max(bounds.right, p.x);
    bounds.bottom = std::max(bounds.bottom, p.y);
  };
  std::for_each(std::begin(ear), std::end(ear), include);
  // The handles count as well as the ear's own points, since they come from the geometry models
  // and may lie outside the ear.
  std::for_each(handles, handles + EarBox::kHandleCount, include);
  box.Create(box.m_pParent);
  POINT pts[EarBox::kHandleCount];
  std::copy(handles, handles + EarBox::kHandleCount, pts);
  // The margin is added on both sides and the origin moves back by one margin: bounds from x = 50
  // to 90 give a width of 80 starting at x = 30.
  const CSize size(bounds.Width() + 2 * kEarMargin, bounds.Height() + 2 * kEarMargin);
  box.Initialize(size, pts, CPoint(bounds.left - kEarMargin, bounds.top - kEarMargin));
}

// The destination array fixes the count, so the source must hold at least N entries.
template <std::size_t N>
void CopyDisplacements(const CPoint* from, POINT (&to)[N]) {
  std::copy(from, from + N, to);
}

}  // namespace

void DrawBackdrop(CUserFaceBox& box, CDC* dc) { box.DrawBoundary_Original(dc); }
void DrawBackdrop(CUserLeftEyeBox& box, CDC* dc) { DrawEyeBackdrop(box, dc); }
void DrawBackdrop(CUserRightEyeBox& box, CDC* dc) { DrawEyeBackdrop(box, dc); }
void DrawBackdrop(CUserMouthBox& box, CDC* dc) { DrawLimitBox(box.m_ptReference, dc); }
void DrawBackdrop(CUserNoseBox& box, CDC* dc) { DrawLimitBox(box.m_ptReference, dc); }
void DrawBackdrop(CUserLeftEarBox& box, CDC* dc) { DrawEarBackdrop(box, dc); }
void DrawBackdrop(CUserRightEarBox& box, CDC* dc) { DrawEarBackdrop(box, dc); }

// Each slot must hold the box class that callers name with Get for that id; a mismatch makes the
// reference dynamic_cast there throw std::bad_cast.
ControlPanel::ControlPanel() {
  m_boxes[kFace] = std::make_unique<BoxAdapter<CUserFaceBox>>("Face");
  m_boxes[kLeftEye] = std::make_unique<BoxAdapter<CUserLeftEyeBox>>("L eye");
  m_boxes[kRightEye] = std::make_unique<BoxAdapter<CUserRightEyeBox>>("R eye");
  m_boxes[kMouth] = std::make_unique<BoxAdapter<CUserMouthBox>>("Mouth");
  m_boxes[kNose] = std::make_unique<BoxAdapter<CUserNoseBox>>("Nose");
  m_boxes[kLeftEar] = std::make_unique<BoxAdapter<CUserLeftEarBox>>("L ear");
  m_boxes[kRightEar] = std::make_unique<BoxAdapter<CUserRightEarBox>>("R ear");
}

ControlPanel::~ControlPanel() = default;

void ControlPanel::Initialize(const FaceSession& session, const GeometryPreview& preview) {
  POINT all[FaceSession::kAllPoints];
  session.AllPoints(all);
  POINT zone[GeometryPreview::kZonePoints];
  // The zones are computed afresh from the markers as they stand now, so boxes loaded earlier keep
  // their old limits until Initialize runs again.
  CUserCommon().CalObjectRegion(zone, GeometryPreview::kZonePoints, all, FaceSession::kAllPoints);

  auto& face = Get<CUserFaceBox>(kFace);
  face.Create(face.m_pParent);
  POINT contour[7];
  std::copy(std::begin(session.face.m_ptCurrent), std::end(session.face.m_ptCurrent), contour);
  // The face box shows the 700 x 800 picture at a third of its size.
  face.Initialize(CSize(700 / 3, 800 / 3), contour, 0);

  // Zones 0-3 frame the left eye, 6-9 the right eye, 12-15 the nose and
  // 16-19 the mouth, each top-left, top-right, bottom-right, bottom-left.
  POINT points[12];
  // One buffer serves both eyes and the mouth; each copy overwrites it just before the box that
  // reads it is loaded.
  std::copy(std::begin(session.leftEye.m_ptCurrent), std::end(session.leftEye.m_ptCurrent), points);
  LoadZoneBox(Get<CUserLeftEyeBox>(kLeftEye), zone + 0, points);
  std::copy(std::begin(session.rightEye.m_ptCurrent), std::end(session.rightEye.m_ptCurrent), points);
  LoadZoneBox(Get<CUserRightEyeBox>(kRightEye), zone + 6, points);
  std::copy(std::begin(session.mouth.m_ptCurrent), std::end(session.mouth.m_ptCurrent), points);
  LoadZoneBox(Get<CUserMouthBox>(kMouth), zone + 16, points);
  // The nose box takes its handles from the preview's keys, not from the nose marker's points,
  // although its zone comes from the markers.
  LoadZoneBox(Get<CUserNoseBox>(kNose), zone + 12, preview.NoseKeys());

  POINT handles[6];
  preview.EarHandles(handles);
  LoadEarBox(Get<CUserLeftEarBox>(kLeftEar), session.leftEar.m_ptPoint, handles);
  // Entries 0 to 2 belong to the left ear and 3 to 5 to the right one, hence the offset.
  LoadEarBox(Get<CUserRightEarBox>(kRightEar), session.rightEar.m_ptPoint, handles + 3);
}

BoxDisplacements ControlPanel::Displacements() const {
  BoxDisplacements d;
  CopyDisplacements(Get<CUserFaceBox>(kFace).m_ptDisplacement, d.face);
  CopyDisplacements(Get<CUserLeftEyeBox>(kLeftEye).m_ptDisplacement, d.leftEye);
  CopyDisplacements(Get<CUserRightEyeBox>(kRightEye).m_ptDisplacement, d.rightEye);
  CopyDisplacements(Get<CUserMouthBox>(kMouth).m_ptDisplacement, d.mouth);
  CopyDisplacements(Get<CUserNoseBox>(kNose).m_ptDisplacement, d.nose);
  // Each ear box drives its own ear; its mirrored half (D[3..5]) is unused.
  std::copy_n(Get<CUserLeftEarBox>(kLeftEar).m_ptDisplacement, 3, d.ears);
  // The right ear's own first three displacements land in entries 3 to 5, the same split as the
  // handles in Initialize.
  std::copy_n(Get<CUserRightEarBox>(kRightEar).m_ptDisplacement, 3, d.ears + 3);
  return d;
}
