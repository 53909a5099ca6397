// Points the tests share: the marker library's default layouts, which are the
// points a host typically loads, and helpers to compare point arrays.
#pragma once

#include <gtest/gtest.h>
#include <platform/types.h>

#include <array>
#include <cstddef>
#include <ostream>
#include <vector>

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline std::ostream& operator<<(std::ostream& os, const POINT& p) {
  return os << '(' << p.x << ", " << p.y << ')';
}

template <std::size_t N>
std::vector<POINT> Points(const POINT (&a)[N]) {
  return std::vector<POINT>(a, a + N);
}
inline std::vector<POINT> Points(const POINT* a, std::size_t n) {
  return std::vector<POINT>(a, a + n);
}

namespace layout {

inline constexpr std::array<POINT, 7> kFace = {
    {{162, 376}, {165, 515}, {230, 622}, {350, 686}, {470, 622}, {535, 515}, {538, 376}}};
// Eye outline 0-7 (0 = 7 and 3 = 4 the corners), brow ends 8 and 10, peak 9,
// thickness point 11.
inline constexpr std::array<POINT, 12> kLeftEye = {
    {{223, 385}, {254, 365}, {284, 370}, {308, 387}, {308, 387}, {283, 390},
     {256, 389}, {223, 385}, {206, 342}, {239, 323}, {323, 342}, {239, 308}}};
inline constexpr std::array<POINT, 12> kRightEye = {
    {{392, 387}, {416, 370}, {446, 365}, {477, 385}, {477, 385}, {444, 389},
     {417, 390}, {392, 387}, {377, 342}, {461, 323}, {494, 342}, {461, 308}}};
inline constexpr std::array<POINT, 10> kNose = {{{322, 425}, {299, 466}, {283, 497},
                                                 {306, 511}, {350, 511}, {350, 511},
                                                 {394, 511}, {417, 497}, {401, 466},
                                                 {378, 425}}};
// Left corner, upper lip top, right corner, lower lip bottom, centre.
inline constexpr std::array<POINT, 5> kMouth = {
    {{275, 561}, {350, 549}, {423, 561}, {350, 594}, {350, 567}}};
inline constexpr std::array<POINT, 7> kLeftEar = {
    {{162, 426}, {138, 414}, {121, 452}, {129, 493}, {145, 530}, {166, 560}, {185, 554}}};
inline constexpr std::array<POINT, 7> kRightEar = {
    {{538, 426}, {562, 414}, {579, 452}, {571, 493}, {555, 530}, {534, 560}, {515, 554}}};

}  // namespace layout

