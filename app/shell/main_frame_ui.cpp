// The main frame as the core's user interface (message boxes, wait cursor,
// progress, status text) and as the host of the view's controller.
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
#include "shell/find_defects_dialog.h"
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
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QWindow>

#include <span>

namespace {

// Columns a text takes in the status pane: CJK characters are double width.
int StatusColumns(const QString& text) {
  // Counted per UTF-16 unit: ASCII and the half-width forms U+FF61 to U+FF9F take one column,
  // everything else two. "JPG保存" gives 3 + 4 = 7 columns, which SetStatusText turns into 42
  // pixels.
  int columns = 0;
  for (QChar c : text) columns += c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 1 : 2;
  return columns;
}

}  // namespace


// ---------------------------------------------------------------------------
// CUserInterface

bool CMainFrame::AskYesNo(const CString& text) {
  // An installed handler answers in place of the message box, so no window opens. Its first
  // argument is true for a question and false for a plain message.
  if (m_messageHandler) return m_messageHandler(true, ToQString(text));
  return QMessageBox::question(this, "Lumisan", ToQString(text), QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

YesNoCancel CMainFrame::AskYesNoCancel(const CString& text) {
  // The three-way handler comes first because the plain one returns a bool: through that one the
  // answer is Yes or No, and Cancel cannot occur.
  if (m_yesNoCancelHandler) return m_yesNoCancelHandler(ToQString(text));
  if (m_messageHandler)
    return m_messageHandler(true, ToQString(text)) ? YesNoCancel::Yes : YesNoCancel::No;
  switch (QMessageBox::question(this, "Lumisan", ToQString(text),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return YesNoCancel::Yes;
    case QMessageBox::No: return YesNoCancel::No;
    // Closing the box or pressing Escape also ends here, since the box has a Cancel button.
    default: return YesNoCancel::Cancel;
  }
}

void CMainFrame::ShowMessage(const CString& text) {
  if (m_messageHandler) {
    m_messageHandler(false, ToQString(text));
    return;
  }
  QMessageBox::information(this, "Lumisan", ToQString(text));
}

// Qt stacks override cursors, so every call needs its own EndWaitCursor; with one missing, the
// wait cursor stays on.
void CMainFrame::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void CMainFrame::EndWaitCursor() { QApplication::restoreOverrideCursor(); }

// Pending input and timers are handled before this returns, so slots may run in the middle of the
// caller's work and change state it relies on.
void CMainFrame::ProcessPendingEvents() { QCoreApplication::processEvents(); }

void CMainFrame::SetProgress(int percent) {
  // 100 empties the bar instead of leaving it full: 99 shows as 99, 100 and above as 0. Calls
  // without a progress bar do nothing.
  if (m_progress) m_progress->setValue(percent < 100 ? percent : 0);
}

void CMainFrame::SetStatusText(const CString& text) {
  m_statusText = ToQString(text);
  // An empty text asks for 20 * 6 = 120 pixels, so the pane keeps a visible width.
  const int columns = m_statusText.isEmpty() ? kEmptyStatusColumns : StatusColumns(m_statusText);
  // The cast is unchecked: m_statusPane has to be created as a CStatusPane.
  static_cast<CStatusPane*>(m_statusPane)->SetPreferredWidth(kStatusPixelsPerColumn * columns);
  m_statusPane->setText(m_statusText);
  m_messagePane->setText(m_statusText);
  // repaint() draws at once, where update() would wait for the event loop; the text therefore
  // appears even if the caller goes straight on with long work.
  m_statusPane->repaint();
}

void CMainFrame::RequestRepaint() {
  // update() merely queues the painting, so several requests in a row can end in one paint.
  m_viewWidget->viewport()->update();
  UpdateViewInfo();
}

// ---------------------------------------------------------------------------
// CViewHost

CSize CMainFrame::GetClientSize() const {
  // A print is a client area of the picture's own size.
  return m_printing ? m_printSize : m_viewWidget->ClientSize();
}

void CMainFrame::SetScrollSizes(CSize total) { m_viewWidget->SetScrollSizes(total); }

CPoint CMainFrame::GetScrollPosition() const {
  // Printing ignores the window's scrolling: with the origin at (0, 0) and GetClientSize giving
  // m_printSize, the print covers the whole picture.
  return m_printing ? CPoint(0, 0) : m_viewWidget->ScrollPosition();
}

void CMainFrame::ScrollToOrigin() { m_viewWidget->ScrollToOrigin(); }

void CMainFrame::ScrollTo(CPoint position) { m_viewWidget->ScrollTo(position); }

bool CMainFrame::GetPointerPosition(CPoint* position) const {
  // During a print there is no pointer: the result is false and *position stays as it was.
  return !m_printing && m_viewWidget->PointerPosition(position);
}

void CMainFrame::SelectMethodName(const CString& name) {
  const int index = m_methodBox->findText(ToQString(name));
  // findText gives -1 for a name that is not in the box, and the current choice then stays. A real
  // change of index makes the box emit its change signals, as a choice by hand does.
  if (index >= 0) m_methodBox->setCurrentIndex(index);
}

void CMainFrame::RefreshTitle() {
  // Unsaved changes show as "*" after the name, as Linux programs show them.
  const bool unsaved = m_view && m_view->HasUnsavedChanges();
  // Without a view the title carries no mark.
  setWindowTitle(ToQString(g_csTitle) + (unsaved ? "*" : ""));
}

void CMainFrame::AddToRecentFiles(const CString& path) {
  m_recentFiles->Add(ToQString(path));
  ScheduleRecentMenuRebuild();
}

bool CMainFrame::AskSaveFileName(const CString& folder, const CString& name, CString* chosen) {
  QFileDialog dialog(this, Utf8("ファイルの保存"), ToQString(folder));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(JpegFileFilters());
  // Added to a typed name that has no suffix of its own.
  dialog.setDefaultSuffix("JPG");
  dialog.selectFile(ToQString(name));
  dialog.setObjectName("saveFileDialog");
  // *chosen is written only after this test, so a cancelled dialog leaves the caller's value
  // alone.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  *chosen = FromQString(dialog.selectedFiles().first());
  return true;
}

bool CMainFrame::EditGeneralSettings(GeneralSettings* values) {
  // The sheet lives for this one call and works on the frame's profile; the caller learns the
  // outcome from the returned bool.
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
  // Built at first use and kept for later calls, with the frame as parent; the work guard is
  // therefore set just once.
  if (!m_registration) {
    m_registration = new CRegistrationDialog(m_view.get(), this);
    // The dialog's own work and the frame's exclude each other.
    m_registration->SetWorkGuard([this](const std::function<void()>& work) { return RunWork(work); });
  }
  // The kept dialog may still hold the path of its last use, so it is cleared before the window is
  // shown. raise() brings forward a dialog that was already open behind others.
  m_registration->ClearPath();
  m_registration->show();
  m_registration->raise();
  m_registration->InitDialog();
}

void CMainFrame::OnFindDefects() {
  CFindDefectsDialog dialog(m_view.get(), this);
  // exec() returns when the dialog is closed, so the dialog can live on the stack.
  dialog.exec();
}

void CMainFrame::SaveWithExif(const CString& destination) {
  const SaveReport report = m_view->SaveAsking(destination);
  // An outcome that is neither saved nor failed passes without any message, and the status text
  // stays as it was.
  if (report.Saved())
    SetStatusText(DescribeSave(report));
  else if (report.outcome == SaveReport::Outcome::Failed)
    UserInterface().ShowMessage("Write Error");
}
