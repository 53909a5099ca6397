/*
 * Implements a window that exists only in memory: drawing goes through CDCs onto its own surface,
 * while invalidations and cursor changes are logged until ClearRecord.
 */
#include <platform/wnd.h>

CWnd::~CWnd() = default;

CSurfaceWnd::CSurfaceWnd(int width, int height, std::uint32_t fill)
    : m_surface(width, height, fill) {}

CSurfaceWnd::~CSurfaceWnd() = default;

CDC* CSurfaceWnd::GetDC() {
  ++m_openDCs;
  return new CDC(&m_surface);
}

int CSurfaceWnd::ReleaseDC(CDC* dc) {
  // A null dc returns 0 and leaves the open count alone.
  if (!dc) return 0;
  delete dc;
  --m_openDCs;
  return 1;
}

void CSurfaceWnd::InvalidateRect(const RECT* rect, BOOL erase) {
  // A null rect means the whole client area; the entry then carries a default CRect.
  m_invalidations.push_back({rect == nullptr, rect ? CRect(*rect) : CRect(), erase != FALSE});
}

void CSurfaceWnd::GetClientRect(RECT* rect) const {
  if (rect) *rect = RECT{0, 0, m_surface.Width(), m_surface.Height()};
}

void CSurfaceWnd::SetClassCursor(HCURSOR cursor) {
  m_cursor = cursor;
  m_cursorChanges.push_back(cursor);
}

void CSurfaceWnd::ClearRecord() {
  m_invalidations.clear();
  m_cursorChanges.clear();
}
