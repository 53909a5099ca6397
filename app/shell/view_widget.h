// The view's widget: a scrolling area that renders the picture and the
// defect marks through the core's CDC into a pixel surface and blits it.
// Accepts files dropped from the desktop.
#pragma once

#include <platform/geometry.h>
#include <platform/surface.h>

#include <QAbstractScrollArea>
#include <QImage>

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

  // What the view draws on a client area of the given size at the current
  // scroll position: the screen's paint and printing both use it.
  QImage Render(QSize size) const;
  // Opens the local files of dropped data, in order; false when it holds none.
  bool DropFiles(const QMimeData* data);

 signals:
  void FilesDropped(const QStringList& paths);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void UpdateScrollRanges();
  CPixelSurface RenderSurface(QSize size) const;

  CLumisanView* m_view = nullptr;
  CSize m_total{0, 0};
};
