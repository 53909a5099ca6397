// What the shell's tests share: the real main window on the offscreen
// platform, driven through its actions and widgets as a user would, and
// child programs under a display of their own.
#pragma once

#include "core/app_state.h"
#include "core/testing/temp_folder.h"
#include "document/commands.h"
#include "document/lumisan_view.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "shell/about_dialog.h"
#include "shell/lumisan_app.h"
#include "shell/main_frame.h"
#include "shell/registration_dialog.h"
#include "shell/setup_sheet.h"
#include "shell/static_link.h"
#include "shell/view_widget.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One program per test: its own settings file and program folder.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt fixes the settings folder once per process (main() points it into a
    // temporary folder), so each test starts from an empty profile instead.
    QSettings("Orvanta", "Lumisan").clear();
    ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
    // Saving keeps a copy of the EXIF block in the private temporary folder.
    ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    g_csFilePath.Empty();
    g_dScale = 1.0;
    photo = folder.File("photo.jpg");
    fs::copy_file(LUMISAN_SAMPLE, photo);
    fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override {
    app.reset();
    ::unsetenv("XDG_RUNTIME_DIR");
  }

  CMainFrame* Start(QStringList arguments = {}) {
    app = std::make_unique<CLumisanApp>();
    arguments.prepend("lumisan");
    EXPECT_TRUE(app->InitInstance(arguments));
    CMainFrame* frame = app->MainFrame();
    frame->SetMessageHandler([this](bool question, const QString& text) {
      messages << text;
      return question ? answerYes : true;
    });
    EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    return frame;
  }

  static void Trigger(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    QAction* action = frame->Actions(id).value(0);
    ASSERT_NE(action, nullptr) << id;
    action->trigger();
  }
  static bool Enabled(CMainFrame* frame, UINT id) {
    frame->UpdateActions();
    return frame->Actions(id).value(0)->isEnabled();
  }

  CTempFolder folder;
  std::string photo;
  std::unique_ptr<CLumisanApp> app;
  QStringList messages;
  bool answerYes = true;
};

// Navigation as in photo viewers: wheel, zoom steps, dragging.
class NavigationTest : public ShellTest {
 protected:
  // The photograph at actual size in a window smaller than it.
  CMainFrame* StartSmall() {
    CMainFrame* frame = Start({QString::fromStdString(photo)});
    frame->resize(360, 300);
    QTest::qWait(20);
    Trigger(frame, ID_ACTUAL_SIZE);
    return frame;
  }
  static QWidget* Viewport(CMainFrame* frame) { return frame->ViewWidget()->viewport(); }
  static void Wheel(CMainFrame* frame, QPoint at, int angle, Qt::KeyboardModifiers modifiers = {}) {
    QWidget* viewport = Viewport(frame);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
  }
  static void Mouse(CMainFrame* frame, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
    QWidget* viewport = Viewport(frame);
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, at, viewport->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  }
  // The picture point (in picture pixels) under a window point.
  static QPointF PictureAt(CMainFrame* frame, QPoint at) {
    const CPoint origin = frame->View()->Geometry().Origin();
    return QPointF((at.x() - origin.x) / g_dScale, (at.y() - origin.y) / g_dScale);
  }
  static QString Pane(CMainFrame* frame, const char* name) {
    return frame->findChild<QLabel*>(name)->text();
  }
};

// A child process with its own environment; the strings are prepared
// before fork, so the child only calls exec.
inline pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

// What a shell command prints, or "" when it cannot run.
inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}
