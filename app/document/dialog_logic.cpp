/*
 * Holds the decisions behind the dialogs, apart from their widgets. The registration logic loads a
 * chosen photograph into the view's current picture, counts its luminances once, and answers the
 * live defect count from that histogram while the slider moves. Accept hands the settled level to
 * the view, and Cancel reopens the user's own file. The dark-frame history and the window
 * placement are read from and written to the profile.
 */
#include "document/dialog_logic.h"

#include "core/app_state.h"
#include "core/user_interface.h"
#include "document/commands.h"
#include "document/lumisan_view.h"
#include "exif/exif_reader.h"
#include "image/jpeg_file.h"

#include <platform/profile.h>

#include <algorithm>
#include <cstdlib>

CString ImageFileInfo::ExposureText() const { return CString::Formatted("%3.1f sec.", exposureTime); }

// Follows the name part by part and accepts it if it ends below the photograph's folder or climbed
// above it on the way. "a/.." returns to the start and is refused, as are "" and "."; "../b" ends
// at depth 0 but is accepted because above stays set.
bool IsUsableBackupFolderName(const CString& name) {
  int depth = 0;  // folders below the photograph's; below 0 is above it
  bool above = false;
  const std::string text = name.str();
  std::size_t start = 0;
  // With <= an empty name or a trailing slash yields one last empty part, which is skipped. The
  // loop then ends because start becomes size + 1.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (--depth < 0) above = true;
    } else if (!part.empty() && part != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return above || depth > 0;
}

ImageFileInfo ReadImageFileInfo(const CString& path) {
  ImageFileInfo info;
  CExifInfo& exif = TheExifInfo();
  exif.ReadExifFromSegments(path);
  info.maker = exif.m_csMake;
  info.model = exif.m_csModel;
  info.exposureTime = exif.m_fExposureTime;
  // On failure both sizes become 0, so a half-filled pair is not passed on.
  if (!JpegFile::GetDimensions(path, info.width, info.height)) info.width = info.height = 0;
  return info;
}

// ---------------------------------------------------------------------------
// Registration dialog

void CRegistrationDialogLogic::SetBusy(bool busy) {
  // Repeated calls with the same state stop here, which keeps the wait cursor's begin and end
  // calls in pairs.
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
  m_level = kInitialLevel;
  m_shownLevel = kInitialLevel;
  m_sliderPosition = kInitialLevel;
}

void CRegistrationDialogLogic::PathChanged(const CString& path) {
  m_path = path;
  // Busy is set before Preview, which finds it set and leaves it so, and the wait lasts through
  // both steps without a flicker.
  SetBusy(true);
  m_info = ReadImageFileInfo(path);
  Preview();
  SetBusy(false);
}

void CRegistrationDialogLogic::Preview() {
  if (m_path.IsEmpty()) {
    m_histogram.reset();
    return;
  }
  m_view->SetFitWindow();
  const bool wasBusy = m_busy;
  SetBusy(true);
  // Events run while busy is already set and before the picture is replaced.
  UserInterface().ProcessPendingEvents();
  // A drag may have left the view at the shown level, so the settled one is put back before
  // detecting.
  m_view->SetLevel(m_level);
  // A path still being typed names no readable file: detecting on the
  // picture left on screen would report the photograph's bright pixels.
  if (m_view->LoadIntoCurrentPicture(m_path)) {
    m_histogram = CountLuminances(*g_pImage);
    m_view->DetectDefectsOnCurrentPicture();
  } else {
    m_histogram.reset();
  }
  SetBusy(wasBusy);
}

// Returns -1 when no picture has been counted, which keeps "unknown" apart from a true count of 0.
std::int64_t CRegistrationDialogLogic::LiveDefectCount() const {
  return m_histogram ? DefectsAboveLevel(*m_histogram, m_shownLevel) : -1;
}

// Tries levels upwards from 0 and returns the first whose count is at most kMaxDefects; exactly
// kMaxDefects still passes, as in LiveDefectText. Without a histogram it also returns 0, so the
// result alone does not prove that level 0 passes.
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
  if (count > kMaxDefects) text += CString::Formatted("（%dを超えるため登録できません）", kMaxDefects);
  return text;
}

// Returns true only if a preview ran and failed. DetectionPreview has then changed
// m_sliderPosition, so it no longer equals the position passed in.
bool CRegistrationDialogLogic::SliderReleased(int position, bool autoPreview) {
  m_sliderPosition = position;
  // Position 0 stands for level 1, while m_sliderPosition keeps the 0.
  m_level = position == 0 ? 1 : position;
  m_shownLevel = m_level;
  m_view->SetLevel(m_level);
  if (autoPreview && !DetectionPreview()) return true;
  return false;
}

// A drag changes the shown level and the live count but not m_level, which Accept registers. That
// waits for SliderReleased.
void CRegistrationDialogLogic::SliderMoved(int position) {
  m_sliderPosition = position;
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

void CRegistrationDialogLogic::Accept(const CString& path, const CString& model,
                                      const CString& widthText, const CString& heightText) {
  // strtol stops at the first character that is not a digit: "480 px" gives 480, and empty text
  // gives 0.
  const int width = static_cast<int>(std::strtol(widthText, nullptr, 10));
  const int height = static_cast<int>(std::strtol(heightText, nullptr, 10));
  m_view->RegisterDefectMapFromDialog(path, model, width, height, m_level);
  m_view->SelectMethod(kMethodReplace);
}

void CRegistrationDialogLogic::Cancel() {
  m_path.Empty();
  m_histogram.reset();
  m_info.model.Empty();
  // Previewing replaced the current picture with the dialog's photograph, so the user's file is
  // opened again.
  m_view->OpenCurrentFile();
  UserInterface().RequestRepaint();
}

// ---------------------------------------------------------------------------
// Dark-frame history

namespace {
constexpr const char* kDarkFrameSection = "DarkFrame";
CString HistoryKey(int index) { return CString::Formatted("%s %d", "csDarkFrameFileArray", index); }
}  // namespace

// The current file goes in first, even if empty, and stored copies of it are skipped so that it
// appears once.
void CDarkFrameHistory::Load(CProfile& profile, const CString& current) {
  m_entries.clear();
  m_entries.push_back(current);
  for (int i = 0; i < kReadCount; ++i) {
    const CString file = profile.GetProfileString(kDarkFrameSection, HistoryKey(i), "");
    if (!file.IsEmpty() && !(file == current)) m_entries.push_back(file);
  }
}

// A file already in the list keeps its place; a new one goes to the end. The list is emptied
// afterwards, so Load must run before the next use.
void CDarkFrameHistory::Save(CProfile& profile, const CString& chosen) {
  if (std::find(m_entries.begin(), m_entries.end(), chosen) == m_entries.end())
    m_entries.push_back(chosen);
  const int count = static_cast<int>(m_entries.size());
  for (int key = 0; key < kWriteCount; ++key) {
    // The last key gets the last entry. With a single entry the lower keys have a negative index
    // and are written empty, which wipes old values; with too many, the entries at the front are
    // dropped.
    const int index = count - kWriteCount + key;
    profile.WriteProfileString(kDarkFrameSection, HistoryKey(key),
                               index >= 0 ? m_entries[static_cast<size_t>(index)] : CString());
  }
  m_entries.clear();
}

// Reversed, so the current file that Load put first is listed last.
std::vector<CString> CDarkFrameHistory::ComboOrder() const {
  return std::vector<CString>(m_entries.rbegin(), m_entries.rend());
}

// ---------------------------------------------------------------------------
// Window placement

namespace {
constexpr const char* kWindowSection = "Window";
constexpr int kMinWidth = 400;
constexpr int kMinHeight = 300;
// A window whose corner lies within this of the far edge is hard to reach.
constexpr int kReachableMargin = 100;
}  // namespace

WindowPlacement RestorePlacement(CProfile& profile, int maxWidth, int maxHeight) {
  WindowPlacement p;
  p.width = profile.GetProfileInt(kWindowSection, "Window size cx", maxWidth);
  // The maximum is applied last and wins over the minimum: on a screen 360 wide the result is 360,
  // not 400.
  p.width = std::min(std::max(p.width, kMinWidth), maxWidth);
  p.height = profile.GetProfileInt(kWindowSection, "Window size cy", maxHeight);
  p.height = std::min(std::max(p.height, kMinHeight), maxHeight);
  p.left = profile.GetProfileInt(kWindowSection, "Window pos x", 0);
  // A bad position goes back to 0 rather than to the nearest edge. With maxWidth 1920, 1820 is
  // kept and 1821 becomes 0.
  if (p.left > maxWidth - kReachableMargin || p.left < 0) p.left = 0;
  p.top = profile.GetProfileInt(kWindowSection, "Window pos y", 0);
  if (p.top > maxHeight - kReachableMargin || p.top < 0) p.top = 0;
  return p;
}

// Values are written unchecked, since RestorePlacement limits them when reading. The key names
// must match the ones there.
void SavePlacement(CProfile& profile, const WindowPlacement& p) {
  profile.WriteProfileInt(kWindowSection, "Window size cx", p.width);
  profile.WriteProfileInt(kWindowSection, "Window size cy", p.height);
  profile.WriteProfileInt(kWindowSection, "Window pos x", p.left);
  profile.WriteProfileInt(kWindowSection, "Window pos y", p.top);
}
