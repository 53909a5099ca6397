/*
 * Builds, draws, hit-tests and drags the marker of an eye together with its eyebrow, in one
 * template that works directly on the fields of either eye class. The points in m_ptCurrent are
 * the source of everything shown: the lid curves are sampled straight from them, while the brow
 * band is sampled from marks computed into m_ptBrowMark. Whoever moves a point must therefore
 * refresh its hit circle, then the brow marks, and only then the two outline regions. The layout
 * positions kept in m_ptStart take part in computing the current brow marks. A mouse press selects
 * a slot, moves step it through RemakePoint, and release ends the drag.
 */
#include <fennox/user_eye.h>

#include "curves.h"
#include "face_marks.h"
#include "marker_support.h"

using namespace fennox_detail;
namespace face_marks = lumisan::face_marks;

namespace {

// Each row lists points 0-3, 5, 6 and 8-11; point 4 repeats 3 and point 7
// repeats 0 (the eye corners).
constexpr POINT kLeftEyeLayouts[4][10] = {
    {{209, 383}, {235, 364}, {273, 371}, {293, 396}, {261, 407}, {228, 400}, {192, 325}, {228, 323}, {312, 349}, {228, 311}},
    {{192, 333}, {212, 315}, {253, 320}, {270, 341}, {246, 347}, {216, 345}, {169, 284}, {203, 267}, {288, 283}, {203, 252}},
    {{192, 353}, {210, 332}, {253, 336}, {264, 362}, {242, 367}, {214, 365}, {177, 305}, {218, 296}, {281, 316}, {218, 285}},
    {{223, 385}, {254, 365}, {284, 370}, {308, 387}, {283, 390}, {256, 389}, {206, 342}, {239, 323}, {323, 342}, {239, 308}},
};
// Points keep the same screen order as in the left table, with point 0 at the left corner, so a
// reflected point changes its index. In the last row the left eye's point 0 at (223, 385) reflects
// in x = 350 to (477, 385), which is point 3 here. The other rows are not exact reflections, so
// one table cannot be computed from the other.
constexpr POINT kRightEyeLayouts[4][10] = {
    {{391, 397}, {408, 371}, {450, 369}, {476, 388}, {449, 403}, {415, 406}, {373, 345}, {459, 319}, {500, 333}, {459, 306}},
    {{365, 339}, {385, 316}, {421, 314}, {442, 333}, {419, 346}, {391, 347}, {345, 275}, {429, 263}, {466, 279}, {429, 248}},
    {{364, 362}, {379, 338}, {416, 337}, {437, 353}, {414, 366}, {390, 368}, {354, 315}, {423, 301}, {453, 309}, {423, 290}},
    {{392, 387}, {416, 370}, {446, 365}, {477, 385}, {444, 389}, {417, 390}, {377, 342}, {461, 323}, {494, 342}, {461, 308}},
};

// Each corner is stored twice so that each lid is a run of consecutive points: 0 to 3 for the
// upper lid, 4 to 7 for the lower. A twin must hold the same position as its corner, or the
// outline opens there.
enum { kLeftCorner = 0, kRightCorner = 3, kRightCornerTwin = 4, kLeftCornerTwin = 7 };
// Indices into the same point array as the corners: the eye takes 0 to 7 and the brow 8 to 11.
// kBrowFirst and kBrowLeft are the same point, named once as the start of a range and once as a
// position.
enum { kEyePoints = 8, kBrowFirst = 8, kBrowPoints = 4, kBrowLeft = 8, kBrowPeak = 9, kBrowRight = 10, kThickness = 11 };
// Offsets into m_ptBrowMark, which holds the current marks first and the start marks from index
// 11. Drawing and the brow region read the current part only.
enum { kCurrentMarks = 0, kStartMarks = 11 };

// The implementation both eye classes share: their fields are the same.
template <class Eye>
struct EyeMarker {
  // Puts the marker in its initial state for one layout row. It can be called again on a used
  // object, since points, circles, drag state, alerts, marks and regions are all set anew.
  static void Create(Eye& e, CWnd* owner, const POINT row[10]) {
    e.m_pOwner = owner;
    // Expands the ten stored positions to the marker's points. In the first left row, points 3 and
    // 4 both become (293, 396), points 0 and 7 both become (209, 383), and point 11 takes the last
    // entry, (228, 311).
    const int rowIndex[Eye::kPoints] = {0, 1, 2, 3, 3, 4, 5, 0, 6, 7, 8, 9};
    for (int i = 0; i < Eye::kPoints; ++i) {
      e.m_ptStart[i] = row[rowIndex[i]];
      e.m_ptCurrent[i] = e.m_ptStart[i];
      MakePointCircle(e.m_rgnSlot[i], e.m_ptCurrent[i]);
    }
    for (CPoint& p : e.m_ptSpare) p = CPoint();
    e.m_ptDragRef = CPoint();
    e.m_ptDragStart = CPoint();
    e.m_nSelect = -1;
    e.m_nHover = -1;
    e.m_nDragging = 0;
    e.m_nEyeAlert = 0;
    e.m_nBrowAlert = 0;
    // Both sets of marks need the points filled in above. The current set must exist before the
    // brow region is built below, because that region is sampled from it.
    CalculateMarks(e, 1);
    CalculateMarks(e, 0);
    e.CreateBndRegion_LastRgn(1);
    e.CreateBndRegion_LastRgn(0);
  }

  // Here 1 means the start marks and any other value the current ones. CreateBndRegion_LastRgn
  // also takes a parameter called which, but there 1 means the eye and any other value the brow.
  static void CalculateMarks(Eye& e, int which) {
    if (which == 1)
      face_marks::CalculateStartBrowMarks(&e.m_ptStart[kBrowFirst], &e.m_ptBrowMark[kStartMarks]);
    else
      face_marks::CalculateCurrentBrowMarks(&e.m_ptCurrent[kBrowFirst], &e.m_ptStart[kBrowFirst],
                                            &e.m_ptBrowMark[kCurrentMarks]);
  }

  // Upper lid samples, then lower lid samples.
  static void EyeOutline(const Eye& e, POINT out[2 * kLidSamples]) {
    // The upper lid runs from the left corner to the right and the lower lid from the right corner
    // back to the left, so the two halves follow each other around a closed loop.
    LidCurve(&e.m_ptCurrent[0], out);
    LidCurve(&e.m_ptCurrent[4], out + kLidSamples);
  }

  // Upper brow edge from B0-B4, then lower edge from B5-B9.
  static void BrowBand(const Eye& e, POINT out[2 * kBrowSamples]) {
    // Reads the marks and not m_ptCurrent, so a moved brow point has no effect here until
    // CalculateMarks(e, 0) has run.
    BrowCurve(&e.m_ptBrowMark[0], out);
    BrowCurve(&e.m_ptBrowMark[5], out + kBrowSamples);
  }

  static void DrawEyeOutline(const Eye& e, CDC* dc) {
    POINT samples[2 * kLidSamples];
    EyeOutline(e, samples);
    // The halves are drawn as two separate curves, since DrawSamples is given one run of samples
    // at a time.
    DrawSamples(dc, samples, kLidSamples);
    DrawSamples(dc, samples + kLidSamples, kLidSamples);
  }

  static void DrawBrowBand(const Eye& e, CDC* dc) {
    POINT samples[2 * kBrowSamples];
    BrowBand(e, samples);
    DrawSamples(dc, samples, kBrowSamples);
    DrawSamples(dc, samples + kBrowSamples, kBrowSamples);
  }

  // The normal picture, in copy mode, with eye and brow coloured separately by their own alert
  // values.
  static void DrawBoundary(Eye& e, CDC* dc) {
    ScopedRop rop(dc, R2_COPYPEN);
    {
      // The inner block ends the eye pen's life before the brow pen is selected, so the two scoped
      // pens do not overlap.
      ScopedPen pen(dc, FeatureColour(e.m_nEyeAlert));
      DrawEyeOutline(e, dc);
    }
    ScopedPen pen(dc, FeatureColour(e.m_nBrowAlert));
    DrawBrowBand(e, dc);
  }

  // Draws the same curves as DrawBoundary but leaves pen and drawing mode to the caller, which
  // lets the step pictures use it in their own colour and mode.
  static void GetBoundary(Eye& e, CDC* dc) {
    DrawEyeOutline(e, dc);
    DrawBrowBand(e, dc);
  }

  // Joins the brow's left end, peak and right end, then the peak to the thickness point. It takes
  // the point array as a parameter and needs all the marker's points in it, as the brow indices
  // start at 8.
  static void DrawGuideLines(CDC* dc, const POINT* p) {
    dc->MoveTo(p[kBrowLeft]);
    dc->LineTo(p[kBrowPeak]);
    dc->LineTo(p[kBrowRight]);
    dc->MoveTo(p[kBrowPeak]);
    dc->LineTo(p[kThickness]);
  }

  static void DrawMarkAndLine(CDC* dc, const POINT* p) {
    DrawGuideLines(dc, p);
    DrawDots(dc, p, Eye::kPoints);
  }

  // The eye's dots and the brow's dots take separate brushes because either alert can be set
  // without the other. The hovered dot is painted afterwards so that its highlight covers the
  // ordinary one.
  static void DrawControlPoint(Eye& e, CDC* dc) {
    ScopedRop rop(dc, R2_COPYPEN);
    ScopedPen pen(dc, kBlack);
    {
      ScopedBrush brush(dc, FeatureColour(e.m_nEyeAlert));
      DrawDots(dc, e.m_ptCurrent, kEyePoints);
    }
    {
      ScopedBrush brush(dc, FeatureColour(e.m_nBrowAlert));
      DrawGuideLines(dc, e.m_ptCurrent);
      DrawDots(dc, &e.m_ptCurrent[kBrowFirst], kBrowPoints);
    }
    // A hover over the eye or brow as a whole has a slot number past the points, so no single dot
    // is highlighted for it.
    if (e.m_nHover < 0 || e.m_nHover >= Eye::kPoints) return;
    // The corners are drawn last at their twin, which lies on top.
    int shown = e.m_nHover;
    if (shown == kLeftCorner) shown = kLeftCornerTwin;
    if (shown == kRightCorner) shown = kRightCornerTwin;
    ScopedBrush highlight(dc, kBlue);
    DrawDot(dc, e.m_ptCurrent[shown]);
  }

  // Rebuilds one outline region from the present curve: the eye for 1, the brow for any other
  // value. The brow branch needs current marks, so CalculateMarks(e, 0) comes first after a brow
  // change.
  static void CreateBndRegion_LastRgn(Eye& e, int which) {
    if (which == 1) {
      POINT samples[2 * kLidSamples];
      EyeOutline(e, samples);
      MakeOutlineRegion(e.m_rgnSlot[Eye::kEyeSlot], samples, 2 * kLidSamples);
    } else {
      POINT samples[2 * kBrowSamples];
      BrowBand(e, samples);
      MakeOutlineRegion(e.m_rgnSlot[Eye::kBrowSlot], samples, 2 * kBrowSamples);
    }
  }

  // Fills two separate regions, the eye with circles 0 to 7 and the brow with circles 8 to 11.
  // Both are taken from m_rgnSlot, so the circles and outlines must be up to date before the call.
  static void CreateObjectRegion(Eye& e, CRgn* eyeOut, CRgn* browOut) {
    MakeObjectRegion(eyeOut, &e.m_rgnSlot[Eye::kEyeSlot], e.m_rgnSlot, kEyePoints);
    MakeObjectRegion(browOut, &e.m_rgnSlot[Eye::kBrowSlot], &e.m_rgnSlot[kBrowFirst], kBrowPoints);
  }

  static void OnLButtonDown(Eye& e, CPoint pt) {
    GrabSlot(e, pt, Eye::kPoints);
    // A press that selects nothing leaves m_nDragging at its old value, and OnMouseMove then has
    // no slot to move.
    if (e.m_nSelect >= 0) e.m_nDragging = 1;
  }

  // Hover and cursor are updated on every move, drag or not. A step needs both a selection and
  // m_nDragging, so a selection set without a press does not follow the mouse.
  static void OnMouseMove(Eye& e, CPoint pt) {
    e.m_nHover = e.PtInRegion(pt);
    e.SetMouseCursor();
    if (e.m_nSelect > -1 && e.m_nDragging) e.RemakePoint(pt);
  }

  static void OnLButtonUp(Eye& e) {
    if (e.m_nDragging) {
      // A dragged peak takes the thickness point along, straight above it.
      if (e.m_nSelect == kBrowPeak) {
        // Only x is copied, so the brow keeps the thickness point at its own height. With the peak
        // released at (240, 320) and the thickness point at (228, 311), the latter goes to (240,
        // 311).
        e.m_ptCurrent[kThickness].x = e.m_ptCurrent[kBrowPeak].x;
        MakePointCircle(e.m_rgnSlot[kThickness], e.m_ptCurrent[kThickness]);
        // The thickness point is an input to the brow marks, so moving it calls for new marks and
        // then a new brow region, in that order. The eye outline does not depend on it.
        CalculateMarks(e, 0);
        e.CreateBndRegion_LastRgn(0);
      }
      // A full repaint with the background erased follows each finished drag, provided there is an
      // owner window.
      if (e.m_pOwner) e.m_pOwner->Invalidate(TRUE);
    }
    e.m_nSelect = -1;
    e.m_nDragging = 0;
  }

  // The thickness point moves only up and down, which keeps it above or below the peak. With it
  // selected, a pointer at (240, 300) and a reference of (228, 311) give (0, -11) instead of (12,
  // -11).
  static CPoint GetDiffPoint(const Eye& e, CPoint pt, CPoint ref) {
    if (e.m_nSelect == kThickness) return CPoint(0, pt.y - ref.y);
    return CPoint(pt.x - ref.x, pt.y - ref.y);
  }

  // Sets a point and its hit circle together, since a circle left behind would make the point
  // respond to the mouse at its old place.
  static void PlacePoint(Eye& e, int i, CPoint to) {
    e.m_ptCurrent[i] = to;
    MakePointCircle(e.m_rgnSlot[i], to);
  }

  // Applies one step to the whole eye, the whole brow or a single point, then rebuilds everything
  // derived from the points. An unknown slot moves nothing but still gets the rebuild.
  static void AdjustTrickMarks(Eye& e, CPoint delta, int slot) {
    if (slot == Eye::kEyeSlot) {
      // The range covers both corner twins, so no separate corner handling is needed when the
      // whole eye moves.
      MovePoints(e.m_ptCurrent, e.m_rgnSlot, 0, kEyePoints, delta);
    } else if (slot == Eye::kBrowSlot) {
      MovePoints(e.m_ptCurrent, e.m_rgnSlot, kBrowFirst, kBrowPoints, delta);
    } else if (slot >= 0 && slot < Eye::kPoints) {
      PlacePoint(e, slot, e.m_ptCurrent[slot] + delta);
      // The shared eye corners move together.
      if (slot == kLeftCorner) PlacePoint(e, kLeftCornerTwin, e.m_ptCurrent[kLeftCorner]);
      if (slot == kRightCorner) PlacePoint(e, kRightCornerTwin, e.m_ptCurrent[kRightCorner]);
    }
    // Both regions are rebuilt whichever part moved. The marks come first because the brow region
    // is sampled from them.
    CalculateMarks(e, 0);
    e.CreateBndRegion_LastRgn(1);
    e.CreateBndRegion_LastRgn(0);
  }

  // Supplies the drawing and the way back to the earlier points for one step. The callback
  // toPrevious edits m_ptCurrent in place, so it must undo exactly what the step did to the
  // points.
  static void DrawStepPictures(Eye& e, CDC* dc, void (*toPrevious)(Eye&, CPoint, int), CPoint delta,
                               int slot) {
    XorStepPictures(
        dc, kCyan, e.m_ptCurrent, [&] { toPrevious(e, delta, slot); },
        [&](CDC* d) {
          // The points differ between the earlier and the present picture, and GetBoundary reads
          // the marks, so the marks are recomputed for each picture drawn.
          CalculateMarks(e, 0);
          GetBoundary(e, d);
          DrawMarkAndLine(d, e.m_ptCurrent);
        });
  }

  // The points as they were before a step of the slot.
  static void ToPrevious(Eye& e, CPoint delta, int slot) {
    if (slot == Eye::kEyeSlot) {
      for (int i = 0; i < kEyePoints; ++i) e.m_ptCurrent[i] -= delta;
    } else if (slot == Eye::kBrowSlot) {
      for (int i = kBrowFirst; i < Eye::kPoints; ++i) e.m_ptCurrent[i] -= delta;
    } else if (slot >= 0 && slot < Eye::kPoints) {
      // A single point goes back to m_ptDragRef and not by delta, so the reference must still hold
      // the position before the step when this runs.
      e.m_ptCurrent[slot] = e.m_ptDragRef;
      // The step placed the twin on its corner, so the way back has to do the same or the lids
      // would not meet in the earlier picture.
      if (slot == kLeftCorner) e.m_ptCurrent[kLeftCornerTwin] = e.m_ptDragRef;
      if (slot == kRightCorner) e.m_ptCurrent[kRightCornerTwin] = e.m_ptDragRef;
    }
  }

  // Shifts eye and brow back together, which no slot of ToPrevious does. The slot argument is
  // there only to match the callback type.
  static void ToPreviousWhole(Eye& e, CPoint delta, int) { Offset(e.m_ptCurrent, -delta); }

  static void TrickDrawMarks(Eye& e, CDC* dc, CPoint delta, int slot) {
    if (slot < 0 || slot >= Eye::kSlots) return;
    DrawStepPictures(e, dc, ToPrevious, delta, slot);
  }

  // Follows a move of the whole face: points, marks and regions are brought up to date first and
  // the step is drawn last, so the marker still moves when no device context is available.
  static void OnMouseMoveByFace(Eye& e, CPoint delta) {
    MovePoints(e.m_ptCurrent, e.m_rgnSlot, 0, Eye::kPoints, delta);
    CalculateMarks(e, 0);
    e.CreateBndRegion_LastRgn(1);
    e.CreateBndRegion_LastRgn(0);
    CWindowDCScope dc(e.m_pOwner);
    // Calls DrawStepPictures directly because TrickDrawMarks rejects the slot -1. ToPreviousWhole
    // ignores the slot, so -1 merely says that no single part is meant.
    if (dc.get()) DrawStepPictures(e, dc.get(), ToPreviousWhole, delta, -1);
  }
};

}  // namespace

// Both classes forward to the shared implementation; only their layouts and
// the name of the brow-mark operation differ.
#define FENNOX_DEFINE_EYE_MARKER(Class, CalculateMarksName, Layouts)                                  \
  Class::Class()                                                                                      \
      : m_pOwner(nullptr), m_nSelect(-1), m_nHover(-1), m_nDragging(0), m_nEyeAlert(0),               \
        m_nBrowAlert(0) {}                                                                            \
  Class::~Class() = default;                                                                          \
  void Class::Create(CWnd* owner, int layout) {                                                       \
    EyeMarker<Class>::Create(*this, owner, Layouts[LayoutRow(layout)]);                               \
  }                                                                                                   \
  void Class::Draw(CDC* dc) {                                                                         \
    DrawBoundary(dc);                                                                                 \
    DrawControlPoint(dc);                                                                             \
  }                                                                                                   \
  void Class::DrawControlPoint(CDC* dc) { EyeMarker<Class>::DrawControlPoint(*this, dc); }            \
  void Class::DrawBoundary(CDC* dc) { EyeMarker<Class>::DrawBoundary(*this, dc); }                    \
  void Class::GetBoundary(CDC* dc) { EyeMarker<Class>::GetBoundary(*this, dc); }                      \
  void Class::DrawMarkAndLine(CDC* dc, POINT* points) { EyeMarker<Class>::DrawMarkAndLine(dc, points); } \
  void Class::CalculateMarksName(int which) { EyeMarker<Class>::CalculateMarks(*this, which); }       \
  CPoint Class::GetCenterPoints(CPoint a, CPoint b, CPoint c) {                                       \
    return face_marks::GetCenterPoints(a, b, c);                                                      \
  }                                                                                                   \
  double Class::GetOneAngle(CPoint a, CPoint b) { return face_marks::GetOneAngle(a, b); }             \
  double Class::GetSumAngle(CPoint a, CPoint b, CPoint c) { return face_marks::GetSumAngle(a, b, c); } \
  void Class::CreateBndRegion_LastRgn(int which) {                                                    \
    EyeMarker<Class>::CreateBndRegion_LastRgn(*this, which);                                          \
  }                                                                                                   \
  void Class::CreateObjectRegion(CRgn* eyeOut, CRgn* browOut) {                                       \
    EyeMarker<Class>::CreateObjectRegion(*this, eyeOut, browOut);                                     \
  }                                                                                                   \
  int Class::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kSlots, pt); }                        \
  void Class::SetMouseCursor() { SetSlotCursor(m_pOwner, m_nHover, kPoints, kSlots); }                           \
  void Class::OnLButtonDown(UINT, CPoint pt) { EyeMarker<Class>::OnLButtonDown(*this, pt); }          \
  void Class::OnMouseMove(UINT, CPoint pt) { EyeMarker<Class>::OnMouseMove(*this, pt); }              \
  void Class::OnLButtonUp(UINT, CPoint) { EyeMarker<Class>::OnLButtonUp(*this); }                     \
  void Class::OnMouseMoveByFace(CPoint delta) { EyeMarker<Class>::OnMouseMoveByFace(*this, delta); }  \
  void Class::RemakePoint(CPoint pt) { DragStep(*this, pt, kPoints, kSlots); }                        \
  CPoint Class::GetDiffPoint(CPoint pt, CPoint ref) {                                                 \
    return EyeMarker<Class>::GetDiffPoint(*this, pt, ref);                                            \
  }                                                                                                   \
  void Class::AdjustTrickMarks(CPoint delta, int slot) {                                              \
    EyeMarker<Class>::AdjustTrickMarks(*this, delta, slot);                                           \
  }                                                                                                   \
  void Class::TrickDrawMarks(CDC* dc, CPoint delta, int slot) {                                       \
    EyeMarker<Class>::TrickDrawMarks(*this, dc, delta, slot);                                         \
  }

// The template reaches into the class by name, so both classes must offer the same fields, slot
// constants and method names, apart from the brow-mark method given here.
FENNOX_DEFINE_EYE_MARKER(CUserLeftEye, CalculateMarksLeftEyeBrow, kLeftEyeLayouts)
FENNOX_DEFINE_EYE_MARKER(CUserRightEye, CalculateMarksRightEyeBrow, kRightEyeLayouts)
