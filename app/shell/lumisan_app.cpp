#include "shell/lumisan_app.h"

#include "core/app_state.h"
#include "defects/map_relocation.h"
#include "document/lumisan_view.h"
#include "shell/about_dialog.h"
#include "shell/main_frame.h"
#include "shell/qsettings_profile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr const char* kRecentSection = "Recent File List";

// The interface is Japanese whatever the user's locale, so Qt's own texts
// (file dialogs, the Yes/No of questions) are too. Without the translation
// files they stay English and nothing else changes.
// The Japanese key names misspell one key the menus show ("Backspae");
// installed after them, this answers for it first.
class CKeyNameCorrection : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* disambiguation,
                    int n) const override {
    (void)disambiguation;
    (void)n;
    if (context && source && qstrcmp(context, "QShortcut") == 0 && qstrcmp(source, "Backspace") == 0)
      return QString::fromLatin1(source);
    return QString();
  }
};

void InstallJapaneseQtTexts() {
  static QTranslator* translator = nullptr;
  if (translator) return;
  translator = new QTranslator(qApp);
  if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator);
    QCoreApplication::installTranslator(new CKeyNameCorrection(qApp));
  }
}

// The signal handler may only write to a descriptor; the event loop reads
// the other end and quits.
int g_signalSocket[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signalSocket[1], &byte, 1);
}
}  // namespace

void QuitOnTerminationSignals() {
  if (g_signalSocket[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalSocket) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalSocket[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte;
    [[maybe_unused]] const ssize_t read = ::read(g_signalSocket[0], &byte, 1);
    // At once: no window is asked to close (nobody may be there to answer
    // the save question); aboutToQuit still writes the settings.
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

void CRecentFileList::Load() {
  m_files.clear();
  for (int i = 1; i <= kSize; ++i) {
    const CString file = m_profile->GetProfileString(kRecentSection, CString::Formatted("File%d", i), "");
    if (!file.IsEmpty()) m_files << QString::fromUtf8(file.c_str());
  }
}

void CRecentFileList::Save() {
  for (int i = 1; i <= kSize; ++i) {
    const QString file = i <= m_files.size() ? m_files[i - 1] : QString();
    m_profile->WriteProfileString(kRecentSection, CString::Formatted("File%d", i), FromQString(file));
  }
}

QString CRecentFileList::LastFolder() const {
  for (const QString& file : m_files) {
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir()) return folder;
  }
  return {};
}

QString FileDialogStartFolder() {
  // Read afresh: the list is written back at every open.
  CQSettingsProfile profile;
  CRecentFileList recent(&profile);
  recent.Load();
  const QString folder = recent.LastFolder();
  return folder.isEmpty() ? QDir::homePath() : folder;
}

void CRecentFileList::Add(const QString& path) {
  m_files.removeAll(path);
  m_files.prepend(path);
  while (m_files.size() > kSize) m_files.removeLast();
  Save();
}

void CRecentFileList::Remove(const QString& path) {
  m_files.removeAll(path);
  Save();
}

CLumisanApp::CLumisanApp() : m_recentFiles(&m_profile) { g_dScale = 1.0; }

CLumisanApp::~CLumisanApp() = default;

bool CLumisanApp::InitInstance(const QStringList& arguments) {
  QApplication::setApplicationName("Lumisan");
  QApplication::setOrganizationName("Orvanta");
  // Lets the desktop match the window to its launcher and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral(LUMISAN_APP_ID));
  QApplication::setWindowIcon(ProgramIcon());
  InstallJapaneseQtTexts();
  m_recentFiles.Load();
  // Before the view loads the selected map.
  const CString relocated = MapRelocationNotice(MoveMapsFromExecutableFolder());
  m_frame = std::make_unique<CMainFrame>(&m_profile, &m_recentFiles);
  // A normal quit that does not close the window first (session end, quit
  // signal) still writes the settings back.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, m_frame.get(), [this] { m_frame->SaveState(); });
  // The first "--" ends the options (main() has refused unknown ones): it
  // is no file, the words after it are, whatever they look like.
  QStringList files = arguments.mid(1);
  if (const qsizetype end = files.indexOf("--"); end >= 0) files.removeAt(end);
  if (!files.isEmpty()) {
    // Several files (the file manager's "Open with"): the first opens and
    // the user browses among those given.
    if (files.size() > 1) {
      std::vector<CString> given;
      for (const QString& file : files) given.push_back(FromQString(QFileInfo(file).absoluteFilePath()));
      m_frame->View()->SetBrowseList(std::move(given));
    }
    m_frame->OpenDocumentFile(files.first());
  }
  m_frame->show();
  if (!relocated.IsEmpty())
    QTimer::singleShot(0, m_frame.get(), [this, relocated] { m_frame->ShowMessage(relocated); });
  return true;
}
