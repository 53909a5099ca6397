// CUserNoseBox: the nose's handle panel at image scale. Handles: 0 and 2 the
// left and right side (the width), 1 the length, 3 the nostrils, at least 25
// pixels above 1. The host writes the limit box m_ptReference (and
// m_dTiltAngle for a tilted face) before Initialize. Edits and limits act on
// m_ptCurrent directly; m_ptDisplacement is current minus start.
//
// The data members are public and their order is part of the interface.
#pragma once

#include <tolvane/tolvane_export.h>

#include <platform/cstring.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class TOLVANE_API CUserNoseBox {
 public:
  static constexpr int kHandleCount = 4;

  CUserNoseBox();
  explicit CUserNoseBox(CWnd* parent);
  virtual ~CUserNoseBox();

  void Create(CWnd* parent);
  CPoint Initialize(CSize size, POINT* pts, CPoint base, int tilted);

  void Draw(CDC* pDC);
  void DrawControlPoint(CDC* pDC);
  void DrawMarkAndLine(CDC* pDC, POINT* pts);
  void DrawSelectMark(CDC* pDC);
  void TrickDrawMarks(CDC* pDC, int index);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // 0: a side (horizontal), 1: length or nostrils (vertical), -1: none hit.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void RemakePoint(CPoint pt);
  void AdjustTrickMarks(CPoint d, int index);
  CPoint GetDiffPoint(CPoint pt, CPoint ref);
  void ResetMarkPoints(int index, CPoint d);
  void LimitMovement(int index);
  void SetDiffPoint();
  void ChangePointByArrowBtn(int dx, int dy);
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);
  void ReturnToStart();
  // The four current points and the four limit corners in the frame rotated
  // by minus the tilt angle about R0, R0 landing on the panel offset.
  void CalTempPoints(POINT* tmp, POINT* refs);
  void ReturnTempPoints(POINT* tmp, POINT* out);

  CWnd* m_pParent;
  CPoint m_ptDragRef;
  CPoint m_ptPressAnchor;
  CPoint m_ptStart[kHandleCount];
  CPoint m_ptCurrent[kHandleCount];
  CRgn m_rgnHandle[kHandleCount];
  CPoint m_ptDisplacement[kHandleCount];
  // Limit box: top-left, top-right, bottom-right, bottom-left.
  CPoint m_ptReference[4];
  int m_nPressedIndex;
  int m_nSelectedIndex;
  int m_nHoverIndex;
  int m_nChanged;  // set on every committed move; the host clears it
  int m_nDragging;
  CSize m_sizeContent;
  int m_nPanelLeft;
  int m_nPanelTop;
  int m_nPanelWidth;
  int m_nPanelHeight;
  // Left, right, up, down arrows enabled for the selected handle.
  int m_nDirection[4];
  int m_nTilted;  // upright (0): the sides mirror and follow handle 1
  double m_dTiltAngle;  // radians
};
