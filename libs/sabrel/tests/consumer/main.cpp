// Calls through each exported class of the installed library.
#include <sabrel/sabrel.h>

#include <cstdio>

int main() {
  POINT polyline[] = {{0, 0}, {3, 1}};
  // The segment from (0,0) to (3,1) takes three steps and draws (0,0), (1,0) and (2,1).
  // AllDrawPoints then adds the end point (3,1), so four entries are needed.
  POINT chain[4] = {};
  CSpline spline;
  spline.AllDrawPoints(chain, polyline, 2);

  POINT face[7] = {{100, 100}, {110, 160}, {140, 210}, {200, 240},
                   {260, 210}, {290, 160}, {300, 100}};
  POINT curve[101];
  CUserSpline user;
  user.GetAssistPointsUserFace(face, curve, 101);

  CObjSpline* obj = new CObjSpline;  // destroyed through its virtual destructor
  const int count = obj->GetTotalMemCountFace(face, 7);
  delete obj;

  // A few known coordinates are enough here: a wrong result turns into a nonzero exit code.
  const bool ok = chain[1].x == 1 && chain[2].y == 1 && chain[3].x == 3 &&
                  curve[0].x == 100 && curve[100].x == 300 && count > 0;
  std::printf("chain (%d,%d) (%d,%d) (%d,%d) (%d,%d), face boundary %d points\n", chain[0].x,
              chain[0].y, chain[1].x, chain[1].y, chain[2].x, chain[2].y, chain[3].x,
              chain[3].y, count);
  return ok ? 0 : 1;
}
