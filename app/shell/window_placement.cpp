#include "shell/window_placement.h"

#include <platform/profile.h>

#include <algorithm>

namespace {
constexpr const char* kWindowSection = "Window";
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;
// A window whose corner lies within this of the far edge is hard to reach.
constexpr int kReachableMargin = 100;
}  // namespace

WindowPlacement RestorePlacement(CProfile& profile, int maxWidth, int maxHeight) {
  WindowPlacement p;
  p.width = profile.GetProfileInt(kWindowSection, "Window size cx", maxWidth);
  p.width = std::min(std::max(p.width, kMinWidth), maxWidth);
  p.height = profile.GetProfileInt(kWindowSection, "Window size cy", maxHeight);
  p.height = std::min(std::max(p.height, kMinHeight), maxHeight);
  p.left = profile.GetProfileInt(kWindowSection, "Window pos x", 0);
  if (p.left > maxWidth - kReachableMargin || p.left < 0) p.left = 0;
  p.top = profile.GetProfileInt(kWindowSection, "Window pos y", 0);
  if (p.top > maxHeight - kReachableMargin || p.top < 0) p.top = 0;
  return p;
}

void SavePlacement(CProfile& profile, const WindowPlacement& p) {
  profile.WriteProfileInt(kWindowSection, "Window size cx", p.width);
  profile.WriteProfileInt(kWindowSection, "Window size cy", p.height);
  profile.WriteProfileInt(kWindowSection, "Window pos x", p.left);
  profile.WriteProfileInt(kWindowSection, "Window pos y", p.top);
}
