/*
 * Takes a flock on the program folder, exclusive for a registration and shared for a reader.
 * Acquire polls with LOCK_NB so that it can limit the wait and process events between tries, and
 * skips the flock while the counter shows a registration in this process. Release undoes both
 * parts and can be repeated.
 */
#include "defects/maps_lock.h"

#include "core/paths.h"
#include "core/user_interface.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Registrations this process holds the lock for.
std::atomic<int> g_registrationsHeld{0};

constexpr int kPollMilliseconds = 50;

}  // namespace

bool CMapsLock::Acquire(int maxWaitMilliseconds, bool letEventsThrough) {
  Release();
  if (g_registrationsHeld.load() == 0) {
    m_fd = ::open(ProgramFolder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return true;
    const int operation = m_kind == Kind::Registering ? LOCK_EX : LOCK_SH;
    for (int waited = 0; ::flock(m_fd, operation | LOCK_NB) != 0; waited += kPollMilliseconds) {
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      // A limit of 100 gives tries at 0, 50 and 100 ms; time spent processing events is not
      // counted.
      if (maxWaitMilliseconds != kWaitWithoutLimit && waited >= maxWaitMilliseconds) {
        Release();
        return false;
      }
      if (letEventsThrough) UserInterface().ProcessPendingEvents();
      ::usleep(kPollMilliseconds * 1000);
    }
  }
  if (m_kind == Kind::Registering) {
    ++g_registrationsHeld;
    m_counted = true;
  }
  return true;
}

void CMapsLock::Release() {
  if (m_counted) --g_registrationsHeld;
  m_counted = false;
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}
