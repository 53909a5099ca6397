#include "defects/maps_lock.h"

#include "core/paths.h"
#include "core/user_interface.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Registrations this process holds the lock for.
std::atomic<int> g_registrationsHeld{0};

CMapsFlockScope::Flock g_flock = ::flock;

constexpr int kPollMilliseconds = 50;

// Another process holding a flock on the file behind fd, as the kernel
// lists it in /proc/locks ("1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0
// EOF", the device in hex); 0 when none is listed (another kernel, another
// pid namespace).
pid_t FlockHolder(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return 0;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", ::major(info.st_dev), ::minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return 0;
  pid_t holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks)) {
    char type[16], device[64];
    long pid = 0;
    // Waiting requests are listed as "1: -> FLOCK ..." and do not match.
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %63s", type, &pid, device) != 3) continue;
    if (std::strcmp(type, "FLOCK") == 0 && std::strcmp(device, wanted) == 0 && pid > 0 && pid != ::getpid())
      holder = static_cast<pid_t>(pid);
  }
  std::fclose(locks);
  return holder;
}

}  // namespace

bool CMapsLock::Acquire(int maxWaitMilliseconds, bool letEventsThrough,
                        const std::function<void(pid_t holder)>& waiting) {
  Release();
  m_failure = Failure::None;
  m_holder = 0;
  m_error = 0;
  if (g_registrationsHeld.load() == 0) {
    m_fd = ::open(ProgramFolder(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return true;
    const int operation = m_kind == Kind::Registering ? LOCK_EX : LOCK_SH;
    for (int waited = 0; g_flock(m_fd, operation | LOCK_NB) != 0; waited += kPollMilliseconds) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) {
        // Going on unlocked could pair maps of two registrations.
        m_error = errno;
        Release();
        m_failure = Failure::Refused;
        return false;
      }
      if (waited >= maxWaitMilliseconds) {
        m_holder = FlockHolder(m_fd);
        Release();
        m_failure = Failure::Busy;
        return false;
      }
      if (waited == 0 && waiting) waiting(FlockHolder(m_fd));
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

CString MapsHolderText(pid_t holder) { return holder > 0 ? CString(std::to_string(holder)) : CString("?"); }

CString MapsWaitingStatus(pid_t holder) {
  return "欠落画素ファイルを使っている別の Lumisan プロセス（pid " + MapsHolderText(holder) + "）を待っています…";
}

CMapsFlockScope::CMapsFlockScope(Flock flock) : m_previous(g_flock) { g_flock = flock ? flock : ::flock; }
CMapsFlockScope::~CMapsFlockScope() { g_flock = m_previous; }
