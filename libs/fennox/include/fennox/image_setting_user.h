// CImageSettingUser: two dots joined by a line that the user drags to a
// setting position on the image. It repaints through the host rather than
// drawing a rubber band itself.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class FENNOX_API CImageSettingUser {
 public:
  static constexpr int kPoints = 2;

  CImageSettingUser();
  virtual ~CImageSettingUser();

  void Initialize(CWnd* owner, int layout);
  // The line P0-P1 and both dots with the selected pen and brush.
  void Draw(CDC* dc);
  // Draw with a green pen and a red brush in copy mode.
  void DrawMarkAndLine(CDC* dc);
  int PtInRegion(CPoint pt);
  void SetMouseCursor(int index);
  void OnLButtonDown(UINT flags, CPoint pt);
  void OnMouseMove(UINT flags, CPoint pt);
  void OnLButtonUp(UINT flags, CPoint pt);
  void RemakePoint(CPoint pt);
  // XOR feedback for a host that wants it: point `index` at the drag
  // reference point, then at its own position. Leaves the stock black brush
  // selected.
  void TrickDrawMarks(CDC* dc, int index);

  // The order of these members is part of the interface.
  CWnd* m_pOwner;
  CPoint m_ptPoint[kPoints];
  CRgn m_rgnSlot[kPoints];
  CPoint m_ptDragRef;
  CPoint m_ptDragStart;
  int m_nSelect;
  int m_nSpare;  // set to -1 by Initialize and every press, never read
};
