// CUserFaceBox: the face's handle panel. The lower outline of the face is
// shown at one third of its image size through seven handles (0 and 6 the
// fixed ends, 1 and 5 the cheeks, 2 and 4 the jaw, 3 the chin); the user
// drags or nudges handles 1 to 5 and the host reads m_ptDisplacement.
//
// The data members are public and their order is part of the interface:
// hosts read and write them directly.
#pragma once

#include <tolvane/tolvane_export.h>

#include <platform/cstring.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class TOLVANE_API CUserFaceBox {
 public:
  static constexpr int kHandleCount = 7;

  CUserFaceBox();
  explicit CUserFaceBox(CWnd* parent);
  virtual ~CUserFaceBox();

  // Binds the parent window and resets every member to its initial value.
  void Create(CWnd* parent);
  // Loads the seven outline points (image coordinates, scaled by 1/3 into the
  // panel). Returns the panel offset. A non-zero tilted switches mirroring off.
  CPoint Initialize(CSize size, POINT* pts, int tilted);

  void Draw(CDC* pDC);
  void DrawBoundary_Original(CDC* pDC);
  void DrawBoundary_Current(CDC* pDC);
  // The outline through seven points with the pen selected in the DC.
  void DrawBoundary(CDC* pDC, POINT* pts);
  void DrawControlPoint(CDC* pDC);
  void DrawSelectMark(CDC* pDC);

  int PtInRegion(CPoint pt);
  void SetMouseCursor();
  void OnLButtonDown(UINT nFlags, CPoint pt);
  void OnMouseMove(UINT nFlags, CPoint pt);
  void OnLButtonUp(UINT nFlags, CPoint pt);
  // Selects a handle for nudging: 2 when it moves four ways, 1 when only
  // vertically, -1 when none was hit. Sets m_nDirection accordingly.
  int OnRButtonUp(UINT nFlags, CPoint pt);
  void ChangePointByArrowBtn(int dx, int dy);
  void LimitMovement(int index);
  CString OnMouseMoveForHelp(UINT nFlags, CPoint pt);
  // Both put the handles back on their start points; only ReturnToStart
  // also forgets the displacements.
  void ResetMark();
  void ReturnToStart();
  int GetChoNum();
  CPoint GetCenterPoint(CPoint a, CPoint b);

  CWnd* m_pParent;
  int m_nHoverIndex;    // handle under the cursor at the last mouse move
  int m_nPressedIndex;  // handle taken by the left button
  int m_nButtonDown;    // set by every press, never cleared
  int m_nDragging;
  int m_nChanged;       // set on every committed move; the host clears it
  CRgn m_rgnHandle[kHandleCount];
  CPoint m_ptDragRef;      // where the dragged handle was drawn last
  CPoint m_ptPressAnchor;  // centre of the pressed handle at the press
  CPoint m_ptStart[kHandleCount];    // P: positions after Initialize
  CPoint m_ptCurrent[kHandleCount];  // M: positions now
  // D: twice the panel movement of each handle since its start.
  CPoint m_ptDisplacement[kHandleCount];
  int m_nSelectedIndex;  // handle chosen by the right button
  CSize m_sizeContent;
  int m_nPanelLeft;
  int m_nPanelTop;
  int m_nPanelWidth;
  int m_nPanelHeight;
  int m_nTilted;
  int m_nMirror;
  // Left, right, up, down arrows enabled for the selected handle.
  int m_nDirection[4];
};
