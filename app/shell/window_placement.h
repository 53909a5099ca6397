// Where the main window comes back, as the settings keep it.
#pragma once

class CProfile;

// The main frame's placement, restored with the clamping rules against the
// maximised size (W, H) of the screen.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};
WindowPlacement RestorePlacement(CProfile& profile, int maxWidth, int maxHeight);
void SavePlacement(CProfile& profile, const WindowPlacement& placement);
