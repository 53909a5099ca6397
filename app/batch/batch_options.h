// The command line of the batch mode: what `lumisan --batch ...` was asked
// to do, checked as a whole before any file is touched.
#pragma once

#include <platform/cstring.h>

#include <optional>
#include <string>
#include <vector>

struct BatchOptions {
  bool help = false;
  std::optional<int> method;  // kMethodReplace, kMethodDarkFrame or kMethodMedian
  CString outputFolder;       // -o DIR; empty with --in-place
  bool inPlace = false;
  std::optional<int> quality;  // 20-100
  CString model;               // registered name, or the camera model when registering
  CString darkFrame;           // --dark FILE
  CString registerDefects;     // --register-defects DARKNOISE.jpg
  std::optional<int> level;    // 1-50, with --register-defects only
  bool force = false;
  bool lossless = false;       // --lossless: save each JPEG in its own coding
  std::optional<int> jobs;     // --jobs N: worker processes; default: the processors we may use
  std::optional<int> threads;  // --threads N: threads for one photograph; default: processors / jobs
  std::vector<CString> inputs;  // FILE|DIR operands, in order

  bool IsRegistration() const { return !registerDefects.IsEmpty(); }
};

// The options with the failure that stopped parsing, if any (one line,
// without the program name).
struct BatchOptionsResult {
  BatchOptions options;
  std::string error;
  bool ok() const { return error.empty(); }
};

// args are the words after "--batch". "--name value" and "--name=value" are
// both accepted; "--" ends the options.
BatchOptionsResult ParseBatchOptions(const std::vector<std::string>& args);

// The text of --help.
std::string BatchUsage();
