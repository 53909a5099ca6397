/*
 * Runs the program's command-line side and turns what happened into an exit status.
 * RunWithoutWindow sorts the arguments first; a batch goes on to RunBatch, which parses its
 * options, loads the profile, moves maps out of the executable's folder and takes the maps lock
 * before it builds the runner. From there control takes one of three paths: a registration from
 * one dark-noise file, a search through groups of photos, or a repair that ends in a summary. The
 * lock is kept, released early or taken anew for each group, depending on the path.
 */
#include "batch/batch.h"

#include "batch/batch_inputs.h"
#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "batch/batch_texts.h"
#include "batch/batch_ui.h"
#include "core/paths.h"
#include "core/settings_file.h"
#include "core/user_interface.h"
#include "defects/defect_finder.h"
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

// Also the status of a help or version text that reached standard output.
constexpr int kAllProcessed = 0;
// Covers more than skipped or failed files: maps that stay locked, a registration that fails and
// settings that cannot be saved end with it too.
constexpr int kSomeNotProcessed = 1;
// For refused arguments, a configuration problem, an empty input list, a fatal error from the
// runner, or a help text that could not be written.
constexpr int kCannotStart = 2;

int CannotStart(const std::string& reason) {
  std::fprintf(stderr, "lumisan: %s\n", EscapeControls(reason).c_str());
  return kCannotStart;
}

// The numeric value of the kind is the index into counts, so the array must grow with the enum: a
// fourth kind would write past its end.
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
    // Without this, a run in which every file was processed would end in two headings with nothing
    // under them.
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

// A pid of zero or below stands for a holder that is not known.
std::string HolderText(pid_t holder) { return holder > 0 ? std::to_string(holder) : std::string("?"); }

// Call it on the lock whose Acquire just failed, since the wording depends on what that lock
// remembers: a refusal names the folder and the system's error, otherwise the text gives the
// holder and the seconds waited.
int MapsUnavailable(const CMapsLock& maps, int waitSeconds) {
  const std::string said =
      maps.LastFailure() == CMapsLock::Failure::Refused
          ? Say(BatchText::MapsLockRefused, {ProgramFolder().str(), std::strerror(maps.RefusalError())})
          : Say(BatchText::MapsBusy, {HolderText(maps.Holder()), std::to_string(waitSeconds)});
  std::fprintf(stderr, "lumisan: %s\n", said.c_str());
  return kSomeNotProcessed;
}

// The two lists are independent: when some maps moved and others did not, both lines appear, and
// with nothing to move neither does.
void ReportRelocation(const MapRelocation& relocation) {
  if (!relocation.moved.empty())
    std::printf("%s\n", Say(BatchText::MapsMoved, {std::to_string(relocation.moved.size()), relocation.from.str(),
                                                   relocation.to.str()})
                            .c_str());
  if (!relocation.left.empty())
    std::printf("%s\n",
                Say(BatchText::MapsLeft, {std::to_string(relocation.left.size()), relocation.from.str()}).c_str());
}

// The profile is saved after the registration, so a failed registration never reaches the save. If
// just the save fails, the maps are registered already; the message says so and the status is
// still 1.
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

// One line on standard output, its texts from files escaped by Say.
void PrintLine(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// A group that is too small leaves the switch by break, because its text needs the group's name
// and both counts as well as the path.
std::string SkipLine(const SkippedPhoto& skipped, int minPhotos) {
  const std::string path = skipped.path.str();
  switch (skipped.why) {
    case SkippedPhoto::Why::Unreadable: return Say(BatchText::FindUnreadable, {path});
    case SkippedPhoto::Why::NoModel: return Say(BatchText::FindNoModel, {path});
    case SkippedPhoto::Why::GivenTwice: return Say(BatchText::FindGivenTwice, {path});
    case SkippedPhoto::Why::TooFewInGroup: break;
  }
  return Say(BatchText::FindTooFew,
             {path, skipped.group.str(), std::to_string(skipped.groupPhotos), std::to_string(minPhotos)});
}

// --find-defects: each group of photos registers its maps. 0 when every
// photo was used and every group registered.
int RunFindDefects(CBatchRunner& runner, CBatchUserInterface& ui, CSettingsFile& profile, const BatchOptions& options,
                   int waitSeconds) {
  const int minPhotos = options.minPhotos.value_or(kDefaultMinPhotos);
  const bool portraitRight = runner.CurrentSettings().m_bPortraitRight;
  // Turns false at the first photo or group left out and never back to true, while the loops carry
  // on with the rest; at the end it decides between status 0 and 1.
  bool everything = true;
  std::vector<CString> photos;
  for (const BatchInput& input : CollectInputs(options.inputs)) {
    if (input.problem.empty()) {
      photos.push_back(input.path);
      continue;
    }
    PrintLine(EscapeControls(input.path.str()) + ": " + Say(BatchText::OutcomeSkipped, {input.problem}));
    everything = false;
  }
  const PhotoGrouping grouping = GroupPhotos(photos, minPhotos, portraitRight);
  for (const SkippedPhoto& skipped : grouping.skipped) PrintLine(SkipLine(skipped, minPhotos));
  everything = everything && grouping.skipped.empty();
  // Nothing can have been registered at this point, so the profile is not saved.
  if (grouping.groups.empty()) {
    std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::FindNoGroup, {std::to_string(minPhotos)}).c_str());
    return kSomeNotProcessed;
  }
  bool registered = false;
  for (const PhotoGroup& group : grouping.groups) {
    const CString name = group.RegisteredName();
    const GroupFindings findings = FindGroupDefects(group, portraitRight);
    for (const CString& path : findings.unreadable) PrintLine(Say(BatchText::FindNotDecoded, {path.str()}));
    everything = everything && findings.unreadable.empty();
    PrintLine(Say(BatchText::FindGroup, {name.str(), std::to_string(findings.photosUsed),
                                         std::to_string(findings.defects.size()),
                                         std::to_string(findings.FootprintPixels())}));
    // A group large enough for GroupPhotos can still fall short once its photos are read: with a
    // minimum of 5, a group of which 4 photos were used is reported but not registered.
    if (findings.photosUsed < minPhotos) {
      std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::NotRegistered, {name.str(), ""}).c_str());
      everything = false;
      continue;
    }
    // With neither --merge nor --replace, a registered set stays as it is, and the group is passed
    // over before any waiting for the lock.
    if (!options.merge && !options.replace && MapSetExists(name)) {
      std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::FindMapsExist, {name.str()}).c_str());
      everything = false;
      continue;
    }
    CMapsLock lock(CMapsLock::Kind::Registering);
    // The wait starts afresh for each group: with the default of 60 seconds, three groups that
    // find the maps busy can take three minutes. A group that gives up does not stop the ones
    // after it.
    if (!lock.Acquire(waitSeconds * 1000, false, [](pid_t holder) {
          std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::MapsWaiting, {HolderText(holder)}).c_str());
        })) {
      MapsUnavailable(lock, waitSeconds);
      everything = false;
      continue;
    }
    ui.BeginFile(0, 1, name);  // the notices of this group only
    const RegistrationResult result = runner.RegisterFound(findings, options.merge);
    ui.ClearBar();
    if (!result.Complete()) {
      // The last notice shown since BeginFile serves as the reason; with no notice the message
      // goes out without one.
      const std::string said = ui.Notices().empty() ? std::string() : ": " + OneLine(ui.Notices().back());
      std::fprintf(stderr, "lumisan: %s\n",
                   Say(result.earlierSetKept ? BatchText::EarlierSetKept : BatchText::NotRegistered,
                       {name.str(), said})
                       .c_str());
      everything = false;
      continue;
    }
    registered = true;
    PrintLine(Say(BatchText::Registered, {name.str()}));
  }
  // One save after the loop covers all the groups that registered, even if others failed. When
  // none did, the file is not touched.
  if (registered) {
    if (const IoResult saved = profile.Save(); !saved) {
      std::fprintf(stderr, "lumisan: %s\n",
                   Say(BatchText::RegisteredSettingsNotWritten, {profile.Path().str(), saved.reason()}).c_str());
      return kSomeNotProcessed;
    }
  }
  return everything ? kAllProcessed : kSomeNotProcessed;
}

int RunBatch(int argc, char** argv, CSettingsFile& profile) {
  std::vector<std::string> args;
  // The program's name and --batch are left out; ReadProgramArguments accepts --batch in first
  // place only, so it is at index 1.
  for (int i = 2; i < argc; ++i) args.emplace_back(argv[i]);
  const BatchOptionsResult parsed = ParseBatchOptions(args);
  if (!parsed.ok()) {
    std::fprintf(stderr, "lumisan: %s\n%s\n", EscapeControls(parsed.error).c_str(), Say(BatchText::TryHelp).c_str());
    return kCannotStart;
  }
  const BatchOptions& options = parsed.options;
  // Answered before the profile is loaded, maps are moved or a lock is taken, so asking for help
  // changes nothing and waits for nobody.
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
  // An explicit --wait 0 stays 0, as value_or fills in the default only when the option was not
  // given. The longest wait allowed, 86400 seconds, is 86400000 milliseconds and fits an int.
  const int waitSeconds = options.waitSeconds.value_or(kDefaultMapsWaitSeconds);
  if (!maps.Acquire(waitSeconds * 1000, false, [](pid_t holder) {
        std::fprintf(stderr, "lumisan: %s\n", Say(BatchText::MapsWaiting, {HolderText(holder)}).c_str());
      }))
    return MapsUnavailable(maps, waitSeconds);
  // The order of these three matters at both ends: the interface is installed before the runner is
  // built, and on return the runner is destroyed first and ui last.
  CBatchUserInterface ui(stdout, ::isatty(STDOUT_FILENO) != 0);
  CUserInterfaceScope installed(&ui);
  CBatchRunner runner(ui, profile);
  if (options.IsRegistration()) return RunRegistration(runner, profile, options);
  if (options.findDefects) {
    // Reading the photos takes long: the maps are locked only while each
    // group registers.
    maps.Release();
    return RunFindDefects(runner, ui, profile, options, waitSeconds);
  }

  // Must precede the look at the method below, since --method and --dark can change it.
  if (const std::string problem = runner.Configure(options); !problem.empty()) return CannotStart(problem);
  // Only pixel replacement reads the maps while it works.
  if (runner.CurrentSettings().m_nMethod != kMethodReplace) maps.Release();
  const std::vector<BatchInput> inputs = CollectInputs(options.inputs);
  // A missing file does not lead here, because it is kept in the list with its problem; a folder
  // without pictures does.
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
  SetBatchLanguage(LanguageOfLocale());  // before a refusal is worded
  // With argc 0 the range is empty; starting at argv + 1 would then lie past its end.
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  const ProgramRequest request = ReadProgramArguments(args);
  if (request.kind == ProgramRequest::Kind::Window) return std::nullopt;
  switch (request.kind) {
    case ProgramRequest::Kind::Batch: return RunBatch(argc, argv, settings);
    case ProgramRequest::Kind::Refused:
      std::fprintf(stderr, "lumisan: %s\n%s\n", EscapeControls(request.error).c_str(),
                   Say(BatchText::ProgramShortUsage).c_str());
      return kCannotStart;
    case ProgramRequest::Kind::Version: std::fputs("lumisan " LUMISAN_VERSION "\n", stdout); break;
    default: std::fputs(ProgramUsage().c_str(), stdout);
  }
  // Help and version share this check: a full disk or a closed output gives status 2 instead of a
  // false success.
  return std::fflush(stdout) == 0 ? kAllProcessed : kCannotStart;
}
