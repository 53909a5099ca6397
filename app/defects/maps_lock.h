#pragma once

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
  static constexpr int kWaitWithoutLimit = -1;

  explicit CMapsLock(Kind kind) : m_kind(kind) {}
  ~CMapsLock() { Release(); }
  CMapsLock(const CMapsLock&) = delete;
  CMapsLock& operator=(const CMapsLock&) = delete;

  // False when another process kept the lock for maxWaitMilliseconds
  // (kWaitWithoutLimit waits as long as it takes); letEventsThrough keeps
  // the window answering meanwhile. A folder that cannot be opened cannot
  // take maps either: that counts as locked, and the run goes on to report
  // what it could not read or write.
  bool Acquire(int maxWaitMilliseconds, bool letEventsThrough);
  void Release();

 private:
  Kind m_kind;
  int m_fd = -1;
  bool m_counted = false;
};
