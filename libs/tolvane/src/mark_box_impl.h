// The behaviour the eye, mouth and nose boxes share: they draw their marks
// at image scale, drag with a rubber band of the whole mark, and keep a limit
// box that a tilted face turns into a rotated frame. Written once over the
// boxes' common member names; each box's members forward here.
#pragma once

#include "box_common.h"

namespace tolvane_detail {

template <class Box>
CPoint OffsetOf(const Box& box) {
  return PanelOffset(box.m_nPanelLeft, box.m_nPanelTop, box.m_nPanelWidth, box.m_nPanelHeight,
                     box.m_sizeContent);
}

template <class Box>
RotatedFrame FrameOf(const Box& box) {
  return RotatedFrame{box.m_ptReference[0], OffsetOf(box), box.m_dTiltAngle};
}

// The state Create gives an eye, mouth or nose box: no points yet
// ((-1, -1) and empty regions), nothing pressed, the default panel, upright.
template <class Box>
void CreateMarkBox(Box& box, CWnd* parent) {
  box.m_pParent = parent;
  box.m_ptDragRef = CPoint(-1, -1);
  box.m_ptPressAnchor = CPoint(-1, -1);
  for (int i = 0; i < Box::kHandleCount; ++i) {
    box.m_ptStart[i] = box.m_ptCurrent[i] = CPoint(-1, -1);
    if constexpr (requires { box.m_ptTarget; }) box.m_ptTarget[i] = CPoint(-1, -1);
    box.m_ptDisplacement[i] = CPoint();
    ClearHandleRegion(box.m_rgnHandle[i]);
  }
  for (CPoint& corner : box.m_ptReference) corner = CPoint(-1, -1);
  box.m_nPressedIndex = box.m_nSelectedIndex = box.m_nHoverIndex = -1;
  box.m_nChanged = box.m_nDragging = 0;
  box.m_sizeContent = CSize();
  box.m_nPanelLeft = kPanelLeft;
  box.m_nPanelTop = kPanelTop;
  box.m_nPanelWidth = kPanelWidth;
  box.m_nPanelHeight = kPanelHeight;
  for (int& flag : box.m_nDirection) flag = 0;
  box.m_nTilted = 0;
  box.m_dTiltAngle = 0.0;
}

// Start, current and (where the box has them) target points all become
// pts - base + offset, and so does the limit box. Returns the offset.
template <class Box>
CPoint InitializeMarks(Box& box, CSize size, const POINT* pts, CPoint base, int tilted) {
  box.m_sizeContent = size;
  box.m_nTilted = tilted;
  const CPoint offset = OffsetOf(box);
  if (!pts) return offset;
  const CSize shift = offset - base;
  for (int i = 0; i < Box::kHandleCount; ++i) {
    box.m_ptStart[i] = CPoint(pts[i]) + shift;
    box.m_ptCurrent[i] = box.m_ptStart[i];
    if constexpr (requires { box.m_ptTarget; }) box.m_ptTarget[i] = box.m_ptStart[i];
    RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptStart[i]);
  }
  for (CPoint& corner : box.m_ptReference) corner += shift;
  return offset;
}

template <class Box>
void RebuildAllRegions(Box& box) {
  for (int i = 0; i < Box::kHandleCount; ++i) RebuildHandleRegion(box.m_rgnHandle[i], box.m_ptCurrent[i]);
}

// Black pen, green handles, copy mode.
template <class Box>
void DrawMarkControlPoints(Box& box, CDC* dc) {
  if (!dc) return;
  ScopedDrawing drawing(dc, 1, kBlack);
  drawing.SolidBrush(kGreen);
  drawing.RasterMode(R2_COPYPEN);
  box.DrawMarkAndLine(dc, box.m_ptCurrent);
}

template <class Box>
void DrawMarkSelection(Box& box, CDC* dc) {
  const int i = box.m_nSelectedIndex;
  if (i >= 0 && i < Box::kHandleCount) DrawSelectionSquare(dc, box.m_ptCurrent[i], kRed);
}

// Erases the mark as drawn at the last drag step (handle index still at the
// drag reference) and draws it where it is now.
template <class Box>
void TrickDraw(Box& box, CDC* dc, int index, COLORREF penColor) {
  if (!dc || index < 0 || index >= Box::kHandleCount) return;
  ScopedDrawing drawing(dc, 1, penColor);
  drawing.StockBlackBrush();
  drawing.RasterMode(R2_XORPEN);
  const CPoint now = box.m_ptCurrent[index];
  box.m_ptCurrent[index] = box.m_ptDragRef;
  box.DrawMarkAndLine(dc, box.m_ptCurrent);
  box.m_ptCurrent[index] = now;
  box.DrawMarkAndLine(dc, box.m_ptCurrent);
}

template <class Box>
int HitTest(Box& box, CPoint pt) {
  return HitHandle(box.m_rgnHandle, Box::kHandleCount, pt);
}

// Returns the pressed handle (or -1); its centre becomes the drag reference
// and the press anchor.
template <class Box>
int PressMark(Box& box, CPoint pt) {
  box.m_nSelectedIndex = -1;
  box.m_nPressedIndex = box.PtInRegion(pt);
  if (box.m_nPressedIndex >= 0) {
    box.m_ptDragRef = box.m_ptPressAnchor = RegionCenter(box.m_rgnHandle[box.m_nPressedIndex]);
  }
  return box.m_nPressedIndex;
}

template <class Box>
void DragMark(Box& box, CPoint pt) {
  box.m_nHoverIndex = box.PtInRegion(pt);
  box.SetMouseCursor();
  if (box.m_nPressedIndex < 0) return;
  box.m_nDragging = 1;
  box.RemakePoint(pt);
}

// One drag step: move the pressed handle by the allowed part of the mouse
// movement and update the rubber band.
template <class Box>
void RemakeMarkPoint(Box& box, CPoint pt) {
  const int i = box.m_nPressedIndex;
  if (i < 0 || i >= Box::kHandleCount) return;
  const CPoint d = box.GetDiffPoint(pt, box.m_ptDragRef);
  CWindowDCScope windowDC(box.m_pParent);
  box.AdjustTrickMarks(d, i);
  box.TrickDrawMarks(windowDC.get(), i);
  box.m_ptDragRef = RegionCenter(box.m_rgnHandle[i]);
}

// The points a box limits (targets where it has them) and its limit box in
// the rotated frame.
template <class Box, class Points>
void MapIntoFrame(const Box& box, const Points& points, POINT* tmp, POINT* refs) {
  const RotatedFrame frame = FrameOf(box);
  if (tmp) {
    for (int k = 0; k < Box::kHandleCount; ++k) tmp[k] = frame.Into(points[k]);
  }
  if (refs) {
    for (int k = 0; k < 4; ++k) refs[k] = frame.Into(box.m_ptReference[k]);
  }
}

template <class Box>
void MapOutOfFrame(const Box& box, const POINT* tmp, POINT* out) {
  if (!tmp || !out) return;
  const RotatedFrame frame = FrameOf(box);
  for (int k = 0; k < Box::kHandleCount; ++k) out[k] = frame.OutOf(tmp[k]);
}

}  // namespace tolvane_detail
