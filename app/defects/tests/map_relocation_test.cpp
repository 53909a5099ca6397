// Moving the maps that earlier versions kept beside the executable into the
// per-user folder.
#include "defects/map_relocation.h"

#include "core/paths.h"
#include "core/testing/env_scope.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the next step looks at it.
void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty string, so comparing with the expected text also
// proves that the file exists.
std::string Read(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

TEST(MapRelocation, MovesOnlyMapFilesAndNeverReplacesOne) {
  CTempFolder temp;
  const std::string from = temp.File("old");
  const std::string to = temp.File("new");
  fs::create_directory(from);
  fs::create_directory(to);
  Write(from + "/S40-480x360.ccd", "landscape");
  Write(from + "/S40-480x360.Rccd", "right");
  Write(from + "/E4600-400x300.Lccd", "left");
  Write(from + "/Taken-1x1.ccd", "older");
  Write(to + "/Taken-1x1.ccd", "newer");
  Write(from + "/notes.txt", "not a map");
  Write(from + "/S40-480x360R.jpg", "a rotation left over");
  Write(temp.File("elsewhere.ccd"), "not ours");
  // The link carries a map's name but points outside the folder. It must stay put, as must the
  // directory made next, whose name also ends in .ccd.
  fs::create_symlink(temp.File("elsewhere.ccd"), from + "/Link-1x1.ccd");
  fs::create_directory(from + "/Folder-1x1.ccd");

  const MapRelocation first = MoveMapFiles(CString(from), CString(to));
  // The names come in byte order: E before S, and ".Rccd" before ".ccd" because capitals sort
  // ahead of small letters.
  EXPECT_EQ(first.moved, (std::vector<CString>{"E4600-400x300.Lccd", "S40-480x360.Rccd", "S40-480x360.ccd"}));
  EXPECT_EQ(first.left, (std::vector<CString>{"Taken-1x1.ccd"}));
  EXPECT_EQ(Read(to + "/S40-480x360.ccd"), "landscape");
  EXPECT_EQ(Read(to + "/S40-480x360.Rccd"), "right");
  EXPECT_EQ(Read(to + "/E4600-400x300.Lccd"), "left");
  EXPECT_EQ(Read(to + "/Taken-1x1.ccd"), "newer") << "a registration made since is kept";
  EXPECT_EQ(Read(from + "/Taken-1x1.ccd"), "older") << "and the older map is not lost";
  EXPECT_FALSE(fs::exists(from + "/S40-480x360.ccd"));
  for (const char* untouched : {"notes.txt", "S40-480x360R.jpg", "Link-1x1.ccd", "Folder-1x1.ccd"}) {
    // symlink_status looks at the link itself. Plain exists would follow it and answer for
    // elsewhere.ccd instead.
    EXPECT_TRUE(fs::exists(fs::symlink_status(from + "/" + untouched))) << untouched;
    EXPECT_FALSE(fs::exists(fs::symlink_status(to + "/" + untouched))) << untouched;
  }

  const CString notice = MapRelocationNotice(first);
  EXPECT_NE(notice.Find(CString(from)), -1) << notice.str();
  EXPECT_NE(notice.Find(CString(to)), -1) << notice.str();
  EXPECT_NE(notice.Find("欠落画素ファイル 3 個を"), -1) << notice.str();
  EXPECT_NE(notice.Find("1 個は元の場所に残しました"), -1) << notice.str();

  // Once: the next start finds nothing more to move and says nothing.
  const MapRelocation second = MoveMapFiles(CString(from), CString(to));
  // Taken-1x1.ccd still lies in the old folder, so a map that stays behind must not by itself
  // bring the notice back.
  EXPECT_TRUE(second.moved.empty());
  EXPECT_TRUE(MapRelocationNotice(second).IsEmpty());
}

TEST(MapRelocation, StartUpMovesFromBesideTheExecutableIntoThePerUserFolderOnly) {
  CTempFolder temp;
  // The executable's folder is shared by test runs, so the process id keeps two running at once
  // from touching each other's file.
  const std::string name = "RelocationTest" + std::to_string(::getpid()) + "-2x2.ccd";
  const std::string beside = JoinPath(ExecutableFolder(), CString(name)).str();
  Write(beside, "map");
  CEnvScope xdg("XDG_DATA_HOME", temp.Path());
  {
    CEnvScope home("LUMISAN_HOME", temp.File("named"));
    EXPECT_TRUE(MoveMapsFromExecutableFolder().moved.empty()) << "a folder named outright takes nothing";
  }
  CEnvScope home("LUMISAN_HOME", nullptr);
  const MapRelocation relocation = MoveMapsFromExecutableFolder();
  // The whole list is compared, so another map lying beside the executable would also fail here.
  EXPECT_EQ(relocation.moved, std::vector<CString>{CString(name)});
  EXPECT_EQ(relocation.to, temp.File("Lumisan"));
  EXPECT_EQ(Read(temp.File("Lumisan/" + name)), "map");
  EXPECT_FALSE(fs::exists(beside));
  // Normally there is nothing left to remove, and fs::remove then just returns false. After a
  // failed expectation it clears the file from the executable's folder.
  fs::remove(beside);
}

}  // namespace
