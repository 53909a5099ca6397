// The dialog "写真から欠落画素を検出…": the hot pixels of a camera found
// from ordinary photos. Its behaviour is CFindDefectsLogic; this class
// shows it and forwards the widgets.
#pragma once

// moc cannot parse the C++20 standard headers these pull in.
#ifndef Q_MOC_RUN
#include "document/find_defects_logic.h"
#endif

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class CLumisanView;
class COutlierHistogram;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

class CFindDefectsDialog : public QDialog {
  Q_OBJECT
 public:
  CFindDefectsDialog(CLumisanView* view, QWidget* parent = nullptr);

  // What "写真を選ぶ…" and "フォルダーを選ぶ…" ask with (tests pass their own).
  using PhotosChooser = std::function<QStringList(QWidget*)>;
  using FolderChooser = std::function<QString(QWidget*)>;
  void SetChoosers(PhotosChooser photos, FolderChooser folder);

  // Chooses the photos as the buttons would, and finds.
  void UsePhotos(const std::vector<CString>& photos);

  const CFindDefectsLogic& Logic() const { return m_logic; }
  QLabel* SummaryLabel() const { return m_summary; }
  QCheckBox* MergeCheck() const { return m_merge; }
  QComboBox* GroupBox() const { return m_groups; }
  COutlierHistogram* Histogram() const { return m_histogram; }
  QPushButton* RegisterButton() const { return m_register; }

  void accept() override;
  void reject() override;

 private:
  void ChoosePhotos();
  void ChooseFolder();
  void Find();
  void ShowGroup(int index);

  CFindDefectsLogic m_logic;
  QLabel* m_chosen;
  QSpinBox* m_minPhotos;
  QComboBox* m_groups;
  QLabel* m_summary;
  COutlierHistogram* m_histogram;
  QPlainTextEdit* m_skipped;
  QCheckBox* m_merge;
  QPushButton* m_register;
  PhotosChooser m_choosePhotos;
  FolderChooser m_chooseFolder;
};

// How often each candidate position was an outlier: one bar per number of
// photos (1 .. the group's photos), positions on a log scale, and the
// number a defect needs as a red line; bars at or past it are red.
class COutlierHistogram : public QWidget {
  Q_OBJECT
 public:
  explicit COutlierHistogram(QWidget* parent = nullptr);
  // histogram[k]: positions that were outliers in k photos; empty: no plot.
  void SetData(const std::vector<std::uint32_t>& histogram, int needed);
  QSize sizeHint() const override { return QSize(360, 120); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::uint32_t> m_histogram;
  int m_needed = 0;
};
