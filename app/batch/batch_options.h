// The command line: the program's own options and what `lumisan --batch ...`
// was asked to do, checked as a whole before any file is touched.
//
// One table row per option drives the parsing, the --help text and the test
// that the manual page and the help page name every option. Adding an option
// is adding a row (and its field in BatchOptions).
#pragma once

#include <platform/cstring.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  bool interpolate = false;    // --interpolate: fill grown footprints instead of copying the pixel above or subtracting
  bool perChannel = false;     // --per-channel: registration compares every channel with the level
  std::optional<int> jobs;     // --jobs N: worker processes; default: the processors we may use
  std::optional<int> threads;  // --threads N: threads for one photograph; default: processors / jobs
  std::optional<int> waitSeconds;  // --wait SECONDS for another process's hold of the maps; default 60
  bool findDefects = false;        // --find-defects: the inputs are photos to find hot pixels in
  std::optional<int> minPhotos;    // --min-photos N, with --find-defects only
  bool merge = false;              // --merge: add to the registered maps
  bool replace = false;            // --replace: replace the registered maps
  std::vector<CString> inputs;  // FILE|DIR operands, in order

  bool IsRegistration() const { return !registerDefects.IsEmpty(); }
};

// The runs an option belongs to, as bits: a repair of FILE|DIR operands, a
// registration (--register-defects), a search of photos for hot pixels
// (--find-defects). An option given in a run it does not belong to is
// refused.
enum OptionRun : unsigned {
  kRepairRun = 1u << 0,
  kRegistrationRun = 1u << 1,
  kFindRun = 1u << 2,
  kEveryRun = kRepairRun | kRegistrationRun | kFindRun,
};

struct CommandLineOption {
  const char* shortName;  // "-o", or nullptr
  const char* longName;   // "--output"
  const char* valueName;  // "DIR" as --help shows it; nullptr: the option takes no value
  // Stores the value into the options (an option without a value gets an
  // empty one); returns the refusal, or an empty text. name is the option as
  // written, for the refusal.
  std::string (*store)(BatchOptions& options, std::string_view name, const std::string& value);
  unsigned runs;  // OptionRun bits
  // The --help text in each language: lines broken with '\n' so that every
  // line of --help stays within 80 columns (a test holds them to it).
  const char* english;
  const char* japanese;
};

// The batch's options, in the order --help lists them.
std::span<const CommandLineOption> BatchOptionTable();
// The program's own options (before any window); their store is null.
std::span<const CommandLineOption> ProgramOptionTable();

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

// What the program's arguments ask for before any window exists.
struct ProgramRequest {
  enum class Kind { Window, Batch, Help, Version, Refused } kind = Kind::Window;
  std::string error;  // with Refused: one line, without the program name
};
// args are the program's arguments without argv[0]. "--batch" counts only as
// the first. The toolkit's own options (-style, -platform, -session, ...)
// pass to the window, which takes them out itself; any other word starting
// with '-' before "--" is refused, so that no option is opened as a file.
ProgramRequest ReadProgramArguments(const std::vector<std::string>& args);

// The texts of --help, in the current language.
std::string BatchUsage();
std::string ProgramUsage();
