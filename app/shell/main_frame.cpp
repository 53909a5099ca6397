#include "shell/main_frame.h"

#include "core/app_state.h"
#include "document/commands.h"
#include "document/dialog_logic.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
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
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>

namespace {
constexpr int kProgressWidth = 215;
constexpr int kStatusPixelsPerColumn = 6;
constexpr int kEmptyStatusColumns = 20;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Columns a text takes in the status pane: CJK characters are double width.
int StatusColumns(const QString& text) {
  int columns = 0;
  for (QChar c : text) columns += c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 1 : 2;
  return columns;
}

// Menu texts of every command, in one table.
struct CommandText {
  UINT id;
  const char* text;
};
constexpr CommandText kCommandTexts[] = {
    {ID_FILE_NEW, "新規作成(&N)"},
    {ID_FILE_OPEN, "開く(&O)..."},
    {ID_RELOAD, "リロード(&L)"},
    {ID_FILE_SAVE, "上書き保存(&S)"},
    {ID_FILE_SAVE_AS, "名前を付けて保存(&A)..."},
    {ID_FILE_PRINT, "印刷(&P)..."},
    {ID_FILE_PRINT_PREVIEW, "印刷プレビュー(&V)"},
    {ID_FILE_PRINT_SETUP, "プリンタの設定(&R)..."},
    {ID_APP_EXIT, "アプリケーションの終了(&X)"},
    {ID_EDIT_UNDO, "元に戻す(&U)"},
    {ID_EDIT_CUT, "切り取り(&T)"},
    {ID_EDIT_COPY, "コピー(&C)"},
    {ID_EDIT_PASTE, "貼り付け(&P)"},
    {ID_VIEW_TOOLBAR, "ツール バー(&T)"},
    {ID_VIEW_STATUS_BAR, "ステータス バー(&S)"},
    {ID_FIT_WINDOW, "ウィンドウに合わせる(&W)"},
    {ID_ACTUAL_SIZE, "原寸表示(&N)"},
    {ID_RUN, "実行(&P)"},
    {ID_METHOD_REPLACE, "ピクセル置換(&S)"},
    {ID_METHOD_DARK_FRAME, "ダークフレーム減算(&D)"},
    {ID_METHOD_MEDIAN, "メディアンフィルタ(&M)"},
    {ID_MARK_LIGHT_PIXEL, "マーク表示(&M)"},
    {ID_SELECT_MODEL, "ピクセル置換 機種の選択(&N)"},
    {ID_REGISTER_DEFECTS, "ピクセル置換用(&S)"},
    {ID_REGISTER_DARK_FRAME, "ダークフレーム減算用(&D)"},
    {ID_SETUP, "設定(&S)"},
    {ID_HELP_INDEX, "ヘルプの表示(F1)"},
    {ID_HOME_PAGE, "ホームページ(&H)"},
    {ID_APP_ABOUT, "バージョン情報(&A)..."},
    {ID_NEXT_PANE, "次のウィンドウ枠"},
    {ID_PREV_PANE, "前のウィンドウ枠"},
};

QString MenuText(UINT id) {
  for (const CommandText& c : kCommandTexts)
    if (c.id == id) return Utf8(c.text);
  return {};
}

// Accelerators 128.
QList<QKeySequence> Accelerators(UINT id) {
  switch (id) {
    case ID_FIT_WINDOW:
      return {QKeySequence(Qt::Key_Slash), QKeySequence(Qt::KeypadModifier | Qt::Key_Slash)};
    case ID_ACTUAL_SIZE:
      return {QKeySequence(Qt::Key_Colon), QKeySequence(Qt::KeypadModifier | Qt::Key_Asterisk)};
    case ID_HELP_INDEX: return {QKeySequence(Qt::Key_F1)};
    case ID_FILE_OPEN: return {QKeySequence(Qt::CTRL | Qt::Key_O)};
    case ID_FILE_SAVE: return {QKeySequence(Qt::CTRL | Qt::Key_S)};
    case ID_FILE_NEW: return {QKeySequence(Qt::CTRL | Qt::Key_N)};
    case ID_FILE_PRINT: return {QKeySequence(Qt::CTRL | Qt::Key_P)};
    case ID_EDIT_UNDO:
      return {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)};
    case ID_EDIT_COPY:
      return {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)};
    case ID_EDIT_CUT:
      return {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)};
    case ID_EDIT_PASTE:
      return {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    case ID_NEXT_PANE: return {QKeySequence(Qt::Key_F6)};
    case ID_PREV_PANE: return {QKeySequence(Qt::SHIFT | Qt::Key_F6)};
    default: return {};
  }
}
}  // namespace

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

  CreateMenus();
  CreateToolBar();
  CreateMethodBar();
  CreateStatusBar();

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

// ---------------------------------------------------------------------------
// Actions, menus and bars

QAction* CMainFrame::MakeAction(UINT id, const QString& text) {
  auto* action = new QAction(text, this);
  action->setData(id);
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  m_actions.emplace(id, action);
  return action;
}

QList<QAction*> CMainFrame::Actions(UINT id) const {
  QList<QAction*> list;
  auto [first, last] = m_actions.equal_range(id);
  for (auto it = first; it != last; ++it) list << it->second;
  return list;
}

void CMainFrame::CreateMenus() {
  auto add = [this](QMenu* menu, UINT id) {
    QAction* action = MakeAction(id, MenuText(id));
    action->setShortcuts(Accelerators(id));
    menu->addAction(action);
    return action;
  };
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(Utf8("ファイル(&F)"));
  add(file, ID_FILE_OPEN);
  add(file, ID_RELOAD);
  add(file, ID_FILE_SAVE);
  add(file, ID_FILE_SAVE_AS);
  file->addSeparator();
  add(file, ID_FILE_PRINT);
  add(file, ID_FILE_PRINT_PREVIEW);
  add(file, ID_FILE_PRINT_SETUP);
  file->addSeparator();
  m_recentMenu = file->addMenu(Utf8("最近使ったファイル"));
  file->addSeparator();
  add(file, ID_APP_EXIT);

  QMenu* edit = bar->addMenu(Utf8("編集(&E)"));
  add(edit, ID_EDIT_UNDO);
  edit->addSeparator();
  add(edit, ID_EDIT_CUT);
  add(edit, ID_EDIT_COPY);
  add(edit, ID_EDIT_PASTE);

  QMenu* view = bar->addMenu(Utf8("表示(&V)"));
  add(view, ID_VIEW_TOOLBAR)->setCheckable(true);
  add(view, ID_VIEW_STATUS_BAR)->setCheckable(true);
  view->addSeparator();
  add(view, ID_FIT_WINDOW)->setCheckable(true);
  add(view, ID_ACTUAL_SIZE)->setCheckable(true);

  QMenu* noise = bar->addMenu(Utf8("ノイズリダクション(&N)"));
  add(noise, ID_RUN);
  noise->addSeparator();
  QMenu* methods = noise->addMenu(Utf8("処理方法"));
  add(methods, ID_METHOD_REPLACE)->setCheckable(true);
  add(methods, ID_METHOD_DARK_FRAME)->setCheckable(true);
  add(methods, ID_METHOD_MEDIAN)->setCheckable(true);
  add(noise, ID_MARK_LIGHT_PIXEL)->setCheckable(true);
  noise->addSeparator();
  add(noise, ID_SELECT_MODEL);
  QMenu* registration = noise->addMenu(Utf8("ダークノイズ画像の登録"));
  add(registration, ID_REGISTER_DEFECTS);
  add(registration, ID_REGISTER_DARK_FRAME);
  noise->addSeparator();
  add(noise, ID_SETUP);

  QMenu* help = bar->addMenu(Utf8("ヘルプ(&H)"));
  add(help, ID_HELP_INDEX);
  add(help, ID_HOME_PAGE);
  help->addSeparator();
  add(help, ID_APP_ABOUT);

  // Accelerators without a menu entry. Pane switching has no panes to
  // switch here; its keys exist but do nothing.
  for (UINT id : {ID_FILE_NEW, ID_NEXT_PANE, ID_PREV_PANE}) {
    QAction* action = MakeAction(id, MenuText(id));
    action->setShortcuts(Accelerators(id));
    addAction(action);
  }
  for (QMenu* menu : {file, edit, view, noise, methods, registration, help})
    connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateActions);
  RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
  m_recentMenu->clear();
  const QStringList& files = m_recentFiles->Files();
  for (int i = 0; i < files.size(); ++i) {
    const QString path = files[i];
    QAction* action = m_recentMenu->addAction(QString("&%1 %2").arg(i + 1, 0, 16).arg(path));
    connect(action, &QAction::triggered, this, [this, path] {
      // The framework drops an entry that can no longer be opened.
      RunWork([&] {
        if (!OpenDocumentFile(path)) {
          m_recentFiles->Remove(path);
          ScheduleRecentMenuRebuild();
        }
      });
    });
  }
  m_recentMenu->setEnabled(!files.isEmpty());
}

void CMainFrame::ScheduleRecentMenuRebuild() {
  // Later, not now: the entry that asked may be the one being triggered.
  QMetaObject::invokeMethod(this, [this] { RebuildRecentMenu(); }, Qt::QueuedConnection);
}

void CMainFrame::CreateToolBar() {
  QToolBar* bar = addToolBar(Utf8("標準"));
  bar->setObjectName("toolbar128");
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(16, 15));
  bar->setMovable(true);
  struct Button {
    UINT id;  // 0: separator
    const char* text;
    QStyle::StandardPixmap icon;
  };
  const Button buttons[] = {
      {ID_FILE_OPEN, "開く", QStyle::SP_DialogOpenButton},
      {ID_FILE_SAVE, "保存", QStyle::SP_DialogSaveButton},
      {0, nullptr, {}},
      {ID_EDIT_UNDO, "戻す", QStyle::SP_ArrowBack},
      {ID_RUN, "実行", QStyle::SP_MediaPlay},
      {0, nullptr, {}},
      {ID_MARK_LIGHT_PIXEL, "マーク", QStyle::SP_DialogApplyButton},
      {0, nullptr, {}},
      {ID_SETUP, "設定", QStyle::SP_FileDialogDetailedView},
      {0, nullptr, {}},
      // No handler serves the last five buttons, so they stay disabled.
      {ID_TOOLBAR_UNUSED, "ﾊﾞｰｼﾞｮﾝ", QStyle::SP_MessageBoxInformation},
      {0, nullptr, {}},
      {ID_TOOLBAR_UNUSED, "", QStyle::SP_FileIcon},
      {0, nullptr, {}},
      {ID_TOOLBAR_UNUSED, "", QStyle::SP_FileIcon},
      {0, nullptr, {}},
      {ID_TOOLBAR_UNUSED, "", QStyle::SP_FileIcon},
      {0, nullptr, {}},
      {ID_TOOLBAR_UNUSED2, "", QStyle::SP_FileIcon},
  };
  for (const Button& b : buttons) {
    if (b.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* action = MakeAction(b.id, Utf8(b.text));
    action->setIcon(style()->standardIcon(b.icon));
    if (b.id == ID_MARK_LIGHT_PIXEL) action->setCheckable(true);
    bar->addAction(action);
  }
}

void CMainFrame::CreateMethodBar() {
  QToolBar* bar = new QToolBar(Utf8("処理方法"), this);
  bar->setObjectName("methodbar109");
  bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  bar->addWidget(new QLabel(Utf8("処理方法") + ' ', bar));
  m_methodBox = new QComboBox(bar);
  m_methodBox->setObjectName("combo1030");
  m_methodBox->setEditable(true);
  m_methodBox->setInsertPolicy(QComboBox::NoInsert);
  for (const char* name : {"ピクセル置換", "メディアンフィルタ", "ダークフレーム減算"})
    m_methodBox->addItem(Utf8(name));
  m_methodBox->setMinimumContentsLength(12);
  bar->addWidget(m_methodBox);
  // Directly to the right of the toolbar, on the same row.
  addToolBar(Qt::TopToolBarArea, bar);
  connect(m_methodBox, qOverload<int>(&QComboBox::activated), this, &CMainFrame::OnMethodBoxActivated);
  connect(m_methodBox, &QComboBox::editTextChanged, this, &CMainFrame::OnMethodBoxEdited);
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  // Pane 110 keeps the room of the progress indicator (created when shown).
  auto* progressPane = new QWidget(bar);
  progressPane->setObjectName("pane110");
  progressPane->setFixedWidth(kProgressWidth);
  bar->addWidget(progressPane);
  m_statusPane = new QLabel(bar);
  m_statusPane->setObjectName("pane111");
  m_statusPane->setFixedWidth(kStatusPixelsPerColumn * kEmptyStatusColumns);
  bar->addWidget(m_statusPane);
  m_messagePane = new QLabel(bar);
  m_messagePane->setObjectName("pane2");
  bar->addWidget(m_messagePane, 1);
}

// ---------------------------------------------------------------------------
// Commands

CommandState CMainFrame::FrameCommandState(UINT id) const {
  switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_EXIT:
    case ID_APP_ABOUT:
    case ID_HELP_INDEX:
    case ID_HOME_PAGE:
      return {true, true, false};
    case ID_VIEW_TOOLBAR: {
      auto* bar = findChild<QToolBar*>("toolbar128");
      return {true, true, bar && bar->isVisible()};
    }
    case ID_VIEW_STATUS_BAR:
      return {true, true, statusBar()->isVisible()};
    default:
      return {};
  }
}

bool CMainFrame::RunFrameCommand(UINT id) {
  switch (id) {
    case ID_FILE_NEW: m_doc->OnNewDocument(); return true;
    case ID_FILE_OPEN: OnFileOpen(); return true;
    case ID_FILE_PRINT: Print(false); return true;
    case ID_FILE_PRINT_PREVIEW: Print(true); return true;
    case ID_FILE_PRINT_SETUP: {
      QPageSetupDialog dialog(&m_printer, this);
      dialog.exec();
      return true;
    }
    case ID_APP_EXIT: close(); return true;
    case ID_APP_ABOUT: OnAbout(); return true;
    case ID_HELP_INDEX: OnHelp(); return true;
    case ID_HOME_PAGE: OnHomePage(); return true;
    case ID_VIEW_TOOLBAR: {
      auto* bar = findChild<QToolBar*>("toolbar128");
      bar->setVisible(!bar->isVisible());
      return true;
    }
    case ID_VIEW_STATUS_BAR: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    default: return false;
  }
}

namespace {
// Commands that do not touch the picture, the file or the settings, and so
// stay available while other work lets events through.
bool WorksAlongside(UINT id) {
  switch (id) {
    case ID_HELP_INDEX:
    case ID_HOME_PAGE:
    case ID_APP_ABOUT:
    case ID_VIEW_TOOLBAR:
    case ID_VIEW_STATUS_BAR:
    case ID_APP_EXIT:
      return true;
    default:
      return false;
  }
}
}  // namespace

bool CMainFrame::IsWorking() const { return m_workDepth > 0 || (m_view && m_view->IsBusy()); }

bool CMainFrame::RunWork(const std::function<void()>& work) {
  // Decoding and the dark-frame subtraction let events through; a second
  // open or method started from one of them would replace the picture the
  // first is still writing into. So it waits until the first is done.
  if (IsWorking()) {
    QApplication::beep();
    return false;
  }
  ++m_workDepth;
  UpdateActions();
  work();
  --m_workDepth;
  UpdateActions();
  m_viewWidget->viewport()->update();
  return true;
}

void CMainFrame::RunCommand(UINT id) {
  // Menus and accelerators of a disabled command do nothing, as on the
  // platform the program was made for.
  if (WorksAlongside(id)) {
    RunFrameCommand(id);
    UpdateActions();
    return;
  }
  if (IsWorking()) {
    QApplication::beep();
    return;
  }
  UpdateActions();
  const QList<QAction*> actions = Actions(id);
  if (!actions.isEmpty() && !actions.first()->isEnabled()) return;
  RunWork([&] {
    if (!RunFrameCommand(id) && !m_view->OnCommand(id)) m_doc->OnCommand(id);
  });
}

void CMainFrame::UpdateActions() {
  if (!m_view) return;
  const bool working = IsWorking();
  for (auto& [id, action] : m_actions) {
    CommandState state = FrameCommandState(id);
    if (!state.handled) state = m_view->QueryCommand(id);
    if (!state.handled) state = m_doc->QueryCommand(id);
    action->setEnabled(state.handled && state.enabled && (!working || WorksAlongside(id)));
    if (action->isCheckable()) action->setChecked(state.checked);
  }
  m_methodBox->setEnabled(!working);
  RefreshTitle();
}

bool CMainFrame::OpenDocumentFile(const QString& name) {
  // The framework works with full paths: the title, the recent list and the
  // backup folder all name the file the same way wherever it came from.
  const QString path = QFileInfo(name).absoluteFilePath();
  const bool opened = m_doc->OnOpenDocument(FromQString(path));
  if (opened) AddToRecentFiles(FromQString(path));
  UpdateActions();
  m_viewWidget->viewport()->update();
  return opened;
}

void CMainFrame::OnFileOpen() {
  const QString path = QFileDialog::getOpenFileName(this, Utf8("開く"), QString(), Utf8("すべてのファイル (*)"));
  if (!path.isEmpty()) OpenDocumentFile(path);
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

QString CMainFrame::HelpFilePath() {
  const QString beside = QCoreApplication::applicationDirPath() + "/help/index.htm";
  if (QFileInfo::exists(beside)) return beside;
  return QStringLiteral(LUMISAN_INSTALL_HELP_DIR) + "/index.htm";
}

void CMainFrame::OnHelp() {
  const QUrl url = QUrl::fromLocalFile(HelpFilePath());
  const bool opened = QFileInfo::exists(HelpFilePath()) &&
                      (m_urlOpener ? m_urlOpener(url) : QDesktopServices::openUrl(url));
  if (!opened) ShowMessage("オープンできません");
}

void CMainFrame::OnHomePage() {
  const QUrl url(HomePageAddress());
  if (m_urlOpener)
    m_urlOpener(url);
  else
    QDesktopServices::openUrl(url);
}

void CMainFrame::OnAbout() {
  CAboutDialog about(this);
  about.exec();
}

void CMainFrame::Print(bool preview) {
  if (preview) {
    QPrintPreviewDialog dialog(&m_printer, this);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintOn(p); });
    dialog.exec();
    return;
  }
  QPrintDialog dialog(&m_printer, this);
  if (dialog.exec() == QDialog::Accepted) PrintOn(&m_printer);
}

void CMainFrame::PrintOn(QPrinter* printer) {
  // What the view draws, from its origin, over the whole scrollable size.
  m_printing = true;
  const int w = g_pImage ? static_cast<int>(g_pImage->GetWidth() * g_dScale) : 0;
  const int h = g_pImage ? static_cast<int>(g_pImage->GetHeight() * g_dScale) : 0;
  const QImage image = m_viewWidget->Render(QSize(qMax(1, w), qMax(1, h)));
  m_printing = false;
  QPainter painter(printer);
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(page.topLeft(), size), image);
}

// ---------------------------------------------------------------------------
// Window placement and closing

void CMainFrame::RestoreWindowPlacement() {
  const QSize screen = this->screen() ? this->screen()->availableGeometry().size() : QSize(1024, 768);
  const WindowPlacement p = RestorePlacement(*m_profile, screen.width(), screen.height());
  move(p.left, p.top);
  // The stored size includes the window frame.
  m_frameSize = FrameSize();
  resize(QSize(p.width, p.height) - m_frameSize);
  update();
}

QSize CMainFrame::FrameSize() const { return frameGeometry().size() - geometry().size(); }

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  // The window manager adds its frame after mapping the window, and that
  // moves it: the outer size stays, so a first start fits the screen with
  // the status bar in sight.
  const QSize frame = FrameSize();
  if (frame != m_frameSize && !isMaximized() && !isFullScreen()) resize(size() - (frame - m_frameSize));
  m_frameSize = frame;
}

void CMainFrame::SaveWindowPlacement() {
  WindowPlacement p;
  // Where a maximised window will restore to.
  const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
  const QPoint corner = isMaximized() || isFullScreen() ? normal.topLeft() : pos();
  p.left = corner.x();
  p.top = corner.y();
  p.width = frameGeometry().width();
  p.height = frameGeometry().height();
  SavePlacement(*m_profile, p);
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (event->spontaneous()) return;
  RestoreWindowPlacement();
  RefreshTitle();
  m_viewWidget->setFocus();
  if (!m_progress) {
    QWidget* pane = statusBar()->findChild<QWidget*>("pane110");
    m_progress = new QProgressBar(pane);
    m_progress->setObjectName("progress110");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(0, 2, kProgressWidth, qMax(4, pane->height() - 4));
    m_progress->show();
  }
}

void CMainFrame::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  if (!event->spontaneous()) SaveWindowPlacement();
}

void CMainFrame::keyPressEvent(QKeyEvent* event) {
  // On X11 Qt matches no shortcut that needs the keypad modifier; the
  // keypad's "/" also matches the plain "/" but its "*" arrives here.
  if (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Asterisk) {
    RunCommand(ID_ACTUAL_SIZE);
    return;
  }
  QMainWindow::keyPressEvent(event);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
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

// ---------------------------------------------------------------------------
// CUserInterface

bool CMainFrame::AskYesNo(const CString& text) {
  if (m_messageHandler) return m_messageHandler(true, ToQString(text));
  return QMessageBox::question(this, "Lumisan", ToQString(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

void CMainFrame::ShowMessage(const CString& text) {
  if (m_messageHandler) {
    m_messageHandler(false, ToQString(text));
    return;
  }
  QMessageBox::information(this, "Lumisan", ToQString(text));
}

void CMainFrame::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CMainFrame::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

void CMainFrame::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void CMainFrame::SetProgress(int percent) {
  if (m_progress) m_progress->setValue(percent < 100 ? percent : 0);
}

void CMainFrame::SetStatusText(const CString& text) {
  m_statusText = ToQString(text);
  const int columns = m_statusText.isEmpty() ? kEmptyStatusColumns : StatusColumns(m_statusText);
  m_statusPane->setFixedWidth(kStatusPixelsPerColumn * columns);
  m_statusPane->setText(m_statusText);
  m_messagePane->setText(m_statusText);
  m_statusPane->repaint();
}

void CMainFrame::RequestRepaint() { m_viewWidget->viewport()->update(); }

// ---------------------------------------------------------------------------
// CViewHost

CSize CMainFrame::GetClientSize() const { return m_viewWidget->ClientSize(); }

void CMainFrame::SetScrollSizes(CSize total) { m_viewWidget->SetScrollSizes(total); }

CPoint CMainFrame::GetScrollPosition() const {
  return m_printing ? CPoint(0, 0) : m_viewWidget->ScrollPosition();
}

void CMainFrame::ScrollToOrigin() { m_viewWidget->ScrollToOrigin(); }

void CMainFrame::SelectMethodName(const CString& name) {
  const int index = m_methodBox->findText(ToQString(name));
  if (index >= 0) m_methodBox->setCurrentIndex(index);
}

void CMainFrame::RefreshTitle() { setWindowTitle(ToQString(g_csTitle)); }

void CMainFrame::AddToRecentFiles(const CString& path) {
  m_recentFiles->Add(ToQString(path));
  ScheduleRecentMenuRebuild();
}

bool CMainFrame::AskSaveFileName(const CString& folder, const CString& name, CString* chosen) {
  QFileDialog dialog(this, Utf8("ファイルの保存"), ToQString(folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(JpegFileFilters());
  dialog.setDefaultSuffix("JPG");
  dialog.selectFile(ToQString(name));
  dialog.setObjectName("saveFileDialog");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *chosen = FromQString(dialog.selectedFiles().first());
  return true;
}

bool CMainFrame::EditGeneralSettings(GeneralSettings* values) {
  CSetupPropertySheet sheet(m_profile, this);
  return sheet.RunGeneral(values);
}

bool CMainFrame::ChooseRegisteredModel(const std::vector<CString>& models, CString* name) {
  CSetupPropertySheet sheet(m_profile, this);
  return sheet.RunModelSelection(models, name);
}

bool CMainFrame::ChooseDarkFrame(DarkFrameChoice* choice) {
  CSetupPropertySheet sheet(m_profile, this);
  return sheet.RunDarkFrame(choice);
}

void CMainFrame::ShowRegistrationDialog() {
  if (!m_registration) {
    m_registration = new CRegistrationDialog(m_view.get(), this);
    // The dialog's own work and the frame's exclude each other.
    m_registration->SetWorkGuard([this](const std::function<void()>& work) { return RunWork(work); });
  }
  m_registration->ClearPath();
  m_registration->show();
  m_registration->raise();
  m_registration->InitDialog();
}

void CMainFrame::SaveWithExif(const CString& destination) {
  ::SaveWithExif(m_view->Processor(), *g_pImage, m_view->GetSettings().m_nJpegQuality, g_csFilePath,
                destination);
}
