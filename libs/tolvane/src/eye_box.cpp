/*
 * Defines the members of both eye classes by expanding one macro twice, with each class passing
 * itself to shared templates. Control runs both ways: a release enters eye::OnLButtonUp, whose
 * commit step calls the box's own ResetMarkPoints, LimitMovement, SetDiffPoint and
 * ReturnStartPosition, and these forward to templates again. Draw paints the handles before the
 * selection mark, so the mark ends up on top. The mouse flags are ignored, and the help text
 * depends only on which handle PtInRegion reports for the point.
 */
#include <tolvane/eye_box.h>

#include "eye_box_impl.h"

// Both eye classes forward every member to the one implementation.
#define TOLVANE_DEFINE_EYE_BOX(Class)                                                            \
  Class::Class() { Create(nullptr); }                                                            \
  Class::Class(CWnd* parent) { Create(parent); }                                                 \
  Class::~Class() {                                                                              \
    for (CRgn& region : m_rgnHandle) region.DeleteObject();                                      \
  }                                                                                              \
  void Class::Create(CWnd* parent) { eye::Create(*this, parent); }                               \
  CPoint Class::Initialize(CSize size, POINT* pts, CPoint base, int tilted) {                    \
    return InitializeMarks(*this, size, pts, base, tilted);                                      \
  }                                                                                              \
  void Class::Draw(CDC* pDC) {                                                                   \
    DrawControlPoint(pDC);                                                                       \
    DrawSelectMark(pDC);                                                                         \
  }                                                                                              \
  void Class::DrawControlPoint(CDC* pDC) { DrawMarkControlPoints(*this, pDC); }                  \
  void Class::DrawSelectMark(CDC* pDC) { DrawMarkSelection(*this, pDC); }                        \
  void Class::DrawMarkAndLine(CDC* pDC, POINT* pts) { eye::DrawMarkAndLine(*this, pDC, pts); }   \
  void Class::TrickDrawMarks(CDC* pDC, int index) { TrickDraw(*this, pDC, index, kWhite); }      \
  int Class::PtInRegion(CPoint pt) { return HitTest(*this, pt); }                                \
  void Class::SetMouseCursor() { eye::SetMouseCursor(*this); }                                   \
  void Class::OnLButtonDown(UINT, CPoint pt) { eye::OnLButtonDown(*this, pt); }                  \
  void Class::OnMouseMove(UINT, CPoint pt) { DragMark(*this, pt); }                              \
  void Class::OnLButtonUp(UINT, CPoint pt) { eye::OnLButtonUp(*this, pt); }                      \
  int Class::OnRButtonUp(UINT, CPoint pt) { return eye::OnRButtonUp(*this, pt); }                \
  void Class::RemakePoint(CPoint pt) { RemakeMarkPoint(*this, pt); }                             \
  void Class::AdjustTrickMarks(CPoint d, int index) { eye::AdjustTrickMarks(*this, d, index); }  \
  CPoint Class::GetDiffPoint(CPoint pt, CPoint ref) { return eye::GetDiffPoint(*this, pt, ref); } \
  void Class::SetDiffPoint() { eye::SetDiffPoint(*this); }                                       \
  void Class::ResetMarkPoints(int index, CPoint d) { eye::ResetMarkPoints(*this, index, d); }    \
  void Class::LimitMovement(int index) { eye::LimitMovement(*this, index); }                     \
  void Class::ReturnStartPosition(int index) { eye::ReturnStartPosition(*this, index); }         \
  void Class::ChangePointByArrowBtn(int dx, int dy) { eye::ChangePointByArrowBtn(*this, dx, dy); } \
  void Class::SetHeightEyeBrow() { eye::SetHeightEyeBrow(*this); }                               \
  void Class::MakeClosedEye() { eye::MakeClosedEye(*this); }                                     \
  void Class::MakeOpenedEye() { eye::MakeOpenedEye(*this); }                                     \
  void Class::ReturnToStart() { eye::ReturnToStart(*this); }                                     \
  void Class::CalTempPoints(POINT* tmp, POINT* refs) { MapIntoFrame(*this, m_ptTarget, tmp, refs); } \
  void Class::ReturnTempPoints(POINT* tmp, POINT* out) { MapOutOfFrame(*this, tmp, out); }       \
  CString Class::OnMouseMoveForHelp(UINT, CPoint pt) { return eye::HelpText(PtInRegion(pt)); }

using namespace tolvane_detail;

// The names in the macro are looked up here, where it is expanded, so the using directive has to
// stand above these lines even though the macro is defined earlier. Where a template shares its
// name with a member, the eye:: prefix is what reaches the template; the bare name would find the
// member and hide it. CalTempPoints hands over m_ptTarget, so the tilted limits work on target
// positions rather than on m_ptCurrent. A change to the macro reaches both classes; behaviour for
// one eye alone depends on a member only that class has, as with m_nRecapture.
TOLVANE_DEFINE_EYE_BOX(CUserLeftEyeBox)
TOLVANE_DEFINE_EYE_BOX(CUserRightEyeBox)
