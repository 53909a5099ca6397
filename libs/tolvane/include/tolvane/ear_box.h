// CUserLeftEarBox and CUserRightEarBox: an ear with three handles at image
// scale, each moving along one axis: 0 and 2 vertically, 1 horizontally.
//
// The two classes are one box; keep their member lists in step. The data
// members are public and their order is part of the interface.
#pragma once

#include <tolvane/tolvane_export.h>

#include <platform/cstring.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class TOLVANE_API CUserLeftEarBox {
 public:
  static constexpr int kHandleCount = 3;

  CUserLeftEarBox();
  explicit CUserLeftEarBox(CWnd* parent);
  virtual ~CUserLeftEarBox();

  void Create(CWnd* parent);
  CPoint Initialize(CSize size, POINT* pts, CPoint base);

  void Draw(CDC* pDC);
  void DrawControlPoint(CDC* pDC);
  void DrawSelectMark(CDC* pDC);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // 1: a vertical handle (0, 2), 0: the horizontal one (1), -1: none hit.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void ChangePointByArrowBtn(int dx, int dy);
  void LimitMovement(int index);
  // Handles back on their start points; the displacements stay.
  void ResetMark();
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);

  CWnd* m_pParent;
  int m_nButtonDown;  // set by every press, never cleared
  int m_nHoverIndex;
  CPoint m_ptDragRef;
  CPoint m_ptPressAnchor;
  CPoint m_ptStart[kHandleCount];
  CPoint m_ptCurrent[kHandleCount];
  // [0..2] the movement of each handle, [3..5] the same mirrored
  // horizontally (x negated), for the ear on the other side.
  CPoint m_ptDisplacement[2 * kHandleCount];
  int m_nPressedIndex;
  int m_nSelectedIndex;
  CRgn m_rgnHandle[kHandleCount];
  CSize m_sizeContent;
  int m_nPanelLeft;
  int m_nPanelTop;
  int m_nPanelWidth;
  int m_nPanelHeight;
  int m_nChanged;  // set on every committed move; the host clears it
  int m_nDragging;
  // Left, right, up, down arrows enabled for the selected handle.
  int m_nDirection[4];
};

class TOLVANE_API CUserRightEarBox {
 public:
  static constexpr int kHandleCount = 3;

  CUserRightEarBox();
  explicit CUserRightEarBox(CWnd* parent);
  virtual ~CUserRightEarBox();

  void Create(CWnd* parent);
  CPoint Initialize(CSize size, POINT* pts, CPoint base);

  void Draw(CDC* pDC);
  void DrawControlPoint(CDC* pDC);
  void DrawSelectMark(CDC* pDC);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // 1: a vertical handle (0, 2), 0: the horizontal one (1), -1: none hit.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void ChangePointByArrowBtn(int dx, int dy);
  void LimitMovement(int index);
  // Handles back on their start points; the displacements stay.
  void ResetMark();
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);

  CWnd* m_pParent;
  int m_nButtonDown;  // set by every press, never cleared
  int m_nHoverIndex;
  CPoint m_ptDragRef;
  CPoint m_ptPressAnchor;
  CPoint m_ptStart[kHandleCount];
  CPoint m_ptCurrent[kHandleCount];
  // [0..2] the movement of each handle, [3..5] the same mirrored
  // horizontally (x negated), for the ear on the other side.
  CPoint m_ptDisplacement[2 * kHandleCount];
  int m_nPressedIndex;
  int m_nSelectedIndex;
  CRgn m_rgnHandle[kHandleCount];
  CSize m_sizeContent;
  int m_nPanelLeft;
  int m_nPanelTop;
  int m_nPanelWidth;
  int m_nPanelHeight;
  int m_nChanged;  // set on every committed move; the host clears it
  int m_nDragging;
  // Left, right, up, down arrows enabled for the selected handle.
  int m_nDirection[4];
};
