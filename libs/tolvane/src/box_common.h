// What every control box does the same way: the panel offset, handle hit
// regions, the handle and selection drawings, cursors, the rotated frame of
// a tilted face. Internal to the library.
#pragma once

#include <platform/cursor.h>
#include <platform/dc.h>
#include <platform/gdi.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

#include <cstddef>

namespace tolvane_detail {

// The panel every box draws into: the top-left 232 x 266 of the parent.
constexpr int kPanelLeft = 0;
constexpr int kPanelTop = 0;
constexpr int kPanelWidth = 232;
constexpr int kPanelHeight = 266;

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Where content of the given size is centred in the panel: each half is a
// separate integer division, so odd sizes round the way hosts rely on.
CPoint PanelOffset(int left, int top, int width, int height, CSize size);

// double -> int toward zero, saturating (NaN gives 0), so a wild tilt angle
// gives a wild point and never undefined behaviour.
int TruncToInt(double v);

inline int ClampBetween(int v, int low, int high) {
  if (v < low) v = low;
  if (v > high) v = high;
  return v;
}

// The hit region of a handle: the ellipse in (x-5, y-5)-(x+6, y+6), or with
// a wider margin where a caller asks for one.
void RebuildHandleRegion(CRgn& region, POINT p, int margin = 5);
void ClearHandleRegion(CRgn& region);
// Centre of the region's bounding box, truncating.
CPoint RegionCenter(const CRgn& region);
// First handle whose region holds pt, or -1.
int HitHandle(const CRgn* regions, int count, CPoint pt);

// Drawing helpers do nothing without a DC: a host whose window gives none
// still gets every move, only without the rubber band.
void DrawHandle(CDC* dc, POINT p);
// The closed 2-pixel square 10 pixels around p, in copy mode.
void DrawSelectionSquare(CDC* dc, POINT p, COLORREF color);
void SetParentCursor(CWnd* parent, HCURSOR cursor);

// Sets the four arrow flags of a right click and passes its result through.
int SetDirections(int (&flags)[4], const int (&values)[4], int result);

// Selects a pen (and a brush) for the life of the object and puts the DC's
// previous ones back, so the DC never points at a destroyed pen. A null DC
// makes every call a no-op.
class ScopedDrawing {
 public:
  ScopedDrawing(CDC* dc, int penWidth, COLORREF penColor);
  ~ScopedDrawing();
  ScopedDrawing(const ScopedDrawing&) = delete;
  ScopedDrawing& operator=(const ScopedDrawing&) = delete;

  void SolidBrush(COLORREF color);
  void StockBlackBrush();
  void RasterMode(int rop2);

 private:
  CDC* m_dc;
  CPen m_pen;
  CBrush m_brush;
  CPen* m_oldPen = nullptr;
  CBrush* m_oldBrush = nullptr;
};

// The frame of a tilted face: points relative to the limit box's top-left
// corner r0, turned by minus the tilt angle and placed at the panel offset.
// 0.5 is added before truncation in both directions.
struct RotatedFrame {
  CPoint r0;
  CPoint origin;
  double angle;

  POINT Into(POINT p) const;
  POINT OutOf(POINT p) const;
};

// Brings back from the rotated frame only the points that the limits moved
// there; the others keep their position, so a limit on one handle does not
// shift the rest by the rounding of a round trip.
void TakeBackChanged(const RotatedFrame& frame, const POINT* before, const POINT* after,
                     CPoint* points, std::size_t count);

}  // namespace tolvane_detail
