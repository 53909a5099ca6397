#include <quorrin/user_spline_ear.h>

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "point_ops.h"

using quorrin::TruncToInt;

namespace {

constexpr int kPoints = 7;
constexpr int kHandles = 6;
enum { kUpperAttachment = 0, kLowerAttachment = 6 };
// Handles of one ear: top, side, bottom; the right ear's follow the left's.
enum { kTop = 0, kSide = 1, kBottom = 2, kRightEarHandles = 3 };

// Where the ear points of the host's frame land in the model's.
constexpr POINT kLoadShift{-20, 55};
constexpr int kHandleOffset = 20;

// The face outline record starts with two 32-bit fields, one POINT's worth.
constexpr int kRecordHeader = 1;
constexpr int kRecordLastPoint = 16;

// Single precision on purpose: the lobe has always been placed with it.
constexpr float kLobeShare = 0.6f;

// Handle moves of one ear: of the top handle vertically, the side handle
// horizontally, the bottom handle vertically.
struct HandleMoves {
  int top, side, bottom;
};

HandleMoves MovesOf(const POINT* start, const POINT* current) {
  return {current[kTop].y - start[kTop].y, current[kSide].x - start[kSide].x,
          current[kBottom].y - start[kBottom].y};
}

void ReshapeEar(const POINT* base, HandleMoves m, POINT* ear) {
  if (m.top != 0) {
    ear[1].y = base[1].y + m.top;
    ear[2].y = ear[1].y + TruncToInt(static_cast<double>(kLobeShare) * std::abs(ear[1].y - ear[3].y));
    if (m.top > 0) ear[2].x = base[2].x + m.top / 2;
  }
  if (m.side != 0) {
    for (int k = 1; k <= 5; ++k) ear[k].x = base[k].x + m.side;
    if (m.top > 0) ear[2].x = base[2].x + m.top / 2 + m.side;
  }
  if (m.bottom != 0) {
    ear[4].y = base[4].y + m.bottom;
    ear[5].y = base[5].y + m.bottom;
  }
}

// Turns the rim about the base's upper attachment and carries it to the ear's.
void TiltRim(const POINT* base, double angle, POINT* ear) {
  const double c = std::cos(angle), s = std::sin(angle);
  const POINT pivot = base[kUpperAttachment];
  const POINT to = ear[kUpperAttachment];
  for (int k = 1; k <= 5; ++k) {
    const double dx = static_cast<double>(ear[k].x) - pivot.x;
    const double dy = static_cast<double>(ear[k].y) - pivot.y;
    ear[k] = POINT{quorrin::RoundToInt(c * dx - s * dy + to.x), quorrin::RoundToInt(s * dx + c * dy + to.y)};
  }
}

// Deviation of the line from point 0 to point 6 from the vertical.
double Tilt(const POINT* s) {
  const double dx = static_cast<double>(s[kLowerAttachment].x) - s[kUpperAttachment].x;
  const double dy = static_cast<double>(s[kLowerAttachment].y) - s[kUpperAttachment].y;
  if (dx == 0) return 0.0;
  if (dy == 0) return dx > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  return std::atan(dx / dy);
}

}  // namespace

CUserSplineEar::CUserSplineEar()
    : m_ptRightBase{}, m_ptLeftBase{}, m_ptStartHandle{}, m_ptCurrentHandle{}, m_ptLeftEar{},
      m_ptRightEar{}, m_ptLeftEarCenter{}, m_ptRightEarCenter{}, m_nSpare(0) {}
CUserSplineEar::CUserSplineEar(const CUserSplineEar&) = default;
CUserSplineEar& CUserSplineEar::operator=(const CUserSplineEar&) = default;
CUserSplineEar::~CUserSplineEar() = default;

void CUserSplineEar::Initialize(POINT* left, POINT* right) {
  const CPoint off(-kLoadShift.x, kLoadShift.y);
  quorrin::LoadWithOffset(left, kPoints, off, m_ptLeftBase, m_ptLeftEar);
  quorrin::LoadWithOffset(right, kPoints, off, m_ptRightBase, m_ptRightEar);
  m_ptLeftEarCenter = quorrin::MeanPoint(m_ptLeftBase, kPoints);
  m_ptRightEarCenter = quorrin::MeanPoint(m_ptRightBase, kPoints);
  m_nSpare = 0;
  CalculateCtrlPoint();
}

void CUserSplineEar::CalculateCtrlPoint() {
  const POINT* b = m_ptLeftBase;
  const POINT* a = m_ptRightBase;
  POINT* h = m_ptStartHandle;
  h[0] = POINT{b[1].x, b[1].y - kHandleOffset};
  h[1] = POINT{b[3].x - kHandleOffset, b[3].y};
  h[2] = POINT{b[5].x, b[5].y + kHandleOffset};
  h[3] = POINT{a[1].x, a[1].y - kHandleOffset};
  h[4] = POINT{a[3].x + kHandleOffset, a[3].y};
  h[5] = POINT{a[5].x, a[5].y + kHandleOffset};
  quorrin::Copy(m_ptStartHandle, kHandles, m_ptCurrentHandle);
}

void CUserSplineEar::SetEarControlPoint(POINT* displacement) {
  quorrin::Displace(m_ptStartHandle, displacement, kHandles, m_ptCurrentHandle);
}

void CUserSplineEar::ChangeEarSpline1(POINT* faceRecord, POINT* outline, int count) {
  POINT* e = m_ptLeftEar;
  POINT* f = m_ptRightEar;
  quorrin::Copy(m_ptLeftBase, kPoints, e);
  quorrin::Copy(m_ptRightBase, kPoints, f);

  if (faceRecord != nullptr) {
    const POINT* r = faceRecord + kRecordHeader;
    e[kUpperAttachment].x = r[0].x;
    f[kUpperAttachment].x = r[kRecordLastPoint].x;
  }

  const POINT* hs = m_ptStartHandle;
  const POINT* hc = m_ptCurrentHandle;
  const int leftDrop = hc[kBottom].y - hs[kBottom].y;
  const int rightDrop = hc[kRightEarHandles + kBottom].y - hs[kRightEarHandles + kBottom].y;
  if (leftDrop != 0) e[kLowerAttachment].y = m_ptLeftBase[kLowerAttachment].y + leftDrop;
  if (rightDrop != 0) f[kLowerAttachment].y = m_ptRightBase[kLowerAttachment].y + rightDrop;

  if (outline == nullptr || count <= 0) return;
  // The left ear meets the first half of the outline, the right ear the
  // second; the middle point belongs to neither.
  const int n = count / 2;
  for (int i = 0; i < n; ++i) {
    if (outline[i].y == e[kLowerAttachment].y) {
      e[kLowerAttachment].x = outline[i].x;
      break;
    }
  }
  for (int i = count - 1; i > n; --i) {
    if (outline[i].y == f[kLowerAttachment].y) {
      f[kLowerAttachment].x = outline[i].x;
      break;
    }
  }
}

void CUserSplineEar::ChangeEarSpline2(double leftAngle, double rightAngle) {
  ReshapeEar(m_ptLeftBase, MovesOf(m_ptStartHandle, m_ptCurrentHandle), m_ptLeftEar);
  ReshapeEar(m_ptRightBase,
             MovesOf(m_ptStartHandle + kRightEarHandles, m_ptCurrentHandle + kRightEarHandles),
             m_ptRightEar);
  TiltRim(m_ptLeftBase, leftAngle, m_ptLeftEar);
  TiltRim(m_ptRightBase, rightAngle, m_ptRightEar);
}

double CUserSplineEar::GetChangeAngle(POINT* p, POINT* q) {
  if (p == nullptr || q == nullptr) return 0.0;
  return Tilt(p) - Tilt(q);
}
