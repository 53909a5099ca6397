/*
 * Exercises CMapsLock between processes and within one. A forked child takes the lock, reports the
 * result over one pipe and keeps its hold until the parent closes the other pipe; most of the
 * tests then try locks of their own against that child and check the outcome, the holder named and
 * the failure given. The last test puts a failing flock in place of the real one.
 */
#include "defects/maps_lock.h"

#include "defect_test_support.h"

#include <sys/wait.h>
#include <cerrno>
#include <vector>
#include <unistd.h>

namespace {

using Kind = CMapsLock::Kind;

// Another process holding the maps lock of the given kind until Release():
// flock locks of one process do not exclude each other the way ours must.
class CLockingProcess {
 public:
  explicit CLockingProcess(Kind kind) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);  // else the wait below never sees the end of the pipe
      CMapsLock lock(kind);
      char byte = lock.Acquire(0, false) ? 'y' : 'n';
      // The child waits here until the parent closes its end: read then returns 0, which is not an
      // error. Leaving by _exit runs no destructors or exit handlers copied from the test program
      // by fork.
      if (::write(ready[1], &byte, 1) != 1 || ::read(release[0], &byte, 1) < 0) ::_exit(1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte = 0;
    // The parent has closed its own copy of the write end by now, so a child that dies before
    // answering makes read return 0 and m_locked stays false instead of the parent waiting
    // forever.
    m_locked = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
    m_release = release[1];
  }
  ~CLockingProcess() { Release(); }

  bool Locked() const { return m_locked; }
  pid_t Pid() const { return m_pid; }
  void Release() {
    // The pipe must be closed before waitpid, since the child ends only when its read does; the
    // other order would hang. Both members are reset so that the destructor can call this again
    // after a test has.
    if (m_release >= 0) ::close(m_release);
    m_release = -1;
    if (m_pid > 0) ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

 private:
  pid_t m_pid = -1;
  int m_release = -1;
  bool m_locked = false;
};

TEST(MapsLock, RegistrationExcludesReadersAndOtherRegistrationsAcrossProcesses) {
  struct Case {
    Kind held;
    Kind wanted;
    bool excluded;
  };
  for (const Case& c : {Case{Kind::Registering, Kind::Reading, true}, Case{Kind::Reading, Kind::Registering, true},
                        Case{Kind::Registering, Kind::Registering, true}, Case{Kind::Reading, Kind::Reading, false}}) {
    SCOPED_TRACE(::testing::Message() << "held " << int(c.held) << ", wanted " << int(c.wanted));
    DefectTestBench bench;
    CLockingProcess other(c.held);
    ASSERT_TRUE(other.Locked());
    CMapsLock lock(c.wanted);
    EXPECT_EQ(lock.Acquire(100, false), !c.excluded);
    other.Release();
    // In the Reading and Reading case this lock is already held, so here a repeated Acquire on the
    // same object must succeed too.
    EXPECT_TRUE(lock.Acquire(0, false));
    EXPECT_EQ(FolderListing(bench.home.Path()), std::vector<std::string>{}) << "the lock leaves no file";
  }
}

TEST(MapsLock, RegisteringProcessReadsItsOwnMapsAtOnce) {
  DefectTestBench bench;
  CMapsLock registering(Kind::Registering);
  ASSERT_TRUE(registering.Acquire(0, false));
  CMapsLock reading(Kind::Reading);
  EXPECT_TRUE(reading.Acquire(0, false));
  CMapsLock nested(Kind::Registering);
  EXPECT_TRUE(nested.Acquire(0, false));
  nested.Release();
  registering.Release();
  reading.Release();
  CLockingProcess other(Kind::Registering);
  EXPECT_TRUE(other.Locked()) << "every hold is given back";
}

TEST(MapsLock, AWaitNamesTheHolderAtItsStartAndWhenItGivesUp) {
  DefectTestBench bench;
  CLockingProcess other(Kind::Registering);
  ASSERT_TRUE(other.Locked());
  std::vector<pid_t> told;
  CMapsLock lock(Kind::Reading);
  EXPECT_FALSE(lock.Acquire(200, false, [&](pid_t holder) { told.push_back(holder); }));
  EXPECT_EQ(told, std::vector<pid_t>{other.Pid()}) << "told once, at the start";
  EXPECT_EQ(lock.LastFailure(), CMapsLock::Failure::Busy);
  EXPECT_EQ(lock.Holder(), other.Pid());
  told.clear();
  EXPECT_FALSE(lock.Acquire(0, false, [&](pid_t holder) { told.push_back(holder); }));
  EXPECT_TRUE(told.empty()) << "no wait, nothing to say";
  other.Release();
  EXPECT_TRUE(lock.Acquire(0, false, [&](pid_t holder) { told.push_back(holder); }));
  EXPECT_TRUE(told.empty());
  EXPECT_EQ(lock.LastFailure(), CMapsLock::Failure::None);
}

TEST(MapsLock, AFileSystemThatRefusesFlockIsNotGoneOnUnlocked) {
  // Some network file systems answer flock with ENOLCK or EOPNOTSUPP; going
  // on without the lock could pair maps of two registrations.
  DefectTestBench bench;
  for (const int error : {ENOLCK, EOPNOTSUPP}) {
    // Static, so that the lambda can read it without a capture.
    static int s_error;
    s_error = error;
    CMapsFlockScope refusing([](int, int) {
      errno = s_error;
      return -1;
    });
    for (const Kind kind : {Kind::Reading, Kind::Registering}) {
      CMapsLock lock(kind);
      // Despite the long wait allowed, the failure must be Refused and not Busy: no holder is in
      // the way.
      EXPECT_FALSE(lock.Acquire(1000, false));
      EXPECT_EQ(lock.LastFailure(), CMapsLock::Failure::Refused);
      EXPECT_EQ(lock.RefusalError(), error);
    }
  }
  CMapsLock lock(Kind::Registering);
  EXPECT_TRUE(lock.Acquire(0, false)) << "the real flock is back";
}

}  // namespace
