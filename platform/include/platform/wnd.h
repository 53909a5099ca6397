// CWnd: the host's window as the libraries see it. The host implements it
// over its own widget: device contexts drawing on the window's pixel surface,
// invalidation, the client rectangle and the class cursor.
#pragma once

#include <platform/cursor.h>
#include <platform/dc.h>
#include <platform/geometry.h>
#include <platform/platform_export.h>

class PLATFORM_API CWnd {
 public:
  // Defined out of line so the type information lives in this library only.
  virtual ~CWnd();

  // A device context on the window's current picture. The caller gives it
  // back with ReleaseDC before returning to the event loop.
  virtual CDC* GetDC() = 0;
  virtual int ReleaseDC(CDC* dc) = 0;

  // Requests a repaint of the rectangle (nullptr: the whole client area).
  virtual void InvalidateRect(const RECT* rect, BOOL erase = TRUE) = 0;
  void Invalidate(BOOL erase = TRUE) { InvalidateRect(nullptr, erase); }

  virtual void GetClientRect(RECT* rect) const = 0;

  // The cursor shown while the mouse is over the window.
  virtual void SetClassCursor(HCURSOR cursor) = 0;
  virtual HCURSOR GetClassCursor() const = 0;
};

// A device context of a window for the length of a scope, given back on
// leaving it. Empty (get() is nullptr) for a null window, so callers that may
// run before they have a window need no test of their own.
class CWindowDCScope {
 public:
  explicit CWindowDCScope(CWnd* wnd) : m_wnd(wnd), m_dc(wnd ? wnd->GetDC() : nullptr) {}
  ~CWindowDCScope() {
    if (m_dc) m_wnd->ReleaseDC(m_dc);
  }
  CWindowDCScope(const CWindowDCScope&) = delete;
  CWindowDCScope& operator=(const CWindowDCScope&) = delete;
  CDC* get() const { return m_dc; }

 private:
  CWnd* m_wnd;
  CDC* m_dc;
};

// A window over a CPixelSurface that records what the libraries asked of it:
// for tests and for hosts that render off screen.
class PLATFORM_API CSurfaceWnd : public CWnd {
 public:
  struct Invalidation {
    bool wholeClient;
    CRect rect;
    bool erase;
  };

  CSurfaceWnd(int width, int height, std::uint32_t fill = 0);
  ~CSurfaceWnd() override;

  CDC* GetDC() override;
  int ReleaseDC(CDC* dc) override;
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE) override;
  void GetClientRect(RECT* rect) const override;
  void SetClassCursor(HCURSOR cursor) override;
  HCURSOR GetClassCursor() const override { return m_cursor; }

  CPixelSurface& Surface() { return m_surface; }
  const std::vector<Invalidation>& Invalidations() const { return m_invalidations; }
  const std::vector<HCURSOR>& CursorChanges() const { return m_cursorChanges; }
  int OpenDCs() const { return m_openDCs; }
  void ClearRecord();

 private:
  CPixelSurface m_surface;
  std::vector<Invalidation> m_invalidations;
  std::vector<HCURSOR> m_cursorChanges;
  HCURSOR m_cursor = IDC_ARROW;
  int m_openDCs = 0;
};
