/*
 * Shares the items of a loop among helper threads and the calling thread, and on top of that cuts
 * pictures into stripes of rows. RunInStripes asks StripeCount for the number of pieces and passes
 * them to ParallelFor, whose threads draw indexes from one atomic counter. ParallelFor joins its
 * helpers before it returns, so a body may refer to the caller's locals.
 */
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
    // Each thread's last draw lands at or past count and ends its loop: 3 items on 2 threads leave
    // next at 5.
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

int StripeCount(int rows, int width) {
  constexpr long long kMinStripePixels = 1 << 18;
  const long long pixels = static_cast<long long>(rows) * width;
  const int threads = WorkerThreads();
  if (threads <= 1 || rows < 2 || pixels < 2 * kMinStripePixels) return 1;
  // With 8 threads, 6000 x 4000 pixels would allow 91 stripes, but 4 * 8 caps them at 32. The
  // upper bound of rows keeps every stripe at one row or more.
  return static_cast<int>(std::clamp<long long>(std::min<long long>(4LL * threads, pixels / kMinStripePixels), 1, rows));
}

bool RunInStripes(int rows, int width, const std::function<void(int, int)>& body,
                  const std::function<void(int)>& progress) {
  const int stripes = StripeCount(rows, width);
  if (stripes <= 1) return false;
  std::atomic<int> done{0};
  const std::thread::id caller = std::this_thread::get_id();
  ParallelFor(stripes, [&](int k) {
    // 10 rows in 4 stripes give [0, 2), [2, 5), [5, 7) and [7, 10).
    const int first = static_cast<int>(static_cast<long long>(rows) * k / stripes);
    const int last = static_cast<int>(static_cast<long long>(rows) * (k + 1) / stripes);
    body(first, last);
    const int finished = done.fetch_add(last - first, std::memory_order_relaxed) + (last - first);
    // The last stripe may end on a helper, so progress need not ever be called with the full
    // number of rows.
    if (std::this_thread::get_id() == caller) progress(finished);
  });
  return true;
}
