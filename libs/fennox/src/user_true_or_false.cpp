#include <fennox/user_true_or_false.h>

#include <algorithm>

#include "curves.h"
#include "marker_support.h"

using namespace fennox_detail;

namespace {

// Where each feature sits in the 46-point set.
struct Range {
  int first, last;
};
constexpr Range kLeftEye{0, 11}, kRightEye{12, 23}, kEyes{0, 23}, kNose{24, 33}, kMouth{34, 38};
constexpr Range kNoseAndMouth{24, 38};
constexpr int kLeftTemple = 39, kChin = 42, kRightTemple = 45;
constexpr int kEyeOutlinePoints = 8, kBrowPoints = 4;

// The minimum and maximum searches start from these; a feature lying
// entirely beyond them is not found and its rule is skipped. Ties go to the
// first index.
constexpr int kSearchFloor = -10000, kSearchCeiling = 10000;

enum class Axis { X, Y };
int Coordinate(POINT p, Axis axis) { return axis == Axis::X ? p.x : p.y; }

int IndexOfLargest(const CPoint* q, Range r, Axis axis) {
  int best = -1, value = kSearchFloor;
  for (int i = r.first; i <= r.last; ++i)
    if (Coordinate(q[i], axis) > value) value = Coordinate(q[best = i], axis);
  return best;
}

int IndexOfSmallest(const CPoint* q, Range r, Axis axis) {
  int best = -1, value = kSearchCeiling;
  for (int i = r.first; i <= r.last; ++i)
    if (Coordinate(q[i], axis) < value) value = Coordinate(q[best = i], axis);
  return best;
}

// y grows downwards: the lowest point has the largest y.
int Lowest(const CPoint* q, Range r) { return IndexOfLargest(q, r, Axis::Y); }
int Highest(const CPoint* q, Range r) { return IndexOfSmallest(q, r, Axis::Y); }

// The eye outline region of the eye whose eight outline points start at q.
void MakeEyeRegion(CRgn& region, const CPoint* q) {
  POINT samples[2 * kLidSamples];
  LidCurve(q, samples);
  LidCurve(q + 4, samples + kLidSamples);
  MakeOutlineRegion(region, samples, 2 * kLidSamples);
}

}  // namespace

CUserTrueOrFalse::CUserTrueOrFalse() : m_pOwner(nullptr), m_nResult(1) {
  std::fill(std::begin(m_nMatch), std::end(m_nMatch), 1);
}

CUserTrueOrFalse::CUserTrueOrFalse(const CUserTrueOrFalse& other) : CUserTrueOrFalse() { *this = other; }

CUserTrueOrFalse& CUserTrueOrFalse::operator=(const CUserTrueOrFalse& other) {
  m_pOwner = other.m_pOwner;
  std::copy(std::begin(other.m_ptFeature), std::end(other.m_ptFeature), m_ptFeature);
  std::copy(std::begin(other.m_nMatch), std::end(other.m_nMatch), m_nMatch);
  m_nResult = other.m_nResult;
  return *this;
}

CUserTrueOrFalse::~CUserTrueOrFalse() = default;

void CUserTrueOrFalse::SetRawData(CWnd* owner, POINT* points) {
  m_pOwner = owner;
  if (points) std::copy(points, points + kPoints, m_ptFeature);
  std::fill(std::begin(m_nMatch), std::end(m_nMatch), 1);
  m_nResult = IsMatch();
}

int CUserTrueOrFalse::IsMatch() {
  const CPoint* q = m_ptFeature;
  int* g = m_nMatch;
  auto flag = [g](int i, int j) { g[i] = g[j] = 0; };

  // Region T: the seven-point face curve through the first seven points of
  // the set. Rule 9 keeps the nose and the mouth out of it.
  CRgn regionT;
  {
    POINT samples[kFaceSamples];
    FaceCurve(q, samples);
    MakeOutlineRegion(regionT, samples, kFaceSamples);
  }

  // Each eye lies inside its temple by more than 5 pixels.
  if (int i = IndexOfSmallest(q, kLeftEye, Axis::X); i >= 0 && q[kLeftTemple].x + 5 > q[i].x)
    flag(i, kLeftTemple);
  if (int i = IndexOfLargest(q, kRightEye, Axis::X); i >= 0 && q[kRightTemple].x - 5 < q[i].x)
    flag(i, kRightTemple);

  // The brows lie outside their eyes.
  for (Range eye : {kLeftEye, kRightEye}) {
    CRgn eyeRegion;
    MakeEyeRegion(eyeRegion, &q[eye.first]);
    for (int k = eye.first + kEyeOutlinePoints; k < eye.first + kEyeOutlinePoints + kBrowPoints; ++k)
      if (eyeRegion.PtInRegion(q[k])) g[k] = 0;
  }

  // Eyes above the nose, the nose above the mouth, the mouth above the chin,
  // each by more than 10 pixels.
  auto requireAbove = [&](int a, int b) {
    if (a >= 0 && b >= 0 && q[a].y + 10 > q[b].y) flag(a, b);
  };
  requireAbove(Lowest(q, kEyes), Highest(q, kNose));
  requireAbove(Lowest(q, kNose), Highest(q, kMouth));
  requireAbove(Lowest(q, kMouth), kChin);

  for (int k = kNoseAndMouth.first; k <= kNoseAndMouth.last; ++k)
    if (regionT.PtInRegion(q[k])) g[k] = 0;

  return std::all_of(std::begin(m_nMatch), std::end(m_nMatch), [](int f) { return f != 0; }) ? 1 : 0;
}

void CUserTrueOrFalse::Draw(int phase) {
  CWindowDCScope dc(m_pOwner);
  if (!dc.get()) return;
  ScopedRop rop(dc.get(), R2_COPYPEN);
  ScopedPen pen(dc.get(), phase % 2 == 0 ? kRed : kBlue, 3);
  for (int i = 0; i < kPoints; ++i)
    if (m_nMatch[i] == 0)
      dc.get()->Ellipse(m_ptFeature[i].x - 6, m_ptFeature[i].y - 6, m_ptFeature[i].x + 6, m_ptFeature[i].y + 6);
}
