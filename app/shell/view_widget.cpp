#include "shell/view_widget.h"

#include "document/lumisan_view.h"

#include <platform/dc.h>
#include <platform/surface.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

CLumisanViewWidget::CLumisanViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
  connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
}

CSize CLumisanViewWidget::ClientSize() const {
  return CSize(viewport()->width(), viewport()->height());
}

void CLumisanViewWidget::SetScrollSizes(CSize total) {
  if (total.cx == m_total.cx && total.cy == m_total.cy) return;
  m_total = total;
  UpdateScrollRanges();
}

void CLumisanViewWidget::UpdateScrollRanges() {
  const QSize client = viewport()->size();
  horizontalScrollBar()->setRange(0, qMax(0, m_total.cx - client.width()));
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setRange(0, qMax(0, m_total.cy - client.height()));
  verticalScrollBar()->setPageStep(client.height());
}

CPoint CLumisanViewWidget::ScrollPosition() const {
  return CPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CLumisanViewWidget::ScrollToOrigin() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

CPixelSurface CLumisanViewWidget::RenderSurface(QSize size) const {
  const bool fileOpen = m_view && m_view->ShowsFileBackground();
  // The workspace colour with no file, black around an open picture.
  const QRgb background = fileOpen ? qRgb(0, 0, 0) : palette().color(QPalette::Dark).rgb();
  CPixelSurface surface(qMax(1, size.width()), qMax(1, size.height()), background & 0x00FFFFFFu);
  if (m_view) {
    CDC dc(&surface);
    m_view->Paint(&dc);
  }
  return surface;
}

namespace {
// CPixelSurface rows are 0x00RRGGBB top-down: QImage::Format_RGB32. The
// image borrows the surface's pixels.
QImage Wrap(const CPixelSurface& surface) {
  return QImage(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                surface.Width() * 4, QImage::Format_RGB32);
}
}  // namespace

QImage CLumisanViewWidget::Render(QSize size) const {
  QImage image = Wrap(RenderSurface(size)).copy();
  // RGB32 wants 0xFF in the top byte. The screen ignores it, but the print
  // preview and PDF take the surface's 0 as fully transparent.
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] |= 0xFF000000u;
  }
  return image;
}

void CLumisanViewWidget::paintEvent(QPaintEvent*) {
  const CPixelSurface surface = RenderSurface(viewport()->size());
  QPainter painter(viewport());
  painter.drawImage(0, 0, Wrap(surface));
}

void CLumisanViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (m_view) m_view->OnSize();
  UpdateScrollRanges();
  viewport()->update();
}

void CLumisanViewWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CLumisanViewWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CLumisanViewWidget::dropEvent(QDropEvent* event) {
  if (DropFiles(event->mimeData())) event->acceptProposedAction();
}

bool CLumisanViewWidget::DropFiles(const QMimeData* data) {
  QStringList paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  if (paths.isEmpty()) return false;
  emit FilesDropped(paths);
  return true;
}
