// CUserTrueOrFalse: checks the relative positions of all 46 feature points,
// flags the offending ones, and draws them in alternating colours so that
// the host can make them blink.
#pragma once

#include <fennox/fennox_export.h>
#include <platform/geometry.h>
#include <platform/wnd.h>

class FENNOX_API CUserTrueOrFalse {
 public:
  static constexpr int kPoints = 46;

  CUserTrueOrFalse();
  CUserTrueOrFalse(const CUserTrueOrFalse& other);
  CUserTrueOrFalse& operator=(const CUserTrueOrFalse& other);
  virtual ~CUserTrueOrFalse();

  // points: left eye 0-11, right eye 12-23, nose 24-33, mouth 34-38, face
  // contour 39-45, each in its marker's point order.
  void SetRawData(CWnd* owner, POINT* points);
  // Clears the flags of offending points (without setting any first) and
  // returns 1 when no flag is 0.
  int IsMatch();
  // Rings around the offending points: red for an even phase, blue for odd.
  void Draw(int phase);

  // The order of these members is part of the interface.
  CWnd* m_pOwner;
  CPoint m_ptFeature[kPoints];
  int m_nMatch[kPoints];  // 1 plausible, 0 offending
  int m_nResult;          // 1 when every flag is 1
};
