/*
 * Builds the window and keeps three states in step: the markers in the session, the control boxes
 * in the panel and the models in the preview. An edit of the markers goes through
 * ReloadFromMarkers, which starts models and boxes afresh, while an edit in a box only applies the
 * panel's displacements to the existing models. Both paths end by redrawing the canvas and
 * updating the arrow buttons. The plausibility check runs beside this: it marks points in the
 * session, and a timer steps the canvas through the blink phases.
 */
#include "main_window.h"

#include "drawn_face.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The boxes' help texts are Korean; the status bar needs a font with Hangul.
QFont HangulFont(const QFont& base) {
  // Takes the first preferred family that is installed, else the first family Qt lists for Korean.
  // With none installed the base font is returned unchanged.
  QFont font = base;
  const QStringList families = QFontDatabase::families(QFontDatabase::Korean);
  for (const char* preferred : {"Noto Sans CJK KR", "Noto Sans KR", "Noto Sans CJK JP"}) {
    if (families.contains(QString::fromLatin1(preferred))) {
      font.setFamilies({QString::fromLatin1(preferred)});
      return font;
    }
  }
  if (!families.isEmpty()) font.setFamilies({families.first()});
  return font;
}

// One nudge button: its label and the step in panel pixels, with y growing downwards.
struct Arrow {
  const char* label;
  int dx, dy;
};
// In the order of the boxes' direction flags.
constexpr Arrow kArrows[] = {{"\u2190", -1, 0}, {"\u2192", 1, 0}, {"\u2191", 0, -1}, {"\u2193", 0, 1}};

}  // namespace

MainWindow::MainWindow(const QImage& picture, QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(tr("facemark"));
  m_canvas = new CanvasWidget(m_session, m_preview);
  // The session needs the canvas's window, so the canvas is made first; DrawFace takes the
  // session, so it follows Create.
  m_session.Create(&m_canvas->Window());
  m_canvas->SetPicture(picture.isNull() ? DrawFace(m_session) : picture);
  connect(m_canvas, &CanvasWidget::markersEdited, this, &MainWindow::OnMarkersEdited);

  auto* central = new QWidget;
  auto* layout = new QHBoxLayout(central);
  layout->addWidget(m_canvas, 0, Qt::AlignTop);
  layout->addWidget(BuildSidePanel(), 0, Qt::AlignTop);
  setCentralWidget(central);

  statusBar()->setFont(HangulFont(statusBar()->font()));
  m_blinkTimer.setInterval(kBlinkIntervalMs);
  connect(&m_blinkTimer, &QTimer::timeout, this, &MainWindow::BlinkStep);

  // Runs last because it refreshes every box view and the canvas, which must exist by then.
  ReloadFromMarkers();
}

QWidget* MainWindow::BuildSidePanel() {
  auto* side = new QWidget;
  auto* column = new QVBoxLayout(side);

  m_fitEars = new QPushButton(tr("Fit ears to face"));
  m_check = new QPushButton(tr("Check plausibility"));
  m_showZones = new QCheckBox(tr("Show model zones"));
  m_showZones->setChecked(true);
  connect(m_fitEars, &QPushButton::clicked, this, &MainWindow::FitEars);
  connect(m_check, &QPushButton::clicked, this, &MainWindow::RunCheck);
  connect(m_showZones, &QCheckBox::toggled, m_canvas, &CanvasWidget::SetOverlayVisible);
  auto* actions = new QHBoxLayout;
  actions->addWidget(m_fitEars);
  actions->addWidget(m_check);
  column->addLayout(actions);
  column->addWidget(m_showZones);

  m_tabs = new QTabWidget;
  m_tabs->setUsesScrollButtons(false);  // every box's tab in sight
  // Tabs are added in id order, so a tab's index is its box id. CurrentBoxView, UpdateArrows and
  // the eye buttons rely on that.
  for (int id = 0; id < ControlPanel::kBoxCount; ++id) {
    auto* view = new BoxWidget(m_panel.Box(id));
    m_boxViews[id] = view;
    // The box keeps to its fixed panel; the page centres it.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(view, 0, Qt::AlignCenter);
    m_tabs->addTab(page, tr(m_panel.Box(id).Title()));
    connect(view, &BoxWidget::boxChanged, this, &MainWindow::OnBoxChanged);
    connect(view, &BoxWidget::selectionChanged, this, &MainWindow::UpdateArrows);
    connect(view, &BoxWidget::helpText, this,
            [this](const QString& text) { statusBar()->showMessage(text); });
  }
  // Connected after the loop, so the tab that becomes current while the pages are added does not
  // trigger UpdateArrows.
  connect(m_tabs, &QTabWidget::currentChanged, this, &MainWindow::UpdateArrows);
  column->addWidget(m_tabs);

  auto* arrows = new QHBoxLayout;
  for (std::size_t i = 0; i < m_arrows.size(); ++i) {
    m_arrows[i] = new QPushButton(QString::fromUtf8(kArrows[i].label));
    m_arrows[i]->setToolTip(tr("Nudge the handle chosen with the right button"));
    // The lambda keeps its own copy of the step, since it runs long after the loop has ended.
    const Arrow arrow = kArrows[i];
    connect(m_arrows[i], &QPushButton::clicked, this, [this, arrow] {
      CurrentBoxView()->Nudge(arrow.dx, arrow.dy);
    });
    arrows->addWidget(m_arrows[i]);
  }
  column->addLayout(arrows);

  auto* reset = new QPushButton(tr("Reset box"));
  connect(reset, &QPushButton::clicked, this, [this] { CurrentBoxView()->Reset(); });
  m_closeEye = new QPushButton(tr("Close eye"));
  m_openEye = new QPushButton(tr("Open eye"));
  // Works on the box behind the current tab and does nothing on a tab that is not an eye. The
  // click handlers capture this lambda by value, because it is a local of this method.
  const auto eyeEdit = [this](bool close) {
    const int id = m_tabs->currentIndex();
    if (id == ControlPanel::kLeftEye) {
      auto& eye = m_panel.Get<CUserLeftEyeBox>(ControlPanel::kLeftEye);
      close ? eye.MakeClosedEye() : eye.MakeOpenedEye();
    } else if (id == ControlPanel::kRightEye) {
      auto& eye = m_panel.Get<CUserRightEyeBox>(ControlPanel::kRightEye);
      close ? eye.MakeClosedEye() : eye.MakeOpenedEye();
    } else {
      return;
    }
    // The box was changed directly, not through its view, so the view has to be told that an edit
    // took place.
    CurrentBoxView()->EditDone();
  };
  connect(m_closeEye, &QPushButton::clicked, this, [eyeEdit] { eyeEdit(true); });
  connect(m_openEye, &QPushButton::clicked, this, [eyeEdit] { eyeEdit(false); });
  auto* boxActions = new QHBoxLayout;
  boxActions->addWidget(reset);
  boxActions->addWidget(m_closeEye);
  boxActions->addWidget(m_openEye);
  column->addLayout(boxActions);
  column->addStretch();
  UpdateArrows();
  return side;
}

BoxWidget* MainWindow::CurrentBoxView() { return m_boxViews[m_tabs->currentIndex()]; }

void MainWindow::ReloadFromMarkers() {
  // The models are loaded first because the panel is initialized from them as well as from the
  // session; the panel's displacements are then applied to the fresh models.
  m_preview.Load(m_session);
  m_panel.Initialize(m_session, m_preview);
  m_preview.Apply(m_panel.Displacements());
  for (BoxWidget* view : m_boxViews) view->Refresh();
  m_canvas->Refresh();
  UpdateArrows();
}

void MainWindow::OnMarkersEdited() {
  // The check's rings and colours describe points that have moved.
  StopBlinking();
  // Cleared before the reload, so that its canvas refresh already shows the markers without
  // alerts.
  m_session.ClearAlerts();
  ReloadFromMarkers();
}

void MainWindow::OnBoxChanged() {
  // The models' start points stay as loaded and the displacements count from them, so repeated
  // changes do not add up.
  m_preview.Apply(m_panel.Displacements());
  m_canvas->Refresh();
  UpdateArrows();
}

void MainWindow::FitEars() {
  m_session.FitEarsToFace();
  ReloadFromMarkers();
  statusBar()->showMessage(tr("Ears fitted to the face outline."));
}

void MainWindow::RunCheck() {
  // A blink still running from an earlier check is ended first, so the new one starts at phase 0.
  StopBlinking();
  const int offending = m_session.RunPlausibilityCheck();
  m_canvas->Refresh();
  if (offending == 0) {
    statusBar()->showMessage(tr("Every feature point is plausible."));
    return;
  }
  statusBar()->showMessage(tr("%n feature point(s) out of place.", nullptr, offending));
  // Phase 0 is shown at once, without waiting for the first timer tick.
  m_blinkPhase = 0;
  m_canvas->SetBlinkPhase(m_blinkPhase);
  m_blinkTimer.start();
}

void MainWindow::BlinkStep() {
  // Phases 0 to 11 are shown for 250 ms each; the twelfth tick reaches kBlinkSteps and ends the
  // blink after about 3 seconds.
  if (++m_blinkPhase >= kBlinkSteps) {
    StopBlinking();
    return;
  }
  m_canvas->SetBlinkPhase(m_blinkPhase);
}

void MainWindow::StopBlinking() {
  // Callers need not know whether a blink is running; without one the canvas is left alone.
  if (!m_blinkTimer.isActive()) return;
  m_blinkTimer.stop();
  // Phase -1 takes the canvas out of blinking.
  m_canvas->SetBlinkPhase(-1);
}

void MainWindow::UpdateArrows() {
  if (!m_tabs) return;
  const int id = m_tabs->currentIndex();
  // The flags come as left, right, up, down, the order of kArrows and m_arrows. They depend on the
  // current box and its chosen handle, so this runs after tab, selection and box changes.
  const std::array<bool, 4> allowed = m_panel.Box(id).Directions();
  for (std::size_t i = 0; i < m_arrows.size(); ++i) {
    if (m_arrows[i]) m_arrows[i]->setEnabled(allowed[i]);
  }
  const bool eye = id == ControlPanel::kLeftEye || id == ControlPanel::kRightEye;
  if (m_closeEye) m_closeEye->setEnabled(eye);
  if (m_openEye) m_openEye->setEnabled(eye);
}
