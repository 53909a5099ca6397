/*
 * Loads and stores the window's placement in one settings section, where reader and writer must
 * use the same key names, and passes each axis through Clamp on loading, so missing or outlying
 * values still give a rectangle inside the available area.
 */
#include "shell/window_placement.h"

#include <platform/profile.h>

#include <algorithm>

namespace {
constexpr const char* kWindowSection = "Window";
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;
// A window whose corner lies within this of the far edge is hard to reach.
constexpr int kReachableMargin = 100;

// One axis: the size within [minimum, the area's], the start inside it.
void Clamp(int& start, int& size, int areaStart, int areaSize, int minimum) {
  // The area's size is applied last and wins over the minimum: an area 300 wide gives 300, not
  // 400.
  size = std::min(std::max(size, minimum), areaSize);
  if (start < areaStart || start > areaStart + areaSize - kReachableMargin) start = areaStart;
  // Needs the size already limited to the area, or the start could fall before areaStart. In an
  // area from 0 to 1280, a start of 1000 with size 640 passes the margin test and becomes 640.
  start = std::min(start, areaStart + areaSize - size);
}
}  // namespace

WindowPlacement RestorePlacement(CProfile& profile, const CRect& available) {
  WindowPlacement p;
  p.width = profile.GetProfileInt(kWindowSection, "Window size cx", available.Width());
  p.height = profile.GetProfileInt(kWindowSection, "Window size cy", available.Height());
  p.left = profile.GetProfileInt(kWindowSection, "Window pos x", available.left);
  p.top = profile.GetProfileInt(kWindowSection, "Window pos y", available.top);
  p.maximized = profile.GetProfileInt(kWindowSection, "Window maximized", 0) != 0;
  Clamp(p.left, p.width, available.left, available.Width(), kMinWidth);
  Clamp(p.top, p.height, available.top, available.Height(), kMinHeight);
  return p;
}

void SavePlacement(CProfile& profile, const WindowPlacement& p) {
  profile.WriteProfileInt(kWindowSection, "Window size cx", p.width);
  profile.WriteProfileInt(kWindowSection, "Window size cy", p.height);
  profile.WriteProfileInt(kWindowSection, "Window pos x", p.left);
  profile.WriteProfileInt(kWindowSection, "Window pos y", p.top);
  profile.WriteProfileInt(kWindowSection, "Window maximized", p.maximized ? 1 : 0);
}
