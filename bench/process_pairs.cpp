// Whole-process timing of a subject command against a reference command,
// measured in pairs: each pair runs both once, back to back, the order
// alternating from pair to pair so that neither always gets the warmer
// cache; the figure is the median of the per-pair ratios, so a load that
// comes and goes moves both halves of a pair together. Peak memory is the
// subject's own resident high-water mark as the kernel reports it on exit;
// --peak-vs-reference sets it against the reference's, with that goal.
//
//   process_pairs [--runs N] [--label TEXT] [--goal-below X | --goal-above X]
//                 [--before SHELL] [--picture-mib M --peak-goal X]
//                 [--peak-vs-reference X] SUBJECT_SHELL REFERENCE_SHELL
//
// Both commands (and --before, run ahead of each of them, untimed) are run
// by /bin/sh -c. A command that exits non-zero stops the benchmark with
// status 1 and its output shown: a ratio over failed work means nothing.
// A goal that is not met is printed, not failed: timings on a shared
// machine are evidence, not a test.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double seconds;
  long peakKiB;
};

Sample RunShell(const std::string& command) {
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  std::string text = command;
  char* argv[] = {sh, dashC, text.data(), nullptr};
  // The command's own output is kept aside and shown only if it fails.
  char logName[] = "/tmp/process-pairs-XXXXXX";
  const int log = ::mkstemp(logName);
  if (log < 0) {
    std::fprintf(stderr, "process_pairs: cannot make a log file\n");
    std::exit(1);
  }
  ::unlink(logName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, log, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, log, STDERR_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, sh, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "process_pairs: cannot start /bin/sh\n");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(child, &status, 0, &usage) < 0) {
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "process_pairs: FAILED (status %d): %s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 command.c_str());
    ::lseek(log, 0, SEEK_SET);
    char buffer[4096];
    for (ssize_t n; (n = ::read(log, buffer, sizeof buffer)) > 0;) std::fwrite(buffer, 1, static_cast<std::size_t>(n), stderr);
    std::exit(1);
  }
  ::close(log);
  return {seconds, usage.ru_maxrss};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  std::string label = "subject / reference";
  std::string before;
  double goal = 0;
  bool goalBelow = true;
  double pictureMiB = 0, peakGoal = 0, peakVsReferenceGoal = 0;
  std::vector<std::string> commands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--label" && hasValue) {
      label = argv[++i];
    } else if (arg == "--picture-mib" && hasValue) {
      pictureMiB = std::atof(argv[++i]);
    } else if (arg == "--peak-goal" && hasValue) {
      peakGoal = std::atof(argv[++i]);
    } else if (arg == "--peak-vs-reference" && hasValue) {
      peakVsReferenceGoal = std::atof(argv[++i]);
    } else if (arg == "--before" && hasValue) {
      before = argv[++i];
    } else if ((arg == "--goal-below" || arg == "--goal-above") && hasValue) {
      goalBelow = arg == "--goal-below";
      goal = std::atof(argv[++i]);
    } else {
      commands.push_back(arg);
    }
  }
  if (commands.size() != 2) {
    std::fprintf(stderr, "usage: process_pairs [--runs N] [--label TEXT] [--goal-below X|--goal-above X] "
                         "[--before SHELL] SUBJECT REFERENCE\n");
    return 2;
  }
  auto timed = [&](const std::string& command) {
    if (!before.empty()) RunShell(before);
    return RunShell(command);
  };
  // One untimed pair warms the page cache and the dynamic loader.
  timed(commands[0]);
  timed(commands[1]);
  std::vector<double> ratios, subjectTimes, referenceTimes;
  long peakKiB = 0, referencePeakKiB = 0;
  for (int pair = 0; pair < runs; ++pair) {
    Sample subject{}, reference{};
    if (pair % 2 == 0) {
      subject = timed(commands[0]);
      reference = timed(commands[1]);
    } else {
      reference = timed(commands[1]);
      subject = timed(commands[0]);
    }
    ratios.push_back(subject.seconds / reference.seconds);
    subjectTimes.push_back(subject.seconds);
    referenceTimes.push_back(reference.seconds);
    peakKiB = std::max(peakKiB, subject.peakKiB);
    referencePeakKiB = std::max(referencePeakKiB, reference.peakKiB);
  }
  const double ratio = Median(ratios);
  std::printf("%-58s %6.3f  (median of %d pairs; %.3f s vs %.3f s; subject peak %.1f MiB)", label.c_str(), ratio,
              runs, Median(subjectTimes), Median(referenceTimes), peakKiB / 1024.0);
  if (goal > 0) {
    const bool met = goalBelow ? ratio <= goal : ratio >= goal;
    std::printf("  goal %s %.2f: %s", goalBelow ? "<=" : ">=", goal, met ? "met" : "NOT met");
  }
  std::printf("\n");
  if (pictureMiB > 0) {
    const double share = peakKiB / 1024.0 / pictureMiB;
    std::printf("%-58s %6.3f  (%.1f MiB peak, %.1f MiB picture)", "  subject peak memory / 32-bit picture", share,
                peakKiB / 1024.0, pictureMiB);
    if (peakGoal > 0) std::printf("  goal <= %.2f: %s", peakGoal, share <= peakGoal ? "met" : "NOT met");
    std::printf("\n");
  }
  if (peakVsReferenceGoal > 0 && referencePeakKiB > 0) {
    const double share = double(peakKiB) / double(referencePeakKiB);
    std::printf("%-58s %6.3f  (%.1f MiB against %.1f MiB)  goal <= %.2f: %s\n", "  subject peak memory / reference's",
                share, peakKiB / 1024.0, referencePeakKiB / 1024.0, peakVsReferenceGoal,
                share <= peakVsReferenceGoal ? "met" : "NOT met");
  }
  return 0;
}
