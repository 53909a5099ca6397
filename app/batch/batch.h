// The command line before any window: `lumisan --batch ...`, --help,
// --version and refused options. They need no display: main() calls this
// before any application object exists.
#pragma once

#include <optional>

class CSettingsFile;

// Returns the process exit code, or nothing when the window is to start.
// An unknown option is refused with a short usage on standard error and
// status 2, display or not. The batch reads its settings from settings (the
// window's own file, read the window's way) and writes them back only after
// a registration.
std::optional<int> RunWithoutWindow(int argc, char** argv, CSettingsFile& settings);
