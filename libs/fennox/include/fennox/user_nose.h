// CUserNose: the lower nose as ten points in two mirror-image halves that
// are edited symmetrically (point i and point 9 - i are partners). The host
// can also have the ten points rebuilt from four key points it supplies.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class FENNOX_API CUserNose {
 public:
  static constexpr int kPoints = 10, kOutlineSlot = 10, kSlots = 11, kKeys = 4;

  CUserNose();
  explicit CUserNose(CWnd* owner);
  virtual ~CUserNose();

  void Create(CWnd* owner, int layout);
  // Rebuilds the start (which = 1) or current (0) points from the key points
  // the host filled in. Circles and the outline region are left as they are.
  void CalculateBoundaryMarks(int which);
  // The x at height y on the line through a and b.
  int GetPointOnLine(CPoint a, CPoint b, int y);
  double GetTwoPointLength(CPoint a, CPoint b);

  void Draw(CDC* dc);
  void DrawControlPoint(CDC* dc);
  // Dots at the marker's own current points; the argument is not used.
  void DrawMarkAndLine(CDC* dc, POINT* points);
  void DrawBoundary(CDC* dc);
  void GetBoundary(CDC* dc);

  int PtInRegion(CPoint pt);
  void CreateBndRegion_LastRgn();
  void CreateObjectRegion(CRgn* out);
  void SetMouseCursor();

  void OnLButtonDown(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnMouseMoveByFace(CPoint delta);
  void OnLButtonUp(UINT flags, CPoint pt);
  void RemakePoint(CPoint pt);
  CPoint GetDiffPoint(CPoint pt, CPoint ref);
  void AdjustTrickMarks(CPoint delta, int slot);
  void TrickDrawMarks(CDC* dc, CPoint delta, int slot);

  // The order of these members is part of the interface.
  CWnd* m_pOwner;
  // A0 left nostril, A1 bottom centre, A2 right nostril, A3 centre at wing
  // height; written by the host, read only by CalculateBoundaryMarks.
  CPoint m_ptStartKey[kKeys];
  CPoint m_ptKey[kKeys];
  CRgn m_rgnSlot[kSlots];  // circles of C0-C9, outline region
  CPoint m_ptCurrent[kPoints];
  CPoint m_ptStart[kPoints];
  CPoint m_ptSpare[4];
  CPoint m_ptDragRef;
  CPoint m_ptDragStart;
  int m_nSelect;
  int m_nHover;
  int m_nAlert;
};
