// Drives each box of the installed library the way a host does: create it
// on a window, load points, drag a handle, read the displacement.
#include <tolvane/tolvane.h>

#include <cstdio>
#include <cstring>

namespace {

// Runs one gesture with a single move and returns m_nChanged. That is a flag, not a count: it is
// still 1 after further drags, so callers compare it with 1.
template <class Box>
int DragFirstMovable(Box& box, int index, CSize by) {
  const CPoint from = box.m_ptCurrent[index];
  box.OnLButtonDown(0, from);
  box.OnMouseMove(0, from + by);
  box.OnLButtonUp(0, from + by);
  return box.m_nChanged;
}

}  // namespace

int main() {
  CSurfaceWnd wnd(232, 266);
  bool ok = true;

  POINT face[7] = {{30, 150}, {60, 420}, {180, 630}, {315, 700}, {450, 630}, {570, 420}, {600, 150}};
  CUserFaceBox* faceBox = new CUserFaceBox(&wnd);  // destroyed through its virtual destructor
  faceBox->Initialize(CSize(210, 240), face, 0);
  ok &= DragFirstMovable(*faceBox, 1, CSize(3, 4)) == 1;
  // The face box reports twice the panel movement, so (3, 4) becomes (6, 8); handle 5 mirrors
  // handle 1 with x negated.
  ok &= faceBox->m_ptDisplacement[1] == CPoint(6, 8) && faceBox->m_ptDisplacement[5] == CPoint(-6, 8);
  CDC dc(&wnd.Surface());
  faceBox->Draw(&dc);
  delete faceBox;

  const POINT limits[4] = {{20, 20}, {210, 20}, {210, 240}, {20, 240}};
  POINT eye[12] = {{60, 150}, {80, 140}, {110, 140}, {130, 150}, {130, 150}, {110, 162},
                   {80, 162}, {60, 150}, {55, 110}, {95, 100}, {135, 110}, {95, 90}};
  CUserLeftEyeBox leftEye(&wnd);
  CUserRightEyeBox rightEye(&wnd);
  // The limit box has to be written before Initialize, which shifts it together with the handles.
  // Size (0, 0) and base (116, 133) make that shift zero here.
  std::memcpy(leftEye.m_ptReference, limits, sizeof limits);
  std::memcpy(rightEye.m_ptReference, limits, sizeof limits);
  leftEye.Initialize(CSize(0, 0), eye, CPoint(116, 133), 0);
  rightEye.Initialize(CSize(0, 0), eye, CPoint(116, 133), 0);
  leftEye.MakeClosedEye();
  rightEye.MakeClosedEye();
  // Closing puts handles 1 and 6 on their middle height, (140 + 162) / 2 = 151, which is 11 below
  // handle 1's start.
  ok &= leftEye.m_ptCurrent[1] == leftEye.m_ptCurrent[6] && rightEye.m_ptDisplacement[1].y == 11;

  POINT mouth[5] = {{40, 180}, {100, 165}, {160, 180}, {100, 200}, {100, 182}};
  CUserMouthBox mouthBox(&wnd);
  std::memcpy(mouthBox.m_ptReference, limits, sizeof limits);
  mouthBox.Initialize(CSize(0, 0), mouth, CPoint(116, 133), 0);
  DragFirstMovable(mouthBox, 0, CSize(-4, 0));
  ok &= mouthBox.m_ptDisplacement[2] == CPoint(4, 0);
  // A right click on empty space gives 0 here, where the ear, eye and face boxes give -1.
  ok &= mouthBox.OnRButtonUp(0, CPoint(1, 1)) == 0;

  POINT nose[4] = {{70, 150}, {100, 160}, {130, 150}, {100, 125}};
  CUserNoseBox noseBox(&wnd);
  std::memcpy(noseBox.m_ptReference, limits, sizeof limits);
  noseBox.Initialize(CSize(0, 0), nose, CPoint(116, 133), 0);
  DragFirstMovable(noseBox, 1, CSize(0, 5));
  ok &= noseBox.m_ptDisplacement[0] == CPoint(0, 15);

  POINT ear[3] = {{100, 100}, {130, 140}, {100, 180}};
  CUserLeftEarBox leftEar(&wnd);
  CUserRightEarBox rightEar(&wnd);
  leftEar.Initialize(CSize(0, 0), ear, CPoint(116, 133));
  rightEar.Initialize(CSize(0, 0), ear, CPoint(116, 133));
  DragFirstMovable(leftEar, 1, CSize(30, 0));
  // The 30-pixel drag stops at the limit of 20; slot 4 holds the mirrored value.
  ok &= leftEar.m_ptDisplacement[1].x == 20 && leftEar.m_ptDisplacement[4].x == -20;
  ok &= rightEar.OnMouseMoveForHelp(0, CPoint(1, 1)) == CString("귀의 모양을 바꿉니다.");

  // The boxes share this window, so one check at the end covers the gestures of them all.
  ok &= wnd.Invalidations().empty() && wnd.OpenDCs() == 0;
  std::printf("control boxes %s\n", ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
