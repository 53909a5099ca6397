// The face canvas: the picture, every marker, and optionally the geometry
// models' zones as an overlay. Mouse events go to the markers.
#pragma once

#include "face_session.h"
#include "geometry_preview.h"
#include "host_window.h"

#include <QImage>
#include <QWidget>

class CanvasWidget : public QWidget {
  Q_OBJECT

 public:
  CanvasWidget(FaceSession& session, const GeometryPreview& preview, QWidget* parent = nullptr);

  HostWindow& Window() { return m_window; }
  void SetPicture(const QImage& picture);
  void SetOverlayVisible(bool visible);
  // While >= 0, the plausibility rings are part of every repaint.
  void SetBlinkPhase(int phase);
  // Repaint everything (after the host changed points or flags itself).
  void Refresh() { m_window.Invalidate(TRUE); }

  QSize sizeHint() const override;

 signals:
  // A marker was released: its points (and maybe others') have changed.
  void markersEdited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Render(CDC* dc);
  void DrawOverlay(CDC* dc);

  FaceSession& m_session;
  const GeometryPreview& m_preview;
  HostWindow m_window;
  QImage m_picture;
  bool m_overlayVisible = true;
  int m_blinkPhase = -1;
};
