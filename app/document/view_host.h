// What the view's controller needs from the window around it: the client
// area and scrolling of the view widget, the main frame's method box, title
// and recent-file list, the dialogs, and the main frame's save with EXIF. The
// Qt shell implements it; tests implement it with scripted answers.
#pragma once

#include <platform/cstring.h>
#include <platform/geometry.h>

#include <vector>

// The general settings page's fields.
struct GeneralSettings {
  bool backupOverWrite = true;
  bool backupSaveAs = true;
  CString backupFolder;
  bool modelCheck = true;
  bool sizeCheck = true;
  int jpegQuality = 85;
  bool portraitRight = true;  // stored by the page itself
  bool losslessSave = false;  // save JPEGs in their own coding
  bool interpolate = false;   // replacement and dark frames fill grown footprints
};

// What the dark-frame page returns.
struct DarkFrameChoice {
  CString file;
  CString model;
  int width = 0;
  int height = 0;
};

class CViewHost {
 public:
  virtual ~CViewHost() = default;

  // The view's client area in pixels.
  virtual CSize GetClientSize() const = 0;
  // The scrollable total size; the scroll position is kept inside it.
  virtual void SetScrollSizes(CSize total) = 0;
  virtual CPoint GetScrollPosition() const = 0;
  virtual void ScrollToOrigin() = 0;
  // Scrolls to a position inside the scrollable size last set; hosts that
  // show nothing need not scroll.
  virtual void ScrollTo(CPoint /*position*/) {}
  // Where the pointer is over the client area; false when it is elsewhere
  // (over a menu, outside the window) or the host has no pointer.
  virtual bool GetPointerPosition(CPoint* /*position*/) const { return false; }

  // Selects the entry of the main frame's method box (control 1030).
  virtual void SelectMethodName(const CString& name) = 0;
  // The main window's text follows g_csTitle.
  virtual void RefreshTitle() = 0;
  virtual void AddToRecentFiles(const CString& path) = 0;

  // The save-file dialog: proposes name in folder; true with the chosen path.
  virtual bool AskSaveFileName(const CString& folder, const CString& name, CString* chosen) = 0;
  // The settings sheet with one page, preset from *values; true on OK with
  // the values taken back.
  virtual bool EditGeneralSettings(GeneralSettings* values) = 0;
  virtual bool ChooseRegisteredModel(const std::vector<CString>& models, CString* name) = 0;
  virtual bool ChooseDarkFrame(DarkFrameChoice* choice) = 0;
  // Shows the modeless registration dialog (created on first use).
  virtual void ShowRegistrationDialog() = 0;

  // The document's save commands end here: the host has the view save
  // (CLumisanView::SaveTo or SaveAsking) and presents the report.
  virtual void SaveWithExif(const CString& destination) = 0;
};
