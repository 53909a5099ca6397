#include "batch/batch_jobs.h"

#include "batch/batch_texts.h"
#include "batch/batch_ui.h"
#include "image/image_format.h"
#include "image/jpeg_file.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// What a worker sends back for each file: its index, the outcome and the
// lines it would have printed. Every field is a 32-bit length or value in
// this machine's byte order (both ends are the same program), strings as
// length and bytes; the record starts with its own length.
class CRecordWriter {
 public:
  void Int(std::int32_t value) { m_bytes.append(reinterpret_cast<const char*>(&value), sizeof value); }
  void Text(const std::string& text) {
    Int(static_cast<std::int32_t>(text.size()));
    m_bytes += text;
  }
  std::string Finish() {
    std::string record;
    const auto size = static_cast<std::int32_t>(m_bytes.size());
    record.append(reinterpret_cast<const char*>(&size), sizeof size);
    return record + m_bytes;
  }

 private:
  std::string m_bytes;
};

class CRecordReader {
 public:
  explicit CRecordReader(const std::string& bytes) : m_bytes(bytes) {}
  bool Int(std::int32_t* value) {
    if (m_bytes.size() - m_at < sizeof *value) return false;
    std::memcpy(value, m_bytes.data() + m_at, sizeof *value);
    m_at += sizeof *value;
    return true;
  }
  bool Text(std::string* text) {
    std::int32_t size = 0;
    if (!Int(&size) || size < 0 || m_bytes.size() - m_at < static_cast<std::size_t>(size)) return false;
    text->assign(m_bytes, m_at, static_cast<std::size_t>(size));
    m_at += static_cast<std::size_t>(size);
    return true;
  }

 private:
  const std::string& m_bytes;
  std::size_t m_at = 0;
};

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = ::read(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

constexpr std::int32_t kNoMoreFiles = -1;

// The worker's side: files to do arrive on `orders`, records leave on
// `results`, until there are no more files or this process's parent is gone.
[[noreturn]] void WorkerLoop(int orders, int results, const std::function<FileOutcome(int)>& process,
                             CBatchUserInterface& ui) {
  ui.CaptureOutput();
  for (std::int32_t index; ReadAll(orders, &index, sizeof index) && index != kNoMoreFiles;) {
    const FileOutcome outcome = process(index);
    CRecordWriter record;
    record.Int(index);
    record.Int(static_cast<std::int32_t>(outcome.kind));
    record.Text(outcome.reason);
    const std::vector<std::string> lines = ui.TakeCapturedLines();
    record.Int(static_cast<std::int32_t>(lines.size()));
    for (const std::string& line : lines) record.Text(line);
    const std::string bytes = record.Finish();
    if (!WriteAll(results, bytes.data(), bytes.size())) break;
  }
  // Nothing of the parent's state (buffers, settings, temporary folders) is
  // this process's to flush or clean up.
  ::_exit(0);
}

struct Worker {
  pid_t pid = -1;
  int orders = -1;   // we write file indexes
  int results = -1;  // we read records
  int file = -1;     // the index in hand, -1 when idle
  std::uint64_t need = 0;  // of the file in hand
  std::string pending;
};

// A number from a /proc or /sys file, or UINT64_MAX when there is none
// ("max" in memory.max).
std::uint64_t NumberIn(const char* path, const char* key = nullptr) {
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (key && word != key) continue;
    if (key && !(in >> word)) break;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(word.c_str(), &end, 10);
    return end != word.c_str() ? value : UINT64_MAX;
  }
  return UINT64_MAX;
}

std::uint64_t ParseSize(const char* text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (end == text) return 0;
  switch (*end) {
    case 'K': case 'k': return value << 10;
    case 'M': case 'm': return value << 20;
    case 'G': case 'g': return value << 30;
    default: return value;
  }
}

bool StartWorker(Worker& worker, const std::function<FileOutcome(int)>& process, CBatchUserInterface& ui) {
  int toWorker[2], fromWorker[2];
  if (::pipe2(toWorker, O_CLOEXEC) != 0) return false;
  if (::pipe2(fromWorker, O_CLOEXEC) != 0) {
    ::close(toWorker[0]);
    ::close(toWorker[1]);
    return false;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(toWorker[1]);
    ::close(fromWorker[0]);
    WorkerLoop(toWorker[0], fromWorker[1], process, ui);
  }
  ::close(toWorker[0]);
  ::close(fromWorker[1]);
  if (pid < 0) {
    ::close(toWorker[1]);
    ::close(fromWorker[0]);
    return false;
  }
  worker = Worker{};
  worker.pid = pid;
  worker.orders = toWorker[1];
  worker.results = fromWorker[0];
  return true;
}

// Closes our ends and collects the worker's exit; the reason it stopped
// early, if it did.
std::string StopWorker(Worker& worker) {
  ::close(worker.orders);
  ::close(worker.results);
  int status = 0;
  while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
  }
  worker.pid = -1;
  if (WIFSIGNALED(status)) return Say(BatchText::WorkerKilled, {::strsignal(WTERMSIG(status))});
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
    return Say(BatchText::WorkerExited, {std::to_string(WEXITSTATUS(status))});
  return Say(BatchText::WorkerVanished);
}

// The run's bookkeeping in this process. Files are reported in input
// order, whatever order the workers finish them in, so the lines and the
// summary read the same for every --jobs.
struct RunState {
  const std::vector<CString>& names;
  CBatchUserInterface& ui;
  std::chrono::steady_clock::time_point started;
  std::vector<FileOutcome> outcomes;
  std::vector<std::vector<std::string>> lines;  // what each file's worker printed
  std::vector<bool> done;
  int finished = 0;
  int reported = 0;

  RunState(const std::vector<CString>& n, CBatchUserInterface& u, int count)
      : names(n), ui(u), started(std::chrono::steady_clock::now()), outcomes(static_cast<std::size_t>(count)),
        lines(static_cast<std::size_t>(count)), done(static_cast<std::size_t>(count), false) {}

  void Finish(int index, FileOutcome outcome, std::vector<std::string> printed) {
    const auto i = static_cast<std::size_t>(index);
    outcomes[i] = std::move(outcome);
    lines[i] = std::move(printed);
    done[i] = true;
    ++finished;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ui.SetRate(seconds > 0 ? finished / seconds : 0);
    while (reported < static_cast<int>(done.size()) && done[static_cast<std::size_t>(reported)]) {
      const auto r = static_cast<std::size_t>(reported++);
      ui.PrintCaptured(lines[r]);
      ui.EndFile(names[r], DescribeOutcome(outcomes[r]));
    }
  }
};

// Parses the complete records in worker.pending; false on a record that
// makes no sense (then the worker is not to be trusted with more).
bool TakeRecords(Worker& worker, RunState& run) {
  for (;;) {
    std::int32_t size = 0;
    if (worker.pending.size() < sizeof size) return true;
    std::memcpy(&size, worker.pending.data(), sizeof size);
    if (size < 0) return false;
    if (worker.pending.size() - sizeof size < static_cast<std::size_t>(size)) return true;
    const std::string record = worker.pending.substr(sizeof size, static_cast<std::size_t>(size));
    worker.pending.erase(0, sizeof size + static_cast<std::size_t>(size));

    CRecordReader reader(record);
    std::int32_t index = 0, kind = 0, lineCount = 0;
    std::string reason;
    if (!reader.Int(&index) || !reader.Int(&kind) || !reader.Text(&reason) || !reader.Int(&lineCount)) return false;
    if (index != worker.file || kind < 0 || kind > static_cast<int>(FileOutcome::Kind::Failed) || lineCount < 0)
      return false;
    std::vector<std::string> lines(static_cast<std::size_t>(lineCount));
    for (std::string& line : lines)
      if (!reader.Text(&line)) return false;
    worker.file = -1;
    run.Finish(index, {static_cast<FileOutcome::Kind>(kind), run.names[static_cast<std::size_t>(index)], reason},
               std::move(lines));
  }
}

}  // namespace

std::uint64_t DefaultMemoryBudget() {
  if (const char* set = std::getenv("LUMISAN_BATCH_MEMORY"); set && *set) {
    if (const std::uint64_t bytes = ParseSize(set)) return bytes;
  }
  std::uint64_t available = NumberIn("/proc/meminfo", "MemAvailable:");
  if (available != UINT64_MAX) available <<= 10;  // kB
  const std::uint64_t limit = NumberIn("/sys/fs/cgroup/memory.max");
  const std::uint64_t used = NumberIn("/sys/fs/cgroup/memory.current");
  if (limit != UINT64_MAX && used != UINT64_MAX) available = std::min(available, limit > used ? limit - used : 0);
  return available == UINT64_MAX ? UINT64_MAX : available / 4 * 3;
}

std::uint64_t MemoryNeedOf(const CString& path) {
  constexpr std::uint64_t kBytesPerPixel = 10;
  struct stat info {};
  const std::uint64_t file = ::stat(path, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  int width = 0, height = 0;
  if (IsJpegName(path) && JpegFile::GetDimensions(path, width, height))
    return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * kBytesPerPixel + 2 * file;
  // A bitmap holds 3 bytes a pixel; its picture takes 4, its copies more.
  return IsJpegName(path) ? 2 * file : file / 3 * kBytesPerPixel + 2 * file;
}

std::vector<FileOutcome> RunInWorkers(int jobs, int count, const std::vector<CString>& names,
                                      const std::function<FileOutcome(int)>& process, CBatchUserInterface& ui,
                                      const MemoryBudget& memory) {
  // A worker that died must not take this process with it when we next
  // hand it a file.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  RunState run(names, ui, count);
  ui.BeginRun(count);
  std::vector<Worker> workers(static_cast<std::size_t>(std::max(1, std::min(jobs, count))));
  auto failFile = [&](int index, const std::string& reason) {
    run.Finish(index, {FileOutcome::Kind::Failed, names[static_cast<std::size_t>(index)], reason}, {});
  };
  int next = 0;
  std::uint64_t nextNeed = 0;
  int nextNeedOf = -1;
  while (run.finished < count) {
    // Every idle worker, started on demand, gets the next file, while its
    // memory fits beside that of the files in work.
    for (Worker& worker : workers) {
      if (next >= count) break;
      if (worker.pid >= 0 && worker.file >= 0) continue;
      if (nextNeedOf != next) {
        nextNeed = memory.need ? memory.need(next) : 0;
        nextNeedOf = next;
      }
      std::uint64_t inWork = 0;
      bool busy = false;
      for (const Worker& other : workers)
        if (other.pid >= 0 && other.file >= 0) {
          inWork += other.need;
          busy = true;
        }
      if (busy && (nextNeed > memory.bytes || inWork > memory.bytes - nextNeed)) break;
      if (worker.pid < 0 && !StartWorker(worker, process, ui)) continue;
      const std::int32_t index = next;
      if (!WriteAll(worker.orders, &index, sizeof index)) {
        StopWorker(worker);
        continue;
      }
      worker.file = next++;
      worker.need = nextNeed;
    }
    std::vector<pollfd> waiting;
    std::vector<Worker*> owners;
    for (Worker& worker : workers)
      if (worker.pid >= 0 && worker.file >= 0) {
        waiting.push_back({worker.results, POLLIN, 0});
        owners.push_back(&worker);
      }
    if (waiting.empty()) {
      // Not one worker could be started: the files left fail with the reason.
      const std::string reason = Say(BatchText::NoWorker, {std::strerror(errno)});
      while (next < count) failFile(next++, reason);
      break;
    }
    if (::poll(waiting.data(), waiting.size(), -1) < 0) {
      if (errno == EINTR) continue;
      const std::string reason = Say(BatchText::WorkersLost, {std::strerror(errno)});
      for (Worker* worker : owners) failFile(worker->file, reason);
      while (next < count) failFile(next++, reason);
      break;
    }
    for (std::size_t k = 0; k < waiting.size(); ++k) {
      if (waiting[k].revents == 0) continue;
      Worker& worker = *owners[k];
      char buffer[1 << 14];
      const ssize_t n = ::read(worker.results, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        worker.pending.append(buffer, static_cast<std::size_t>(n));
        if (TakeRecords(worker, run)) continue;
      }
      // End of its output, or nonsense, with a file in hand: that file fails.
      const int file = worker.file;
      const std::string reason = StopWorker(worker);
      if (file >= 0 && !run.done[static_cast<std::size_t>(file)]) failFile(file, reason);
    }
  }

  const std::int32_t stop = kNoMoreFiles;
  for (Worker& worker : workers)
    if (worker.pid >= 0) {
      WriteAll(worker.orders, &stop, sizeof stop);
      StopWorker(worker);
    }
  ::sigaction(SIGPIPE, &previous, nullptr);
  ui.ClearBar();
  return std::move(run.outcomes);
}
