// CUserLeftEyeBox and CUserRightEyeBox: an eye with its eyebrow, twelve
// handles shown at image scale. 0-3 are the upper lid and 4-7 the lower lid
// (0/7 and 3/4 are the two corners, each pair kept on one point), 8-10 the
// eyebrow from left to right, 11 the eyebrow's thickness above its middle 9.
//
// The host writes the limit box m_ptReference (in the same coordinates as the
// handle points) and, for a tilted face, m_dTiltAngle after Create and before
// each Initialize, which moves the limit box into the panel with the handles.
// Edits act on the targets m_ptTarget; the limits then copy them to
// m_ptCurrent. m_ptDisplacement is target minus start.
//
// The two classes are one box (the left one adds m_nRecapture); keep their
// member lists in step. The data members are public and their order is part
// of the interface.
#pragma once

#include <tolvane/tolvane_export.h>

#include <platform/cstring.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class TOLVANE_API CUserLeftEyeBox {
 public:
  static constexpr int kHandleCount = 12;

  CUserLeftEyeBox();
  explicit CUserLeftEyeBox(CWnd* parent);
  virtual ~CUserLeftEyeBox();

  void Create(CWnd* parent);
  // pts: twelve points in the host's coordinates; base: the host point that
  // lands on the panel offset. Returns the offset.
  CPoint Initialize(CSize size, POINT* pts, CPoint base, int tilted);

  void Draw(CDC* pDC);
  void DrawControlPoint(CDC* pDC);
  void DrawSelectMark(CDC* pDC);
  void DrawMarkAndLine(CDC* pDC, POINT* pts);
  // XOR rubber band of a drag: erases the marks as drawn with handle index at
  // the drag reference and draws them where they are now.
  void TrickDrawMarks(CDC* pDC, int index);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // 2: the handle moves four ways, 1: only vertically, -1: none was hit.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void RemakePoint(CPoint pt);
  void AdjustTrickMarks(CPoint d, int index);
  CPoint GetDiffPoint(CPoint pt, CPoint ref);
  void SetDiffPoint();
  void ResetMarkPoints(int index, CPoint d);
  void LimitMovement(int index);
  void ReturnStartPosition(int index);
  void ChangePointByArrowBtn(int dx, int dy);
  void SetHeightEyeBrow();
  void MakeClosedEye();
  void MakeOpenedEye();
  void ReturnToStart();
  // The twelve targets (tmp) and the four limit corners (refs) in the frame
  // rotated by minus the tilt angle about R0, R0 landing on the panel offset.
  void CalTempPoints(POINT* tmp, POINT* refs);
  // Twelve points of that frame back into the panel.
  void ReturnTempPoints(POINT* tmp, POINT* out);
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);

  CWnd* m_pParent;
  CPoint m_ptDragRef;      // where the dragged handle was drawn last
  CPoint m_ptPressAnchor;  // centre of the pressed handle at the press
  CPoint m_ptStart[kHandleCount];
  CPoint m_ptCurrent[kHandleCount];
  CPoint m_ptTarget[kHandleCount];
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
  // Thickness handle 11 relative to the eyebrow's middle 9.
  CPoint m_ptBrowOffset;
  int m_nTilted;
  double m_dTiltAngle;  // radians
  // 1 while the next press on handle 9 may capture m_ptBrowOffset; that
  // press clears it and the release of its drag sets it again.
  int m_nRecapture;
};

class TOLVANE_API CUserRightEyeBox {
 public:
  static constexpr int kHandleCount = 12;

  CUserRightEyeBox();
  explicit CUserRightEyeBox(CWnd* parent);
  virtual ~CUserRightEyeBox();

  void Create(CWnd* parent);
  // pts: twelve points in the host's coordinates; base: the host point that
  // lands on the panel offset. Returns the offset.
  CPoint Initialize(CSize size, POINT* pts, CPoint base, int tilted);

  void Draw(CDC* pDC);
  void DrawControlPoint(CDC* pDC);
  void DrawSelectMark(CDC* pDC);
  void DrawMarkAndLine(CDC* pDC, POINT* pts);
  // XOR rubber band of a drag: erases the marks as drawn with handle index at
  // the drag reference and draws them where they are now.
  void TrickDrawMarks(CDC* pDC, int index);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // 2: the handle moves four ways, 1: only vertically, -1: none was hit.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void RemakePoint(CPoint pt);
  void AdjustTrickMarks(CPoint d, int index);
  CPoint GetDiffPoint(CPoint pt, CPoint ref);
  void SetDiffPoint();
  void ResetMarkPoints(int index, CPoint d);
  void LimitMovement(int index);
  void ReturnStartPosition(int index);
  void ChangePointByArrowBtn(int dx, int dy);
  void SetHeightEyeBrow();
  void MakeClosedEye();
  void MakeOpenedEye();
  void ReturnToStart();
  // The twelve targets (tmp) and the four limit corners (refs) in the frame
  // rotated by minus the tilt angle about R0, R0 landing on the panel offset.
  void CalTempPoints(POINT* tmp, POINT* refs);
  // Twelve points of that frame back into the panel.
  void ReturnTempPoints(POINT* tmp, POINT* out);
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);

  CWnd* m_pParent;
  CPoint m_ptDragRef;      // where the dragged handle was drawn last
  CPoint m_ptPressAnchor;  // centre of the pressed handle at the press
  CPoint m_ptStart[kHandleCount];
  CPoint m_ptCurrent[kHandleCount];
  CPoint m_ptTarget[kHandleCount];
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
  // Thickness handle 11 relative to the eyebrow's middle 9.
  CPoint m_ptBrowOffset;
  int m_nTilted;
  double m_dTiltAngle;  // radians
};
