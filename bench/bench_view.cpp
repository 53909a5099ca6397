// One step to the next changed spot (N) on a 24-megapixel photo, as the
// window takes it: the next spot of the list found once when the method ran,
// actual size, the spot scrolled to the middle, and the repaint of a
// 1280 x 800 view with its ring. Beside it, in interleaved pairs, the same
// step finding the spots afresh each time (as every N once did), and the
// plain repaint alone. Prints the medians (milliseconds) and the median of
// the per-pair ratios; the goal is a step of at most 30 ms.
#include "batch/batch_runner.h"
#include "core/app_state.h"
#include "core/user_interface.h"
#include "document/commands.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "image/changed_spots.h"
#include "image/jpeg_file.h"

#include <platform/dc.h>
#include <platform/profile.h>
#include <platform/surface.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 6000, kHeight = 4000;  // 24 MP
constexpr CSize kClient{1280, 800};

// The batch's windowless host with a 1280 x 800 client area that scrolls.
class CBenchHost : public CBatchHost {
 public:
  CSize GetClientSize() const override { return kClient; }
  void SetScrollSizes(CSize t) override { total = t; }
  CPoint GetScrollPosition() const override { return scroll; }
  void ScrollToOrigin() override { scroll = CPoint(0, 0); }
  void ScrollTo(CPoint p) override {
    scroll = CPoint(std::clamp(p.x, 0, std::max(0, total.cx - kClient.cx)),
                    std::clamp(p.y, 0, std::max(0, total.cy - kClient.cy)));
  }
  CSize total{0, 0};
  CPoint scroll{0, 0};
};

double Milliseconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  char folder[] = "/tmp/lumisan-bench-view-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::string photo = std::string(folder) + "/photo.jpg";
  ::setenv("LUMISAN_HOME", folder, 1);
  // A smooth gradient with a hot pixel every 997 pixels: the median takes
  // each away, so its spots are the hot pixels (about 24,000).
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kWidth) * kHeight * 3);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kWidth + x;
      const std::uint8_t v = (i % 997 == 0) ? 255 : static_cast<std::uint8_t>(40 + (x + y) / 80);
      rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
    }
  if (!JpegFile::WriteRgb(photo.c_str(), rgb.data(), kWidth, kHeight, true, 95)) {
    std::fprintf(stderr, "bench_view: cannot write %s\n", photo.c_str());
    return 1;
  }
  rgb = {};

  CSilentUserInterface ui;
  CUserInterfaceScope scope(&ui);
  CMemoryProfile profile;
  CBenchHost host;
  CLumisanView view(&host, &profile);
  host.SetView(&view);
  CLumisanDoc doc(&view);
  view.OnCreate();
  view.GetSettings().m_bFitWindow = false;
  if (!doc.OnOpenDocument(CString(photo.c_str())) || g_pImage->GetWidth() != kWidth) {
    std::fprintf(stderr, "bench_view: the photo did not open\n");
    return 1;
  }
  const auto ranAt = std::chrono::steady_clock::now();
  view.OnCommand(ID_RUN);  // the median filter, the default method
  const double run = Milliseconds(std::chrono::steady_clock::now() - ranAt);
  const int spots = view.ChangedSpotCount();
  if (spots < 1000) {
    std::fprintf(stderr, "bench_view: the median left only %d spots\n", spots);
    return 1;
  }

  CPixelSurface surface(kClient.cx, kClient.cy);
  const auto step = [&] {
    const std::optional<CRect> spot = view.VisitChangedSpot(true);
    view.OnCommand(ID_ACTUAL_SIZE);
    const CPoint centre = spot->CenterPoint();
    host.ScrollTo(CPoint(centre.x - kClient.cx / 2, centre.y - kClient.cy / 2));
    CDC dc(&surface);
    view.Paint(&dc);
  };
  const CDib32 before = *g_pImage;  // stands in for the undo copy
  std::vector<double> steps, afresh, repaints, ratios;
  for (int pair = 0; pair < 15; ++pair) {
    auto t0 = std::chrono::steady_clock::now();
    step();
    auto t1 = std::chrono::steady_clock::now();
    // The step as it was: every press searched the whole picture.
    const std::size_t found = FindChangedSpots(before, *g_pImage, CLumisanView::kNoticeableChange).size();
    step();
    auto t2 = std::chrono::steady_clock::now();
    {
      CDC dc(&surface);
      view.Paint(&dc);
    }
    auto t3 = std::chrono::steady_clock::now();
    (void)found;
    steps.push_back(Milliseconds(t1 - t0));
    afresh.push_back(Milliseconds(t2 - t1));
    repaints.push_back(Milliseconds(t3 - t2));
    ratios.push_back(steps.back() / afresh.back());
  }
  std::printf("24 MP, %d spots after the median (run with spot search: %.0f ms)\n", spots, run);
  std::printf("N step:                      %7.2f ms (goal <= 30 ms)\n", Median(steps));
  std::printf("N step finding spots afresh: %7.2f ms\n", Median(afresh));
  std::printf("repaint alone:               %7.2f ms\n", Median(repaints));
  std::printf("median ratio step / afresh:  %7.3f\n", Median(ratios));
  ::unlink(photo.c_str());
  ::rmdir(folder);
  return Median(steps) <= 30.0 ? 0 : 2;
}
