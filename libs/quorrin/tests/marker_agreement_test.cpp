// The geometry library repeats the marker library's brow and lip marks: for
// the same points both must give the same marks. Built only where the marker
// library is part of the build; the geometry library itself never links it.
#include <fennox/user_eye.h>
#include <fennox/user_mouth.h>
#include <quorrin/user_spline_eye.h>
#include <quorrin/user_spline_mouth.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <type_traits>

#include "test_support.h"

namespace {

// A small deterministic generator, so a failure can be replayed.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  // Returns a value from lo to hi, both included; hi must not be below lo. The state wraps modulo
  // 2^32, which is well defined for unsigned values. The shift drops the low bits, which repeat
  // after short periods: without it, a range of four values would cycle every four draws.
  int Next(int lo, int hi) {
    state_ = state_ * 1664525u + 1013904223u;
    return lo + static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
  }

 private:
  std::uint32_t state_;
};

template <class Marker>
void ExpectSameBrowMarks(int layoutCode, std::uint32_t seed) {
  // Selects the side at compile time: one body serves both marker classes, whose methods have
  // different names.
  constexpr bool left = std::is_same_v<Marker, CUserLeftEye>;
  Marker marker;
  // The marker supplies the start points for both libraries, so it must be created before anything
  // is read from it.
  marker.Create(nullptr, layoutCode);
  Lcg random(seed);
  std::array<POINT, 12> displacement{};
  // Only the brow points 8 to 11 move; the eye outline keeps a zero displacement.
  for (int i = 8; i < 12; ++i) {
    // Large enough to tip some brows over into sagging ones.
    displacement[i] = POINT{random.Next(-30, 30), random.Next(-40, 40)};
  }
  // Random heights would seldom meet exactly, so about one case in four is forced level. Both ends
  // get whatever displacement brings them to the moved peak: with the peak at 323 + 10 = 333 and
  // an end at 342, that is -9.
  if (random.Next(0, 3) == 0) {  // now and then a level brow
    const int peakY = marker.m_ptStart[9].y + displacement[9].y;
    displacement[8].y = peakY - marker.m_ptStart[8].y;
    displacement[10].y = peakY - marker.m_ptStart[10].y;
  }
  for (int i = 0; i < 12; ++i) {
    marker.m_ptCurrent[i].x += displacement[i].x;
    marker.m_ptCurrent[i].y += displacement[i].y;
  }
  // Has to be decided at compile time, since the branch not taken is then not instantiated and may
  // name a method its marker class lacks.
  if constexpr (left) {
    marker.CalculateMarksLeftEyeBrow(0);
  } else {
    marker.CalculateMarksRightEyeBrow(0);
  }

  std::array<POINT, 12> start, other{};
  for (int i = 0; i < 12; ++i) start[i] = marker.m_ptStart[i];
  std::array<POINT, 11> noMarks{};
  CUserSplineEye model;
  // An ordinary condition is enough here, because the model has the methods of both sides. The eye
  // not under test is loaded with zeros and never compared.
  if (left) {
    model.Initialize(start.data(), noMarks.data(), other.data(), noMarks.data(), CPoint(0, 0));
    model.SetLeftControlPoint(displacement.data(), 0);
    // The setter's 0 derives the current marks only; this call fills the start marks, which were
    // loaded as zeros.
    model.CalculateBoundaryMarks(1);
  } else {
    model.Initialize(other.data(), noMarks.data(), start.data(), noMarks.data(), CPoint(0, 0));
    model.SetRightControlPoint(displacement.data(), 0);
    model.CalculateBoundaryMarks(1);
  }
  const POINT* current = left ? model.m_ptLeftCurrentMarks : model.m_ptRightCurrentMarks;
  const POINT* startMarks = left ? model.m_ptLeftStartMarks : model.m_ptRightStartMarks;
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(current[i], static_cast<POINT>(marker.m_ptBrowMark[i]))
        << "layout " << layoutCode << " seed " << seed << " current mark " << i;
    // The marker keeps both sets in one array, current marks at 0 to 10 and start marks at 11 to
    // 21, so start mark 3 is element 14.
    EXPECT_EQ(startMarks[i], static_cast<POINT>(marker.m_ptBrowMark[11 + i]))
        << "layout " << layoutCode << " seed " << seed << " start mark " << i;
  }
}

TEST(MarkerAgreement, BrowMarksOfBothEyesForEveryLayout) {
  for (int code : {0, 1, 2, 3}) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      ExpectSameBrowMarks<CUserLeftEye>(code, seed);
      // The factor gives the right eye other random cases than the left. A failure message shows
      // the multiplied seed, which is the one to replay.
      ExpectSameBrowMarks<CUserRightEye>(code, seed * 7919);
    }
  }
}

TEST(MarkerAgreement, LipAndMouthCentreMarksForEveryLayout) {
  for (int code : {0, 1, 2, 3}) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      CUserMouth marker;
      marker.Create(nullptr, code);
      Lcg random(seed);
      std::array<POINT, 5> displacement;
      // All five mouth points move, unlike the eye test, because corners, lips and centre all feed
      // into the marks.
      for (auto& d : displacement) d = POINT{random.Next(-25, 25), random.Next(-25, 25)};
      for (int i = 0; i < 5; ++i) {
        marker.m_ptCurrent[i].x += displacement[i].x;
        marker.m_ptCurrent[i].y += displacement[i].y;
      }
      // One call is enough on the marker's side before both of its sets are read; the model below
      // needs the setter for the current marks and a second call for the start marks.
      marker.CalculateBoundaryMarks(0);

      std::array<POINT, 5> start;
      for (int i = 0; i < 5; ++i) start[i] = marker.m_ptStart[i];
      std::array<POINT, 11> lips{};
      std::array<POINT, 10> centre{};
      CUserSplineMouth model;
      // Loads zeros as marks, so agreement can only come from marks the model derives itself.
      model.Initialize(start.data(), lips.data(), centre.data(), CPoint(0, 0));
      model.SetControlPoint(displacement.data(), 0);
      model.CalculateBoundaryMarks(1);
      for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(model.m_ptCurrentLipMarks[i], static_cast<POINT>(marker.m_ptLipMark[i]))
            << "layout " << code << " seed " << seed << " lip mark " << i;
        EXPECT_EQ(model.m_ptStartLipMarks[i], static_cast<POINT>(marker.m_ptStartLipMark[i]))
            << "layout " << code << " seed " << seed << " start lip mark " << i;
      }
      // The centre line has ten marks against eleven for the lips, hence a loop of its own.
      for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(model.m_ptCurrentCenterMarks[i], static_cast<POINT>(marker.m_ptCenterMark[i]))
            << "layout " << code << " seed " << seed << " centre mark " << i;
        EXPECT_EQ(model.m_ptStartCenterMarks[i],
                  static_cast<POINT>(marker.m_ptStartCenterMark[i]))
            << "layout " << code << " seed " << seed << " start centre mark " << i;
      }
    }
  }
}

}  // namespace
