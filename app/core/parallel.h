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
