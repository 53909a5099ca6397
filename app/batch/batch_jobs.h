// Several files at a time: worker processes forked from the configured
// batch, each with its own copy of the program's state (picture, view,
// maps, settings), so no piece of it is ever shared between two files in
// work. This process hands out the files one at a time, keeps the one
// progress bar and prints what the workers had to say; the workers only
// compute and never touch the terminal.
#pragma once

#include "batch/batch_runner.h"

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
std::vector<FileOutcome> RunInWorkers(int jobs, int count, const std::vector<CString>& names,
                                      const std::function<FileOutcome(int)>& process, CBatchUserInterface& ui);
