#include "defects/pixel_replacement.h"

#include "core/app_state.h"
#include "core/settings.h"
#include "core/user_interface.h"
#include "defects/camera_checks.h"
#include "defects/defect_map.h"
#include "defects/footprint_fill.h"
#include "defects/footprints.h"
#include "image/dib32.h"

#include <algorithm>

namespace {

constexpr char kNoModelNotice[] =
    "機種が選択されていません。"
    "\r\n「登録済み機種の選択」で補正を行いたい画像に対応する機種と画像サイズを選択してください。\r\n";

}  // namespace

void ReplacePixel(CDib32& image, int x, int y) {
  const int height = image.GetHeight();
  image.SetPixel(x, height - y, image.GetPixel(x, height - y + 1));
}

void ReplaceDefectPixels(CDib32& image, const std::vector<std::uint32_t>& positions) {
  // Each defect copies the pixel above it. Taking the defects in ascending
  // stored row value (top of the picture first) means the pixel above a
  // defect is either good or already replaced, so a run is filled from its
  // top end in one pass: the same result as first replacing the defect above,
  // recursively, for every entry, without a search per entry or a recursion
  // as deep as the run. Only listed pixels are written, so the first good
  // pixel above a run is never changed.
  std::vector<std::uint32_t> topDown(positions);
  std::sort(topDown.begin(), topDown.end());
  for (const std::uint32_t position : topDown)
    ReplacePixel(image, PositionColumn(position), PositionRowValue(position));
}

void ReplaceDefects(DefectContext& context) {
  DefectMap& map = context.map;
  const Settings& settings = context.settings;
  if (!g_pImage) return;
  if (settings.m_bCCD_ModelCheck && !CheckCameraModel(map.modelSize)) return;
  if (settings.m_bCCD_SizeCheck && !CheckImageSize(map.modelSize)) return;
  LoadMapForImage(map, settings, g_csFilePath);
  CUserInterface& ui = UserInterface();
  if (map.modelSize.IsEmpty()) {
    ui.ShowMessage(kNoModelNotice);
    return;
  }
  KeepForUndo(context);
  ui.BeginWaitCursor();
  context.busy = 1;
  if (settings.m_bInterpolate) {
    const int width = g_pImage->GetWidth(), height = g_pImage->GetHeight();
    const int orientation = ChooseOrientation(width, height, settings.m_bPortraitRight);
    FillFootprints(*g_pImage, MapFootprints(map, orientation, width, height, RepairRing(settings.m_bLosslessSave)));
  } else {
    ReplaceDefectPixels(*g_pImage, map.positions);
  }
  ui.RequestRepaint();
  g_bModified = true;
  g_bProcessed = true;
  context.busy = 0;
  ui.EndWaitCursor();
}
