// CUserMouth: the lips as five control points (left corner, top of the upper
// lip, right corner, bottom of the lower lip, centre between the lips), from
// which the control points of the two lip curves (the lip marks) and of the
// line between the lips (the mouth-centre marks) are derived.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class FENNOX_API CUserMouth {
 public:
  static constexpr int kPoints = 5, kOutlineSlot = 5, kSlots = 6, kLipMarks = 11, kCenterMarks = 10;

  CUserMouth();
  // Creates the marker with the default layout on the owner window.
  explicit CUserMouth(CWnd* owner);
  virtual ~CUserMouth();

  void Create(CWnd* owner, int layout);
  // which = 1: start points into K and R; 0: current points into L and Q.
  void CalculateBoundaryMarks(int which);
  void CalculateMarksMouth(int which);
  void CalculateMarksMouthCenter(int which);
  double GetTwoPointLength(CPoint a, CPoint b);

  void Draw(CDC* dc);
  void DrawControlPoint(CDC* dc);
  // The centre cross p0-p4-p2 and p1-p4-p3, then dots at p0-p4.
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
  CPoint m_ptStart[kPoints];
  CPoint m_ptCurrent[kPoints];
  CPoint m_ptStartLipMark[kLipMarks];       // K0-K10
  CPoint m_ptLipMark[kLipMarks];            // L0-L10
  CPoint m_ptStartCenterMark[kCenterMarks]; // R0-R9
  CPoint m_ptCenterMark[kCenterMarks];      // Q0-Q9, kept for the host, not drawn
  CRgn m_rgnSlot[kSlots];                   // circles of C0-C4, outline region
  CPoint m_ptSpare[4];
  int m_nHover;  // the mouth keeps hover before selection
  int m_nSelect;
  CPoint m_ptDragRef;
  CPoint m_ptDragStart;
  int m_nAlert;
};
