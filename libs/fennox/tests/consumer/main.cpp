// A host of the installed library: one face marker on a window, a whole-face
// drag passed on to the mouth, and the library's cursors.
#include <fennox/fennox.h>

#include <cstdio>

int main() {
  CSurfaceWnd window(700, 800);
  CUserFace face;
  CUserMouth mouth;
  face.Create(&window, 0);
  mouth.Create(&window, 0);

  face.OnLButtonDown(0, CPoint(350, 550));
  const CPoint delta = face.OnMouseMove(0, CPoint(356, 546));
  mouth.OnMouseMoveByFace(delta);
  face.OnLButtonUp(0, CPoint(356, 546));

  CDC* dc = window.GetDC();
  face.Draw(dc);
  mouth.Draw(dc);
  window.ReleaseDC(dc);

  const CursorImage* point = FindCursorImage(IDC_FENNOX_POINT);
  const CursorImage* setting = FindCursorImage(IDC_FENNOX_SETTING);
  const bool ok = delta == CPoint(6, -4) && mouth.m_ptCurrent[4] == CPoint(356, 563) &&
                  window.Invalidations().size() == 1 && point && point->width == 32 && setting &&
                  setting->height == 32;
  std::printf("face moved by (%d,%d), mouth centre (%d,%d), cursors %s\n", delta.x, delta.y,
              mouth.m_ptCurrent[4].x, mouth.m_ptCurrent[4].y, point && setting ? "registered" : "missing");
  return ok ? 0 : 1;
}
