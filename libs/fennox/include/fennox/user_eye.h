// CUserLeftEye and CUserRightEye: one eye (upper and lower lid through eight
// points) with its eyebrow, a band whose two edge curves are derived from
// four brow points. The two classes behave identically and differ only in
// their built-in layouts.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

// Point roles: 0-3 upper lid left to right, 4-7 lower lid right to left
// (0 = 7 and 3 = 4 are the corners), 8 and 10 brow ends, 9 brow peak, 11 the
// thickness point above the peak.
#define FENNOX_DECLARE_EYE_MARKER(Class, CalculateMarks)                          \
  class FENNOX_API Class {                                                        \
   public:                                                                        \
    static constexpr int kPoints = 12, kEyeSlot = 12, kBrowSlot = 13, kSlots = 14, kMarks = 22; \
                                                                                  \
    Class();                                                                      \
    virtual ~Class();                                                             \
                                                                                  \
    void Create(CWnd* owner, int layout);                                         \
    void Draw(CDC* dc);                                                           \
    void DrawControlPoint(CDC* dc);                                               \
    void DrawBoundary(CDC* dc);                                                   \
    void GetBoundary(CDC* dc);                                                    \
    void DrawMarkAndLine(CDC* dc, POINT* points);                                 \
    /* which = 0: B0-B10 from the current points, 1: B11-B21 from the start. */   \
    void CalculateMarks(int which);                                               \
    CPoint GetCenterPoints(CPoint a, CPoint b, CPoint c);                         \
    double GetOneAngle(CPoint a, CPoint b);                                       \
    double GetSumAngle(CPoint a, CPoint b, CPoint c);                             \
    /* which = 1: the eye region, 0: the eyebrow region. */                       \
    void CreateBndRegion_LastRgn(int which);                                      \
    void CreateObjectRegion(CRgn* eyeOut, CRgn* browOut);                         \
    int PtInRegion(CPoint pt);                                                    \
    void SetMouseCursor();                                                        \
    void OnLButtonDown(UINT flags, CPoint pt);                                    \
    void OnMouseMove(UINT flags, CPoint pt);                                      \
    void OnLButtonUp(UINT flags, CPoint pt);                                      \
    void OnMouseMoveByFace(CPoint delta);                                         \
    void RemakePoint(CPoint pt);                                                  \
    CPoint GetDiffPoint(CPoint pt, CPoint ref);                                   \
    void AdjustTrickMarks(CPoint delta, int slot);                                \
    void TrickDrawMarks(CDC* dc, CPoint delta, int slot);                         \
                                                                                  \
    /* The order of these members is part of the interface. */                    \
    CWnd* m_pOwner;                                                               \
    CPoint m_ptStart[kPoints];                                                    \
    CPoint m_ptCurrent[kPoints];                                                  \
    CRgn m_rgnSlot[kSlots]; /* circles 0-11, eye outline 12, eyebrow 13 */        \
    CPoint m_ptSpare[4];                                                          \
    CPoint m_ptBrowMark[kMarks]; /* B0-B10 current, B11-B21 start */              \
    CPoint m_ptDragRef;                                                           \
    CPoint m_ptDragStart;                                                         \
    int m_nSelect;                                                                \
    int m_nHover;                                                                 \
    int m_nDragging;                                                              \
    int m_nEyeAlert;                                                              \
    int m_nBrowAlert;                                                             \
  }

FENNOX_DECLARE_EYE_MARKER(CUserLeftEye, CalculateMarksLeftEyeBrow);
FENNOX_DECLARE_EYE_MARKER(CUserRightEye, CalculateMarksRightEyeBrow);

#undef FENNOX_DECLARE_EYE_MARKER
