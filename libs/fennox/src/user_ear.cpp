#include <fennox/user_ear.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "curves.h"
#include "marker_support.h"

using namespace fennox_detail;

namespace {

constexpr POINT kLeftEarLayout[7] = {{162, 426}, {138, 414}, {121, 452}, {129, 493},
                                     {145, 530}, {166, 560}, {185, 554}};
// The left layout reflected in the column x = 350.
constexpr POINT kRightEarLayout[7] = {{538, 426}, {562, 414}, {579, 452}, {571, 493},
                                      {555, 530}, {534, 560}, {515, 554}};

enum { kUpperAttachment = 0, kLowerAttachment = 6, kRimFirst = 1, kRimLast = 5 };

// A face outline record: two 32-bit fields the ears do not use, then the 17
// outline points from the left end of the face to the right end.
void ReadFaceRecord(const POINT* record, POINT face[kFaceLinePoints]) {
  const auto* bytes = reinterpret_cast<const std::byte*>(record) + 2 * sizeof(std::int32_t);
  std::memcpy(face, bytes, kFaceLinePoints * sizeof(POINT));
}

// The implementation both ear classes share. A left ear attaches to the
// left end of the face outline and looks for its lower attachment from the
// start of the outline; a right ear from the end.
template <class Ear, bool kLeft>
struct EarMarker {
  static void Create(Ear& e, CWnd* owner, const POINT layout[7]) {
    e.m_pOwner = owner;
    for (int i = 0; i < Ear::kPoints; ++i) {
      e.m_ptPoint[i] = layout[i];
      MakePointCircle(e.m_rgnSlot[i], e.m_ptPoint[i]);
    }
    e.m_nSelect = -1;
    e.m_nHover = -1;
    e.m_ptDragRef = CPoint();
    e.m_ptDragStart = CPoint();
  }

  static void DrawBoundary_Copy(Ear& e, CDC* dc) {
    ScopedRop rop(dc, R2_COPYPEN);
    ScopedPen pen(dc, kGreen);
    e.DrawBoundary(dc);
  }

  static void DrawBoundary(const Ear& e, CDC* dc) {
    POINT samples[kEarSamples];
    EarCurve(e.m_ptPoint, samples);
    DrawSamples(dc, samples, kEarSamples);
  }

  // Ears carry no alert colour and no hover highlight.
  static void DrawControlPoint(Ear& e, CDC* dc) {
    ScopedRop rop(dc, R2_COPYPEN);
    ScopedPen pen(dc, kBlack);
    ScopedBrush brush(dc, kGreen);
    e.DrawMarkAndLine(dc, e.m_ptPoint);
  }

  static void CreateBndRegion_LastRgn(Ear& e) {
    POINT samples[kEarSamples];
    EarCurve(e.m_ptPoint, samples);
    MakeOutlineRegion(e.m_rgnOutline, samples, kEarSamples);
  }

  // E0 lies on the face line and is left out.
  static void CreateObjectRegion(Ear& e, CRgn* out) {
    MakeObjectRegion(out, nullptr, &e.m_rgnSlot[kRimFirst], Ear::kPoints - kRimFirst);
  }

  static void SetMouseCursor(Ear& e) {
    const bool overPoint = e.m_nHover >= 0 && e.m_nHover < Ear::kPoints;
    SetOwnerCursor(e.m_pOwner, overPoint ? IDC_SIZEALL : IDC_ARROW);
  }

  static void AdjustTrickMarks(Ear& e, CPoint delta, int slot) {
    if (slot < 0 || slot >= Ear::kPoints) return;
    e.m_ptPoint[slot] += delta;
    MakePointCircle(e.m_rgnSlot[slot], e.m_ptPoint[slot]);
  }

  static void TrickDrawMarks(Ear& e, CDC* dc, int slot) {
    if (slot < 0 || slot >= Ear::kPoints) return;
    XorStepPictures(
        dc, kMagenta, e.m_ptPoint, [&] { e.m_ptPoint[slot] = e.m_ptDragRef; },
        [&](CDC* d) {
          DrawBoundary(e, d);
          e.DrawMarkAndLine(d, e.m_ptPoint);
        });
  }

  // The lower attachment moves to the first outline pixel at its height,
  // searched from this ear's end of the outline; it stays where it is when
  // the outline never reaches that height.
  static void SnapLowerAttachment(Ear& e, const std::vector<POINT>& outline) {
    CPoint& lower = e.m_ptPoint[kLowerAttachment];
    const int n = static_cast<int>(outline.size());
    for (int k = 0; k < n; ++k) {
      const POINT& g = outline[kLeft ? k : n - 1 - k];
      if (g.y == lower.y) {
        lower = g;
        return;
      }
    }
  }

  static void FitWithFaceLine(Ear& e, const POINT* record) {
    if (!record) return;
    POINT face[kFaceLinePoints];
    ReadFaceRecord(record, face);
    const std::vector<POINT> outline = FaceLinePixels(face);
    const CPoint oldUpper = e.m_ptPoint[kUpperAttachment];
    const CPoint oldLower = e.m_ptPoint[kLowerAttachment];
    e.m_ptPoint[kUpperAttachment] = kLeft ? face[0] : face[kFaceLinePoints - 1];
    SnapLowerAttachment(e, outline);
    // The rim follows the mean horizontal shift of the two attachments.
    const int shift = (oldLower.x - e.m_ptPoint[kLowerAttachment].x) +
                      (oldUpper.x - e.m_ptPoint[kUpperAttachment].x);
    for (int i = kRimFirst; i <= kRimLast; ++i) e.m_ptPoint[i].x -= shift / 2;
    for (int i = 0; i < Ear::kPoints; ++i) MakePointCircle(e.m_rgnSlot[i], e.m_ptPoint[i]);
  }

  static void FitLastPointWithFaceLine(Ear& e, const POINT* record) {
    if (!record) return;
    POINT face[kFaceLinePoints];
    ReadFaceRecord(record, face);
    SnapLowerAttachment(e, FaceLinePixels(face));
    MakePointCircle(e.m_rgnSlot[kLowerAttachment], e.m_ptPoint[kLowerAttachment]);
  }
};

}  // namespace

// Both classes forward to the shared implementation; they differ in their
// layout and in the end of the face outline they attach to.
#define FENNOX_DEFINE_EAR_MARKER(Class, kLeft, Layout)                                              \
  using Class##Impl = EarMarker<Class, kLeft>;                                                      \
  Class::Class() : m_pOwner(nullptr), m_nSelect(-1), m_nHover(-1) {}                                \
  Class::~Class() = default;                                                                        \
  void Class::Create(CWnd* owner) { Class##Impl::Create(*this, owner, Layout); }                    \
  void Class::Draw(CDC* dc) {                                                                       \
    DrawBoundary_Copy(dc);                                                                          \
    DrawControlPoint(dc);                                                                           \
  }                                                                                                 \
  void Class::DrawControlPoint(CDC* dc) { Class##Impl::DrawControlPoint(*this, dc); }               \
  void Class::DrawBoundary_Copy(CDC* dc) { Class##Impl::DrawBoundary_Copy(*this, dc); }             \
  void Class::DrawBoundary(CDC* dc) { Class##Impl::DrawBoundary(*this, dc); }                       \
  void Class::DrawMarkAndLine(CDC* dc, POINT* points) { DrawDots(dc, points, kPoints); }            \
  int Class::PtInRegion(CPoint pt) { return FirstHit(m_rgnSlot, kSlots, pt); }                      \
  void Class::CreateBndRegion_LastRgn() { Class##Impl::CreateBndRegion_LastRgn(*this); }            \
  void Class::CreateObjectRegion(CRgn* out) { Class##Impl::CreateObjectRegion(*this, out); }        \
  void Class::SetMouseCursor() { Class##Impl::SetMouseCursor(*this); }                              \
  void Class::OnLButtonDown(UINT, CPoint pt) { GrabSlot(*this, pt, kPoints); }                      \
  void Class::OnMouseMove(UINT, CPoint pt) { TrackMouse(*this, pt); }                               \
  void Class::OnLButtonUp(UINT, CPoint) { ReleaseGrab(*this); }                                     \
  void Class::OnMouseMoveByFace(CPoint delta) { MovePoints(m_ptPoint, m_rgnSlot, 0, kPoints, delta); } \
  void Class::RemakePoint(CPoint pt) { DragStep(*this, pt, kPoints, kSlots); }                      \
  CPoint Class::GetDiffPoint(CPoint pt, CPoint ref) { return CPoint(pt.x - ref.x, pt.y - ref.y); }  \
  void Class::AdjustTrickMarks(CPoint delta, int slot) {                                            \
    Class##Impl::AdjustTrickMarks(*this, delta, slot);                                              \
  }                                                                                                 \
  void Class::TrickDrawMarks(CDC* dc, CPoint, int slot) { Class##Impl::TrickDrawMarks(*this, dc, slot); } \
  void Class::FitWithFaceLine(POINT* faceRecord) { Class##Impl::FitWithFaceLine(*this, faceRecord); } \
  void Class::FitLastPointWithFaceLine(POINT* faceRecord) {                                         \
    Class##Impl::FitLastPointWithFaceLine(*this, faceRecord);                                       \
  }

FENNOX_DEFINE_EAR_MARKER(CUserLeftEar, true, kLeftEarLayout)
FENNOX_DEFINE_EAR_MARKER(CUserRightEar, false, kRightEarLayout)
