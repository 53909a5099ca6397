#include "document/view_geometry.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
// The steps image viewers offer: each about a third or a half above the last.
constexpr double kZoomSteps[] = {0.05, 1.0 / 16, 1.0 / 12, 0.1, 0.125, 1.0 / 6, 0.25, 1.0 / 3, 0.5, 2.0 / 3,
                                 1.0,  1.5,      2.0,      3.0, 4.0,   6.0,     8.0,  12.0,    16.0};
// Scales this close to a step count as that step: a fit scale computed as a
// quotient may miss one by a rounding.
constexpr double kSameStep = 1e-9;

int Truncated(double value) { return value > 0 ? static_cast<int>(value) : 0; }
}  // namespace

CSize ViewGeometry::ScaledSize() const {
  return CSize(Truncated(picture.cx * scale), Truncated(picture.cy * scale));
}

CPoint ViewGeometry::MaxScroll() const {
  const CSize scaled = ScaledSize();
  return CPoint(std::max(0, scaled.cx - client.cx), std::max(0, scaled.cy - client.cy));
}

CPoint ViewGeometry::ClampScroll(CPoint position) const {
  const CPoint most = MaxScroll();
  return CPoint(std::clamp(position.x, 0, most.x), std::clamp(position.y, 0, most.y));
}

CPoint ViewGeometry::Origin() const {
  const CSize scaled = ScaledSize();
  const CPoint at = ClampScroll(scroll);
  return CPoint(scaled.cx < client.cx ? (client.cx - scaled.cx) / 2 : -at.x,
                scaled.cy < client.cy ? (client.cy - scaled.cy) / 2 : -at.y);
}

CPoint ViewGeometry::ScrollKeeping(CPoint anchor, double newScale) const {
  const CPoint origin = Origin();
  if (scale <= 0) return ClampScroll(CPoint(0, 0));
  // The picture point under the anchor, kept on the picture.
  const double px = std::clamp((anchor.x - origin.x) / scale, 0.0, static_cast<double>(picture.cx));
  const double py = std::clamp((anchor.y - origin.y) / scale, 0.0, static_cast<double>(picture.cy));
  ViewGeometry after = *this;
  after.scale = newScale;
  const auto position = [](double point, double s, int window) {
    return static_cast<int>(std::lround(point * s - window));
  };
  return after.ClampScroll(CPoint(position(px, newScale, anchor.x), position(py, newScale, anchor.y)));
}

double ZoomInStep(double scale) {
  for (double step : kZoomSteps)
    if (step > scale + kSameStep) return step;
  return std::max(scale, kMaxZoom);
}

double ZoomOutStep(double scale) {
  for (auto it = std::rbegin(kZoomSteps); it != std::rend(kZoomSteps); ++it)
    if (*it < scale - kSameStep) return *it;
  return std::min(scale, kMinZoom);
}

int WheelScrollStep(int clientExtent) { return std::max(1, clientExtent / 10); }

CString ZoomText(double scale) {
  const double percent = scale * 100;
  // Rounded half up, not by the binary digits: 1/16 shows as 6.3%.
  if (percent < 10 - 0.05) return CString::Formatted("%.1f%%", std::round(percent * 10) / 10);
  return CString::Formatted("%d%%", static_cast<int>(std::lround(percent)));
}

CString PictureSizeText(int width, int height) { return CString::Formatted("%d x %d", width, height); }
