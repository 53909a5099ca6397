// The view's widget: a scrolling area that renders the picture and the
// defect marks through the core's CDC into a pixel surface and blits it.
// Accepts files dropped from the desktop. The wheel scrolls (with Ctrl:
// zooms around the pointer); the middle button, or the left one with space
// held, drags the picture. A tap of the space bar and the mouse's back and
// forward buttons ask for the next or previous photo.
#pragma once

#include <platform/geometry.h>
#include <platform/surface.h>

#include <QAbstractScrollArea>
#include <QImage>

#include <optional>

class CLumisanView;
class QMimeData;

class CLumisanViewWidget : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CLumisanViewWidget(QWidget* parent = nullptr);
  void SetView(CLumisanView* view) { m_view = view; }

  CSize ClientSize() const;
  void SetScrollSizes(CSize total);
  CPoint ScrollPosition() const;
  void ScrollToOrigin();
  void ScrollTo(CPoint position);
  // Where the pointer was last seen over the client area; false once it left.
  bool PointerPosition(CPoint* position) const;

  // What the view draws on a client area of the given size at the current
  // scroll position: the screen's paint and printing both use it.
  QImage Render(QSize size) const;
  // Opens the local files of dropped data, in order; false when it holds none.
  bool DropFiles(const QMimeData* data);

 signals:
  void FilesDropped(const QStringList& paths);
  // The scale or the part of the picture shown changed by the user's hand
  // (wheel, resize), not through a command.
  void ViewChanged();
  // The pointer moved over the picture area, or left it.
  void PointerMoved();
  // A double click of the left button: fit and actual size in turn.
  void DoubleClicked();
  // The mouse's back and forward buttons, or a tap of the space bar (a
  // press and release with no drag between): the previous or next photo.
  void BrowseRequested(bool forward);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void ScrollByWheel(QPoint angle, Qt::KeyboardModifiers modifiers);
  void ZoomByWheel(int angle, QPoint anchor);
  bool StartsPan(const QMouseEvent* event) const;
  void UpdatePanCursor();
  void UpdateScrollRanges();
  CPixelSurface RenderSurface(QSize size) const;

  CLumisanView* m_view = nullptr;
  CSize m_total{0, 0};
  std::optional<QPoint> m_pointer;  // over the viewport, in its coordinates
  int m_zoomAngle = 0;              // wheel turn not yet a whole zoom step
  bool m_spaceHeld = false;
  bool m_spacePanned = false;       // the space bar held for a drag, not a tap
  std::optional<QPoint> m_panFrom;  // pointer where the drag started
  QPoint m_panScroll;               // scroll position then
};
