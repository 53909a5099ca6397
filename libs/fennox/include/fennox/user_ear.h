// CUserLeftEar and CUserRightEar: an ear as seven points on a smooth curve
// whose first and last points sit on the face contour. They can snap
// themselves onto a face outline record supplied by the host: two leading
// 32-bit fields, then 17 face outline points from the left end to the right.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

// Point roles: E0 upper attachment on the face line, E1-E5 along the rim,
// E6 lower attachment on the face line.
#define FENNOX_DECLARE_EAR_MARKER(Class)                                          \
  class FENNOX_API Class {                                                        \
   public:                                                                        \
    static constexpr int kPoints = 7, kSlots = 7;                                             \
                                                                                  \
    Class();                                                                      \
    virtual ~Class();                                                             \
                                                                                  \
    void Create(CWnd* owner);                                                     \
    void Draw(CDC* dc);                                                           \
    void DrawControlPoint(CDC* dc);                                               \
    void DrawBoundary_Copy(CDC* dc);                                              \
    void DrawBoundary(CDC* dc);                                                   \
    void DrawMarkAndLine(CDC* dc, POINT* points);                                 \
    int PtInRegion(CPoint pt);                                                    \
    /* Builds m_rgnOutline; the marker never uses it itself. */                   \
    void CreateBndRegion_LastRgn();                                               \
    void CreateObjectRegion(CRgn* out);                                           \
    void SetMouseCursor();                                                        \
    void OnLButtonDown(UINT flags, CPoint pt);                                    \
    void OnMouseMove(UINT flags, CPoint pt);                                      \
    void OnLButtonUp(UINT flags, CPoint pt);                                      \
    void OnMouseMoveByFace(CPoint delta);                                         \
    void RemakePoint(CPoint pt);                                                  \
    CPoint GetDiffPoint(CPoint pt, CPoint ref);                                   \
    void AdjustTrickMarks(CPoint delta, int slot);                                \
    void TrickDrawMarks(CDC* dc, CPoint delta, int slot);                         \
    void FitWithFaceLine(POINT* faceRecord);                                      \
    void FitLastPointWithFaceLine(POINT* faceRecord);                             \
                                                                                  \
    /* The order of these members is part of the interface. */                    \
    CWnd* m_pOwner;                                                               \
    CPoint m_ptPoint[kPoints];                                                    \
    CRgn m_rgnSlot[kSlots];                                                       \
    int m_nSelect;                                                                \
    int m_nHover;                                                                 \
    CPoint m_ptDragRef;                                                           \
    CPoint m_ptDragStart;                                                         \
    /* Outside the hit order: the ear curve polygon, for the host. */             \
    CRgn m_rgnOutline;                                                            \
  }

FENNOX_DECLARE_EAR_MARKER(CUserLeftEar);
FENNOX_DECLARE_EAR_MARKER(CUserRightEar);

#undef FENNOX_DECLARE_EAR_MARKER
