// The modeless defect registration dialog (template 132). Its behaviour is
// CRegistrationDialogLogic; this class shows it and forwards the widgets.
#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none
// of their declarations.
#ifndef Q_MOC_RUN
#include "document/registration_logic.h"
#include "shell/setup_sheet.h"
#endif

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class CDefectHistogram;
class CImageInfoPanel;
class CLumisanView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

class CRegistrationDialog : public QDialog {
  Q_OBJECT
 public:
  CRegistrationDialog(CLumisanView* view, QWidget* parent = nullptr);

  // Run each time the view shows the dialog.
  void InitDialog();
  void ClearPath();

  // Runs the dialog's work through the main frame, which refuses it while
  // other work is under way; false when refused.
  using WorkGuard = std::function<bool(const std::function<void()>&)>;
  void SetWorkGuard(WorkGuard guard) { m_guard = std::move(guard); }
  // What "参照(&B)" asks with.
  void SetFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }

  QSlider* Slider() const { return m_slider; }
  QLineEdit* PathEdit() const { return m_path; }
  QLabel* LevelLabel() const { return m_levelLabel; }
  QLabel* DefectCountLabel() const { return m_defectCount; }
  CDefectHistogram* Histogram() const { return m_histogram; }
  QLabel* NoiseFloorLabel() const { return m_noiseFloor; }
  QCheckBox* PerChannelCheck() const { return m_perChannel; }
  const CRegistrationDialogLogic& Logic() const { return m_logic; }

  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void OnPathChanged(const QString& text);
  void OnSliderValue(int value);
  void OnSliderReleased();
  void ShowLevel();
  // The histogram and the count follow the shown level and the picture.
  void ShowEvidence();
  void Browse();
  bool Restore();
  bool Work(const std::function<void()>& work);

  CRegistrationDialogLogic m_logic;
  QSlider* m_slider;
  QLineEdit* m_path;
  CImageInfoPanel* m_info;
  QLabel* m_levelLabel;
  CDefectHistogram* m_histogram;
  QLabel* m_defectCount;
  QLabel* m_noiseFloor;
  QCheckBox* m_perChannel;
  QCheckBox* m_autoPreview;
  bool m_settingSlider = false;
  bool m_pathPending = false;  // the path changed while the dialog was at work
  WorkGuard m_guard;
  FileChooser m_chooseFile = ChooseJpegFile;
};

// The dark-noise picture's luminances as a small plot, counts on a log
// scale: grey bars for the pixels of each luminance, a blue line for the
// defects each level finds, the defect limit as a red line with the levels
// that exceed it shaded, the suggested level (the noise floor) as a green
// mark and the detection level as a dark line.
class CDefectHistogram : public QWidget {
  Q_OBJECT
 public:
  explicit CDefectHistogram(QWidget* parent = nullptr);
  // None: an empty plot.
  void SetData(const std::optional<LuminanceHistogram>& histogram, int lowestPassingLevel);
  void SetLevel(int level);
  // 0: none marked.
  void SetSuggestedLevel(int level);
  int SuggestedLevel() const { return m_suggested; }
  QSize sizeHint() const override { return QSize(300, 90); }

  // Window x of the boundary just above luminance level: the pixels right
  // of it are defects.
  int LevelX(int level) const;
  // Window y of a count on the log scale.
  int CountY(std::int64_t count) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect Plot() const;

  std::optional<LuminanceHistogram> m_histogram;
  std::array<std::int64_t, 256> m_defects{};  // found at each level
  std::int64_t m_total = 0;
  int m_lowestPassing = 0;
  int m_level = 0;
  int m_suggested = 0;
};
