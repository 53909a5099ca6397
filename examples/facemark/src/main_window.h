// The facemark window: the face canvas with every marker, the buttons for
// ear fitting and the plausibility check, and the side panel of control
// boxes whose displacements move the geometry models shown on the canvas.
#pragma once

#include "box_widget.h"
#include "canvas_widget.h"
#include "control_panel.h"
#include "face_session.h"
#include "geometry_preview.h"

#include <QMainWindow>
#include <QTimer>

#include <array>

class QCheckBox;
class QPushButton;
class QTabWidget;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // A null picture gives the face drawn by the program.
  explicit MainWindow(const QImage& picture = QImage(), QWidget* parent = nullptr);

  FaceSession& Session() { return m_session; }
  const GeometryPreview& Preview() const { return m_preview; }
  ControlPanel& Panel() { return m_panel; }
  CanvasWidget* Canvas() { return m_canvas; }
  BoxWidget* BoxView(int id) { return m_boxViews[id]; }
  QPushButton* FitEarsButton() { return m_fitEars; }
  QPushButton* CheckButton() { return m_check; }
  QPushButton* ArrowButton(int direction) { return m_arrows[direction]; }  // left, right, up, down
  QPushButton* CloseEyeButton() { return m_closeEye; }
  QTabWidget* BoxTabs() { return m_tabs; }
  bool IsBlinking() const { return m_blinkTimer.isActive(); }

  // Number of colour changes of one plausibility blink.
  static constexpr int kBlinkSteps = 12;
  static constexpr int kBlinkIntervalMs = 250;

 private slots:
  void OnMarkersEdited();
  void OnBoxChanged();
  void FitEars();
  void RunCheck();
  void BlinkStep();
  void UpdateArrows();

 private:
  QWidget* BuildSidePanel();
  // Boxes and models start again from the markers as they are now.
  void ReloadFromMarkers();
  void StopBlinking();
  BoxWidget* CurrentBoxView();

  FaceSession m_session;
  GeometryPreview m_preview;
  ControlPanel m_panel;
  CanvasWidget* m_canvas = nullptr;
  std::array<BoxWidget*, ControlPanel::kBoxCount> m_boxViews{};
  QTabWidget* m_tabs = nullptr;
  QPushButton* m_fitEars = nullptr;
  QPushButton* m_check = nullptr;
  QCheckBox* m_showZones = nullptr;
  std::array<QPushButton*, 4> m_arrows{};  // left, right, up, down
  QPushButton* m_closeEye = nullptr;
  QPushButton* m_openEye = nullptr;
  QTimer m_blinkTimer;
  int m_blinkPhase = 0;
};
