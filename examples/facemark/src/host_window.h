// HostWindow: the CWnd the libraries draw on, over a Qt widget. Device
// contexts draw on the widget's pixel surface, which the widget shows as it
// is; an invalidation makes the next paint render the whole scene afresh,
// so XOR rubber bands stay on screen exactly until the repaint the
// libraries ask for.
#pragma once

#include <platform/surface.h>
#include <platform/wnd.h>

#include <QCursor>
#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class QMouseEvent;
class QPainter;
class QWidget;

// The event's position in client pixels, as the libraries take it.
CPoint ClientPoint(const QMouseEvent* event);

// The cursor a library named: system cursors by their Qt shape, the
// libraries' own cursors (FindCursorImage) from their images.
QCursor CursorFor(HCURSOR id);

class HostWindow : public CWnd {
 public:
  using Renderer = std::function<void(CDC*)>;

  HostWindow(QWidget* widget, int width, int height);
  ~HostWindow() override;

  CDC* GetDC() override;
  int ReleaseDC(CDC* dc) override;
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE) override;
  void GetClientRect(RECT* rect) const override;
  void SetClassCursor(HCURSOR cursor) override;
  HCURSOR GetClassCursor() const override { return m_cursor; }

  // For the widget's paint event: renders the scene if a repaint was asked
  // for, then shows the surface.
  void Paint(QPainter& painter, const Renderer& render);

  CPixelSurface& Surface() { return m_surface; }
  // The surface as an image sharing its pixels (0x00RRGGBB rows top-down are
  // the layout of Format_RGB32).
  QImage SurfaceImage() const;

 private:
  QWidget* m_widget;
  CPixelSurface m_surface;
  std::vector<std::unique_ptr<CDC>> m_openDCs;
  HCURSOR m_cursor = IDC_ARROW;
  bool m_needsRender = true;
  bool m_painting = false;
};
