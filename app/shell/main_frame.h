// CMainFrame: the program's one top-level window. Its rooms:
// - main_frame.cpp: the window itself: the method bar, the status bar's
//   panes, placement, key and window events, closing;
// - main_frame_commands.cpp: the one table of commands, the menu and
//   toolbars built from it (CreateMenus, CreateToolBar), the one place that
//   decides every action's enabled and checked state (UpdateActions), and
//   the frame's own handlers;
// - main_frame_ui.cpp: the Qt side of the core's user interface and of the
//   view's host (message boxes, cursor, progress, status, dialogs).
#pragma once

// moc cannot parse the C++20 standard headers these pull in; it needs none
// of their declarations.
#ifndef Q_MOC_RUN
#include "core/user_interface.h"
#include "document/commands.h"
#include "document/view_host.h"
#include "shell/window_placement.h"
#endif

#include <QMainWindow>
#include <QPrinter>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>

class CLumisanDoc;
class CLumisanView;
class CLumisanViewWidget;
class CQSettingsProfile;
class CRecentFileList;
class CRegistrationDialog;
class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

class CMainFrame : public QMainWindow, public CUserInterface, public CViewHost {
  Q_OBJECT
 public:
  CMainFrame(CQSettingsProfile* profile, CRecentFileList* recentFiles, QWidget* parent = nullptr);
  ~CMainFrame() override;

  // The framework's open of a file (command line, open dialog, recent list).
  bool OpenDocumentFile(const QString& name);
  // Runs a command by its id, as a menu, toolbar button or accelerator does.
  void RunCommand(UINT id);
  void UpdateActions();
  // True while a command, an open or the registration dialog is at work.
  bool IsWorking() const;
  // Runs work that reaches the core unless other work is under way (which
  // may be letting events through); false when it was refused.
  bool RunWork(const std::function<void()>& work);
  // Prints what the view draws, from the picture's origin, fitted to the page.
  void PrintOn(QPrinter* printer);

  // Writes the view's settings and the placement; every normal way out of the
  // program comes through here.
  void SaveState();

  // CUserInterface
  bool AskYesNo(const CString& text) override;
  YesNoCancel AskYesNoCancel(const CString& text) override;
  void ShowMessage(const CString& text) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  void ProcessPendingEvents() override;
  void SetProgress(int percent) override;
  void SetStatusText(const CString& text) override;
  void RequestRepaint() override;

  // CViewHost
  CSize GetClientSize() const override;
  void SetScrollSizes(CSize total) override;
  CPoint GetScrollPosition() const override;
  void ScrollToOrigin() override;
  void ScrollTo(CPoint position) override;
  bool GetPointerPosition(CPoint* position) const override;
  void SelectMethodName(const CString& name) override;
  void RefreshTitle() override;
  void AddToRecentFiles(const CString& path) override;
  bool AskSaveFileName(const CString& folder, const CString& name, CString* chosen) override;
  bool EditGeneralSettings(GeneralSettings* values) override;
  bool ChooseRegisteredModel(const std::vector<CString>& models, CString* name) override;
  bool ChooseDarkFrame(DarkFrameChoice* choice) override;
  void ShowRegistrationDialog() override;
  // The view's save with the question about a photograph replaced on
  // disk (CLumisanView::SaveAsking); the report goes to the status bar, a
  // failure to "Write Error".
  void SaveWithExif(const CString& destination) override;

  // Seams for tests: message boxes and the desktop's opening of files and
  // addresses. A message handler gets (question?, text) and returns Yes.
  using MessageHandler = std::function<bool(bool question, const QString& text)>;
  void SetMessageHandler(MessageHandler handler) { m_messageHandler = std::move(handler); }
  // Three-way questions; without one they go to the message handler (Yes or
  // No) when that is set.
  using YesNoCancelHandler = std::function<YesNoCancel(const QString& text)>;
  void SetYesNoCancelHandler(YesNoCancelHandler handler) {
    m_yesNoCancelHandler = std::move(handler);
  }
  using UrlOpener = std::function<bool(const QUrl&)>;
  void SetUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }

  CLumisanView* View() const { return m_view.get(); }
  CLumisanDoc* Document() const { return m_doc.get(); }
  CLumisanViewWidget* ViewWidget() const { return m_viewWidget; }
  QComboBox* MethodBox() const { return m_methodBox; }
  QProgressBar* Progress() const { return m_progress; }
  CRegistrationDialog* RegistrationDialog() const { return m_registration; }
  QMenu* RecentMenu() const { return m_recentMenu; }
  // The one table of commands (main_frame_p.h): id, menu text, keys,
  // toolbar label and image, who serves it.
  struct FrameCommand;
  static std::span<const FrameCommand> Commands();
  // The menu or toolbar actions of a command.
  QList<QAction*> Actions(UINT id) const;
  QString StatusText() const { return m_statusText; }
  // The help file's path.
  static QString HelpFilePath();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  // The row of a command; null for ids the frame does not know.
  static const FrameCommand* FindCommand(UINT id);
  QAction* MakeAction(const FrameCommand& command, const QString& text);
  // The one action of every command with a menu text, made before the
  // menus and bars that show it.
  void CreateActions();
  QAction* Action(UINT id) const;
  void CreateMenus();
  void CreateToolBar();
  void CreateMethodBar();
  void CreateInspectionBar();
  void CreateStatusBar();
  // The picture's size and the zoom level, beside the status bar's panes.
  void CreateViewInfoPanes(QStatusBar* bar);
  void UpdateViewInfo();
  void RebuildRecentMenu();
  void ScheduleRecentMenuRebuild();
  CommandState QueryCommand(const FrameCommand& command) const;
  void Dispatch(const FrameCommand& command);
  // A bar by its id: the toolbar, the method bar or the status bar.
  QWidget* Bar(UINT id) const;
  bool BarShown(UINT id) const;
  void ToggleBar(UINT id);
  // A bar of the top row starts a row of its own when the window is too
  // narrow to show it beside the ones before it, as docked bars wrap,
  // rather than hiding the method box behind the toolbar's extension button.
  void WrapBars();

  // The frame's own command handlers and check rules.
  void OnFileNew();
  void OnFileOpen();
  void OnFilePrint() { Print(false); }
  void OnFilePrintPreview() { Print(true); }
  void OnFilePrintSetup();
  void OnAppExit() { close(); }
  void OnViewToolBar() { ToggleBar(AFX_IDW_TOOLBAR); }
  void OnViewStatusBar() { ToggleBar(AFX_IDW_STATUS_BAR); }
  bool ToolBarShown() const { return BarShown(AFX_IDW_TOOLBAR); }
  bool StatusBarShown() const { return BarShown(AFX_IDW_STATUS_BAR); }
  void OnShowOriginal();
  bool CanShowOriginal() const;
  bool OriginalToggled() const { return m_originalToggled; }
  void HoldOriginal(bool held);
  void ShowOriginalIfAsked();
  void OnNextChange() { VisitChange(true); }
  void OnPrevChange() { VisitChange(false); }
  bool CanVisitChanges() const;
  // At actual size, with the next (or previous) changed spot in the middle.
  void VisitChange(bool forward);
  bool HasPicture() const;
  void OnCopy();
  void OnFullScreen();
  bool FullScreenShown() const;
  void OnInfoPanel();
  bool InfoPanelShown() const;
  void CreateInfoPanel();
  void UpdateInfoPanel();
  // The pointer's pane: the stored pixel under it and its colour.
  void UpdatePointerPane();
  void OnHelp();
  void OnHomePage();
  void OnAbout();
  void OnFindDefects();
  void Print(bool preview);
  void OnMethodBoxActivated(int index);
  void OnMethodBoxEdited(const QString& text);
  void RestoreWindowPlacement();
  void ApplyWindowPlacement();
  QSize FrameSize() const;
  // Maximised or full screen: the normal rectangle is elsewhere.
  bool Zoomed() const;
  void NoteNormalFrame();
  void SaveWindowPlacement();

  CQSettingsProfile* m_profile;
  CRecentFileList* m_recentFiles;
  std::unique_ptr<CLumisanView> m_view;
  std::unique_ptr<CLumisanDoc> m_doc;
  CLumisanViewWidget* m_viewWidget = nullptr;
  QComboBox* m_methodBox = nullptr;
  QProgressBar* m_progress = nullptr;  // created when the frame is first shown
  QWidget* m_progressPane = nullptr;   // pane 110
  QLabel* m_statusPane = nullptr;      // pane 111
  QLabel* m_messagePane = nullptr;     // pane index 2
  QLabel* m_pictureSizePane = nullptr;
  QLabel* m_zoomPane = nullptr;
  QLabel* m_pointerPane = nullptr;
  QDockWidget* m_infoPanel = nullptr;
  std::map<QString, QLabel*> m_infoValues;  // by row name
  QMenu* m_recentMenu = nullptr;
  CRegistrationDialog* m_registration = nullptr;
  std::multimap<UINT, QAction*> m_actions;
  std::map<UINT, QWidget*> m_bars;
  QString m_statusText;
  QPrinter m_printer;
  bool m_printing = false;
  CSize m_printSize{1, 1};  // the client area while printing
  // The placement being restored, until the window manager has framed the
  // window, and the frame size it was applied with.
  std::optional<WindowPlacement> m_placement;
  QSize m_frameSize;
  // The outer rectangle of the normal (not maximised) window, and the one
  // before it, which a maximising window manager's early resize may have
  // replaced.
  QRect m_normalFrame;
  QRect m_previousNormalFrame;
  bool m_maximizedBeforeFullScreen = false;
  bool m_normalFrameUnframed = false;  // restored maximised, frame not yet known
  int m_workDepth = 0;
  bool m_revertingMethodText = false;
  bool m_originalToggled = false;  // the toolbar's and menu's toggle
  bool m_originalHeld = false;     // B held down
  MessageHandler m_messageHandler;
  YesNoCancelHandler m_yesNoCancelHandler;
  UrlOpener m_urlOpener;
};
