// Work shared out over the processor's cores for one picture. The calling
// thread (the user-interface thread) takes part and is the only one that
// reaches the user: the bodies run on helper threads too, so they compute
// only and never call UserInterface().
#pragma once

#include <functional>

// The processors this process may run on (its affinity mask), at least 1.
int ProcessorsAvailable();

// Threads a picture operation may use: ProcessorsAvailable() until set.
// A batch job sets 1, its neighbours keeping the other cores busy. Results
// never depend on this number, only the time does.
int WorkerThreads();
void SetWorkerThreads(int threads);

// Runs body(0) ... body(count - 1), each exactly once, on up to
// WorkerThreads() threads, and returns when all are done. With one thread,
// or one item, everything runs on the caller in order.
void ParallelFor(int count, const std::function<void(int)>& body);

// How many horizontal stripes a loop over rows x width pixels is cut into
// for WorkerThreads() threads: stripes of at least a quarter megapixel, a
// few per thread so that one slowed by its neighbours does not hold up the
// end; 1 when the picture is too small to be worth threads. Stripe k of n
// covers rows [rows * k / n, rows * (k + 1) / n).
int StripeCount(int rows, int width);

// Runs body(first, last) over horizontal stripes of rows [0, rows) of a
// picture width pixels wide, side by side on WorkerThreads() threads, for a
// loop whose rows do not depend on one another. After each stripe that the
// calling thread finishes, progress(rows done so far) runs on it, and only
// there, so it may reach the user. False, with nothing run, when the picture
// is too small to be worth the threads (or one thread is all there is):
// the caller then runs its plain loop.
bool RunInStripes(int rows, int width, const std::function<void(int first, int last)>& body,
                  const std::function<void(int rowsDone)>& progress);
