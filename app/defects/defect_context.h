// What the defect operations share with the view. The view owns every piece
// and builds one context for its lifetime; the operations also use the
// shared program state (g_pImage, g_csFilePath, g_bModified, g_bProcessed)
// and reach the user through UserInterface().
#pragma once

#include "core/app_state.h"
#include "image/dib32.h"

#include <functional>

class CDibProcessor;
struct DefectMap;
struct Settings;

struct DefectContext {
  DefectMap& map;            // the map in use; map.level is the detection level
  Settings& settings;        // m_csCCDModelSize is the selected registered name
  CDib32& undo;              // the picture before the last processing
  CDib32& spare;             // the registration keeps the dark-noise picture here
  CDibProcessor& processor;  // loads files into pictures
  int& busy;                 // the view's busy flag (wait cursor over the view)
  int& marks;                // the view's flag that defects are marked on screen
  // The view's own actions: scrolling to the origin after a file was loaded
  // into the picture, and its open operation for g_csFilePath (which does
  // nothing when no file is open). Either may be empty.
  std::function<void()> scrollToOrigin;
  std::function<void()> reopenCurrentFile;
  // Off where nothing can undo (the batch): a copy of a 24-megapixel
  // picture costs a tenth of the run's time and as much memory again.
  bool keepsUndo = true;
};

// Copies the picture into the undo copy before a method changes it, unless
// the context keeps no undo.
inline void KeepForUndo(DefectContext& context) {
  if (context.keepsUndo && g_pImage) context.undo = *g_pImage;
}
