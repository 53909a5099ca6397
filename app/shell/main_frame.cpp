#include "shell/main_frame.h"
#include "shell/main_frame_p.h"

#include "core/app_state.h"
#include "document/commands.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "document/view_geometry.h"
#include "exif/exif_save.h"
#include "shell/about_dialog.h"
#include "shell/lumisan_app.h"
#include "shell/qsettings_profile.h"
#include "shell/registration_dialog.h"
#include "shell/setup_sheet.h"
#include "shell/view_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QProgressBar>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <span>

CMainFrame::CMainFrame(CQSettingsProfile* profile, CRecentFileList* recentFiles, QWidget* parent)
    : QMainWindow(parent), m_profile(profile), m_recentFiles(recentFiles) {
  SetUserInterface(this);
  m_viewWidget = new CLumisanViewWidget(this);
  setCentralWidget(m_viewWidget);
  m_view = std::make_unique<CLumisanView>(this, profile);
  m_doc = std::make_unique<CLumisanDoc>(m_view.get());
  m_viewWidget->SetView(m_view.get());
  connect(m_viewWidget, &CLumisanViewWidget::FilesDropped, this, [this](const QStringList& paths) {
    RunWork([&] {
      std::vector<CString> files;
      for (const QString& p : paths) files.push_back(FromQString(p));
      m_view->OnDropFiles(files);
    });
  });

  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateMethodBar();
  CreateInspectionBar();
  CreateStatusBar();
  CreateInfoPanel();

  m_view->OnCreate();
  m_view->OnInitialUpdate();
  RefreshTitle();
  UpdateActions();
}

CMainFrame::~CMainFrame() {
  SaveState();
  delete m_registration;
  m_registration = nullptr;
  m_viewWidget->SetView(nullptr);
  m_doc.reset();
  m_view.reset();
  SetUserInterface(nullptr);
}

void CMainFrame::CreateMethodBar() {
  QToolBar* bar = new QToolBar(Utf8("処理方法"), this);
  bar->setObjectName(QString("methodbar%1").arg(IDW_METHOD_BAR));
  bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  bar->addWidget(new QLabel(Utf8("処理方法") + ' ', bar));
  m_methodBox = new QComboBox(bar);
  m_methodBox->setObjectName(QString("combo%1").arg(IDC_METHOD_BOX));
  m_methodBox->setEditable(true);
  m_methodBox->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : {"ピクセル置換", "メディアンフィルタ", "ダークフレーム減算"})
    m_methodBox->addItem(Utf8(name));
  m_methodBox->setMinimumContentsLength(12);
  bar->addWidget(m_methodBox);
  // Directly to the right of the toolbar, on the same row.
  addToolBar(Qt::TopToolBarArea, bar);
  m_bars[IDW_METHOD_BAR] = bar;
  connect(m_methodBox, qOverload<int>(&QComboBox::activated), this,
          &CMainFrame::OnMethodBoxActivated);
  connect(m_methodBox, &QComboBox::editTextChanged, this, &CMainFrame::OnMethodBoxEdited);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // Pane 110 keeps the room of the progress indicator (created when shown);
  // like every pane it gives way in a narrow window rather than overlap.
  auto* progressPane = new CStatusPane(bar);
  progressPane->SetPreferredWidth(kProgressWidth);
  m_progressPane = progressPane;
  m_progressPane->setObjectName(QString("pane%1").arg(ID_INDICATOR_PROGRESS));
  bar->addWidget(m_progressPane);
  auto* statusPane = new CStatusPane(bar);
  statusPane->SetPreferredWidth(kStatusPixelsPerColumn * kEmptyStatusColumns);
  m_statusPane = statusPane;
  m_statusPane->setObjectName(QString("pane%1").arg(ID_INDICATOR_STATUS));
  bar->addWidget(m_statusPane);
  m_messagePane = new CStatusPane(bar);
  m_messagePane->setObjectName("pane2");
  bar->addWidget(m_messagePane, 1);
  CreateViewInfoPanes(bar);
  m_bars[AFX_IDW_STATUS_BAR] = bar;
}

void CMainFrame::CreateViewInfoPanes(QStatusBar* bar) {
  // At the right end, after the message pane, as photo programs show them:
  // the pixel under the pointer, the picture's size, the zoom.
  m_pointerPane = new CStatusPane(bar);
  m_pointerPane->setObjectName("panePointer");
  bar->addPermanentWidget(m_pointerPane);
  m_pictureSizePane = new CStatusPane(bar);
  m_pictureSizePane->setObjectName("panePictureSize");
  bar->addPermanentWidget(m_pictureSizePane);
  auto* zoomPane = new CStatusPane(bar);
  zoomPane->SetPreferredWidth(zoomPane->fontMetrics().horizontalAdvance("1600%") + 8);
  m_zoomPane = zoomPane;
  m_zoomPane->setObjectName("paneZoom");
  m_zoomPane->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bar->addPermanentWidget(m_zoomPane);
  // Fit and actual size are checked by the scale the wheel or a resize left.
  connect(m_viewWidget, &CLumisanViewWidget::ViewChanged, this, &CMainFrame::UpdateActions);
  connect(m_viewWidget, &CLumisanViewWidget::PointerMoved, this, &CMainFrame::UpdatePointerPane);
  connect(m_viewWidget, &CLumisanViewWidget::DoubleClicked, this,
          [this] { RunCommand(m_view->FitWindow() ? ID_ACTUAL_SIZE : ID_FIT_WINDOW); });
  connect(m_viewWidget, &CLumisanViewWidget::BrowseRequested, this,
          [this](bool forward) { RunCommand(forward ? ID_NEXT_PHOTO : ID_PREV_PHOTO); });
}

void CMainFrame::UpdateViewInfo() {
  if (!m_view || !m_pictureSizePane) return;
  const bool shown = m_view->HasPicture() && g_pImage;
  m_pictureSizePane->setText(shown ? ToQString(PictureSizeText(m_view->ShownSize().cx, m_view->ShownSize().cy)) : QString());
  m_zoomPane->setText(shown ? ToQString(ZoomText(g_dScale)) : QString());
  UpdatePointerPane();
  UpdateInfoPanel();
}

void CMainFrame::UpdatePointerPane() {
  if (!m_pointerPane) return;
  CPoint pointer;
  std::optional<CLumisanView::PixelReadout> pixel;
  if (m_view && m_viewWidget->PointerPosition(&pointer)) pixel = m_view->PixelUnder(pointer);
  if (!pixel) {
    m_pointerPane->clear();
    return;
  }
  const std::uint32_t c = pixel->colour;
  m_pointerPane->setText(QString("%1, %2  RGB %3 %4 %5")
                             .arg(pixel->x)
                             .arg(pixel->y)
                             .arg((c >> 16) & 0xFF)
                             .arg((c >> 8) & 0xFF)
                             .arg(c & 0xFF));
}

namespace {
// The information panel's rows: object name and label.
constexpr std::pair<const char*, const char*> kInfoRows[] = {
    {"make", "メーカー"}, {"model", "機種"},       {"size", "画像サイズ"}, {"date", "撮影日時"},
    {"exposure", "露出"}, {"iso", "ISO 感度"}, {"lens", "レンズ"},
};
}  // namespace

void CMainFrame::CreateInfoPanel() {
  m_infoPanel = new QDockWidget(Utf8("撮影情報"), this);
  m_infoPanel->setObjectName("infoPanel");
  auto* body = new QWidget(m_infoPanel);
  auto* form = new QFormLayout(body);
  for (const auto& [name, label] : kInfoRows) {
    auto* value = new QLabel(body);
    value->setObjectName(QString("info_") + name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(Utf8(label), value);
    m_infoValues[name] = value;
  }
  m_infoPanel->setWidget(body);
  addDockWidget(Qt::RightDockWidgetArea, m_infoPanel);
  m_infoPanel->hide();
  connect(m_infoPanel, &QDockWidget::visibilityChanged, this, [this] { UpdateInfoPanel(); });
}

void CMainFrame::UpdateInfoPanel() {
  if (!m_infoPanel || !m_infoPanel->isVisible()) return;
  const PhotoFacts& facts = m_view->Facts();
  const bool shown = m_view->HasPicture() && g_pImage;
  QString exposure = ToQString(ExposureText(facts.exposureTime));
  if (facts.fNumber > 0) exposure += (exposure.isEmpty() ? "" : "  ") + QString("F%1").arg(facts.fNumber, 0, 'f', 1);
  const std::map<QString, QString> values = {
      {"make", ToQString(facts.make)},
      {"model", ToQString(facts.model)},
      {"size", shown ? ToQString(PictureSizeText(m_view->ShownSize().cx, m_view->ShownSize().cy)) : QString()},
      {"date", ToQString(facts.dateTime)},
      {"exposure", exposure},
      {"iso", facts.iso > 0 ? QString::number(facts.iso) : QString()},
      {"lens", ToQString(facts.lens)},
  };
  for (const auto& [name, text] : values) m_infoValues[name]->setText(text);
}

bool CMainFrame::InfoPanelShown() const { return m_infoPanel && m_infoPanel->isVisible(); }

void CMainFrame::OnInfoPanel() { m_infoPanel->setVisible(!m_infoPanel->isVisible()); }

QWidget* CMainFrame::Bar(UINT id) const {
  auto it = m_bars.find(id);
  return it == m_bars.end() ? nullptr : it->second;
}

bool CMainFrame::BarShown(UINT id) const {
  QWidget* bar = Bar(id);
  return bar && bar->isVisible();
}

void CMainFrame::ToggleBar(UINT id) {
  if (QWidget* bar = Bar(id)) bar->setVisible(!bar->isVisible());
  WrapBars();
}

void CMainFrame::WrapBars() {
  // The bars of the top row in their order; one that would not fit beside
  // the bars before it starts the next row.
  int rowWidth = 0;
  for (UINT id : {AFX_IDW_TOOLBAR, IDW_METHOD_BAR, IDW_INSPECTION_BAR}) {
    auto* bar = static_cast<QToolBar*>(Bar(id));
    if (toolBarArea(bar) != Qt::TopToolBarArea || bar->isHidden()) continue;
    const int barWidth = bar->sizeHint().width();
    const bool wrap = rowWidth > 0 && rowWidth + barWidth > width();
    if (wrap && !toolBarBreak(bar))
      insertToolBarBreak(bar);
    else if (!wrap && toolBarBreak(bar))
      removeToolBarBreak(bar);
    rowWidth = wrap ? barWidth : rowWidth + barWidth;
  }
}

void CMainFrame::OnMethodBoxActivated(int index) {
  if (!RunWork([&] { m_view->OnMethodBoxSelection(FromQString(m_methodBox->itemText(index))); }))
    SelectMethodName(MethodName(m_view->Method()));
}

void CMainFrame::OnMethodBoxEdited(const QString& text) {
  // The box is editable only in look: typed text is undone at once.
  if (m_revertingMethodText) return;
  const QString selected = m_methodBox->itemText(m_methodBox->currentIndex());
  if (text == selected) return;
  m_revertingMethodText = true;
  m_methodBox->setEditText(selected);
  m_revertingMethodText = false;
}

// ---------------------------------------------------------------------------
// Window placement and closing

void CMainFrame::RestoreWindowPlacement() {
  const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  m_placement = RestorePlacement(*m_profile, CRect(area.left(), area.top(), area.left() + area.width(),
                                                   area.top() + area.height()));
  ApplyWindowPlacement();
  // Before the window is mapped: the window manager maximises it from the
  // start, and un-maximising brings back the normal rectangle just set.
  if (m_placement->maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    m_normalFrameUnframed = true;
  }
}

void CMainFrame::ApplyWindowPlacement() {
  // The stored rectangle is the window's outer one, frame included, as it is
  // saved. Before the window manager has framed the window the frame is not
  // known yet; the first exposure applies the rectangle again (eventFilter).
  m_frameSize = FrameSize();
  const QRect outer(m_placement->left, m_placement->top, m_placement->width, m_placement->height);
  m_normalFrame = m_previousNormalFrame = outer;
  move(outer.topLeft());
  resize(outer.size() - m_frameSize);
  update();
}

QSize CMainFrame::FrameSize() const { return frameGeometry().size() - geometry().size(); }

bool CMainFrame::Zoomed() const { return isMaximized() || isFullScreen(); }

void CMainFrame::NoteNormalFrame() {
  // Only the user's own moves and sizes of the normal window count; the
  // placement being restored sets the rectangle itself.
  if (!isVisible() || m_placement || Zoomed() || isMinimized()) return;
  if (frameGeometry() == m_normalFrame) return;
  m_previousNormalFrame = m_normalFrame;
  m_normalFrame = frameGeometry();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && m_placement &&
      windowHandle()->isExposed()) {
    if (FrameSize() != m_frameSize && !Zoomed()) ApplyWindowPlacement();
    m_placement.reset();
  }
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::SaveWindowPlacement() {
  // A maximised (or full-screen) window stores where it will restore to,
  // and that it was maximised, never its maximised size.
  const QRect frame = Zoomed() ? m_normalFrame : frameGeometry();
  WindowPlacement p;
  p.left = frame.x();
  p.top = frame.y();
  p.width = frame.width();
  p.height = frame.height();
  p.maximized = isMaximized() || (isFullScreen() && m_maximizedBeforeFullScreen);
  SavePlacement(*m_profile, p);
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  NoteNormalFrame();
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;
  if (windowHandle()) windowHandle()->installEventFilter(this);
  RestoreWindowPlacement();
  RefreshTitle();
  m_viewWidget->setFocus();
  if (!m_progress) {
    QWidget* pane = m_progressPane;
    m_progress = new QProgressBar(pane);
    m_progress->setObjectName("progress110");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(m_progress);
    m_progress->show();
  }
}

void CMainFrame::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!event->spontaneous()) SaveWindowPlacement();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  NoteNormalFrame();
  WrapBars();
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
  // Holding B shows the picture before processing until B is let go.
  if (event->key() == Qt::Key_B && event->modifiers() == Qt::NoModifier) {
    if (!event->isAutoRepeat()) HoldOriginal(true);
    return;
  }
  // On X11 Qt matches no shortcut that needs the keypad modifier; the
  // keypad's "/" also matches the plain "/" but its "*" arrives here.
  if (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Asterisk) {
    RunCommand(ID_ACTUAL_SIZE);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void CMainFrame::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_B && !event->isAutoRepeat() && m_originalHeld) {
    HoldOriginal(false);
    return;
  }
  QMainWindow::keyReleaseEvent(event);
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // The window manager may send the maximised size before it says the
  // window is maximised; that size was never the normal one. One that says
  // it first still has the normal rectangle here, which stays (the user may
  // just have moved it there): only a frame over nearly all of the screen
  // is taken for the maximised one.
  if (event->type() == QEvent::WindowStateChange && Zoomed() && m_normalFrame == frameGeometry() &&
      screen() && frameGeometry().contains(screen()->availableGeometry().adjusted(32, 32, -32, -32)))
    m_normalFrame = m_previousNormalFrame;
  // A window that started maximised got its normal rectangle before the
  // window manager framed it: once it is normal, the first exposure puts
  // it where it was, frame included, as at the start.
  if (event->type() == QEvent::WindowStateChange && !Zoomed() && m_normalFrameUnframed) {
    m_normalFrameUnframed = false;
    m_placement = WindowPlacement{m_normalFrame.width(), m_normalFrame.height(), m_normalFrame.x(),
                                  m_normalFrame.y(), false};
  }
  // B let go in another window never comes here.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_originalHeld)
    HoldOriginal(false);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // Work under way may be letting events through; its own end decides, and
  // a save run from here would write a picture still being changed.
  bool close = true;
  if (!IsWorking()) {
    ++m_workDepth;
    close = m_view->QueryClose();
    --m_workDepth;
    UpdateActions();
  }
  if (!close) {
    event->ignore();
    return;
  }
  SaveState();
  event->accept();
}

void CMainFrame::SaveState() {
  if (!m_view) return;
  if (isVisible()) SaveWindowPlacement();
  if (m_registration) m_registration->hide();
  m_view->OnDestroy();
  m_profile->Sync();
}

