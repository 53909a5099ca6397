// CSetupPropertySheet: the program's one property sheet, titled "Lumisan".
// Every command shows it with exactly one page: the general settings page
// (CSetupPropertyPage3), the model selection (CSetupPropertyPage2) or the
// dark-frame registration (CSetupPropertyPage4).
#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none
// of their declarations.
#ifndef Q_MOC_RUN
#include "defects/camera_file_info.h"
#include "document/backup_folder.h"
#include "document/view_host.h"
#include "shell/dark_frame_history.h"
#endif

#include <QDialog>
#include <QWidget>

#include <functional>
#include <memory>

class CProfile;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;

// Asks the user for a file to open: its path, or an empty text when the
// user cancels. The program uses ChooseJpegFile; tests pass in their own.
using FileChooser = std::function<QString(QWidget* parent)>;

// What the registration dialog and the dark-frame page show about a
// photograph: "メーカ名", "機種名", "画像サイズ" width "x" height and, on
// the dark-frame page, "露出時間".
class CImageInfoPanel : public QWidget {
  Q_OBJECT
 public:
  CImageInfoPanel(bool withExposure, QWidget* parent = nullptr);
  void Show(const ImageFileInfo& info);
  void Clear();
  QString Model() const;
  QString Width() const;
  QString Height() const;

 private:
  QLabel* m_maker;
  QLabel* m_model;
  QLabel* m_width;
  QLabel* m_height;
  QLabel* m_exposure = nullptr;
};

// A page of the sheet: OnKillActive decides whether OK may leave it.
class CSetupPage : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual bool OnKillActive() { return true; }
};

// The general settings page (template 105, "設定").
class CSetupPropertyPage3 : public CSetupPage {
  Q_OBJECT
 public:
  static constexpr int kMinQuality = 20;
  static constexpr int kMaxQuality = 100;

  explicit CSetupPropertyPage3(QWidget* parent = nullptr);
  void SetValues(const GeneralSettings& values);
  GeneralSettings Values() const;
  // Refuses a quality outside 20-100 with the range message, and a backup
  // folder name that names the photograph's own folder.
  bool OnKillActive() override;

  QLineEdit* QualityEdit() const { return m_quality; }
  QCheckBox* LosslessCheck() const { return m_lossless; }
  QCheckBox* InterpolateCheck() const { return m_interpolate; }
  QLineEdit* FolderEdit() const { return m_folder; }
  QRadioButton* RightRadio() const { return m_right; }
  QRadioButton* LeftRadio() const { return m_left; }

 private:
  QCheckBox* m_backupOverWrite;
  QCheckBox* m_backupSaveAs;
  QLineEdit* m_folder;
  QCheckBox* m_modelCheck;
  QCheckBox* m_sizeCheck;
  QLineEdit* m_quality;
  QCheckBox* m_lossless;
  QCheckBox* m_interpolate;
  QRadioButton* m_right;
  QRadioButton* m_left;
};

// The model selection page (template 104).
class CSetupPropertyPage2 : public CSetupPage {
  Q_OBJECT
 public:
  explicit CSetupPropertyPage2(QWidget* parent = nullptr);
  void SetModels(const std::vector<CString>& models, const CString& selected);
  CString Selected() const;
  QComboBox* List() const { return m_list; }

 private:
  QComboBox* m_list;
};

// The dark-frame page (template 106) with its history of chosen files.
class CSetupPropertyPage4 : public CSetupPage {
  Q_OBJECT
 public:
  CSetupPropertyPage4(CProfile* profile, QWidget* parent = nullptr);
  // Fills the history with current first and activates the page.
  void Initialise(const CString& current);
  // Refuses a file without size; otherwise stores the history.
  bool OnKillActive() override;
  DarkFrameChoice Choice() const;
  QComboBox* FileBox() const { return m_file; }
  void RefreshInformation();
  // What "参照(&B)" asks with.
  void SetFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }

 private:
  void Browse();

  CProfile* m_profile;
  FileChooser m_chooseFile;
  CDarkFrameHistory m_history;
  ImageFileInfo m_info;
  QComboBox* m_file;
  CImageInfoPanel* m_panel;
};

class CSetupPropertySheet : public QDialog {
  Q_OBJECT
 public:
  CSetupPropertySheet(CProfile* profile, QWidget* parent = nullptr);

  bool RunGeneral(GeneralSettings* values);
  bool RunModelSelection(const std::vector<CString>& models, CString* name);
  bool RunDarkFrame(DarkFrameChoice* choice);

  // The page shown by the current run, for tests.
  CSetupPage* CurrentPage() const { return m_current; }
  // What the dark-frame page's "参照(&B)" asks with.
  void SetFileChooser(FileChooser choose) { m_chooseFile = std::move(choose); }
  void accept() override;

 private:
  int Run(CSetupPage* page, const QString& caption);

  CProfile* m_profile;
  QTabWidget* m_tabs;
  CSetupPage* m_current = nullptr;
  FileChooser m_chooseFile;
};

// The file dialogs' filters: JPEG files (either letter case), then all files.
QStringList JpegFileFilters();

// The open-file dialog for JPEG files ("ファイルを開く").
QString ChooseJpegFile(QWidget* parent);

// What every "参照(&B)" button does: a JPEG with an EXIF block chosen with
// choose, or an empty text (after the refusal notice when the file has none).
QString BrowseForExifFile(QWidget* parent, const FileChooser& choose);
