// Helpers shared by the spline library's tests.
#pragma once

#include <platform/types.h>

#include <ostream>
#include <vector>

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const POINT& p) {
  return os << "(" << p.x << ", " << p.y << ")";
}

inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
  return os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

using Points = std::vector<POINT>;

// A buffer of `size` entries followed by a guard zone; every entry starts as
// the sentinel so that unwritten entries and overruns are visible.
constexpr POINT kSentinel{-77777, -77777};
constexpr int kGuard = 16;

inline Points Guarded(int size) { return Points(size + kGuard, kSentinel); }

inline bool GuardIntact(const Points& buffer, int size) {
  for (size_t i = size; i < buffer.size(); ++i) {
    if (!(buffer[i] == kSentinel)) return false;
  }
  return true;
}

inline Points Prefix(const Points& buffer, int size) {
  return Points(buffer.begin(), buffer.begin() + size);
}
