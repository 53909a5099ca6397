#include "defects/dark_frame.h"

#include "core/app_state.h"
#include "core/parallel.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/user_interface.h"
#include "defects/camera_checks.h"
#include "defects/footprint_fill.h"
#include "defects/footprints.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <algorithm>

namespace {

constexpr int kMethodDarkFrame = 2;

constexpr char kNoDarkFrameNotice[] = "ダークフレーム減算処理用のダークフレーム画像が指定されていません。\r\n";
constexpr char kLoadingStatus[] = "ダークフレームをロードしています";
constexpr char kSubtractingStatus[] = "ダークフレーム減算を実行しています";

CString NoDarkFrameNotice(const CString& file) {
  return "ダークフレーム画像の多くの画素が周りより明るいため、欠落画素の位置を決められませんでした。\r\n" + file +
         "\r\nレンズにキャップをして撮影した画像を登録してください。\r\n処理を中止します。\r\n";
}

CString UnreadableDarkFrameNotice(const CString& file) {
  return "ダークフレーム画像を読み込めませんでした。\r\n" + file + "\r\n処理を中止します。\r\n";
}

// The direction is chosen once for the whole pixel, so a single channel can still come out
// negative. With pictureBrighter, picture 50 and dark 60 give -10, so 50 stays; without it they
// give 10. Bits 24-31 of the result are 0.
inline std::uint32_t SubtractPixel(std::uint32_t picture, std::uint32_t dark, bool pictureBrighter) {
  std::uint32_t result = 0;
  for (const int shift : {0, 8, 16}) {
    const int p = static_cast<int>((picture >> shift) & 0xFF);
    const int d = static_cast<int>((dark >> shift) & 0xFF);
    int difference = pictureBrighter ? p - d : d - p;
    if (difference < 0) difference = p;
    result |= static_cast<std::uint32_t>(difference) << shift;
  }
  return result;
}

}  // namespace

void RegisterDarkFrame(Settings& settings, const CString& file, const CString& model, int width, int height) {
  settings.m_csDarkFrameFileName = file;
  settings.m_csDarkFrameModel = model;
  settings.m_nDarkFrameImageWidth = width;
  settings.m_nDarkFrameImageHeight = height;
  settings.m_nMethod = kMethodDarkFrame;
}

void SubtractDarkFramePixels(CDib32& image, const CDib32& dark) {
  const int darkHeight = dark.GetHeight();
  // Outside the picture nothing can be written, so only the overlap is
  // visited; progress still follows every row of the dark frame.
  const int columns = std::min(dark.GetWidth(), image.GetWidth());
  const int rows = std::min(darkHeight, image.GetHeight());
  auto subtractRows = [&](int first, int last) {
    for (int r = first; r < last; ++r) {
      const std::uint32_t* darkRow = dark.Row(r);
      std::uint32_t* row = image.Row(r);
      for (int c = 0; c < columns; ++c) {
        const std::uint32_t d = darkRow[c];
        // Black is by far the commonest dark pixel; its luminance is 0.
        if ((d & 0x00FFFFFF) == 0) continue;
        const BYTE darkLuminance = CDib32::LuminanceOf(d);
        if (darkLuminance == 0) continue;
        const std::uint32_t p = row[c];
        row[c] = SubtractPixel(p, d, CDib32::LuminanceOf(p) > darkLuminance);
      }
    }
  };
  CUserInterface& ui = UserInterface();
  CEventPacer events;
  auto rowPercent = [&](int r) { return static_cast<int>(static_cast<double>(r) / darkHeight * 100) + 5; };
  // Large pictures in stripes on every core; the progress and the pending
  // events then go by stripe.
  const bool striped = RunInStripes(rows, columns, subtractRows, [&](int rowsDone) {
    // rowsDone counts finished rows while rowPercent takes a row index; the clamp makes a finished
    // run end on the same value as the plain loop.
    ui.SetProgress(rowPercent(std::min(rowsDone, darkHeight - 1)));
    events.Tick();
  });
  // After a striped run only dark-frame rows beyond the picture are left; they change no pixel but
  // still move the progress. Without stripes this loop does all the work.
  for (int r = striped ? rows : 0; r < darkHeight; ++r) {
    ui.SetProgress(rowPercent(r));
    if (r < rows) subtractRows(r, r + 1);
    events.Tick();
  }
  // Here the loop above had no rows left, so the last row's progress is set separately.
  if (striped && rows == darkHeight) ui.SetProgress(rowPercent(darkHeight - 1));
}

bool RepairFromDarkFrame(CDib32& image, const CDib32& dark, int ring) {
  Footprints footprints;
  // A frame with more pixels standing out than any sensor has defects is no
  // dark frame: nothing is touched rather than much of the photograph.
  if (!FootprintsOfDarkFrame(dark, NoiseFloor(dark), footprints, ring, dark.PixelCount() / kMostOfADarkFrame))
    return false;
  FillFootprints(image, PlaceFootprints(footprints, image.GetWidth(), image.GetHeight()));
  return true;
}

void SubtractDarkFrame(DefectContext& context) {
  const Settings& settings = context.settings;
  CUserInterface& ui = UserInterface();
  if (!g_pImage) return;
  if (settings.m_csDarkFrameModel.IsEmpty()) {
    ui.ShowMessage(kNoDarkFrameNotice);
    return;
  }
  if (settings.m_bCCD_ModelCheck && !CheckCameraModel(settings.m_csDarkFrameModel)) return;
  if (settings.m_bCCD_SizeCheck &&
      !CheckImageSize(CString::Formatted("%d %d", settings.m_nDarkFrameImageWidth, settings.m_nDarkFrameImageHeight)))
    return;

  KeepForUndo(context);
  ui.BeginWaitCursor();
  context.busy = 1;
  ui.SetStatusText(kLoadingStatus);
  CDib32 dark;
  const bool loaded = context.processor.Load(dark, settings.m_csDarkFrameFileName, 1.0f);
  if (!loaded || dark.PixelCount() == 0) {
    // Carrying on would leave the picture as it was and still mark it as
    // processed; say so instead.
    ui.SetStatusText("");
    context.busy = 0;
    ui.EndWaitCursor();
    ui.ShowMessage(UnreadableDarkFrameNotice(settings.m_csDarkFrameFileName));
    return;
  }
  ui.SetStatusText(kSubtractingStatus);
  if (settings.m_bInterpolate) {
    if (!RepairFromDarkFrame(*g_pImage, dark, RepairRing(settings.m_bLosslessSave))) {
      // Nothing was changed: saying so rather than marking it processed.
      ui.SetStatusText("");
      context.busy = 0;
      ui.EndWaitCursor();
      ui.ShowMessage(NoDarkFrameNotice(settings.m_csDarkFrameFileName));
      return;
    }
  } else {
    SubtractDarkFramePixels(*g_pImage, dark);
  }
  ui.RequestRepaint();
  ui.SetStatusText("");
  g_bModified = true;
  g_bProcessed = true;
  context.busy = 0;
  ui.EndWaitCursor();
}
