/*
 * Paints the face canvas and routes the left button and mouse moves to the FaceSession. A paint
 * event hands Render to the HostWindow as a callback, and Render rebuilds the whole surface from
 * the bottom layer up: picture, zone overlay, markers, rings. The setters store their value and
 * ask for a repaint, except that a blink phase of 0 or more draws at once on top of what is shown.
 * Released markers are reported through markersEdited.
 */
#include "canvas_widget.h"

#include "drawn_face.h"

#include <platform/dc.h>

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr COLORREF kZoneColour = RGB(255, 150, 0);
constexpr COLORREF kModelPointColour = RGB(255, 255, 0);

// Zone points 0-3, 6-9, 12-15 and 16-19 frame the left eye, the right eye,
// the nose and the mouth; 4, 5, 10 and 11 are unused.
constexpr int kZoneStarts[] = {0, 6, 12, 16};

}  // namespace

CanvasWidget::CanvasWidget(FaceSession& session, const GeometryPreview& preview, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_preview(preview),
      m_window(this, kCanvasWidth, kCanvasHeight) {
  setFixedSize(kCanvasWidth, kCanvasHeight);
  // Without tracking, Qt delivers moves only while a button is held, and the hover highlight could
  // not follow the free mouse.
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CanvasWidget::sizeHint() const { return {kCanvasWidth, kCanvasHeight}; }

void CanvasWidget::SetPicture(const QImage& picture) {
  // Render reads the scan lines as 32-bit words, so every other format has to be converted here. A
  // null image stays null and has no rows to copy.
  m_picture = picture.convertToFormat(QImage::Format_RGB32);
  Refresh();
}

void CanvasWidget::SetOverlayVisible(bool visible) {
  m_overlayVisible = visible;
  Refresh();
}

void CanvasWidget::SetBlinkPhase(int phase) {
  m_blinkPhase = phase;
  if (phase >= 0) {
    // Drawn straight on the window, like the libraries' own feedback.
    m_session.DrawOffendingPoints(phase);
  } else {
    Refresh();
  }
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_window.Paint(painter, [this](CDC* dc) { Render(dc); });
}

void CanvasWidget::Render(CDC* dc) {
  CPixelSurface& surface = m_window.Surface();
  // The smaller extent wins on each axis; a picture smaller than the surface leaves the rest at
  // the 0 filled in below.
  const int rows = std::min(surface.Height(), m_picture.height());
  const int columns = std::min(surface.Width(), m_picture.width());
  surface.Fill(0);
  for (int y = 0; y < rows; ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(m_picture.constScanLine(y));
    std::uint32_t* to = surface.Row(y);
    // RGB32 keeps 0xFF in the unused top byte; the surface keeps 0.
    for (int x = 0; x < columns; ++x) to[x] = from[x] & 0x00FFFFFFu;
  }
  if (m_overlayVisible) DrawOverlay(dc);
  m_session.Draw(dc);
  if (m_blinkPhase >= 0) m_session.DrawOffendingPoints(m_blinkPhase);
}

void CanvasWidget::DrawOverlay(CDC* dc) {
  CPen zonePen(PS_SOLID, 1, kZoneColour);
  CBrush pointBrush(kModelPointColour);
  CPen* oldPen = dc->SelectObject(&zonePen);
  CBrush* oldBrush = dc->SelectObject(&pointBrush);
  const int oldRop = dc->SetROP2(R2_COPYPEN);

  const POINT* zone = m_preview.Zones();
  for (int start : kZoneStarts) {
    // Starting at the fourth corner lets four LineTo calls close the frame: for start 6 the path
    // is 9, 6, 7, 8, 9.
    dc->MoveTo(zone[start + 3]);
    for (int k = 0; k < 4; ++k) dc->LineTo(zone[start + k]);
  }
  dc->SelectStockObject(NULL_PEN);
  for (const POINT& p : m_preview.ModelPoints()) dc->Ellipse(p.x - 2, p.y - 2, p.x + 3, p.y + 3);

  // The old objects go back into the DC before zonePen and pointBrush are destroyed at the end of
  // the scope; a GDI object must not be deleted while selected.
  dc->SetROP2(oldRop);
  dc->SelectObject(oldBrush);
  dc->SelectObject(oldPen);
}

void CanvasWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) m_session.OnLButtonDown(ClientPoint(event));
}

void CanvasWidget::mouseMoveEvent(QMouseEvent* event) {
  // HoverChanged describes the latest move only, so it is asked after this call.
  m_session.OnMouseMove(ClientPoint(event));
  // The blue hover highlight appears with a repaint; none during a drag,
  // which would wipe the rubber band.
  if (m_session.HoverChanged() && m_session.Grabbed() == Feature::None) Refresh();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  if (m_session.OnLButtonUp(ClientPoint(event))) emit markersEdited();
}
