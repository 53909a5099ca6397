// What the registration dialog, the dark-frame page and the main frame's
// placement do, apart from their widgets: so that it is tested without a
// toolkit and the widgets only show and forward.
#pragma once

#include "defects/detection.h"

#include <platform/cstring.h>
#include <platform/geometry.h>

#include <cstdint>
#include <optional>
#include <vector>

class CLumisanView;
class CProfile;

// The refusal of a file without an EXIF block.
constexpr const char* kNotExifMessage = "Exifファイルではありません。\r\n処理を中止します\r\n\r\n";

// The refusal of a backup folder name that names the photograph's own folder.
constexpr const char* kBackupFolderNotice =
    "バックアップするフォルダの名前を入力してください。\r\n"
    "画像と同じフォルダ（空欄や「.」）にはバックアップできません。\r\n";

// False for a backup folder name that, read as a path below the
// photograph's folder, names that folder itself ("", ".", "./", "a/.."):
// the backup would be the photograph. Only the text is judged; a folder
// that is a link back is caught when the backup is made.
bool IsUsableBackupFolderName(const CString& name);

// What the dialogs show about a photograph: maker and model from its EXIF
// block wherever it stands before the scan (read into the process-wide
// record), size from its JPEG header.
struct ImageFileInfo {
  CString maker;
  CString model;
  int width = 0;
  int height = 0;
  float exposureTime = -1.0f;
  // The exposure time as the dark-frame page shows it ("%3.1f sec.").
  CString ExposureText() const;
};
ImageFileInfo ReadImageFileInfo(const CString& path);

// The registration dialog (template 132) without its widgets.
class CRegistrationDialogLogic {
 public:
  explicit CRegistrationDialogLogic(CLumisanView* view) : m_view(view) {}

  static constexpr int kSliderMin = 0;
  static constexpr int kSliderMax = 50;
  static constexpr int kInitialLevel = 10;
  // Where a preview over the defect limit moves the slider.
  static constexpr int kLevelAfterOverflow = 40;

  void Initialise();
  // Every change of the path field: reads the file's information and runs
  // the preview.
  void PathChanged(const CString& path);
  // The "プレビュー(&P)" button and the end of a path change.
  void Preview();
  // The slider was released at position; 0 is taken as 1. Returns true when
  // the slider must move (a preview over the limit).
  bool SliderReleased(int position, bool autoPreview);
  // The slider is being dragged: only the shown level and the view follow.
  void SliderMoved(int position);
  // Detection on the current picture; false when over the limit.
  bool DetectionPreview();
  // OK: registers the maps and selects pixel replacement.
  void Accept(const CString& path, const CString& model, const CString& widthText,
              const CString& heightText);
  // Cancel or the close box: the view's file comes back.
  void Cancel();

  const CString& Path() const { return m_path; }
  const ImageFileInfo& Info() const { return m_info; }
  int Level() const { return m_level; }
  // The level shown in the dialog (follows the slider while dragging).
  int ShownLevel() const { return m_shownLevel; }
  int SliderPosition() const { return m_sliderPosition; }
  bool IsBusy() const { return m_busy; }

  // What the dialog shows as evidence before OK: the luminances of the
  // dark-noise picture the last preview loaded (none while no file could
  // be read), and from them the defects each level finds, by the rule the
  // registration detects with, so the count shown is the count it writes.
  const std::optional<LuminanceHistogram>& Histogram() const { return m_histogram; }
  // At the shown level (it follows the slider while dragging); -1 without
  // a picture.
  std::int64_t LiveDefectCount() const;
  // The lowest level whose detection stays within the limit; levels below
  // it fail. 0 without a picture.
  int LowestPassingLevel() const;
  // The count line under the slider; empty without a picture.
  CString LiveDefectText() const;

 private:
  void SetBusy(bool busy);

  CLumisanView* m_view;
  CString m_path;
  ImageFileInfo m_info;
  int m_level = kInitialLevel;
  int m_shownLevel = kInitialLevel;
  int m_sliderPosition = kInitialLevel;
  bool m_busy = false;
  std::optional<LuminanceHistogram> m_histogram;
};

// The dark-frame page's history of chosen files, kept in section "DarkFrame"
// as "csDarkFrameFileArray %d".
class CDarkFrameHistory {
 public:
  static constexpr int kReadCount = 51;   // indices read: 0..50
  static constexpr int kWriteCount = 21;  // entries written: the last 21

  // The current file first, then every stored non-empty file that differs.
  void Load(CProfile& profile, const CString& current);
  // Adds the chosen file unless present and writes the last 21 entries
  // (empty strings where there are fewer), then empties the history.
  void Save(CProfile& profile, const CString& chosen);

  const std::vector<CString>& Entries() const { return m_entries; }
  // The order the combo box lists them in: last entry first.
  std::vector<CString> ComboOrder() const;

 private:
  std::vector<CString> m_entries;
};

// The main frame's placement, restored with the clamping rules against the
// maximised size (W, H) of the screen.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  int left = 0;
  int top = 0;
};
WindowPlacement RestorePlacement(CProfile& profile, int maxWidth, int maxHeight);
void SavePlacement(CProfile& profile, const WindowPlacement& placement);
