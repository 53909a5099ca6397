// Every marker's hit test over a grid of points, against a separate
// computation: a disc around each control point, then the nonzero winding
// rule over the outline samples. Points close to a circle's rim or to an
// outline edge are left out; there the pixel rule is the platform's.
#include <fennox/fennox.h>
#include <sabrel/obj_spline.h>
#include <sabrel/user_spline.h>

#include <cmath>
#include <string>
#include <vector>

#include "marker_host.h"

using namespace fennox_test;

namespace {

using Polygon = std::vector<POINT>;

int Winding(const Polygon& poly, double x, double y) {
  int winding = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const POINT a = poly[i], b = poly[(i + 1) % poly.size()];
    const double side = double(b.x - a.x) * (y - a.y) - (x - a.x) * double(b.y - a.y);
    if (a.y <= y) {
      if (b.y > y && side > 0) ++winding;
    } else if (b.y <= y && side < 0) {
      --winding;
    }
  }
  return winding;
}

double DistanceToEdges(const Polygon& poly, double x, double y) {
  double best = 1e9;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const POINT a = poly[i], b = poly[(i + 1) % poly.size()];
    const double dx = b.x - a.x, dy = b.y - a.y, squared = dx * dx + dy * dy;
    double t = squared > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / squared : 0;
    t = std::fmin(1.0, std::fmax(0.0, t));
    best = std::fmin(best, std::hypot(x - a.x - t * dx, y - a.y - t * dy));
  }
  return best;
}

constexpr int kUnsure = -2;

// The slot a press at (x, y) should hit: point circles first, in slot order,
// then the outlines; kUnsure near a boundary.
int ExpectedSlot(const std::vector<POINT>& points, const std::vector<Polygon>& outlines, int x, int y) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    const double d = std::hypot(x - points[i].x, y - points[i].y);
    if (d < 4.0) return static_cast<int>(i);
    if (d < 6.5) return kUnsure;
  }
  for (std::size_t k = 0; k < outlines.size(); ++k) {
    if (DistanceToEdges(outlines[k], x, y) < 1.5) return kUnsure;
    if (Winding(outlines[k], x, y) != 0) return static_cast<int>(points.size() + k);
  }
  return -1;
}

template <class Marker>
void ExpectGridAgrees(Marker& marker, const CPoint* first, int count, const std::vector<Polygon>& outlines) {
  const std::vector<POINT> points(first, first + count);
  int differences = 0;
  for (int y = 200; y < 800; y += 4) {
    for (int x = 50; x < 650; x += 4) {
      const int expected = ExpectedSlot(points, outlines, x, y);
      if (expected == kUnsure) continue;
      const int actual = marker.PtInRegion(CPoint(x, y));
      if (actual != expected && ++differences <= 3)
        ADD_FAILURE() << "at (" << x << ", " << y << ") slot " << actual << ", expected " << expected;
    }
  }
  EXPECT_EQ(differences, 0);
}

// Two curves of `samples` points each, from consecutive runs of controls.
template <class Curve>
Polygon TwoCurves(const CPoint* controls, int perCurve, int samples, Curve curve) {
  Polygon polygon(2 * samples);
  for (int half = 0; half < 2; ++half) {
    std::vector<POINT> in(controls + half * perCurve, controls + (half + 1) * perCurve);
    curve(in.data(), polygon.data() + half * samples, samples);
  }
  return polygon;
}

TEST(MarkerHitGrid, SlotsMatchCirclesThenOutlinesInEveryLayout) {
  Host host;
  for (int code : {0, 1, 2, 3}) {
    SCOPED_TRACE("layout " + std::to_string(code));
    {
      CUserFace face;
      face.Create(&host.wnd, code);
      std::vector<POINT> controls(face.m_ptCurrent, face.m_ptCurrent + 7);
      Polygon outline(101);
      CUserSpline().GetAssistPointsUserFace(controls.data(), outline.data(), 101);
      SCOPED_TRACE("face");
      ExpectGridAgrees(face, face.m_ptCurrent, 7, {outline});
    }
    {
      CUserLeftEye eye;
      eye.Create(&host.wnd, code);
      const Polygon lids = TwoCurves(eye.m_ptCurrent, 4, 41, [](POINT* p, POINT* out, int n) {
        CUserSpline().GetAssistPointsUserEye(p, out, n);
      });
      const Polygon brow = TwoCurves(eye.m_ptBrowMark, 5, 61, [](POINT* p, POINT* out, int n) {
        CObjSpline().GetAssistPointsBrow(p, out, n);
      });
      SCOPED_TRACE("left eye");
      ExpectGridAgrees(eye, eye.m_ptCurrent, 12, {lids, brow});
    }
    {
      CUserMouth mouth;
      mouth.Create(&host.wnd, code);
      const Polygon lips = TwoCurves(mouth.m_ptLipMark, 5, 61, [](POINT* p, POINT* out, int n) {
        CObjSpline().GetAssistPointsMouth(p, out, n);
      });
      SCOPED_TRACE("mouth");
      ExpectGridAgrees(mouth, mouth.m_ptCurrent, 5, {lips});
    }
    {
      CUserNose nose;
      nose.Create(&host.wnd, code);
      const Polygon halves = TwoCurves(nose.m_ptCurrent, 5, 41, [](POINT* p, POINT* out, int n) {
        CObjSpline().GetAssistPointsNose(p, out, n);
      });
      SCOPED_TRACE("nose");
      ExpectGridAgrees(nose, nose.m_ptCurrent, 10, {halves});
    }
  }
  // The ear's outline is never hit-tested: only its seven circles count.
  CUserRightEar ear;
  ear.Create(&host.wnd);
  SCOPED_TRACE("right ear");
  ExpectGridAgrees(ear, ear.m_ptPoint, 7, {});
}

}  // namespace
