#pragma once

#include <platform/cstring.h>

#include <sys/types.h>

#include <functional>

// Registration rewrites the three maps of a camera one after the other; a
// run reading them in another process (a second window, a batch under GNU
// Parallel) at that moment could pair a new map with an old one. So a
// registration holds the maps lock alone and readers share it.
//
// The lock is a flock on the program's folder itself, so that the folder
// holds nothing but the maps; flock locks go with the process, so a crashed
// run leaves none behind. Within one process a registration already excludes
// every other process, so a lock taken while this process registers (the
// registration loading the map it wrote, the batch's registration under the
// lock of its run) succeeds at once instead of waiting for itself.
class CMapsLock {
 public:
  enum class Kind { Reading, Registering };
  // Why Acquire gave up.
  enum class Failure {
    None,
    Busy,     // another process kept the lock for the whole wait
    Refused,  // the file system takes no flock (some network file systems)
  };

  explicit CMapsLock(Kind kind) : m_kind(kind) {}
  ~CMapsLock() { Release(); }
  CMapsLock(const CMapsLock&) = delete;
  CMapsLock& operator=(const CMapsLock&) = delete;

  // Takes the lock, waiting at most maxWaitMilliseconds (0: not at all);
  // letEventsThrough keeps the window answering meanwhile. When it has to
  // wait, waiting(holder) is called once first, holder being the process
  // that holds the lock (0 when the system does not say), so that the
  // caller can tell the user why nothing happens. False when it gave up:
  // LastFailure and Holder say why. Deliberately, a folder that cannot be
  // opened cannot take maps either: that counts as taken, and the run goes
  // on to report what it could not read or write.
  bool Acquire(int maxWaitMilliseconds, bool letEventsThrough,
               const std::function<void(pid_t holder)>& waiting = {});
  void Release();

  Failure LastFailure() const { return m_failure; }
  // The process that held the lock when Acquire gave up, or 0.
  pid_t Holder() const { return m_holder; }
  // The errno of a Refused flock.
  int RefusalError() const { return m_error; }

 private:
  Kind m_kind;
  int m_fd = -1;
  bool m_counted = false;
  Failure m_failure = Failure::None;
  pid_t m_holder = 0;
  int m_error = 0;
};

// What the window says while it waits for the lock ("…（pid N）を待って
// います…"), holder as Acquire's waiting callback gives it (0: unknown, "?").
CString MapsWaitingStatus(pid_t holder);
// The holder as the texts name it: its pid, or "?".
CString MapsHolderText(pid_t holder);

// Test seam: the flock(2) every CMapsLock calls while the scope lives (a
// file system that refuses flock cannot be made by a test).
class CMapsFlockScope {
 public:
  using Flock = int (*)(int fd, int operation);
  explicit CMapsFlockScope(Flock flock);
  ~CMapsFlockScope();
  CMapsFlockScope(const CMapsFlockScope&) = delete;
  CMapsFlockScope& operator=(const CMapsFlockScope&) = delete;

 private:
  Flock m_previous;
};
