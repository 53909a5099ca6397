// One step of a marker drag beside the full repaint it stands in for: a drag
// step redraws only the dragged feature in XOR on the window, while the host
// repaint (picture copied back, every feature drawn) waits for the release.
#include <fennox/fennox.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 700, kHeight = 800;

std::vector<std::uint32_t> Picture() {
  std::vector<std::uint32_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) pixels[y * kWidth + x] = std::uint32_t(x * 7 ^ y * 3) & 0xFFFFFF;
  return pixels;
}

// A whole-contour drag of the face, the host passing each step on to the
// eyes, the mouth and the nose: the costliest drag there is.
void BM_FaceDragStep(benchmark::State& state) {
  CSurfaceWnd window(kWidth, kHeight);
  CUserFace face;
  CUserLeftEye left;
  CUserRightEye right;
  CUserMouth mouth;
  CUserNose nose;
  face.Create(&window, 0);
  left.Create(&window, 0);
  right.Create(&window, 0);
  mouth.Create(&window, 0);
  nose.Create(&window, 0);
  face.OnLButtonDown(0, CPoint(350, 550));
  int step = 0;
  for (auto _ : state) {
    const CPoint pt(350 + (step & 1), 550 + (step & 1));
    const CPoint delta = face.OnMouseMove(0, pt);
    left.OnMouseMoveByFace(delta);
    right.OnMouseMoveByFace(delta);
    mouth.OnMouseMoveByFace(delta);
    nose.OnMouseMoveByFace(delta);
    ++step;
    window.ClearRecord();
  }
}
BENCHMARK(BM_FaceDragStep);

// Reference: the host's repaint of the same window.
void BM_FullRepaint(benchmark::State& state) {
  const std::vector<std::uint32_t> picture = Picture();
  CSurfaceWnd window(kWidth, kHeight);
  CUserFace face;
  CUserLeftEye left;
  CUserRightEye right;
  CUserMouth mouth;
  CUserNose nose;
  face.Create(&window, 0);
  left.Create(&window, 0);
  right.Create(&window, 0);
  mouth.Create(&window, 0);
  nose.Create(&window, 0);
  for (auto _ : state) {
    std::memcpy(window.Surface().Bits(), picture.data(), picture.size() * sizeof picture[0]);
    CDC* dc = window.GetDC();
    face.Draw(dc);
    left.Draw(dc);
    right.Draw(dc);
    mouth.Draw(dc);
    nose.Draw(dc);
    window.ReleaseDC(dc);
    benchmark::DoNotOptimize(window.Surface().Bits());
  }
}
BENCHMARK(BM_FullRepaint);

}  // namespace

BENCHMARK_MAIN();
