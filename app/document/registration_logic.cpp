/*
 * Turns the registration dialog's input into calls on the view and keeps the evidence its texts
 * are built from. A new path is loaded into the view's current picture, counted into a histogram
 * and a noise floor, and then searched for defects at the chosen level. The histogram lets the
 * defect count follow the slider without another detection. Accepting registers at the level last
 * settled on, while cancelling drops the evidence and gives the photograph back.
 */
#include "document/registration_logic.h"

#include "defects/defect_finder.h"

#include "core/app_state.h"
#include "core/user_interface.h"
#include "defects/footprints.h"
#include "document/commands.h"
#include "document/lumisan_view.h"

#include <algorithm>
#include <cstdlib>

// The early return keeps the wait cursor's begin and end calls paired. Methods that can run inside
// a busy stretch save the old state and restore it, so an inner call doesn't end the outer one's
// wait.
void CRegistrationDialogLogic::SetBusy(bool busy) {
  if (busy == m_busy) return;
  m_busy = busy;
  m_view->SetBusy(busy);
  if (busy)
    UserInterface().BeginWaitCursor();
  else
    UserInterface().EndWaitCursor();
}

void CRegistrationDialogLogic::Initialise() {
  // The view clears the path each time it shows the dialog: no evidence yet.
  m_histogram.reset();
  m_noiseFloor = 0;
  m_level = kInitialLevel;
  m_shownLevel = kInitialLevel;
  m_sliderPosition = kInitialLevel;
}

void CRegistrationDialogLogic::PathChanged(const CString& path) {
  m_path = path;
  SetBusy(true);
  m_info = ReadImageFileInfo(path);
  Preview();
  SetBusy(false);
}

void CRegistrationDialogLogic::Preview() {
  // An empty path drops the evidence but leaves the view and its picture untouched.
  if (m_path.IsEmpty()) {
    m_histogram.reset();
    m_noiseFloor = 0;
    return;
  }
  m_view->SetFitWindow();
  const bool wasBusy = m_busy;
  SetBusy(true);
  UserInterface().ProcessPendingEvents();
  m_view->SetLevel(m_level);
  // A path still being typed names no readable file: detecting on the
  // picture left on screen would report the photograph's bright pixels.
  if (m_view->LoadIntoCurrentPicture(m_path)) {
    m_histogram = PerChannel() ? CountBrightestChannels(*g_pImage) : CountLuminances(*g_pImage);
    m_noiseFloor = ::NoiseFloor(*g_pImage);
    m_view->DetectDefectsOnCurrentPicture();
  } else {
    m_histogram.reset();
    m_noiseFloor = 0;
  }
  SetBusy(wasBusy);
}

std::int64_t CRegistrationDialogLogic::LiveDefectCount() const {
  // -1 means there is no picture to count, which differs from a picture with 0 defects.
  return m_histogram ? DefectsAboveLevel(*m_histogram, m_shownLevel) : -1;
}

int CRegistrationDialogLogic::LowestPassingLevel() const {
  if (!m_histogram) return 0;
  int level = 0;
  while (DefectsAboveLevel(*m_histogram, level) > kMaxDefects) ++level;
  return level;
}

CString CRegistrationDialogLogic::LiveDefectText() const {
  const std::int64_t count = LiveDefectCount();
  if (count < 0) return CString();
  CString text = CString::Formatted("このレベルの欠落画素: %lld 個", static_cast<long long>(count));
  // A line of its own: wrapped with the count, it broke inside a word.
  if (count > kMaxDefects) text += CString::Formatted("\n（%dを超えるため登録できません）", kMaxDefects);
  return text;
}

int CRegistrationDialogLogic::SuggestedLevel() const {
  // 0 stands for no suggestion; a floor beyond the slider's range gives kSliderMax.
  if (m_noiseFloor <= 0) return 0;
  return std::clamp(m_noiseFloor, 1, kSliderMax);
}

CString CRegistrationDialogLogic::NoiseFloorText() const {
  if (m_noiseFloor <= 0) return CString();
  return CString::Formatted("ノイズの上限: %d", m_noiseFloor);
}

bool CRegistrationDialogLogic::PerChannel() const { return m_view->GetSettings().m_bPerChannel; }

void CRegistrationDialogLogic::SetPerChannel(bool perChannel) {
  if (perChannel == PerChannel()) return;
  m_view->GetSettings().m_bPerChannel = perChannel;
  // The picture on screen is the preview's dark-noise picture.
  if (!m_histogram) return;
  const bool wasBusy = m_busy;
  SetBusy(true);
  m_histogram = perChannel ? CountBrightestChannels(*g_pImage) : CountLuminances(*g_pImage);
  m_view->DetectDefectsOnCurrentPicture();
  SetBusy(wasBusy);
}

// True means the automatic preview ran and its detection failed. Position 0 is kept for the slider
// but gives level 1.
bool CRegistrationDialogLogic::SliderReleased(int position, bool autoPreview) {
  m_sliderPosition = position;
  m_level = position == 0 ? 1 : position;
  m_shownLevel = m_level;
  m_view->SetLevel(m_level);
  if (autoPreview && !DetectionPreview()) return true;
  return false;
}

void CRegistrationDialogLogic::SliderMoved(int position) {
  m_sliderPosition = position;
  // Only the shown level follows the drag; m_level, which Accept registers, waits for the release.
  m_shownLevel = position == 0 ? 1 : position;
  m_view->SetLevel(m_shownLevel);
}

bool CRegistrationDialogLogic::DetectionPreview() {
  const bool wasBusy = m_busy;
  SetBusy(true);
  m_view->SetMarks(true);
  const bool ok = m_view->DetectDefectsOnCurrentPicture();
  if (!ok) m_sliderPosition = kLevelAfterOverflow;
  SetBusy(wasBusy);
  return ok;
}

bool CRegistrationDialogLogic::Accept(const CString& path, const CString& model,
                                      const CString& widthText, const CString& heightText) {
  // Text without leading digits becomes 0. Model "ABC" with "6000" and "4000" gives the name
  // "ABC-6000x4000".
  const int width = static_cast<int>(std::strtol(widthText, nullptr, 10));
  const int height = static_cast<int>(std::strtol(heightText, nullptr, 10));
  const CString name = CString::Formatted("%s-%dx%d", model.c_str(), width, height);
  if (!path.IsEmpty() && !model.IsEmpty() && MapSetExists(name) && !UserInterface().AskYesNo(ReplaceMapsQuestion(name)))
    return false;
  m_view->RegisterDefectMapFromDialog(path, model, width, height, m_level);
  m_view->SelectMethod(kMethodReplace);
  return true;
}

void CRegistrationDialogLogic::Cancel() {
  m_path.Empty();
  // The histogram describes the preview picture, so it must go before the photograph returns;
  // otherwise a later mode change would count the photograph.
  m_histogram.reset();
  m_noiseFloor = 0;
  m_info.model.Empty();
  m_view->ReturnToPhoto();
  UserInterface().RequestRepaint();
}
