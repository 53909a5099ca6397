// The command line before any window: `lumisan --batch ...`, --help,
// --version and refused options. They run with no display and load no
// toolkit, so main() calls this before any application object exists.
#pragma once

#include <optional>

// Returns the process exit code, or nothing when the window is to start.
// An unknown option is refused with a short usage on standard error and
// status 2, display or not.
std::optional<int> RunWithoutWindow(int argc, char** argv);
