// Where the main window comes back, as the settings keep it.
#pragma once

#include <platform/geometry.h>

class CProfile;

// The main frame's placement: its normal outer rectangle (frame included),
// also while it is maximised, and whether it was maximised; the two are
// kept apart so that a maximised window comes back maximised and, once
// restored, where it was before.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
  bool maximized = false;
};
// Reads the placement and brings it onto the available screen area:
// - the size at least 400 x 300 and at most the area's (the default);
// - a corner left of or above the area, or within 100 pixels of its far
//   edge, goes to the area's own corner (the default);
// - then the window is moved in, as little as it takes, until it lies
//   wholly inside the area, so no part of it is ever off the screen.
WindowPlacement RestorePlacement(CProfile& profile, const CRect& available);
void SavePlacement(CProfile& profile, const WindowPlacement& placement);
