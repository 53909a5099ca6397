// The main frame's commands: the one table of them, the menu and the
// toolbars built from it, the one place that decides every action's
// enabled and checked state, and the frame's own handlers.
#include "shell/main_frame.h"
#include "shell/main_frame_p.h"

#include "core/app_state.h"
#include "document/commands.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "document/view_geometry.h"
#include "image/dib32.h"
#include "image/orientation.h"

#include <platform/surface.h>
#include "exif/exif_save.h"
#include "shell/about_dialog.h"
#include "shell/lumisan_app.h"
#include "shell/qsettings_profile.h"
#include "shell/registration_dialog.h"
#include "shell/setup_sheet.h"
#include "shell/view_widget.h"

#include <QAction>
#include <QClipboard>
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
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <span>

// ---------------------------------------------------------------------------
// Commands: one row each

std::span<const CMainFrame::FrameCommand> CMainFrame::Commands() {
  using K = QKeySequence;
  using F = CMainFrame;
  static const FrameCommand kCommands[] = {
      {.id = ID_FILE_NEW, .menuText = "新規作成(&N)", .keys = {K(Qt::CTRL | Qt::Key_N)},
       .handler = &F::OnFileNew},
      {.id = ID_FILE_OPEN, .menuText = "開く(&O)...", .keys = {K(Qt::CTRL | Qt::Key_O)},
       .buttonText = "開く", .image = QStyle::SP_DialogOpenButton, .handler = &F::OnFileOpen},
      // Ctrl+Shift+S, F5 and Ctrl+Q: the desktop's keys, beside the program's own.
      {.id = ID_RELOAD, .menuText = "リロード(&L)", .keys = {K(Qt::Key_F5)}, .server = Server::View},
      {.id = ID_FILE_SAVE, .menuText = "上書き保存(&S)", .keys = {K(Qt::CTRL | Qt::Key_S)},
       .buttonText = "保存", .image = QStyle::SP_DialogSaveButton, .server = Server::Document},
      {.id = ID_FILE_SAVE_AS, .menuText = "名前を付けて保存(&A)...",
       .keys = {K(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}, .server = Server::Document},
      {.id = ID_FILE_PRINT, .menuText = "印刷(&P)...", .keys = {K(Qt::CTRL | Qt::Key_P)},
       .handler = &F::OnFilePrint},
      {.id = ID_FILE_PRINT_PREVIEW, .menuText = "印刷プレビュー(&V)", .keys = {},
       .handler = &F::OnFilePrintPreview},
      {.id = ID_FILE_PRINT_SETUP, .menuText = "プリンタの設定(&R)...", .keys = {},
       .handler = &F::OnFilePrintSetup},
      {.id = ID_APP_EXIT, .menuText = "アプリケーションの終了(&X)", .keys = {K(Qt::CTRL | Qt::Key_Q)},
       .handler = &F::OnAppExit, .worksAlongside = true},
      {.id = ID_EDIT_UNDO, .menuText = "元に戻す(&U)",
       .keys = {K(Qt::CTRL | Qt::Key_Z), K(Qt::ALT | Qt::Key_Backspace)}, .buttonText = "戻す",
       .image = QStyle::SP_ArrowBack, .server = Server::View},
      {.id = ID_EDIT_CUT, .menuText = "切り取り(&T)",
       .keys = {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}, .server = Server::Nobody},
      // Copies the picture as shown to the clipboard.
      {.id = ID_EDIT_COPY, .menuText = "コピー(&C)",
       .keys = {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}, .handler = &F::OnCopy,
       .enabled = &F::HasPicture, .worksAlongside = true},
      {.id = ID_EDIT_PASTE, .menuText = "貼り付け(&P)",
       .keys = {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}, .server = Server::Nobody},
      {.id = ID_VIEW_TOOLBAR, .menuText = "ツール バー(&T)", .keys = {},
       .handler = &F::OnViewToolBar, .checked = &F::ToolBarShown, .checkable = true,
       .worksAlongside = true},
      {.id = ID_VIEW_STATUS_BAR, .menuText = "ステータス バー(&S)", .keys = {},
       .handler = &F::OnViewStatusBar, .checked = &F::StatusBarShown, .checkable = true,
       .worksAlongside = true},
      {.id = ID_FIT_WINDOW, .menuText = "ウィンドウに合わせる(&W)",
       .keys = {K(Qt::Key_Slash), K(Qt::KeypadModifier | Qt::Key_Slash), K(Qt::CTRL | Qt::Key_0)},
       .server = Server::View, .checkable = true},
      // X11 delivers the keypad's "*" to no shortcut: keyPressEvent takes it.
      {.id = ID_ACTUAL_SIZE, .menuText = "原寸表示(&N)",
       .keys = {K(Qt::Key_Colon), K(Qt::KeypadModifier | Qt::Key_Asterisk), K(Qt::CTRL | Qt::Key_1)},
       .server = Server::View, .checkable = true},
      {.id = ID_FULL_SCREEN, .menuText = "全画面表示(&F)", .keys = {K(Qt::Key_F11)},
       .handler = &F::OnFullScreen, .checked = &F::FullScreenShown, .checkable = true,
       .worksAlongside = true},
      // The EXIF orientation is how the picture is shown; this shows it as
      // stored instead.
      {.id = ID_VIEW_STORED_ORIENTATION, .menuText = "保存された向きで表示(&O)", .keys = {},
       .server = Server::View, .checkable = true},
      {.id = ID_VIEW_INFO_PANEL, .menuText = "撮影情報(&I)", .keys = {},
       .handler = &F::OnInfoPanel, .checked = &F::InfoPanelShown, .checkable = true,
       .worksAlongside = true},
      // The photo before or after in its folder (or among the files opened
      // together). Space is taken by the view as a key (a drag while held);
      // its tap runs this command.
      {.id = ID_NEXT_PHOTO, .menuText = "次の画像(&X)", .keys = {K(Qt::Key_Space), K(Qt::ALT | Qt::Key_Right)},
       .server = Server::View},
      {.id = ID_PREV_PHOTO, .menuText = "前の画像(&R)",
       .keys = {K(Qt::Key_Backspace), K(Qt::ALT | Qt::Key_Left)}, .server = Server::View},
      // Seeing what was done: the picture before processing while toggled
      // (or while B is held, keyPressEvent), and each repaired spot in turn.
      {.id = ID_SHOW_ORIGINAL, .menuText = "処理前の画像(&B)", .keys = {}, .buttonText = "処理前",
       .image = QStyle::SP_BrowserReload, .handler = &F::OnShowOriginal,
       .enabled = &F::CanShowOriginal, .checked = &F::OriginalToggled, .checkable = true},
      {.id = ID_NEXT_CHANGE, .menuText = "次の修正箇所", .keys = {K(Qt::Key_N)},
       .buttonText = "次の修正箇所", .image = QStyle::SP_ArrowForward, .handler = &F::OnNextChange,
       .enabled = &F::CanVisitChanges},
      {.id = ID_PREV_CHANGE, .menuText = "前の修正箇所", .keys = {K(Qt::SHIFT | Qt::Key_N)},
       .buttonText = "前の修正箇所", .image = QStyle::SP_ArrowLeft, .handler = &F::OnPrevChange,
       .enabled = &F::CanVisitChanges},
      // Zoom steps, as photo viewers offer them: "+" / "-" around the centre
      // (Ctrl + wheel zooms around the pointer in the view itself).
      {.id = ID_ZOOM_IN, .menuText = "拡大(&I)",
       .keys = {K(Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Plus), K(Qt::CTRL | Qt::Key_Equal)},
       .server = Server::View, .worksAlongside = true},
      {.id = ID_ZOOM_OUT, .menuText = "縮小(&O)",
       .keys = {K(Qt::Key_Minus), K(Qt::CTRL | Qt::Key_Minus)}, .server = Server::View,
       .worksAlongside = true},
      {.id = ID_RUN, .menuText = "実行(&P)", .keys = {}, .buttonText = "実行",
       .image = QStyle::SP_MediaPlay, .server = Server::View},
      {.id = ID_METHOD_REPLACE, .menuText = "ピクセル置換(&S)", .keys = {},
       .server = Server::View, .checkable = true},
      {.id = ID_METHOD_DARK_FRAME, .menuText = "ダークフレーム減算(&D)", .keys = {},
       .server = Server::View, .checkable = true},
      {.id = ID_METHOD_MEDIAN, .menuText = "メディアンフィルタ(&M)", .keys = {},
       .server = Server::View, .checkable = true},
      {.id = ID_MARK_LIGHT_PIXEL, .menuText = "マーク表示(&M)", .keys = {}, .buttonText = "マーク",
       .image = QStyle::SP_DialogApplyButton, .server = Server::View, .checkable = true},
      {.id = ID_SELECT_MODEL, .menuText = "ピクセル置換 機種の選択(&N)", .keys = {},
       .server = Server::View},
      {.id = ID_REGISTER_DEFECTS, .menuText = "ピクセル置換用(&S)", .keys = {},
       .server = Server::View},
      {.id = ID_REGISTER_DARK_FRAME, .menuText = "ダークフレーム減算用(&D)", .keys = {},
       .server = Server::View},
      {.id = ID_FIND_DEFECTS, .menuText = "写真から欠落画素を検出(&F)…", .keys = {},
       .handler = &F::OnFindDefects},
      {.id = ID_SETUP, .menuText = "設定(&S)", .keys = {}, .buttonText = "設定",
       .image = QStyle::SP_FileDialogDetailedView, .server = Server::View},
      {.id = ID_HELP_INDEX, .menuText = "ヘルプの表示(F1)", .keys = {K(Qt::Key_F1)},
       .handler = &F::OnHelp, .worksAlongside = true},
      {.id = ID_HOME_PAGE, .menuText = "ホームページ(&H)", .keys = {}, .handler = &F::OnHomePage,
       .worksAlongside = true},
      {.id = ID_APP_ABOUT, .menuText = "バージョン情報(&A)...", .keys = {},
       .handler = &F::OnAbout, .worksAlongside = true},
      // Pane switching has no panes to switch here: its keys do nothing.
      {.id = ID_NEXT_PANE, .menuText = "次のウィンドウ枠", .keys = {K(Qt::Key_F6)},
       .server = Server::Nobody},
      {.id = ID_PREV_PANE, .menuText = "前のウィンドウ枠", .keys = {K(Qt::SHIFT | Qt::Key_F6)},
       .server = Server::Nobody},
      {.id = ID_TOOLBAR_UNUSED, .menuText = nullptr, .keys = {}, .buttonText = "",
       .image = QStyle::SP_FileIcon, .server = Server::Nobody},
      {.id = ID_TOOLBAR_UNUSED2, .menuText = nullptr, .keys = {}, .buttonText = "",
       .image = QStyle::SP_FileIcon, .server = Server::Nobody},
  };
  return kCommands;
}

const CMainFrame::FrameCommand* CMainFrame::FindCommand(UINT id) {
  for (const FrameCommand& command : Commands())
    if (command.id == id) return &command;
  return nullptr;
}

namespace {
// Menu 128, top to bottom. kPopup opens a popup with the entry's title and
// kEndPopup closes it; ID_FILE_MRU_FIRST stands for the recent-file list.
constexpr UINT kSeparator = 0;
constexpr UINT kPopup = 1;
constexpr UINT kEndPopup = 2;
struct MenuEntry {
  UINT id;
  const char* title = nullptr;
};
constexpr MenuEntry kMenu[] = {
    {kPopup, "ファイル(&F)"},
    {ID_FILE_OPEN}, {ID_RELOAD}, {ID_FILE_SAVE}, {ID_FILE_SAVE_AS}, {kSeparator},
    {ID_FILE_PRINT}, {ID_FILE_PRINT_PREVIEW}, {ID_FILE_PRINT_SETUP}, {kSeparator},
    {ID_FILE_MRU_FIRST, "最近使ったファイル"}, {kSeparator},
    {ID_APP_EXIT},
    {kEndPopup},
    {kPopup, "編集(&E)"},
    {ID_EDIT_UNDO}, {kSeparator}, {ID_EDIT_CUT}, {ID_EDIT_COPY}, {ID_EDIT_PASTE},
    {kEndPopup},
    {kPopup, "表示(&V)"},
    {ID_VIEW_TOOLBAR}, {ID_VIEW_STATUS_BAR}, {ID_VIEW_INFO_PANEL}, {kSeparator}, {ID_FIT_WINDOW},
    {ID_ACTUAL_SIZE}, {ID_ZOOM_IN}, {ID_ZOOM_OUT}, {ID_FULL_SCREEN},
    {ID_VIEW_STORED_ORIENTATION},
    {kSeparator}, {ID_PREV_PHOTO}, {ID_NEXT_PHOTO},
    {kSeparator}, {ID_SHOW_ORIGINAL}, {ID_NEXT_CHANGE}, {ID_PREV_CHANGE},
    {kEndPopup},
    {kPopup, "ノイズリダクション(&N)"},
    {ID_RUN}, {kSeparator},
    {kPopup, "処理方法"},
    {ID_METHOD_REPLACE}, {ID_METHOD_DARK_FRAME}, {ID_METHOD_MEDIAN},
    {kEndPopup},
    {ID_MARK_LIGHT_PIXEL}, {kSeparator}, {ID_SELECT_MODEL},
    {kPopup, "ダークノイズ画像の登録"},
    {ID_REGISTER_DEFECTS}, {ID_REGISTER_DARK_FRAME}, {kSeparator}, {ID_FIND_DEFECTS},
    {kEndPopup},
    {kSeparator}, {ID_SETUP},
    {kEndPopup},
    {kPopup, "ヘルプ(&H)"},
    {ID_HELP_INDEX}, {ID_HOME_PAGE}, {kSeparator}, {ID_APP_ABOUT},
    {kEndPopup},
};

// Toolbar 128, by button index (separators counted). A button takes its
// command's label and image unless it names its own.
struct ToolbarButton {
  UINT id;  // kSeparator: a separator
  const char* text = nullptr;
  QStyle::StandardPixmap image = kNoImage;
};
constexpr ToolbarButton kToolbar[] = {
    {ID_FILE_OPEN}, {ID_FILE_SAVE}, {kSeparator}, {ID_EDIT_UNDO}, {ID_RUN}, {kSeparator},
    {ID_MARK_LIGHT_PIXEL}, {kSeparator}, {ID_SETUP}, {kSeparator},
    {ID_TOOLBAR_UNUSED, "ﾊﾞｰｼﾞｮﾝ", QStyle::SP_MessageBoxInformation}, {kSeparator},
    {ID_TOOLBAR_UNUSED}, {kSeparator}, {ID_TOOLBAR_UNUSED}, {kSeparator},
    {ID_TOOLBAR_UNUSED}, {kSeparator}, {ID_TOOLBAR_UNUSED2},
};
}  // namespace

QAction* CMainFrame::MakeAction(const FrameCommand& command, const QString& text) {
  auto* action = new QAction(text, this);
  action->setData(command.id);
  action->setCheckable(command.checkable);
  const UINT id = command.id;
  connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
  m_actions.emplace(id, action);
  return action;
}

void CMainFrame::CreateActions() {
  // One action per command, as in Qt's image viewer: its menu text, its
  // toolbar label (icon text) and image, its keys. The menus and bars only
  // add these; UpdateActions alone decides their state. The window holds
  // each as well, so every key works whichever menu or bar is shown.
  for (const FrameCommand& command : Commands()) {
    if (!command.menuText) continue;  // the spare toolbar buttons: CreateToolBar
    QAction* action = MakeAction(command, Utf8(command.menuText));
    if (command.buttonText) action->setIconText(Utf8(command.buttonText));
    if (command.image != kNoImage) action->setIcon(style()->standardIcon(command.image));
    action->setIconVisibleInMenu(false);
    action->setShortcuts(command.keys);
    addAction(action);
  }
}

QAction* CMainFrame::Action(UINT id) const {
  const auto it = m_actions.find(id);
  return it == m_actions.end() ? nullptr : it->second;
}

QList<QAction*> CMainFrame::Actions(UINT id) const {
  QList<QAction*> list;
  auto [first, last] = m_actions.equal_range(id);
  for (auto it = first; it != last; ++it) list << it->second;
  return list;
}

void CMainFrame::CreateMenus() {
  std::vector<QMenu*> open;  // the popups being filled, innermost last
  for (const MenuEntry& entry : kMenu) {
    switch (entry.id) {
      case kPopup: {
        const QString title = Utf8(entry.title);
        QMenu* menu = open.empty() ? menuBar()->addMenu(title) : open.back()->addMenu(title);
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateActions);
        open.push_back(menu);
        break;
      }
      case kEndPopup: open.pop_back(); break;
      case kSeparator: open.back()->addSeparator(); break;
      case ID_FILE_MRU_FIRST: m_recentMenu = open.back()->addMenu(Utf8(entry.title)); break;
      default: open.back()->addAction(Action(entry.id));
    }
  }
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
  for (const ToolbarButton& button : kToolbar) {
    if (button.id == kSeparator) {
      bar->addSeparator();
      continue;
    }
    const FrameCommand& command = *FindCommand(button.id);
    QAction* action = command.menuText ? Action(button.id) : nullptr;
    if (!action || button.text || button.image != kNoImage) {
      // A button of its own look: the spare buttons, one action each.
      action = MakeAction(command, Utf8(button.text ? button.text : command.buttonText));
      action->setIcon(style()->standardIcon(button.image != kNoImage ? button.image : command.image));
    }
    bar->addAction(action);
  }
  m_bars[AFX_IDW_TOOLBAR] = bar;
}

void CMainFrame::CreateInspectionBar() {
  QToolBar* bar = new QToolBar(Utf8("確認"), this);
  bar->setObjectName(QString("inspectionbar%1").arg(IDW_INSPECTION_BAR));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  bar->setIconSize(QSize(16, 15));
  for (UINT id : {ID_SHOW_ORIGINAL, ID_PREV_CHANGE, ID_NEXT_CHANGE}) bar->addAction(Action(id));
  addToolBar(Qt::TopToolBarArea, bar);
  m_bars[IDW_INSPECTION_BAR] = bar;
}

// ---------------------------------------------------------------------------
// Running commands

CommandState CMainFrame::QueryCommand(const FrameCommand& command) const {
  switch (command.server) {
    case Server::Frame:
      return {true, !command.enabled || (this->*command.enabled)(),
              command.checked && (this->*command.checked)()};
    case Server::View: return m_view->QueryCommand(command.id);
    case Server::Document: return m_doc->QueryCommand(command.id);
    case Server::Nobody: break;
  }
  return {};
}

void CMainFrame::Dispatch(const FrameCommand& command) {
  switch (command.server) {
    case Server::Frame: (this->*command.handler)(); break;
    case Server::View: m_view->OnCommand(command.id); break;
    case Server::Document: m_doc->OnCommand(command.id); break;
    case Server::Nobody: break;
  }
}

bool CMainFrame::IsWorking() const { return m_workDepth > 0 || (m_view && m_view->IsBusy()); }

bool CMainFrame::RunWork(const std::function<void()>& work) {
  // Decoding and the dark-frame subtraction let events through; a second
  // open or method started from one of them would replace the picture the
  // first is still writing into. So it waits until the first is done.
  if (IsWorking()) {
    QApplication::beep();
    return false;
  }
  // Work that throws (out of memory) must not leave every later command
  // refused as running alongside it.
  struct WorkDepth {
    CMainFrame& frame;
    explicit WorkDepth(CMainFrame& f) : frame(f) {
      ++frame.m_workDepth;
      frame.UpdateActions();
    }
    ~WorkDepth() {
      // The indicator does not stay at a save's or a load's last step.
      if (--frame.m_workDepth == 0) frame.SetProgress(0);
      frame.UpdateActions();
      frame.m_viewWidget->viewport()->update();
    }
  } depth(*this);
  work();
  return true;
}

void CMainFrame::RunCommand(UINT id) {
  const FrameCommand* command = FindCommand(id);
  if (!command) return;
  if (command->worksAlongside) {
    Dispatch(*command);
    UpdateActions();
    return;
  }
  if (IsWorking()) {
    QApplication::beep();
    return;
  }
  // The actions' state is brought up to date when a menu opens; a key may
  // come first, and must not run what its menu entry would show disabled.
  UpdateActions();
  const QList<QAction*> actions = Actions(id);
  if (!actions.isEmpty() && !actions.first()->isEnabled()) return;
  RunWork([&] { Dispatch(*command); });
}

void CMainFrame::UpdateActions() {
  if (!m_view) return;
  ShowOriginalIfAsked();
  const bool working = IsWorking();
  for (auto& [id, action] : m_actions) {
    const FrameCommand& command = *FindCommand(id);
    const CommandState state = QueryCommand(command);
    action->setEnabled(state.handled && state.enabled && (!working || command.worksAlongside));
    if (action->isCheckable()) action->setChecked(state.checked);
  }
  m_methodBox->setEnabled(!working);
  RefreshTitle();
  UpdateViewInfo();
}

void CMainFrame::OnFileNew() { m_doc->OnNewDocument(); }

bool CMainFrame::CanShowOriginal() const { return m_view->CanShowOriginal(); }

bool CMainFrame::CanVisitChanges() const { return m_view->CanVisitChanges(); }

void CMainFrame::OnShowOriginal() {
  m_originalToggled = !m_originalToggled;
  ShowOriginalIfAsked();
}

void CMainFrame::HoldOriginal(bool held) {
  m_originalHeld = held;
  ShowOriginalIfAsked();
}

void CMainFrame::ShowOriginalIfAsked() {
  // A new picture or an undo ends it, also for the next processing.
  if (!m_view->CanShowOriginal()) m_originalToggled = m_originalHeld = false;
  const bool show = m_originalToggled || m_originalHeld;
  if (show == m_view->ShowingOriginal()) return;
  m_view->SetShowingOriginal(show);
  RequestRepaint();
}

void CMainFrame::VisitChange(bool forward) {
  const std::optional<CRect> spot = m_view->VisitChangedSpot(forward);
  if (!spot) {
    QApplication::beep();
    return;
  }
  m_view->OnCommand(ID_ACTUAL_SIZE);
  SetStatusText(CString::Formatted("修正箇所 %d / %d", m_view->VisitedSpotNumber(), m_view->ChangedSpotCount()));
  // The spot in the middle of the view, as far as the picture's edges let it.
  const CPoint centre = spot->CenterPoint();
  const QSize client = m_viewWidget->viewport()->size();
  m_viewWidget->horizontalScrollBar()->setValue(centre.x - client.width() / 2);
  m_viewWidget->verticalScrollBar()->setValue(centre.y - client.height() / 2);
  RequestRepaint();
}

bool CMainFrame::HasPicture() const { return m_view->HasPicture() && g_pImage && g_pImage->PixelCount() != 0; }

void CMainFrame::OnCopy() {
  // The picture as shown, upright, at its own size; opaque.
  const CSize size = m_view->ShownSize();
  CPixelSurface surface(size.cx, size.cy);
  DrawOriented(*g_pImage, surface, 0, 0, 1.0, m_view->ShownOrientation());
  QImage image(size.cx, size.cy, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y) {
    const std::uint32_t* row = surface.Bits() + static_cast<std::size_t>(y) * size.cx;
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) line[x] = row[x] | 0xFF000000u;
  }
  QApplication::clipboard()->setImage(image);
}

bool CMainFrame::FullScreenShown() const { return isFullScreen(); }

void CMainFrame::OnFullScreen() {
  if (isFullScreen()) {
    if (m_maximizedBeforeFullScreen)
      showMaximized();
    else
      showNormal();
    return;
  }
  m_maximizedBeforeFullScreen = isMaximized();
  showFullScreen();
}

void CMainFrame::OnFilePrintSetup() {
  QPageSetupDialog dialog(&m_printer, this);
  dialog.exec();
}

bool CMainFrame::OpenDocumentFile(const QString& name) {
  // The framework works with full paths: the title, the recent list and the
  // backup folder all name the file the same way wherever it came from.
  const QString path = QFileInfo(name).absoluteFilePath();
  const bool opened = m_doc->OnOpenDocument(FromQString(path));
  // A file the view refused (no picture in it, a declined check) was not
  // opened, so it does not join the recent list.
  if (opened && m_view->LastLoadedPath() == FromQString(path)) AddToRecentFiles(FromQString(path));
  UpdateActions();
  m_viewWidget->viewport()->update();
  return opened;
}

void CMainFrame::OnFileOpen() {
  // The framework's own all-files filter first, the photographs beside it.
  const QString filters = Utf8("すべてのファイル (*);;JPEGﾌｧｲﾙ (*.jpg *.jpeg)");
  const QString path =
      QFileDialog::getOpenFileName(this, Utf8("開く"), FileDialogStartFolder(), filters);
  if (!path.isEmpty()) OpenDocumentFile(path);
}

QString CMainFrame::HelpFilePath() {
  const QString beside = QCoreApplication::applicationDirPath() + "/help/index.htm";
  if (QFileInfo::exists(beside)) return beside;
  return QCoreApplication::applicationDirPath() + "/" LUMISAN_HELP_FROM_PROGRAM "/index.htm";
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
  const int w = static_cast<int>(m_view->ShownSize().cx * g_dScale);
  const int h = static_cast<int>(m_view->ShownSize().cy * g_dScale);
  m_printSize = CSize(qMax(1, w), qMax(1, h));
  m_printing = true;
  const QImage image = m_viewWidget->Render(QSize(m_printSize.cx, m_printSize.cy));
  m_printing = false;
  QPainter painter(printer);
  const QRect page = painter.viewport();
  QSize size = image.size();
  size.scale(page.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRect(page.topLeft(), size), image);
}

