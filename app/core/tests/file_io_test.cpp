#include "core/file_io.h"

#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

long EntriesIn(const std::string& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
  ~UmaskScope() { ::umask(m_previous); }

 private:
  mode_t m_previous;
};

TEST(WriteWholeFile, NewFilesGetTheUsualModeAndExistingOnesKeepTheirs) {
  CTempFolder folder;
  UmaskScope mask(027);
  const std::string path = folder.File("new.dat");
  ASSERT_TRUE(WriteWholeFile(path, "hello", 5));
  EXPECT_EQ(Content(path), "hello");
  EXPECT_EQ(ModeOf(path), 0640u);

  ::chmod(path.c_str(), 0604);
  ASSERT_TRUE(WriteWholeFile(path, "bye", 3));
  EXPECT_EQ(Content(path), "bye");
  EXPECT_EQ(ModeOf(path), 0604u);

  ASSERT_TRUE(WriteWholeFile(path, "", 0));
  EXPECT_EQ(Content(path), "");
  EXPECT_EQ(EntriesIn(folder.Path()), 1);  // no temporary left behind
}

TEST(WriteWholeFile, EveryFailureLeavesTheDestinationAndNoTemporary) {
  CTempFolder folder;
  const std::string big(100000, 'x');
  const struct { const char* name; FileFaultPlan plan; } rows[] = {
      {"create fails", [] { FileFaultPlan p; p.failOpen = true; return p; }()},
      {"disk full at once", [] { FileFaultPlan p; p.diskFullAfterBytes = 0; return p; }()},
      {"disk full midway", [] { FileFaultPlan p; p.diskFullAfterBytes = 4096; return p; }()},
      {"disk full one byte short", [] { FileFaultPlan p; p.diskFullAfterBytes = 99999; return p; }()},
      {"flush fails", [] { FileFaultPlan p; p.failSync = true; return p; }()},
      {"rename fails", [] { FileFaultPlan p; p.failRename = true; return p; }()},
  };
  for (auto row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("target.dat");
    Put(path, "original");
    CFileFaultScope faults(row.plan);
    const IoResult result = WriteWholeFile(path, big.data(), big.size());
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.reason().empty());
    EXPECT_EQ(Content(path), "original");
    EXPECT_EQ(EntriesIn(folder.Path()), 1);
    EXPECT_EQ(row.plan.writersOpened, 1);
  }
  FileFaultPlan exact;
  exact.diskFullAfterBytes = big.size();  // exactly enough room
  CFileFaultScope faults(exact);
  EXPECT_TRUE(WriteWholeFile(folder.File("target.dat"), big.data(), big.size()));
}

TEST(WriteWholeFile, RefusesWhatIsNotAFileInAFolderThatExists) {
  CTempFolder folder;
  fs::create_directory(folder.File("sub"));
  for (const std::string& path : {folder.File("missing/x.dat"), folder.File("sub"), folder.Path() + "/", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteWholeFile(path, "x", 1));
  }
  EXPECT_TRUE(fs::is_directory(folder.File("sub")));
}

TEST(WriteWholeFile, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  CTempFolder folder;
  const std::string path = folder.File("locked.dat");
  Put(path, "original");
  ::chmod(path.c_str(), 0444);
  EXPECT_FALSE(WriteWholeFile(path, "new", 3));
  EXPECT_EQ(Content(path), "original");
  EXPECT_EQ(EntriesIn(folder.Path()), 1);
}

TEST(AtomicFileWriter, NothingAppearsUntilCommitAndAbandonedWritesVanish) {
  CTempFolder folder;
  const std::string path = folder.File("late.dat");
  {
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("abc", 3));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(writer.BytesWritten(), 3u);
  }  // never committed
  EXPECT_EQ(EntriesIn(folder.Path()), 0);

  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("abc", 3));
  ASSERT_TRUE(writer.Write("def", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(Content(path), "abcdef");
  EXPECT_FALSE(writer.Write("g", 1));  // a committed writer takes nothing more
  EXPECT_EQ(Content(path), "abcdef");
}

TEST(AtomicFileWriter, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  CTempFolder folder;
  const std::string path = folder.File("first.dat");
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.OpenNew(path));
  ASSERT_TRUE(writer.Write("ours", 4));
  Put(path, "theirs");  // another instance got there first
  const IoResult commit = writer.Commit();
  EXPECT_FALSE(commit);
  EXPECT_EQ(commit.error(), EEXIST);
  EXPECT_EQ(Content(path), "theirs");
  EXPECT_EQ(EntriesIn(folder.Path()), 1);

  // Anything already at the name, a dangling link too, refuses at once.
  const std::string link = folder.File("link.dat");
  fs::create_symlink("nowhere.dat", link);
  for (const std::string& taken : {path, link}) {
    SCOPED_TRACE(taken);
    CAtomicFileWriter late;
    EXPECT_EQ(late.OpenNew(taken).error(), EEXIST);
  }
  EXPECT_FALSE(fs::exists(folder.File("nowhere.dat")));
  EXPECT_EQ(EntriesIn(folder.Path()), 2);
}

TEST(AtomicFileWriter, TheFirstFailureSticks) {
  CTempFolder folder;
  FileFaultPlan plan;
  plan.diskFullAfterBytes = 2;
  CFileFaultScope faults(plan);
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(folder.File("x.dat")));
  const IoResult failure = writer.Write("abc", 3);
  ASSERT_FALSE(failure);
  EXPECT_FALSE(writer.Write("", 0));
  const IoResult commit = writer.Commit();
  EXPECT_FALSE(commit);
  EXPECT_EQ(commit.reason(), failure.reason());
  EXPECT_EQ(EntriesIn(folder.Path()), 0);
}

TEST(ReadWholeFile, ReadsUpToTheCapAndRefusesTheRest) {
  CTempFolder folder;
  const std::string path = folder.File("in.dat");
  Put(path, "0123456789");
  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(path, bytes, 10));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_FALSE(ReadWholeFile(path, bytes, 9));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadWholeFile(folder.File("missing"), bytes, 100));
  EXPECT_FALSE(ReadWholeFile(folder.Path(), bytes, 100));  // a folder
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadWholeFile(fifo, bytes, 100));  // refused, not waited on
  Put(path, "");
  EXPECT_TRUE(ReadWholeFile(path, bytes, 0));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
