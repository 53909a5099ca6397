/*
 * Checks how paths are joined and split, and how the program folder and the private temporary
 * folder are chosen from environment variables. CEnvScope sets those variables for a block and
 * restores them afterwards, so the tests do not depend on the caller's environment. They change
 * variables and modes between calls and expect each call to look again, so a result cached inside
 * the functions would break them.
 */
#include "core/paths.h"

#include "core/testing/env_scope.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Paths, JoinAndSplit) {
  // Exactly one slash ends up between the parts, whichever side brings it. An empty part adds no
  // slash, and the root is not doubled.
  const struct { const char* folder; const char* name; const char* joined; } joins[] = {
      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"}, {"a/", "/b", "a/b"},
      {"", "b", "b"}, {"a", "", "a"}, {"/", "b", "/b"},
  };
  for (const auto& j : joins) EXPECT_EQ(JoinPath(j.folder, j.name), j.joined) << j.folder << " + " << j.name;

  // The folder part stays usable as a folder: "." for a bare name and "/" for a file in the root.
  // A trailing slash gives an empty name.
  const struct { const char* path; const char* folder; const char* name; } splits[] = {
      {"a/b/c.jpg", "a/b", "c.jpg"}, {"c.jpg", ".", "c.jpg"}, {"/c.jpg", "/", "c.jpg"}, {"a/", "a", ""},
  };
  for (const auto& s : splits) {
    EXPECT_EQ(FolderPart(s.path), s.folder) << s.path;
    EXPECT_EQ(FileNamePart(s.path), s.name) << s.path;
  }

  EXPECT_TRUE(EndsWithNoCase("photo.JpG", ".jpg"));
  EXPECT_TRUE(EndsWithNoCase(".jpg", ".jpg"));
  // The text is shorter than the suffix, so the comparison must not start before its beginning.
  EXPECT_FALSE(EndsWithNoCase("jpg", ".jpg"));
  EXPECT_FALSE(EndsWithNoCase("photo.jpgx", ".jpg"));
}

TEST(Paths, ProgramFolderIsThePerUserDataFolderUnlessLumisanHomeNamesOne) {
  {
    CEnvScope home("LUMISAN_HOME", "/some/where/");
    EXPECT_EQ(ProgramFolder(), "/some/where");
    EXPECT_FALSE(IsProgramFolderPerUser());
  }
  CTempFolder temp;
  const std::string data = temp.File("data");
  const std::string home = temp.File("home");
  const struct {
    const char* xdgDataHome;
    std::string expected;
  } rows[] = {
      {data.c_str(), data + "/Lumisan"},
      {nullptr, home + "/.local/share/Lumisan"},
      {"", home + "/.local/share/Lumisan"},
      {"relative/data", home + "/.local/share/Lumisan"},  // ignored, as the base directory rules say
  };
  // A value inherited from the caller's environment would win over the variables tested below.
  CEnvScope lumisanHome("LUMISAN_HOME", nullptr);
  CEnvScope homeScope("HOME", home);
  for (const auto& row : rows) {
    CEnvScope xdg("XDG_DATA_HOME", row.xdgDataHome);
    EXPECT_EQ(ProgramFolder(), row.expected) << (row.xdgDataHome ? row.xdgDataHome : "(unset)");
    EXPECT_TRUE(fs::is_directory(row.expected)) << "made when missing";
    EXPECT_TRUE(IsProgramFolderPerUser());
  }
  // Never the executable's folder, writable or not.
  EXPECT_NE(ProgramFolder(), ExecutableFolder());
  // Finding the test program there shows that ExecutableFolder names the real place, which gives
  // the inequality above its meaning.
  EXPECT_TRUE(fs::exists(fs::path(ExecutableFolder().str()) / "core_tests"));
}

TEST(Paths, PrivateTempFolderPrefersAPrivateRuntimeFolder) {
  CTempFolder root;
  const std::string runtime = root.File("runtime");
  fs::create_directory(runtime);
  ::chmod(runtime.c_str(), 0700);
  CEnvScope xdg("XDG_RUNTIME_DIR", runtime.c_str());
  CEnvScope tmp("TMPDIR", root.Path().c_str());
  const CString folder = PrivateTempFolder();
  EXPECT_EQ(folder, runtime + "/lumisan");
  struct stat info {};
  // lstat does not follow links, so a symbolic link at this name would fail the folder check.
  ASSERT_EQ(::lstat(folder, &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(PrivateTempFolder(), folder);  // found again

  // A runtime folder open to others is not used.
  ::chmod(runtime.c_str(), 0755);
  // The user id in the name keeps users who share one temporary folder apart. The 0700 subfolder
  // made earlier still exists, but the 0755 folder above it rules it out.
  const std::string fallback = root.File("lumisan-" + std::to_string(::geteuid()));
  EXPECT_EQ(PrivateTempFolder(), fallback);
  ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Paths, PrivateTempFolderRefusesPlantedFolders) {
  CTempFolder root;
  CEnvScope xdg("XDG_RUNTIME_DIR", nullptr);
  CEnvScope tmp("TMPDIR", root.Path().c_str());
  const std::string expected = root.File("lumisan-" + std::to_string(::geteuid()));
  const std::string elsewhere = root.File("elsewhere");
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);

  // The link leads to a 0700 folder of the same user, so only its being a link can cause the
  // refusal.
  fs::create_directory_symlink(elsewhere, expected);
  std::string reason;
  EXPECT_EQ(PrivateTempFolder(&reason), "");
  EXPECT_FALSE(reason.empty());
  // Removes the link itself, not the folder it points to.
  fs::remove(expected);

  // The mode is set by a separate chmod because the umask would trim it at creation.
  fs::create_directory(expected);
  ::chmod(expected.c_str(), 0777);
  reason.clear();
  EXPECT_EQ(PrivateTempFolder(&reason), "");
  EXPECT_NE(reason.find("other users"), std::string::npos) << reason;

  ::chmod(expected.c_str(), 0700);
  // The same folder is accepted once its mode is 0700, so an earlier refusal must not be
  // remembered.
  EXPECT_EQ(PrivateTempFolder(), expected);
}

}  // namespace
