/*
 * Starts a real program for a test and gathers its output and exit status, next to small helpers
 * for files, fixtures and pixels. RunProgram prepares the argument and environment arrays, forks,
 * replaces the child with the program, drains its output in the parent and reaps it last. ExifTags
 * is one such run whose output is split into values, while Decode goes through the codec in the
 * test's own process. Both report trouble as gtest expectations that do not end the test, so the
 * caller still gets a value back.
 */
#include "batch_test_support.h"

#include "image/dib32.h"
#include "image/dib_processor.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string FixturePath(const std::string& name) { return std::string(LUMISAN_FIXTURES_DIR) + "/" + name; }

void CopyFile(const std::string& from, const std::string& to) { WriteBytes(to, ReadBytes(from)); }

CDib32 Decode(const std::string& path) {
  CDib32 picture;
  CDibProcessor processor;
  EXPECT_TRUE(processor.Load(picture, path.c_str())) << path;
  EXPECT_GT(picture.PixelCount(), 0u) << path;
  return picture;
}

long FirstDifference(const CDib32& a, const CDib32& b) {
  // Sizes are compared first because the loop walks both buffers by a's count: 2x8 and 4x4 both
  // hold 16 pixels but are different pictures.
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return -2;
  for (std::size_t i = 0; i < a.PixelCount(); ++i)
    if (a.Bits()[i] != b.Bits()[i]) return static_cast<long>(i);
  return -1;
}

namespace {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  // Whole names are compared, so an extra "LANG=C" drops the inherited LANG but leaves LANGUAGE
  // alone. The extras are appended unfiltered afterwards, so a caller can still set DISPLAY
  // itself.
  auto overridden = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM") return true;
    for (const std::string& e : extra)
      if (e.substr(0, e.find('=')) == name) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers borrow the strings' buffers: words must outlive them and stay unchanged. The
// closing null is what execve takes as the end of the array.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return text;  // end, or EIO once a pseudo terminal's other side is gone
  }
}

int ExitStatus(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
                      const std::vector<std::string>& env, bool terminal,
                      const std::function<void(const std::string& errSoFar)>& onErr) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = ChildEnvironment(env);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(environment);
  ProgramRun run;
  if (terminal) {
    int master = -1;
    // The child gets the terminal as stdin, stdout and stderr alike, so run.err stays empty in
    // this mode.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return run;
    if (pid == 0) {
      // _exit skips the exit handlers and stdio buffers the child copied from the test; a normal
      // exit would run and flush them a second time.
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(argp[0], argp.data(), envp.data());
      ::_exit(127);
    }
    // Reading comes before waiting: a child blocked on a full terminal buffer would never exit.
    run.out = ReadAll(master);
    ::close(master);
    run.status = ExitStatus(pid);
    return run;
  }
  int outPipe[2];
  int errPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return run;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // Both read as they come, so that onErr sees each line while the program
  // still runs.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  // Counts the streams not yet at their end. A finished one gets descriptor -1, which poll passes
  // over.
  for (int open = 2; open > 0;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // Tests for any event, not just POLLIN: a closed writer may raise POLLHUP alone, and the
      // read then returns 0 and ends the stream.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fds[k].fd);
        fds[k].fd = -1;
        --open;
        continue;
      }
      texts[k]->append(buffer, static_cast<std::size_t>(n));
      if (k == 1 && onErr) onErr(run.err);
    }
  }
  run.status = ExitStatus(pid);
  return run;
}

std::vector<std::string> ExifTags(const std::string& path, const std::vector<std::string>& tags) {
  std::vector<std::string> argv = {LUMISAN_EXIFTOOL, "-n", "-T"};
  for (const std::string& tag : tags) argv.push_back("-" + tag);
  argv.push_back(path);
  const ProgramRun run = RunProgram(argv, "/", {});
  EXPECT_EQ(run.status, 0) << run.err;
  // Values come back in the order of tags, from the first output line.
  std::string line = run.out.substr(0, run.out.find('\n'));
  std::vector<std::string> values;
  std::stringstream fields(line);
  for (std::string field; std::getline(fields, field, '\t');) values.push_back(field);
  return values;
}
