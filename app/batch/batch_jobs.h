// Several files at a time: worker processes forked from the configured
// batch, each with its own copy of the program's state (picture, view,
// maps, settings), so no piece of it is ever shared between two files in
// work. This process hands out the files one at a time, keeps the one
// progress bar and prints what the workers had to say; the workers only
// compute and never touch the terminal.
#pragma once

#include "batch/batch_runner.h"

#include <cstdint>
#include <functional>
#include <vector>

class CBatchUserInterface;

// Runs process(i) for every i in [0, count) on up to jobs worker processes
// and returns the outcomes in input order. process runs in a worker, with
// ui capturing its output; names[i] is the file's path for the bar and the
// lines. A worker that dies (a crash, a signal) fails the file it had in
// hand with the reason, and a fresh worker takes over the files still to
// do: one failing file fails alone. Forking must be safe when this is
// called, that is no other thread may be running.
//
// memory bounds what the files in work may need together: a file is handed
// to a worker only when its need (memory.need(i), an estimate from its
// header) fits beside the needs of the files in work, and otherwise waits
// for them; a file that needs more than the whole budget runs alone. So
// fifteen photographs whose headers claim huge pictures never take fifteen
// times the memory at once.
struct MemoryBudget {
  std::uint64_t bytes = UINT64_MAX;
  std::function<std::uint64_t(int)> need;  // empty: every file needs nothing
};
std::vector<FileOutcome> RunInWorkers(int jobs, int count, const std::vector<CString>& names,
                                      const std::function<FileOutcome(int)>& process, CBatchUserInterface& ui,
                                      const MemoryBudget& memory = {});

// The budget of a run: LUMISAN_BATCH_MEMORY when set (bytes, or with a
// K, M or G suffix: tests and machines shared with other work set it);
// otherwise three quarters of the memory available now (MemAvailable, or
// what the process's control group has left, whichever is less).
std::uint64_t DefaultMemoryBudget();

// What working on the picture at path takes, from its header: the picture,
// its copies and the coded bytes, about 10 bytes a pixel (9.9 measured with
// --lossless, 6.2 without, at 24 megapixels) and twice the file; a file
// whose header cannot be read, only twice its size.
std::uint64_t MemoryNeedOf(const CString& path);
