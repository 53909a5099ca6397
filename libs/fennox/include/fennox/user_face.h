// CUserFace: the lower face contour, from the left temple over the chin to
// the right temple, as seven control points and the smooth curve through
// them. While the whole contour is dragged, OnMouseMove reports each step's
// displacement so that the host can move the other features along.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class FENNOX_API CUserFace {
 public:
  static constexpr int kPoints = 7, kOutlineSlot = 7, kSlots = 8, kSideMarks = 4;

  CUserFace();
  virtual ~CUserFace();

  // Loads layout 1, 2, 3 or (any other code) the default one.
  void Create(CWnd* owner, int layout);

  void Draw(CDC* dc);
  void DrawControlPoint(CDC* dc);
  void DrawBoundary_Copy(CDC* dc);
  void DrawBoundary(CDC* dc);
  // Seven dots at points[0..6] with the selected pen and brush.
  void DrawMarkAndLine(CDC* dc, POINT* points);

  int PtInRegion(CPoint pt);
  void CreateBndRegion_LastRgn();
  void CreateObjectRegion(CRgn* out);
  void CreateRectAndRegions();
  // Rebuilds circles, outline, rectangle and side marks after the host
  // changed the current points directly.
  void MakeRectRgnAndFirstLast();
  void SetMouseCursor();

  void OnLButtonDown(UINT flags, CPoint pt);
  // The step's displacement while the outline (slot 7) is dragged, else (0, 0).
  CPoint OnMouseMove(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void RemakePoint(CPoint pt);
  CPoint GetDiffPoint(CPoint pt, CPoint ref);
  void AdjustTrickMarks(CPoint delta, int slot);
  void TrickDrawMarks(CDC* dc, CPoint delta, int slot);

  // The order of these members is part of the interface.
  CWnd* m_pOwner;
  CPoint m_ptCurrent[kPoints];  // P0 left temple, P3 chin, P6 right temple
  CPoint m_ptStart[kPoints];    // the layout Create loaded
  CRgn m_rgnSlot[kSlots];       // circles of P0-P6, then the outline region
  CRect m_rcFace;               // left P0.x, top min(P0.y, P6.y), right P6.x, bottom P3.y
  CPoint m_ptSideMark[kSideMarks];  // top, right, bottom, left middle of m_rcFace
  CRgn m_rgnSideMark[kSideMarks];   // never hit-tested
  CPoint m_ptPress[kPoints];        // for the host; Create fills it with S0
  int m_nSelect;  // -1, 0-7, or 8-11 for a side mark set by the host
  int m_nHover;
  CPoint m_ptDragRef;
  CPoint m_ptDragStart;
  int m_nAlert;  // nonzero: drawn in red
};
