// The order photos are browsed in, and the files browsed among.
#include "document/folder_browse.h"

#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(FolderBrowse, NamesAreOrderedAsTheFileDialogOrdersThem) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"p2.jpg", "p10.jpg", -1}, {"P2.JPG", "p10.jpg", -1}, {"img_0009.jpg", "img_10.jpg", -1},
      {"a.jpg", "B.jpg", -1},    {"b.jpg", "a.jpg", 1},     {"x.jpg", "x.jpg", 0},
      {"A.jpg", "a.jpg", -1},    // equal but for case: by bytes, so the order is total
      {"p.jpg", "p1.jpg", -1},   {"p01.jpg", "p1.jpg", -1},
  };
  for (const Case& c : cases) {
    const int got = CompareFileNames(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " " << c.b;
  }
}

TEST(FolderBrowse, TheFoldersPicturesOrTheFilesGiven) {
  CTempFolder folder;
  for (const char* name : {"p10.jpg", "p9.JPG", "notes.txt", ".lumisan-1-h-0123.jpg", "b.bmp", "a.jpeg"})
    std::ofstream(folder.File(name)) << "x";
  std::filesystem::create_directory(folder.File("sub.jpg"));
  const CString current(folder.File("p9.JPG"));
  std::vector<std::string> names;
  for (const CString& path : BrowseCandidates(current, {})) names.push_back(path.str().substr(folder.Path().size() + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpeg", "b.bmp", "p9.JPG", "p10.jpg"}));
  // Opened together with others: those, in the order given.
  const std::vector<CString> given{CString(folder.File("p10.jpg")), current};
  EXPECT_EQ(BrowseCandidates(current, given), given);
  // Not one of them: its folder again.
  EXPECT_EQ(BrowseCandidates(CString(folder.File("a.jpeg")), given).size(), 4u);
}

}  // namespace
