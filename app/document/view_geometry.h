// Where the picture stands in the view's window, and how zooming and the
// wheel move it. Window coordinates have the client area's top-left at
// (0, 0); picture coordinates are the picture's pixels from its top-left.
#pragma once

#include <platform/cstring.h>
#include <platform/geometry.h>

struct ViewGeometry {
  CSize picture;     // in pixels
  CSize client;      // the client area
  double scale = 1;  // window pixels per picture pixel
  CPoint scroll;     // the scroll position

  // The picture's size on screen, each side truncated toward zero.
  CSize ScaledSize() const;
  // The largest scroll position, 0 where the picture fits the client area.
  CPoint MaxScroll() const;
  CPoint ClampScroll(CPoint position) const;
  // The window position of the picture's top-left corner. Where the picture
  // is smaller than the client area it is centred on that side (the half
  // pixel goes to the right and bottom margins); elsewhere it follows the
  // scroll position.
  CPoint Origin() const;
  // The scroll position at newScale that keeps the picture point under
  // anchor (a window point) where it is, within the scrolling range. An
  // anchor beyond the picture's edge keeps the picture's edge point instead,
  // so the picture is never scrolled out of the window.
  CPoint ScrollKeeping(CPoint anchor, double newScale) const;
};

// The zoom steps: the next one above or below scale. At the ends of the
// range (1/20 to 16) the scale stays; a scale between steps, as a fit scale
// is, goes to the neighbouring step.
double ZoomInStep(double scale);
double ZoomOutStep(double scale);
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 16.0;

// What one wheel notch scrolls: a tenth of the client area's extent on that
// side, at least one pixel.
int WheelScrollStep(int clientExtent);

// The zoom level as the status bar shows it: "25%", "6.3%" below 10%.
CString ZoomText(double scale);
// The picture's size as the status bar shows it: "6000 x 4000".
CString PictureSizeText(int width, int height);
