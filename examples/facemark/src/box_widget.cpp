/*
 * Hosts a ControlBox on a fixed-size Qt panel. Mouse events reach the box as client points, and
 * painting fills the surface before the box draws on it. Left releases, nudges and resets all end
 * in EditDone, which decides whether listeners hear of a change.
 */
#include "box_widget.h"

#include <platform/dc.h>

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr std::uint32_t kPanelBackground = 0x00F4F4F4;

}  // namespace

BoxWidget::BoxWidget(ControlBox& box, QWidget* parent)
    : QWidget(parent), m_box(box), m_window(this, kPanelWidth, kPanelHeight) {
  setFixedSize(kPanelWidth, kPanelHeight);
  // Without tracking, Qt sends moves only while a button is held, and the help text would not
  // follow a hovering pointer.
  setMouseTracking(true);
  // Qt skips erasing the background, so paintEvent has to cover the whole panel itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_box.Create(&m_window);
}

QSize BoxWidget::sizeHint() const { return {kPanelWidth, kPanelHeight}; }

void BoxWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_window.Paint(painter, [this](CDC* dc) {
    m_window.Surface().Fill(kPanelBackground);
    m_box.Draw(dc);
  });
}

void BoxWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_box.OnLButtonDown(ClientPoint(event));
}

void BoxWidget::mouseMoveEvent(QMouseEvent* event) {
  const CPoint pt = ClientPoint(event);
  m_box.OnMouseMove(pt);
  emit helpText(QString::fromStdString(m_box.HelpAt(pt)));
}

void BoxWidget::mouseReleaseEvent(QMouseEvent* event) {
  const CPoint pt = ClientPoint(event);
  if (event->button() == Qt::LeftButton) {
    m_box.OnLButtonUp(pt);
    EditDone();
  } else if (event->button() == Qt::RightButton) {
    // A right click bypasses EditDone: it announces a selection, never boxChanged.
    m_box.OnRButtonUp(pt);
    Refresh();
    emit selectionChanged();
  }
}

void BoxWidget::Nudge(int dx, int dy) {
  m_box.Nudge(dx, dy);
  EditDone();
}

void BoxWidget::Reset() {
  m_box.Reset();
  EditDone();
}

void BoxWidget::EditDone() {
  Refresh();
  if (m_box.TakeChanged()) emit boxChanged();
}
