// The window itself: placement, the bars in a narrow window, and the
// program under a real window manager.
#include "shell/tests/shell_test_support.h"

#include <QPoint>

#include <optional>

#ifdef LUMISAN_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace {

TEST_F(ShellTest, WindowPlacementIsClampedAndSaved) {
  {
    QSettings settings("Orvanta", "Lumisan");
    settings.setValue("Window/Window size cx", 200);
    settings.setValue("Window/Window size cy", 200);
    settings.setValue("Window/Window pos x", 100000);
  }
  CMainFrame* frame = Start();
  // Stored sizes are the window's outer size, frame included.
  EXPECT_EQ(frame->frameGeometry().width(), 400);
  EXPECT_EQ(frame->frameGeometry().height(), 300);
  EXPECT_EQ(frame->pos().x(), 0);
  frame->resize(450, 350);
  const QSize outer = frame->frameGeometry().size();
  frame->close();
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("Window/Window size cx").toInt(), outer.width());
  EXPECT_EQ(settings.value("Window/Window size cy").toInt(), outer.height());
  // Closing also wrote the view's settings.
  EXPECT_EQ(settings.value("Settings/m_nMethod").toInt(), kMethodMedian);
  EXPECT_EQ(settings.value("Save/m_nJpegQuality").toInt(), 85);
}

// In a narrow window the method bar takes a row of its own, so the method
// box stays in sight; a wide one puts it back beside the toolbar.
TEST_F(ShellTest, MethodBarWrapsInANarrowWindow) {
  CMainFrame* frame = Start();
  auto* toolBar = frame->findChild<QToolBar*>("toolbar128");
  QWidget* methodBar = frame->MethodBox()->parentWidget();
  for (int width : {1000, 400, 1000}) {
    SCOPED_TRACE(width);
    frame->resize(width, 500);
    QTest::qWait(20);
    const bool narrow = toolBar->sizeHint().width() + methodBar->sizeHint().width() > width;
    EXPECT_EQ(methodBar->y() > toolBar->y(), narrow);
    EXPECT_TRUE(frame->MethodBox()->isVisible());
    const QRect box(frame->MethodBox()->mapTo(frame, QPoint(0, 0)), frame->MethodBox()->size());
    EXPECT_TRUE(frame->rect().contains(box)) << box.x() << " " << box.right();
  }
}

// Under a real window manager, which adds its frame after the window is
// mapped and maximises windows itself: what a run saves is where the next
// run puts the window, so it stays where the user left it however often
// the program starts; a maximised window comes back maximised and keeps
// its normal rectangle apart; a stored rectangle hanging off the screen
// comes back wholly on it.
TEST(ProgramProcess, WindowPlacementComesBackAsSavedUnderAWindowManager) {
  for (const char* tool : {"/usr/bin/Xvfb", "/usr/bin/openbox", "/usr/bin/xprop"})
    if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  int displayPipe[2];
  ASSERT_EQ(::pipe(displayPipe), 0);
  const pid_t server = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(displayPipe[1]),
                              "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                             {});
  ::close(displayPipe[1]);
  char number[16] = {};
  const ssize_t got = ::read(displayPipe[0], number, sizeof number - 1);
  ::close(displayPipe[0]);
  ASSERT_GT(got, 0);
  const std::string displayName = ":" + std::string(number, std::strcspn(number, "\n"));
  const std::string display = "DISPLAY=" + displayName;
  CTempFolder home;
  const pid_t wm = Spawn({"/usr/bin/openbox"}, {display, "HOME=" + home.Path()});
  QTest::qWait(500);

  const std::string photo = home.File("photo.jpg");
  fs::copy_file(LUMISAN_SAMPLE, photo);
  const std::string conf = home.File("Orvanta/Lumisan.conf");
  struct Stored {
    int left, top, width, height, maximized;
  };
  const auto store = [&](const Stored& p) {
    QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
    settings.setValue("Window/Window pos x", p.left);
    settings.setValue("Window/Window pos y", p.top);
    settings.setValue("Window/Window size cx", p.width);
    settings.setValue("Window/Window size cy", p.height);
    settings.setValue("Window/Window maximized", p.maximized);
  };
  // The window manager asked to maximise (add) or restore (remove) the
  // window, as its title bar's button does.
  const auto maximise = [&](unsigned long window, bool add) {
#ifdef LUMISAN_HAVE_X11
    Display* x = XOpenDisplay(displayName.c_str());
    ASSERT_NE(x, nullptr);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = add ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(x, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(x);
    XCloseDisplay(x);
    QTest::qWait(1000);
#else
    (void)window;
    (void)add;
#endif
  };
  // The window moved to a client position, as a drag of its title bar does.
  const auto moveWindow = [&](unsigned long window, int x, int y) {
#ifdef LUMISAN_HAVE_X11
    Display* d = XOpenDisplay(displayName.c_str());
    ASSERT_NE(d, nullptr);
    XMoveWindow(d, window, x, y);
    XFlush(d);
    XCloseDisplay(d);
    QTest::qWait(1000);
#else
    (void)window;
    (void)x;
    (void)y;
#endif
  };
  // One run of the program; what it saved, and the window manager's state
  // of its window while it ran. toggle: 0 leaves the window as it comes, 1
  // maximises it, -1 restores it; moved: moved there first.
  const auto run = [&](std::string* state, int toggle = 0, std::optional<QPoint> moved = std::nullopt) {
    {
      QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
      settings.remove("Recent File List");
    }
    const pid_t program =
        Spawn({LUMISAN_PROGRAM, photo},
              {display, "QT_QPA_PLATFORM=xcb", "HOME=" + home.Path(), "LUMISAN_HOME=" + home.Path(),
               "XDG_CONFIG_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path()});
    // The recent list is written once the photo is open; the window is
    // framed soon after.
    for (int i = 0; i < 200 && ReadBytes(conf).find("File1=") == std::string::npos; ++i)
      QTest::qWait(50);
    QTest::qWait(1000);
    const std::string active = Capture("xprop -display " + displayName + " -root _NET_ACTIVE_WINDOW");
    const std::size_t id = active.find("0x");
    if (id != std::string::npos) {
      const std::string window = active.substr(id, active.find_first_of(", \n", id) - id);
      if (moved) moveWindow(std::stoul(window, nullptr, 16), moved->x(), moved->y());
      if (toggle != 0) maximise(std::stoul(window, nullptr, 16), toggle > 0);
      *state = Capture("xprop -display " + displayName + " -id " + window + " _NET_WM_STATE");
    }
    Stop(program);
    QSettings settings(QString::fromStdString(conf), QSettings::IniFormat);
    return Stored{settings.value("Window/Window pos x").toInt(), settings.value("Window/Window pos y").toInt(),
                  settings.value("Window/Window size cx").toInt(), settings.value("Window/Window size cy").toInt(),
                  settings.value("Window/Window maximized").toInt()};
  };
  const auto expectStored = [](const Stored& got, const Stored& want) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.maximized, want.maximized);
  };

  store({120, 90, 640, 480, 0});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    std::string state;
    expectStored(run(&state), {120, 90, 640, 480, 0});
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
  }
  // Quitting a maximised window keeps the normal rectangle.
  store({120, 90, 640, 480, 1});
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i + 10);
    std::string state;
    expectStored(run(&state), {120, 90, 640, 480, 1});
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  }
#ifdef LUMISAN_HAVE_X11
  // Restored by the user: the rectangle it had, frame included (it got it
  // before the window manager framed it).
  {
    std::string state;
    expectStored(run(&state, -1), {120, 90, 640, 480, 0});
    EXPECT_EQ(state.find("MAXIMIZED"), std::string::npos) << state;
  }
  // Maximised by the user while it runs, then quit.
  {
    std::string state;
    expectStored(run(&state, 1), {120, 90, 640, 480, 1});
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  }
  // Moved by the user, then maximised and quit: the place it was moved to,
  // whether the window manager says "maximised" before or after the new size.
  {
    std::string state;
    store({120, 90, 640, 480, 0});
    const Stored movedOnly = run(&state, 0, QPoint(400, 300));
    EXPECT_NE(movedOnly.left, 120);
    store({120, 90, 640, 480, 0});
    expectStored(run(&state, 1, QPoint(400, 300)), {movedOnly.left, movedOnly.top, 640, 480, 1});
    EXPECT_NE(state.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << state;
  }
#endif
  // Hanging over the right and bottom edges: moved in as far as it takes.
  store({1000, 900, 640, 480, 0});
  std::string state;
  expectStored(run(&state), {1280 - 640, 1024 - 480, 640, 480, 0});
  Stop(wm);
  Stop(server);
}

}  // namespace
