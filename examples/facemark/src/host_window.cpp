#include "host_window.h"

#include <platform/cursor.h>
#include <platform/dc.h>

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

Qt::CursorShape SystemCursorShape(HCURSOR id) {
  switch (id) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
  }
}

QCursor MakeCursor(HCURSOR id) {
  const CursorImage* image = FindCursorImage(id);
  if (!image || image->width <= 0 || image->height <= 0 ||
      image->argb.size() < static_cast<std::size_t>(image->width) * image->height) {
    return QCursor(SystemCursorShape(id));
  }
  // 0xAARRGGBB rows top-down: Format_ARGB32. Copied, the table keeps its own.
  const QImage pixels(reinterpret_cast<const uchar*>(image->argb.data()), image->width,
                      image->height, image->width * 4, QImage::Format_ARGB32);
  return QCursor(QPixmap::fromImage(pixels.copy()), image->hotspotX, image->hotspotY);
}

}  // namespace

QCursor CursorFor(HCURSOR id) {
  // Markers set the class cursor on every mouse move; build each one once.
  // Never freed: cursors must not outlive the application object.
  static auto* cache = new std::map<HCURSOR, QCursor>;
  auto it = cache->find(id);
  if (it == cache->end()) it = cache->emplace(id, MakeCursor(id)).first;
  return it->second;
}

CPoint ClientPoint(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return CPoint(p.x(), p.y());
}

HostWindow::HostWindow(QWidget* widget, int width, int height)
    : m_widget(widget), m_surface(width, height) {}

HostWindow::~HostWindow() = default;

CDC* HostWindow::GetDC() {
  m_openDCs.push_back(std::make_unique<CDC>(&m_surface));
  return m_openDCs.back().get();
}

int HostWindow::ReleaseDC(CDC* dc) {
  const auto it = std::find_if(m_openDCs.begin(), m_openDCs.end(),
                               [dc](const std::unique_ptr<CDC>& open) { return open.get() == dc; });
  if (it == m_openDCs.end()) return 0;
  m_openDCs.erase(it);
  // What was drawn goes to the screen with the next paint. Inside a paint
  // the surface is about to be shown anyway.
  if (!m_painting) m_widget->update();
  return 1;
}

void HostWindow::InvalidateRect(const RECT* /*rect*/, BOOL /*erase*/) {
  // The whole scene is rendered again whatever the rectangle: cheap at this
  // size, and the screen never mixes a fresh part with stale XOR marks.
  m_needsRender = true;
  m_widget->update();
}

void HostWindow::GetClientRect(RECT* rect) const {
  *rect = RECT{0, 0, m_surface.Width(), m_surface.Height()};
}

void HostWindow::SetClassCursor(HCURSOR cursor) {
  if (cursor == m_cursor) return;
  m_cursor = cursor;
  m_widget->setCursor(CursorFor(cursor));
}

void HostWindow::Paint(QPainter& painter, const Renderer& render) {
  if (m_needsRender) {
    m_needsRender = false;
    m_painting = true;
    CDC dc(&m_surface);
    render(&dc);
    m_painting = false;
  }
  painter.drawImage(0, 0, SurfaceImage());
}

QImage HostWindow::SurfaceImage() const {
  return QImage(reinterpret_cast<const uchar*>(m_surface.Bits()), m_surface.Width(),
                m_surface.Height(), m_surface.Width() * 4, QImage::Format_RGB32);
}
