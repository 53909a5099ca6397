// One control box on its own panel-sized host window.
#pragma once

#include "control_panel.h"
#include "host_window.h"

#include <QWidget>

class BoxWidget : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPanelWidth = 232;  // the boxes' fixed panel
  static constexpr int kPanelHeight = 266;

  explicit BoxWidget(ControlBox& box, QWidget* parent = nullptr);

  ControlBox& Box() { return m_box; }
  HostWindow& Window() { return m_window; }
  void Nudge(int dx, int dy);
  void Reset();
  // Repaint after the host reloaded the box.
  void Refresh() { m_window.Invalidate(TRUE); }
  // After any change of the box: repaint (the boxes never repaint by
  // themselves) and report a committed move.
  void EditDone();

  QSize sizeHint() const override;

 signals:
  // A move was committed: the box's displacements changed.
  void boxChanged();
  // The right button chose (or dropped) a handle for the arrows.
  void selectionChanged();
  void helpText(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  ControlBox& m_box;
  HostWindow m_window;
};
