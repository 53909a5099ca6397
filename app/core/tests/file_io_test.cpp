/*
 * Exercises the file layer on real files: writes that replace the destination completely or leave
 * it alone, reads with a size cap, the resolving of symbolic links, and the clearing of
 * temporaries whose process has ended. Some failures are injected through a FileFaultPlan held in
 * force by CFileFaultScope, others come from permissions, links, folders and a FIFO. Many tests
 * count the folder's entries, because a stray temporary would show up beside the destination.
 */
#include "core/file_io.h"

#include "core/testing/file_faults.h"
#include "core/testing/file_text.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;


// The mask drops the file type and keeps the permission, set-id and sticky bits, so the result
// compares directly with values such as 0640. A failed stat is reported and gives 0, as info
// starts zeroed.
unsigned ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Hidden names count and "." and ".." do not, so an empty folder gives 0. Subfolders count as one
// entry and are not entered.
long EntriesIn(const std::string& folder) {
  return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
}

// The umask belongs to the whole process. Fixing it makes the expected mode independent of the
// environment, and putting the old one back keeps later tests unaffected.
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
  EXPECT_EQ(FileText(path), "hello");
  // 0666 without the bits of 027 leaves 0640.
  EXPECT_EQ(ModeOf(path), 0640u);

  ::chmod(path.c_str(), 0604);
  // A new file could not get 0604 under this umask, which strips all rights of others, so finding
  // it afterwards shows the mode was carried over.
  ASSERT_TRUE(WriteWholeFile(path, "bye", 3));
  EXPECT_EQ(FileText(path), "bye");
  EXPECT_EQ(ModeOf(path), 0604u);

  // Writing zero bytes is a valid save that empties the file.
  ASSERT_TRUE(WriteWholeFile(path, "", 0));
  EXPECT_EQ(FileText(path), "");
  EXPECT_EQ(EntriesIn(folder.Path()), 1);  // no temporary left behind
}

TEST(WriteWholeFile, EveryFailureLeavesTheDestinationAndNoTemporary) {
  CTempFolder folder;
  const std::string big(100000, 'x');
  // Each lambda sets a single fault and leaves the other fields at their defaults. 99999 is one
  // less than the size of big, so only the last byte finds no room.
  const struct { const char* name; FileFaultPlan plan; } rows[] = {
      {"create fails", [] { FileFaultPlan p; p.failOpen = true; return p; }()},
      {"disk full at once", [] { FileFaultPlan p; p.diskFullAfterBytes = 0; return p; }()},
      {"disk full midway", [] { FileFaultPlan p; p.diskFullAfterBytes = 4096; return p; }()},
      {"disk full one byte short", [] { FileFaultPlan p; p.diskFullAfterBytes = 99999; return p; }()},
      {"flush fails", [] { FileFaultPlan p; p.failSync = true; return p; }()},
      {"rename fails", [] { FileFaultPlan p; p.failRename = true; return p; }()},
  };
  // The row is copied because rows is const, while the plan also reports back: writersOpened is
  // read from it after the write.
  for (auto row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.File("target.dat");
    // The destination is refilled before the faults are in force, so each row starts from the same
    // content and a single entry.
    PutFileText(path, "original");
    CFileFaultScope faults(row.plan);
    const IoResult result = WriteWholeFile(path, big.data(), big.size());
    EXPECT_FALSE(result);
    EXPECT_FALSE(result.reason().empty());
    EXPECT_EQ(FileText(path), "original");
    EXPECT_EQ(EntriesIn(folder.Path()), 1);
    // One opened writer shows that the write got as far as the injected fault and was not refused
    // earlier for another reason.
    EXPECT_EQ(row.plan.writersOpened, 1);
  }
  FileFaultPlan exact;
  // The counterpart of the 99999 row: a budget equal to the size must be enough.
  exact.diskFullAfterBytes = big.size();  // exactly enough room
  CFileFaultScope faults(exact);
  EXPECT_TRUE(WriteWholeFile(folder.File("target.dat"), big.data(), big.size()));
}

TEST(WriteWholeFile, RefusesWhatIsNotAFileInAFolderThatExists) {
  CTempFolder folder;
  fs::create_directory(folder.File("sub"));
  // In turn: a parent folder that is missing, an existing folder, a path ending in a slash, and an
  // empty path.
  for (const std::string& path : {folder.File("missing/x.dat"), folder.File("sub"), folder.Path() + "/", std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(WriteWholeFile(path, "x", 1));
  }
  EXPECT_TRUE(fs::is_directory(folder.File("sub")));
}

TEST(WriteWholeFile, AReadOnlyFileIsNotReplaced) {
  // Root passes the permission check, so the refusal could not be observed.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  CTempFolder folder;
  const std::string path = folder.File("locked.dat");
  PutFileText(path, "original");
  ::chmod(path.c_str(), 0444);
  // Renaming over a file needs write permission on the folder, not on the file, so the writer has
  // to respect the file's own mode 0444 itself.
  EXPECT_FALSE(WriteWholeFile(path, "new", 3));
  EXPECT_EQ(FileText(path), "original");
  EXPECT_EQ(EntriesIn(folder.Path()), 1);
}

TEST(AtomicFileWriter, NothingAppearsUntilCommitAndAbandonedWritesVanish) {
  CTempFolder folder;
  const std::string path = folder.File("late.dat");
  {
    // The block ends the writer's life without a Commit, so its destructor has to clear the
    // temporary.
    CAtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    ASSERT_TRUE(writer.Write("abc", 3));
    EXPECT_FALSE(fs::exists(path));
    // The count covers bytes accepted so far, although nothing stands under the final name yet.
    EXPECT_EQ(writer.BytesWritten(), 3u);
  }  // never committed
  EXPECT_EQ(EntriesIn(folder.Path()), 0);

  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path));
  ASSERT_TRUE(writer.Write("abc", 3));
  ASSERT_TRUE(writer.Write("def", 3));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(FileText(path), "abcdef");
  EXPECT_FALSE(writer.Write("g", 1));  // a committed writer takes nothing more
  EXPECT_EQ(FileText(path), "abcdef");
}

TEST(AtomicFileWriter, ANewFileNeverReplacesOneThatAppearedMeanwhile) {
  CTempFolder folder;
  const std::string path = folder.File("first.dat");
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.OpenNew(path));
  ASSERT_TRUE(writer.Write("ours", 4));
  // The file appears after OpenNew has succeeded, so only Commit can notice it; a check at opening
  // alone would let "theirs" be overwritten.
  PutFileText(path, "theirs");  // another instance got there first
  const IoResult commit = writer.Commit();
  EXPECT_FALSE(commit);
  EXPECT_EQ(commit.error(), EEXIST);
  EXPECT_EQ(FileText(path), "theirs");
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
  // The two entries are first.dat and the link; the refused writers added nothing.
  EXPECT_EQ(EntriesIn(folder.Path()), 2);
}

TEST(AtomicFileWriter, TheFirstFailureSticks) {
  CTempFolder folder;
  FileFaultPlan plan;
  // Three bytes do not fit into a budget of two, so the first Write fails.
  plan.diskFullAfterBytes = 2;
  CFileFaultScope faults(plan);
  CAtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(folder.File("x.dat")));
  const IoResult failure = writer.Write("abc", 3);
  ASSERT_FALSE(failure);
  // An empty write needs no room, so its refusal can only come from the remembered failure.
  EXPECT_FALSE(writer.Write("", 0));
  const IoResult commit = writer.Commit();
  EXPECT_FALSE(commit);
  // Commit repeats the first reason, so a caller that checks only Commit still learns the cause.
  EXPECT_EQ(commit.reason(), failure.reason());
  // The writer is still alive here, so the temporary must be gone by the end of the failed Commit
  // and not only at destruction.
  EXPECT_EQ(EntriesIn(folder.Path()), 0);
}

TEST(ReadWholeFile, ReadsUpToTheCapAndRefusesTheRest) {
  CTempFolder folder;
  const std::string path = folder.File("in.dat");
  PutFileText(path, "0123456789");
  std::vector<std::uint8_t> bytes;
  // The cap is inclusive: ten bytes pass with 10 and fail with 9. After that refusal the vector is
  // empty, holding neither the first nine bytes nor the earlier result.
  ASSERT_TRUE(ReadWholeFile(path, bytes, 10));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
  EXPECT_FALSE(ReadWholeFile(path, bytes, 9));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(ReadWholeFile(folder.File("missing"), bytes, 100));
  EXPECT_FALSE(ReadWholeFile(folder.Path(), bytes, 100));  // a folder
  const std::string fifo = folder.File("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A plain open of a FIFO for reading blocks until a writer comes, and none ever does here.
  EXPECT_FALSE(ReadWholeFile(fifo, bytes, 100));  // refused, not waited on
  PutFileText(path, "");
  EXPECT_TRUE(ReadWholeFile(path, bytes, 0));
  EXPECT_TRUE(bytes.empty());
}

TEST(ResolveWriteTarget, FollowsTheChainOfLinks) {
  CTempFolder folder;
  fs::create_directory(folder.File("real"));
  fs::create_symlink("real/photo.jpg", folder.File("relative.jpg"));
  fs::create_symlink(folder.File("real/photo.jpg"), folder.File("absolute.jpg"));
  fs::create_symlink("relative.jpg", folder.File("chain.jpg"));
  fs::create_symlink("other.jpg", folder.File("real/inner.jpg"));  // read from its own folder
  // A link to itself must end in a refusal and not be followed forever.
  fs::create_symlink("loop.jpg", folder.File("loop.jpg"));
  const struct {
    const char* path;
    std::string target;  // empty: refused
  } rows[] = {
      {"plain.jpg", folder.File("plain.jpg")},
      {"relative.jpg", folder.File("real/photo.jpg")},  // dangling: the file to create
      {"absolute.jpg", folder.File("real/photo.jpg")},
      {"chain.jpg", folder.File("real/photo.jpg")},
      {"real/inner.jpg", folder.File("real/other.jpg")},
      {"loop.jpg", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    std::string target;
    const IoResult result = ResolveWriteTarget(folder.File(row.path), target);
    EXPECT_EQ(result.ok(), !row.target.empty());
    if (result) {
      // Normalising both sides makes the comparison ignore differences of spelling such as "./" or
      // doubled slashes. The target is looked at only on success.
      EXPECT_EQ(fs::path(target).lexically_normal(), fs::path(row.target).lexically_normal());
    }
  }
}

TEST(TemporaryFiles, ThoseOfEndedProcessesGoAtTheNextWriteThere) {
  CTempFolder folder;
  // A writer killed before its commit, in a process that has ended since.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CAtomicFileWriter writer;
    // _exit runs no destructors, so the temporary stays behind as after a kill. Status 0 tells the
    // parent that both calls succeeded.
    if (writer.Open(folder.File("photo.jpg")) && writer.Write("half", 4)) ::_exit(0);
    ::_exit(1);
  }
  int status = 0;
  // Until it is waited for, an ended child remains a zombie that still holds its process id and
  // could pass for alive.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string ended = TemporaryNamePrefix(child);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Path())) left.push_back(entry.path().filename());
  ASSERT_EQ(left.size(), 1u);
  // rfind with position 0 matches only at the start, so this asks whether the name begins with the
  // prefix.
  EXPECT_EQ(left[0].rfind(ended, 0), 0u) << left[0];
  // A staging folder of the ended process, and names that must stay: our
  // own and our parent's (alive), the same process id on another machine
  // (a shared folder), and names that are not our temporaries.
  fs::create_directory(folder.File(ended + "0123456789abcdef-batch"));
  PutFileText(folder.File(ended + "0123456789abcdef-batch/picture.jpg"), "staged");
  std::string elsewhere = ended;
  // Swaps the character before the prefix's last one: '0' becomes '1' and anything else '0', so
  // the prefix surely differs while the process id stays.
  elsewhere[elsewhere.size() - 2] = elsewhere[elsewhere.size() - 2] == '0' ? '1' : '0';
  const std::vector<std::string> kept = {
      TemporaryNamePrefix(::getpid()) + "0123456789abcdef.tmp",
      TemporaryNamePrefix(::getppid()) + "0123456789abcdef.tmp",
      elsewhere + "0123456789abcdef.tmp",
      ended + "0123.tmp",
      ".lumisan-" + std::to_string(child) + "-0123456789abcdef.tmp",
      ".lumisan-notes",
      "photo.jpg",
  };
  for (const std::string& name : kept) PutFileText(folder.File(name), "keep");

  // The write goes to an unrelated name, since clearing is expected for the whole folder and not
  // just for the file being saved.
  ASSERT_TRUE(WriteWholeFile(folder.File("other.dat"), "x", 1));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
  // Directory order is unspecified, so both lists are sorted. Comparing them whole checks both
  // directions: the temporary and the staging folder with its picture are gone, and every kept
  // name is still there.
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected = kept;
  expected.push_back("other.dat");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected);
}

}  // namespace
