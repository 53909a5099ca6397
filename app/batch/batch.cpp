#include "batch/batch.h"

#include "batch/batch_inputs.h"
#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "batch/batch_texts.h"
#include "batch/batch_ui.h"
#include "core/paths.h"
#include "core/settings_file.h"
#include "core/user_interface.h"
#include "defects/map_relocation.h"
#include "defects/maps_lock.h"
#include "document/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kAllProcessed = 0;
constexpr int kSomeNotProcessed = 1;
constexpr int kCannotStart = 2;

int CannotStart(const std::string& reason) {
  std::fprintf(stderr, "lumisan: %s\n", EscapeControls(reason).c_str());
  return kCannotStart;
}

void PrintSummary(std::FILE* out, const std::vector<FileOutcome>& outcomes) {
  int counts[3] = {0, 0, 0};
  for (const FileOutcome& outcome : outcomes) ++counts[static_cast<int>(outcome.kind)];
  std::fprintf(out, "%s\n",
               Say(BatchText::Summary, {std::to_string(counts[0]), std::to_string(counts[1]),
                                        std::to_string(counts[2]), std::to_string(outcomes.size())})
                   .c_str());
  const struct {
    FileOutcome::Kind kind;
    BatchText title;
  } kLists[] = {{FileOutcome::Kind::Skipped, BatchText::SkippedList}, {FileOutcome::Kind::Failed, BatchText::FailedList}};
  for (const auto& list : kLists) {
    if (counts[static_cast<int>(list.kind)] == 0) continue;
    std::fprintf(out, "%s\n", Say(list.title).c_str());
    for (const FileOutcome& outcome : outcomes)
      if (outcome.kind == list.kind)
        std::fprintf(out, "  %s: %s\n", EscapeControls(outcome.path.str()).c_str(),
                     EscapeControls(outcome.reason).c_str());
  }
  std::fflush(out);
}

// Long enough for a registration; a run held up longer (a registration
// stopped with Ctrl+Z) says so and ends instead of hanging silently.
constexpr int kDefaultMapsWaitSeconds = 60;

std::string HolderText(pid_t holder) { return holder > 0 ? std::to_string(holder) : std::string("?"); }

int MapsUnavailable(const CMapsLock& maps, int waitSeconds) {
  const std::string said =
      maps.LastFailure() == CMapsLock::Failure::Refused
          ? Say(BatchText::MapsLockRefused, {ProgramFolder().str(), std::strerror(maps.RefusalError())})
          : Say(BatchText::MapsBusy, {HolderText(maps.Holder()), std::to_string(waitSeconds)});
  std::fprintf(stderr, "lumisan: %s\n", said.c_str());
  return kSomeNotProcessed;
}

void ReportRelocation(const MapRelocation& relocation) {
  if (!relocation.moved.empty())
    std::printf("%s\n", Say(BatchText::MapsMoved, {std::to_string(relocation.moved.size()), relocation.from.str(),
                                                   relocation.to.str()})
                            .c_str());
  if (!relocation.left.empty())
    std::printf("%s\n",
                Say(BatchText::MapsLeft, {std::to_string(relocation.left.size()), relocation.from.str()}).c_str());
}

int RunRegistration(CBatchRunner& runner, CSettingsFile& profile, const BatchOptions& options) {
  const std::string failure = runner.Register(options);
  if (!failure.empty()) {
    std::fprintf(stderr, "lumisan: %s\n", EscapeControls(failure).c_str());
    return kSomeNotProcessed;
  }
  const IoResult saved = profile.Save();
  if (!saved) {
    std::fprintf(stderr, "lumisan: %s\n",
                 Say(BatchText::RegisteredSettingsNotWritten, {profile.Path().str(), saved.reason()}).c_str());
    return kSomeNotProcessed;
  }
  std::printf("%s\n", Say(BatchText::Registered, {runner.CurrentSettings().m_csCCDModelSize.str()}).c_str());
  return kAllProcessed;
}

int RunBatch(int argc, char** argv, CSettingsFile& profile) {
  std::vector<std::string> args;
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  const BatchOptionsResult parsed = ParseBatchOptions(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "lumisan: %s\n%s\n", EscapeControls(parsed.error).c_str(), Say(BatchText::TryHelp).c_str());
    return kCannotStart;
  }
  const BatchOptions& options = parsed.options;
  if (options.help) {
    std::fputs(BatchUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kAllProcessed : kCannotStart;
  }

  // A profile that cannot be read gives the defaults, as in the window.
  if (const IoResult loaded = profile.Load(); !loaded)
    std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::SettingsUnreadable, {loaded.reason()}).c_str());

  ReportRelocation(MoveMapsFromExecutableFolder());
  // Taken before the view reads the selected map at its creation.
  // Held for the whole run, so that every file of a repair meets one set of maps.
  CMapsLock maps(options.IsRegistration() ? CMapsLock::Kind::Registering : CMapsLock::Kind::Reading);
  const int waitSeconds = options.waitSeconds.value_or(kDefaultMapsWaitSeconds);
  if (!maps.Acquire(waitSeconds * 1000, false, [](pid_t holder) {
        std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::MapsWaiting, {HolderText(holder)}).c_str());
      }))
    return MapsUnavailable(maps, waitSeconds);
  CBatchUserInterface ui(stdout, ::isatty(STDOUT_FILENO) != 0);
  CUserInterfaceScope installed(&ui);
  CBatchRunner runner(ui, profile);
  if (options.IsRegistration()) return RunRegistration(runner, profile, options);

  if (const std::string problem = runner.Configure(options); !problem.empty()) return CannotStart(problem);
  // Only pixel replacement reads the maps while it works.
  if (runner.CurrentSettings().m_nMethod != kMethodReplace) maps.Release();
  const std::vector<BatchInput> inputs = CollectInputs(options.inputs);
  if (inputs.empty()) return CannotStart(Say(BatchText::NoPictures));
  std::string fatal;
  const std::vector<FileOutcome> outcomes = runner.Run(inputs, &fatal);
  if (!fatal.empty()) return CannotStart(fatal);
  PrintSummary(stdout, outcomes);
  for (const FileOutcome& outcome : outcomes)
    if (outcome.kind != FileOutcome::Kind::Processed) return kSomeNotProcessed;
  return kAllProcessed;
}

}  // namespace

std::optional<int> RunWithoutWindow(int argc, char** argv, CSettingsFile& settings) {
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const ProgramRequest request = ReadProgramArguments(args);
  if (request.kind == ProgramRequest::Kind::Window) return std::nullopt;
  SetBatchLanguage(LanguageOfLocale());
  switch (request.kind) {
    case ProgramRequest::Kind::Batch: return RunBatch(argc, argv, settings);
    case ProgramRequest::Kind::Refused:
      std::fprintf(stderr, "lumisan: %s\n%s\n", EscapeControls(request.error).c_str(),
                   Say(BatchText::ProgramShortUsage).c_str());
      return kCannotStart;
    case ProgramRequest::Kind::Version: std::fputs("lumisan " LUMISAN_VERSION "\n", stdout); break;
    default: std::fputs(ProgramUsage().c_str(), stdout);
  }
  return std::fflush(stdout) == 0 ? kAllProcessed : kCannotStart;
}
