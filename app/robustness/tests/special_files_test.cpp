// Files that are not what their names say: a FIFO (or another special file)
// under the name of a map, a photograph or a dark frame.
#include "robustness_support.h"

#include "defects/defect_map.h"
#include "document/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>

namespace robustness {
namespace {

// Runs work and reports whether it had to be released from an open of the
// FIFO at fifo: each time it has been waiting a while, a writer opens and
// closes the FIFO, which ends the wait with an empty read. A reader that
// never blocks needs no release.
int ReleasesNeeded(const std::string& fifo, const std::function<void()>& work) {
  std::future<void> done = std::async(std::launch::async, work);
  int releases = 0;
  while (done.wait_for(std::chrono::milliseconds(1500)) == std::future_status::timeout) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ++releases;
  }
  done.get();
  return releases;
}

bool AnyMessageContains(const CScriptedUserInterface& ui, const std::string& text) {
  for (const std::string& message : ui.Messages())
    if (message.find(text) != std::string::npos) return true;
  return false;
}

TEST(SpecialFiles, AFifoNamedLikeAMapIsRefusedAtStartUpWithTheDamagedMapNotice) {
  CProgramFixture f;
  const std::string fifo = f.Home() + "/Cam-64x48.ccd";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  f.profile.WriteProfileString("CCD", "m_csCCDModelSize", "Cam-64x48");
  EXPECT_EQ(ReleasesNeeded(fifo, [&] { f.Create(); }), 0);
  EXPECT_TRUE(AnyMessageContains(f.ui, "は壊れているため読み込めませんでした")) << ::testing::PrintToString(f.ui.Messages());
}

TEST(SpecialFiles, AFifoOpenedAsAPhotographOrUsedAsADarkFrameIsRefused) {
  struct Case {
    const char* what;
    int method;
    bool fifoIsDarkFrame;
    const char* notice;
  };
  for (const Case& c : {Case{"photograph", kMethodMedian, false, "を読み込めませんでした"},
                        Case{"dark frame", kMethodDarkFrame, true, "ダークフレーム画像を読み込めませんでした"}}) {
    SCOPED_TRACE(c.what);
    CProgramFixture f;
    const std::string fifo = f.File("special.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    f.profile.WriteProfileInt("Settings", "m_nMethod", c.method);
    f.profile.WriteProfileInt("Check", "m_bCCD_ModelCheck", 0);
    f.profile.WriteProfileInt("Check", "m_bCCD_SizeCheck", 0);
    f.profile.WriteProfileString("DarkFrame", "m_csDarkFrameFileName", fifo.c_str());
    f.profile.WriteProfileString("DarkFrame", "m_csDarkFrameModel", "E4600");
    f.Create();
    g_csFilePath = c.fifoIsDarkFrame ? f.Photo("photo.jpg") : CString(fifo);
    EXPECT_EQ(ReleasesNeeded(fifo,
                             [&] {
                               f.view->OpenCurrentFile();
                               if (c.fifoIsDarkFrame) f.Command(ID_RUN);
                             }),
              0);
    EXPECT_TRUE(AnyMessageContains(f.ui, c.notice)) << ::testing::PrintToString(f.ui.Messages());
    EXPECT_FALSE(g_bModified);
  }
}

}  // namespace
}  // namespace robustness
