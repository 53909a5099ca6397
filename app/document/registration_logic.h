// What the registration dialog does, apart from its widgets: so that it is
// tested without a toolkit and the widgets only show and forward.
#pragma once

#include "defects/camera_file_info.h"
#include "defects/detection.h"

#include <platform/cstring.h>

#include <cstdint>
#include <optional>

class CLumisanView;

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
  // OK: registers the maps and selects pixel replacement. When maps of that
  // model and size are registered already, asks first; No registers nothing
  // and returns false (the dialog stays open).
  bool Accept(const CString& path, const CString& model, const CString& widthText,
              const CString& heightText);
  // Cancel or the close box: the view's file comes back.
  void Cancel();
  // The check box "各色チャンネルで検出する": the registration (and the
  // preview) compares every channel with the level instead of the
  // luminance. Kept in the settings (m_bPerChannel); the evidence is
  // counted again by the new rule and the preview detects again.
  void SetPerChannel(bool perChannel);
  bool PerChannel() const;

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
  // registration detects with, so the count shown is the count it writes
  // (the brightest channel's values with per-channel detection).
  const std::optional<LuminanceHistogram>& Histogram() const { return m_histogram; }
  // At the shown level (it follows the slider while dragging); -1 without
  // a picture.
  std::int64_t LiveDefectCount() const;
  // The lowest level whose detection stays within the limit; levels below
  // it fail. 0 without a picture.
  int LowestPassingLevel() const;
  // The count line under the slider; empty without a picture.
  CString LiveDefectText() const;
  // The dark-noise picture's noise floor (defects/footprints.h): the level
  // just above its noise, suggested for the registration (within the
  // slider's range); 0 without a picture.
  int NoiseFloor() const { return m_noiseFloor; }
  int SuggestedLevel() const;
  // "ノイズの上限: N", shown beside the histogram; empty without a picture.
  CString NoiseFloorText() const;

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
  int m_noiseFloor = 0;
};
