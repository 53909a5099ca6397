// The modeless defect registration dialog (template 132). Its behaviour is
// CRegistrationDialogLogic; this class shows it and forwards the widgets.
#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none
// of their declarations.
#ifndef Q_MOC_RUN
#include "document/dialog_logic.h"
#include "shell/setup_sheet.h"
#endif

#include <QDialog>

#include <functional>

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
  void Browse();
  bool Restore();
  bool Work(const std::function<void()>& work);

  CRegistrationDialogLogic m_logic;
  QSlider* m_slider;
  QLineEdit* m_path;
  CImageInfoPanel* m_info;
  QLabel* m_levelLabel;
  QCheckBox* m_autoPreview;
  bool m_settingSlider = false;
  bool m_pathPending = false;  // the path changed while the dialog was at work
  WorkGuard m_guard;
  FileChooser m_chooseFile = ChooseJpegFile;
};
