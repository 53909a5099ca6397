#include "core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int g_workerThreads = 0;  // 0: not set

}  // namespace

int ProcessorsAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int WorkerThreads() { return g_workerThreads > 0 ? g_workerThreads : ProcessorsAvailable(); }

void SetWorkerThreads(int threads) { g_workerThreads = std::max(1, threads); }

void ParallelFor(int count, const std::function<void(int)>& body) {
  const int threads = std::min(count, WorkerThreads());
  if (threads <= 1) {
    for (int i = 0; i < count; ++i) body(i);
    return;
  }
  // Items are handed out one at a time, so uneven items still finish together.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) body(i);
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  try {
    for (int t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::system_error&) {
    // No more threads to be had: those that started, and the caller, do it all.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}
