// Helpers for the batch tests: files, the core's own result for a file, and
// running the real program with a chosen environment.
#pragma once

#include "core/testing/temp_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CDib32;

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
std::string FixturePath(const std::string& name);
void CopyFile(const std::string& from, const std::string& to);

// The picture in a file, decoded by the program's codec; fails the test
// when it cannot be read.
CDib32 Decode(const std::string& path);
// Index of the first pixel where the two pictures differ, -1 when they are
// equal; -2 when their sizes differ.
long FirstDifference(const CDib32& a, const CDib32& b);

struct ProgramRun {
  int status = -1;  // exit status; -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs program with argv (no shell) in folder cwd with the test's own
// environment: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM removed, and
// every "NAME=value" of env set. When terminal is true, stdout is a pseudo
// terminal (stderr then goes there too). Otherwise onErr, when given, is
// called with all of stderr so far each time more of it arrives, while the
// program runs.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::vector<std::string>& env, bool terminal = false,
                      const std::function<void(const std::string& errSoFar)>& onErr = {});

// exiftool's tag values of a file: "-n -T -TAG..." in one line split at tabs.
std::vector<std::string> ExifTags(const std::string& path, const std::vector<std::string>& tags);
