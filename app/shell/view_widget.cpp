/*
 * Paints the view into an off-screen pixel surface the size of the viewport and turns mouse,
 * wheel, key and drop input into scroll bar moves, zoom calls on the view and signals. The two
 * scroll bars hold the only copy of the scroll position, so wheel, drag and ScrollTo all work by
 * setting their values, and a changed value repaints the viewport. The space bar's press, a drag
 * and the key's release share m_spaceHeld and m_spacePanned, which tell a drag from a tap.
 * Painting works without a view and then shows just the background.
 */
#include "shell/view_widget.h"

#include "document/lumisan_view.h"
#include "document/view_geometry.h"

#include <platform/dc.h>
#include <platform/surface.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
// One notch of a mouse wheel, in the units of QWheelEvent::angleDelta.
constexpr int kNotch = 120;
}  // namespace

CLumisanViewWidget::CLumisanViewWidget(QWidget* parent) : QAbstractScrollArea(parent) {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);  // the zoom keys keep the spot under the pointer
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The picture is drawn afresh from the bars' values, so a change of either one repaints the
  // whole viewport.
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

// Needed after a change of either the total or the viewport size. A total of 1000 in a viewport
// 400 wide gives the range 0 to 600; a total of 300 gives 0 to 0, and the bar hides. Showing or
// hiding a bar can resize the viewport and so bring resizeEvent back here.
void CLumisanViewWidget::UpdateScrollRanges() {
  const QSize client = viewport()->size();
  horizontalScrollBar()->setRange(0, qMax(0, m_total.cx - client.width()));
  horizontalScrollBar()->setPageStep(client.width());
  verticalScrollBar()->setRange(0, qMax(0, m_total.cy - client.height()));
  verticalScrollBar()->setPageStep(client.height());
  // The arrow keys and the scroll bars' arrows step as a wheel notch does.
  horizontalScrollBar()->setSingleStep(WheelScrollStep(client.width()));
  verticalScrollBar()->setSingleStep(WheelScrollStep(client.height()));
}

CPoint CLumisanViewWidget::ScrollPosition() const {
  return CPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CLumisanViewWidget::ScrollToOrigin() {
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
}

// The bars clamp to their present range, so a position in a newly sized picture must come after
// SetScrollSizes.
void CLumisanViewWidget::ScrollTo(CPoint position) {
  horizontalScrollBar()->setValue(position.x);
  verticalScrollBar()->setValue(position.y);
}

bool CLumisanViewWidget::PointerPosition(CPoint* position) const {
  // During a drag with a button held, moves are still reported outside the viewport, hence the
  // test against its rectangle. On false, *position is left untouched.
  if (!m_pointer || !viewport()->rect().contains(*m_pointer)) return false;
  *position = CPoint(m_pointer->x(), m_pointer->y());
  return true;
}

CPixelSurface CLumisanViewWidget::RenderSurface(QSize size) const {
  const bool fileOpen = m_view && m_view->ShowsFileBackground();
  // The workspace colour with no file, black around an open picture.
  const QRgb background = fileOpen ? qRgb(0, 0, 0) : palette().color(QPalette::Dark).rgb();
  // A surface is at least 1 x 1, even for an empty size. The mask drops the alpha byte that QRgb
  // carries, as the surface keeps 0 there.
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
  // The surface is a temporary that dies at the end of this statement, so the copy must be made
  // within it; the returned image then owns its pixels.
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
  // The surface is kept in a local because the wrapped image only points at its pixels, which must
  // last until drawImage returns.
  const CPixelSurface surface = RenderSurface(viewport()->size());
  QPainter painter(viewport());
  painter.drawImage(0, 0, Wrap(surface));
}

void CLumisanViewWidget::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (m_view) m_view->OnSize();
  // The ranges depend on the viewport as well as on m_total, so they are refreshed even if the
  // total stays the same, a case SetScrollSizes returns from early.
  UpdateScrollRanges();
  viewport()->update();
  emit ViewChanged();
}

void CLumisanViewWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CLumisanViewWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Entering and moving accept URLs of any kind; only here are they sorted, so a drop with no local
// file among them emits nothing and is not accepted.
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

// ---------------------------------------------------------------------------
// Wheel and dragging

void CLumisanViewWidget::wheelEvent(QWheelEvent* event) {
  if (!m_view) return;
  if (event->modifiers() & Qt::ControlModifier)
    ZoomByWheel(event->angleDelta().y(), event->position().toPoint());
  else
    ScrollByWheel(event->angleDelta(), event->modifiers());
  event->accept();
}

void CLumisanViewWidget::ScrollByWheel(QPoint angle, Qt::KeyboardModifiers modifiers) {
  // Shift turns a vertical wheel sideways, as in other viewers.
  if ((modifiers & Qt::ShiftModifier) && angle.x() == 0) angle = QPoint(angle.y(), 0);
  const CSize client = ClientSize();
  // Proportional, so that a touchpad's small steps scroll smoothly.
  const int dx = angle.x() * WheelScrollStep(client.cx) / kNotch;
  const int dy = angle.y() * WheelScrollStep(client.cy) / kNotch;
  // A positive angle lowers the value and so moves towards the top or left. With an angle of 120
  // the change is one whole step, with 30 a quarter of it; the bars stop at their ends.
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() - dy);
}

void CLumisanViewWidget::ZoomByWheel(int angle, QPoint anchor) {
  // A touchpad turns in small steps: a zoom step per whole notch.
  m_zoomAngle += angle;
  const CPoint at(anchor.x(), anchor.y());
  // The remainder stays in m_zoomAngle for the next event: a turn of 100 does nothing yet, 50 more
  // makes 150, which zooms in once and leaves 30. Turning back first uses up that remainder. The
  // caller has already checked m_view.
  for (; m_zoomAngle >= kNotch; m_zoomAngle -= kNotch) m_view->ZoomIn(at);
  for (; m_zoomAngle <= -kNotch; m_zoomAngle += kNotch) m_view->ZoomOut(at);
  emit ViewChanged();
}

bool CLumisanViewWidget::StartsPan(const QMouseEvent* event) const {
  return event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && m_spaceHeld);
}

// A running drag takes precedence over the held space bar, so this is called after each change to
// either state.
void CLumisanViewWidget::UpdatePanCursor() {
  if (m_panFrom)
    viewport()->setCursor(Qt::ClosedHandCursor);
  else if (m_spaceHeld)
    viewport()->setCursor(Qt::OpenHandCursor);
  else
    viewport()->unsetCursor();
}

void CLumisanViewWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
    emit BrowseRequested(event->button() == Qt::ForwardButton);
    event->accept();
    return;
  }
  if (!StartsPan(event)) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  // The press alone counts as a drag, even if the pointer never moves, so letting go of the space
  // bar afterwards does not browse.
  if (m_spaceHeld) m_spacePanned = true;
  m_panFrom = event->position().toPoint();
  m_panScroll = QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
  UpdatePanCursor();
  event->accept();
}

void CLumisanViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || m_spaceHeld) {
    QAbstractScrollArea::mouseDoubleClickEvent(event);
    return;
  }
  emit DoubleClicked();
  event->accept();
}

void CLumisanViewWidget::mouseMoveEvent(QMouseEvent* event) {
  m_pointer = event->position().toPoint();
  emit PointerMoved();
  if (!m_panFrom) {
    QAbstractScrollArea::mouseMoveEvent(event);
    return;
  }
  // The picture follows the pointer.
  const QPoint moved = *m_pointer - *m_panFrom;
  // Measured from the start of the drag, not from the last move, so nothing is lost when a bar
  // stops at its end. Pressed at x 300 with the bar at 200, a pointer now at 260 gives 200 + 40 =
  // 240.
  horizontalScrollBar()->setValue(m_panScroll.x() - moved.x());
  verticalScrollBar()->setValue(m_panScroll.y() - moved.y());
  event->accept();
}

void CLumisanViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_panFrom || (event->button() != Qt::MiddleButton && event->button() != Qt::LeftButton)) {
    QAbstractScrollArea::mouseReleaseEvent(event);
    return;
  }
  m_panFrom.reset();
  UpdatePanCursor();
  event->accept();
}

void CLumisanViewWidget::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    // Repeats of a held key are swallowed but change nothing; otherwise one arriving in mid-drag
    // would clear m_spacePanned and turn the drag into a tap.
    if (!event->isAutoRepeat()) {
      m_spaceHeld = true;
      m_spacePanned = false;
      UpdatePanCursor();
    }
    event->accept();
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void CLumisanViewWidget::keyReleaseEvent(QKeyEvent* event) {
  // Modifiers are not looked at here, so a space bar pressed alone is still let go properly if
  // Shift went down in the meantime.
  if (event->key() == Qt::Key_Space) {
    if (!event->isAutoRepeat()) {
      // Read before m_spaceHeld is cleared. It is false when the focus was lost since the press,
      // so a late release does not browse.
      const bool tapped = m_spaceHeld && !m_spacePanned;
      m_spaceHeld = false;
      UpdatePanCursor();
      if (tapped) emit BrowseRequested(true);
    }
    event->accept();
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

bool CLumisanViewWidget::event(QEvent* event) {
  // The space bar is the next photo's shortcut; here it is taken as a key,
  // so that holding it can start a drag, and a tap asks for the photo.
  if (event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

bool CLumisanViewWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Leave) {
    // Cleared before the signal, so that a slot asking PointerPosition already gets false.
    m_pointer.reset();
    emit PointerMoved();
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void CLumisanViewWidget::focusOutEvent(QFocusEvent* event) {
  // The space key's release goes to whoever has the focus now.
  m_spaceHeld = false;
  UpdatePanCursor();
  QAbstractScrollArea::focusOutEvent(event);
}
