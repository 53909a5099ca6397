/*
 * Carries out a batch without a window, by driving the view and document objects with the options
 * as their settings. Configure has to come before Run, as it fills the members Run works from and
 * checks that the selected method has what it needs. Run settles where every result goes, then
 * takes each file through opening, the method and saving, either in this process or in workers.
 * The host keeps how the last save went, and the user interface object keeps notices and declined
 * questions; the outcome of a file is put together from both. Registering a defect map is a
 * separate path that needs no output folder.
 */
#include "batch/batch_runner.h"

#include "batch/batch_jobs.h"
#include "batch/batch_texts.h"
#include "core/parallel.h"
#include "core/app_state.h"
#include "core/paths.h"
#include "defects/camera_file_info.h"
#include "defects/dark_frame.h"
#include "defects/defect_map.h"
#include "document/commands.h"
#include "exif/exif_reader.h"
#include "exif/exif_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <utility>

namespace {

// How much of a file's bar each step fills: decoding, the method, saving.
constexpr int kOpenedPercent = 40;
// Both values are end points on the bar, not widths: opening runs from 0 to 40, the method from 40
// to 60, and saving takes the rest up to 100.
constexpr int kProcessedPercent = 60;

// stat follows symbolic links, so a link to a regular file passes. A path that cannot be looked up
// counts as not regular.
bool IsRegularFile(const CString& path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Asked only after IsRegularFile said no, to choose between "not a regular file" and "missing" in
// a refusal.
bool Exists(const CString& path) {
  struct stat st {};
  return ::stat(path, &st) == 0;
}

// Each name brings its own leading space: names A and B give " A B".
std::string RegisteredNamesHint() {
  const std::vector<CString> names = ListRegisteredModels();
  if (names.empty()) return Say(BatchText::NoneRegisteredHint);
  std::string list;
  for (const CString& name : names) list += " " + name.str();
  return Say(BatchText::RegisteredHint, {list});
}

}  // namespace

std::string DescribeOutcome(const FileOutcome& outcome) {
  switch (outcome.kind) {
    case FileOutcome::Kind::Processed:
      if (!outcome.reason.empty()) return Say(BatchText::OutcomeProcessedHow, {outcome.reason});
      return Say(BatchText::OutcomeProcessed);
    case FileOutcome::Kind::Skipped:
      return Say(BatchText::OutcomeSkipped, {outcome.reason});
    case FileOutcome::Kind::Failed:
      break;
  }
  return Say(BatchText::OutcomeFailed, {outcome.reason});
}

// For reasons that must fit on one line of output. Each line break becomes one space.
std::string OneLine(const CString& text) {
  std::string line = TerminalText(text);
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

// Returns nothing: the result stays in the members, which ProcessFile reads through the host
// afterwards. m_saveAsked is set first and taken back only when the save was declined, so a
// declined save can be told from a failed one.
void CBatchHost::SaveWithExif(const CString& destination) {
  m_saveAsked = true;
  m_saveFailure.clear();
  m_saveHow.clear();
  const SaveReport report = m_view->SaveTo(destination);
  switch (report.outcome) {
    case SaveReport::Outcome::Saved:
      // The text stays empty without lossless saving, and DescribeOutcome then gives the plain
      // "processed" line.
      if (m_view->GetSettings().m_bLosslessSave) m_saveHow = DescribeSave(report, CurrentBatchLanguage()).str();
      return;
    case SaveReport::Outcome::SourceChanged:
      // Never the old pixels under the new file's name: the user decides.
      m_saveFailure = UserTextIn(UserText::SourceChanged, CurrentBatchLanguage());
      return;
    case SaveReport::Outcome::Failed:
      m_saveFailure = report.failure.empty() ? Say(BatchText::SaveFailed) : report.failure;
      return;
    case SaveReport::Outcome::Declined:
      // The runner reports the question that was answered No.
      m_saveAsked = false;
      return;
  }
}

// The view is given the host's address at construction, but the host can learn of the view only in
// the body, as the two refer to each other.
CBatchRunner::CBatchRunner(CBatchUserInterface& ui, CProfile& profile)
    : m_ui(ui), m_view(&m_host, &profile), m_doc(&m_view) {
  m_host.SetView(&m_view);
  m_view.OnCreate();
  // Nothing undoes in a batch, and nobody looks into its temporary folder.
  m_view.SetKeepsUndo(false);
  // Its save compares the picture with the source as it decodes it again.
  m_view.SetKeepsOriginal(false);
  m_view.SetLeavesApp1Copy(false);
}

// Returns the refusal, or an empty text when the batch can go ahead. The method check comes last
// because it reads the settings that the lines before it change.
std::string CBatchRunner::Configure(const BatchOptions& options) {
  Settings& settings = m_view.GetSettings();
  m_force = options.force;
  m_inPlace = options.inPlace;
  m_outputFolder = options.outputFolder;
  m_jobs = options.jobs ? *options.jobs : ProcessorsAvailable();
  // 0 stands for "not given"; Run then shares the processors out among the jobs.
  m_threads = options.threads ? *options.threads : 0;
  if (!options.darkFrame.IsEmpty()) {
    // What the dark-frame page would take from the file.
    if (!IsRegularFile(options.darkFrame))
      return Say(Exists(options.darkFrame) ? BatchText::DarkFrameNotRegular : BatchText::DarkFrameMissing,
                 {options.darkFrame.str()});
    const ImageFileInfo info = ReadImageFileInfo(options.darkFrame);
    if (info.width == 0 || info.height == 0)
      return Say(BatchText::DarkFrameUnreadable, {options.darkFrame.str()});
    if (!TheExifInfo().HasExifSegment(options.darkFrame))
      return OneLine(kNotExifMessage) + " (" + options.darkFrame.str() + ")";
    RegisterDarkFrame(settings, options.darkFrame, info.model, info.width, info.height);
  }
  if (options.method) m_view.SelectMethod(*options.method);
  if (options.quality) settings.m_nJpegQuality = *options.quality;
  if (options.lossless) m_view.SetLosslessSave(true);
  if (options.interpolate) settings.m_bInterpolate = true;
  if (!options.model.IsEmpty()) {
    settings.m_csCCDModelSize = options.model;
    LoadDefectMap(m_view.Map(), options.model, kLandscape);
  }
  return CheckMethodCanRun();
}

// Looks at the settings and not at the options, so a method, model or dark frame the command line
// left out is checked just like one it named.
std::string CBatchRunner::CheckMethodCanRun() const {
  const Settings& settings = m_view.GetSettings();
  switch (settings.m_nMethod) {
    case kMethodReplace: {
      const CString& name = settings.m_csCCDModelSize;
      if (name.IsEmpty()) return Say(BatchText::NoModelSelected, {RegisteredNamesHint()});
      // The name is tested before it is made into a path, so a name that fails never reaches the
      // file system here.
      if (!IsSafeRegisteredName(name) || !IsRegularFile(MapFilePath(name, kLandscape)))
        return Say(BatchText::NoSuchMap, {name.str(), RegisteredNamesHint()});
      return {};
    }
    case kMethodDarkFrame:
      // The window's subtraction refuses a dark frame without a model (its
      // camera checks compare with it); say so rather than "none given".
      if (settings.m_csDarkFrameModel.IsEmpty())
        return settings.m_csDarkFrameFileName.IsEmpty()
                   ? Say(BatchText::NoDarkFrame)
                   : Say(BatchText::DarkFrameWithoutModel, {settings.m_csDarkFrameFileName.str()});
      if (!IsRegularFile(settings.m_csDarkFrameFileName))
        return Say(Exists(settings.m_csDarkFrameFileName) ? BatchText::RegisteredDarkFrameNotRegular
                                                           : BatchText::RegisteredDarkFrameMissing,
                   {settings.m_csDarkFrameFileName.str()});
      return {};
    case kMethodMedian:
      return {};
    default:
      return Say(BatchText::UnknownSelectedMethod, {std::to_string(settings.m_nMethod)});
  }
}

// The returned paths and the problems both run parallel to inputs. A problem concerns one file and
// lets the others go on; fatal stops the whole batch and comes with an empty list.
std::vector<CString> CBatchRunner::Destinations(const std::vector<BatchInput>& inputs,
                                                std::vector<std::string>* problems, std::string* fatal) const {
  std::vector<CString> destinations(inputs.size());
  problems->assign(inputs.size(), {});
  if (m_inPlace) {
    for (std::size_t i = 0; i < inputs.size(); ++i) destinations[i] = inputs[i].path;
    return destinations;
  }
  // Device and inode identify a file however its path is spelled, so a result that reaches an
  // input through a link or another relative path is still recognised.
  std::set<std::pair<dev_t, ino_t>> inputFiles;
  for (const BatchInput& input : inputs) {
    struct stat st {};
    if (input.problem.empty() && ::stat(input.path, &st) == 0) inputFiles.insert({st.st_dev, st.st_ino});
  }
  std::map<CString, CString> taken;  // result -> the input it comes from
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // The destination stays empty, which does no harm: Run reports the input's problem without
    // using it.
    if (!inputs[i].problem.empty()) continue;
    const CString destination = JoinPath(m_outputFolder, FileNamePart(inputs[i].path));
    struct stat st {};
    // Usually stat fails here, as the result does not exist yet. With photos/a.jpg as input and
    // photos as output folder, the result would be the original itself, so the batch is refused
    // before anything is written.
    if (::stat(destination, &st) == 0 && inputFiles.count({st.st_dev, st.st_ino})) {
      *fatal = Say(BatchText::ResultIsAnInput, {destination.str()});
      return {};
    }
    // emplace leaves an existing entry alone, so the first input keeps the name. With x/a.jpg and
    // y/a.jpg both going to out/a.jpg, the second gets a problem that names x/a.jpg.
    const auto [at, added] = taken.emplace(destination, inputs[i].path);
    if (!added) {
      (*problems)[i] = Say(BatchText::ResultTaken, {destination.str(), at->second.str()});
      continue;
    }
    destinations[i] = destination;
  }
  return destinations;
}

// fatal must come in empty, as its text is what tells afterwards whether Destinations gave up.
std::vector<FileOutcome> CBatchRunner::Run(const std::vector<BatchInput>& inputs, std::string* fatal) {
  std::vector<FileOutcome> outcomes;
  if (!m_inPlace) {
    std::error_code error;
    // Missing parent folders are made too, and a folder that already exists is no error.
    std::filesystem::create_directories(m_outputFolder.str(), error);
    if (error || !std::filesystem::is_directory(m_outputFolder.str(), error)) {
      *fatal = Say(BatchText::CannotMakeOutputFolder, {m_outputFolder.str(), error ? ": " + error.message() : ""});
      return outcomes;
    }
  }
  std::vector<std::string> problems;
  const std::vector<CString> destinations = Destinations(inputs, &problems, fatal);
  if (!fatal->empty()) return outcomes;

  const int total = static_cast<int>(inputs.size());
  // Shared by the loop below and the workers, so a file is treated alike in both. An input's own
  // problem goes before one with its destination.
  auto processOne = [&](int i) {
    const BatchInput& input = inputs[static_cast<std::size_t>(i)];
    m_ui.BeginFile(i, total, FileNamePart(input.path));
    const std::string& problem = !input.problem.empty() ? input.problem : problems[static_cast<std::size_t>(i)];
    return problem.empty() ? ProcessFile(input.path, destinations[static_cast<std::size_t>(i)])
                           : FileOutcome{FileOutcome::Kind::Failed, input.path, problem};
  };
  const int jobs = std::min(m_jobs, total);
  // Two files on 8 processors with no options give 2 jobs of 4 threads each. The inner max avoids
  // dividing by zero when there are no inputs; the outer one keeps a thread when there are more
  // jobs than processors.
  SetWorkerThreads(m_threads > 0 ? m_threads : std::max(1, ProcessorsAvailable() / std::max(1, jobs)));
  if (jobs > 1) {
    std::vector<CString> names;
    for (const BatchInput& input : inputs) names.push_back(input.path);
    MemoryBudget memory;
    memory.bytes = DefaultMemoryBudget();
    memory.need = [&](int i) { return MemoryNeedOf(inputs[static_cast<std::size_t>(i)].path); };
    return RunInWorkers(jobs, total, names, processOne, m_ui, memory);
  }
  for (int i = 0; i < total; ++i) {
    FileOutcome outcome = processOne(i);
    m_ui.EndFile(outcome.path, DescribeOutcome(outcome));
    outcomes.push_back(std::move(outcome));
  }
  m_ui.ClearBar();
  return outcomes;
}

// A file the view did not take or a method did not run on: a declined camera
// check skips it; anything the core had to say makes it a failure.
FileOutcome CBatchRunner::Unfinished(const CString& path, BatchText what) const {
  if (!m_ui.DeclinedQuestion().IsEmpty()) {
    const std::string question = TerminalText(m_ui.DeclinedQuestion());
    // A question without a line break is kept whole, since find then gives npos.
    return {FileOutcome::Kind::Skipped, path, question.substr(0, question.find('\n'))};
  }
  if (!m_ui.Notices().empty()) return {FileOutcome::Kind::Failed, path, OneLine(m_ui.Notices().front())};
  return {FileOutcome::Kind::Failed, path, Say(what)};
}

// Works through the globals for the path, the picture and the modified flag, so one process can
// handle only one file at a time.
FileOutcome CBatchRunner::ProcessFile(const CString& path, const CString& destination) {
  m_ui.SetAnswer(m_force);
  m_ui.SetPhase(0, kOpenedPercent);
  g_csFilePath = path;
  m_view.OpenCurrentFile();
  // Comparing paths is how a refused file is noticed: the view then still names something other
  // than this file.
  if (m_view.LastLoadedPath() != path) {
    // Refused from its header as cut short: damaged, --force or not, as
    // there is nothing to process.
    // With --force the cut-short line's offer of --force would be wrong.
    if (m_view.Processor().LastLoadEndedEarly() && m_ui.DeclinedQuestion().IsEmpty())
      return {FileOutcome::Kind::Failed, path, Say(m_force ? BatchText::CutShortFromHeader : BatchText::CutShort)};
    return Unfinished(path, BatchText::CouldNotOpen);
  }
  // A photograph cut short opens with a grey lower part: repairing and
  // saving it would pass that off as the photograph.
  if (m_view.LastLoadEndedEarly()) {
    if (!m_force) return {FileOutcome::Kind::Failed, path, Say(BatchText::CutShort)};
    m_ui.ForgetNotice(CutShortNotice(path));
  }
  // The view shows a notice for a file it cannot read, and for a damaged
  // defect map, which must not repair a photograph either.
  if (!m_ui.Notices().empty() || !g_pImage || g_pImage->PixelCount() == 0)
    return Unfinished(path, BatchText::NotAPicture);

  m_ui.SetPhase(kOpenedPercent, kProcessedPercent);
  m_view.OnCommand(ID_RUN);
  // The command returns nothing used here; the modified flag shows whether the method changed the
  // picture.
  if (!g_bModified) return Unfinished(path, BatchText::MethodDidNotRun);

  // An original is never replaced without the backup the settings ask for,
  // --force or not.
  m_ui.SetAnswer(false);
  m_ui.SetPhase(kProcessedPercent, 100);
  // The host serves every file in turn, so what it holds from the previous save must not be taken
  // for this one's.
  m_host.ForgetSave();
  if (m_inPlace)
    m_doc.SaveImage();
  else
    m_host.SaveWithExif(destination);
  if (!m_host.SaveAsked()) return {FileOutcome::Kind::Failed, path, OneLine(m_ui.DeclinedQuestion())};
  if (!m_host.SaveSucceeded()) return {FileOutcome::Kind::Failed, path, m_host.SaveFailure()};
  return {FileOutcome::Kind::Processed, path, m_host.SaveHow()};
}

// Returns an empty text on success and the refusal otherwise. A model given on the command line
// goes before the one in the file.
std::string CBatchRunner::Register(const BatchOptions& options) {
  const CString& path = options.registerDefects;
  if (!IsRegularFile(path))
    return Say(Exists(path) ? BatchText::DarkNoiseNotRegular : BatchText::DarkNoiseMissing, {path.str()});
  const ImageFileInfo info = ReadImageFileInfo(path);
  if (info.width == 0 || info.height == 0) return Say(BatchText::DarkNoiseUnreadable, {path.str()});
  const CString model = options.model.IsEmpty() ? info.model : options.model;
  if (model.IsEmpty()) return Say(BatchText::NoModelInExif, {path.str()});
  const int level = options.level ? *options.level : m_view.Level();

  Settings& settings = m_view.GetSettings();
  // Model X at 6000 by 4000 gives "X-6000x4000", used here only in the refusal.
  const CString name = CString::Formatted("%s-%dx%d", model.c_str(), info.width, info.height);
  const CString previous = settings.m_csCCDModelSize;
  // For this registration only: the window's choice is the program's own.
  const bool perChannel = settings.m_bPerChannel;
  if (options.perChannel) settings.m_bPerChannel = true;
  const RegistrationResult result = m_view.RegisterDefectMapFromDialog(path, model, info.width, info.height, level);
  // Put back before the result is looked at, so that success and failure both leave the setting as
  // it was.
  settings.m_bPerChannel = perChannel;
  if (!result.Complete()) {
    settings.m_csCCDModelSize = previous;
    const std::string said = m_ui.Notices().empty() ? std::string() : ": " + OneLine(m_ui.Notices().back());
    return Say(result.earlierSetKept ? BatchText::EarlierSetKept : BatchText::NotRegistered, {name.str(), said});
  }
  // Reached only by a complete registration; a failed one has put the earlier model back and
  // returned.
  m_view.SelectMethod(kMethodReplace);
  m_view.OnDestroy();
  return {};
}

// Hands the whole result back, so wording a failure is left to the caller.
RegistrationResult CBatchRunner::RegisterFound(const GroupFindings& findings, bool merge) {
  const RegistrationResult result = m_view.RegisterFoundDefects(findings, merge);
  if (result.Complete()) {
    m_view.SelectMethod(kMethodReplace);
    m_view.OnDestroy();
  }
  return result;
}
