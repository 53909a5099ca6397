/*
 * Runs BackUpOriginal on real files in a temporary folder and checks the reported kind, path and
 * cause as well as what the backup folder then holds. A test puts a photograph on disk and asks
 * for a backup; SaveOver plays the save that follows and hands its bytes to RememberSavedBytes.
 * With that record a later call is expected to tell the program's own output from a photograph it
 * has not met.
 */
#include "core/backups.h"

#include "core/testing/file_faults.h"
#include "core/testing/file_text.h"
#include "core/testing/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;


// What a save over the photograph does, as far as its backups care.
void SaveOver(const std::string& photo, const std::string& text) {
  // Both calls must carry the same bytes: the rows without onDisk expect the next backup call to
  // take this file for the last save's output.
  PutFileText(photo, text);
  RememberSavedBytes(photo, "Original", text.data(), text.size());
}

TEST(Backups, EachPhotographThatTakesAnEarlierOnesNameGetsItsOwnBackup) {
  // A second photograph under a first one's name finds the first one's
  // backup; without one of its own its original would be lost.
  CTempFolder folder;
  const std::string photo = folder.File("p.jpg");
  const struct {
    const char* what;
    const char* onDisk;  // the photograph as the next save finds it; nullptr: as the last save left it
    BackupOutcome::Kind kind;
    const char* backup;  // the backup made or kept
    bool underFreeName;
  } steps[] = {
      {"the first photograph", "first", BackupOutcome::Kind::Created, "p.jpg", false},
      {"saved again: its backup is kept", nullptr, BackupOutcome::Kind::AlreadyThere, "p.jpg", false},
      {"another photograph of that name", "second", BackupOutcome::Kind::Created, "p (2).jpg", true},
      {"that one saved again", nullptr, BackupOutcome::Kind::AlreadyThere, "p.jpg", false},
      {"the first one brought back", "first", BackupOutcome::Kind::AlreadyThere, "p.jpg", false},
      {"the second one brought back", "second", BackupOutcome::Kind::AlreadyThere, "p (2).jpg", false},
      {"changed by another program since", "edited elsewhere", BackupOutcome::Kind::Created, "p (3).jpg", true},
  };
  int saves = 0;
  // The rows build on each other, so their order matters. "second" differs from the "first" kept
  // in p.jpg and goes to p (2).jpg, which is found again when "second" comes back. A file left by
  // a save reports p.jpg, even in the fourth row.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.onDisk) PutFileText(photo, step.onDisk);
    const BackupOutcome outcome = BackUpOriginal(photo, "Original");
    EXPECT_EQ(outcome.kind, step.kind) << outcome.failure;
    EXPECT_EQ(outcome.path, folder.File(std::string("Original/") + step.backup));
    EXPECT_EQ(outcome.underFreeName, step.underFreeName);
    // The counter makes every save's bytes differ, so no row can match on an older save's text.
    SaveOver(photo, "processed " + std::to_string(++saves));
  }
  EXPECT_EQ(FileText(folder.File("Original/p.jpg")), "first");
  EXPECT_EQ(FileText(folder.File("Original/p (2).jpg")), "second");
  EXPECT_EQ(FileText(folder.File("Original/p (3).jpg")), "edited elsewhere");
}

TEST(Backups, AFreeNameKeepsTheExtensionAndSkipsWhatIsNoBackup) {
  CTempFolder folder;
  for (const char* name : {"noext", ".hidden", "two.dots.jpg"}) {
    SCOPED_TRACE(name);
    const std::string photo = folder.File(name);
    PutFileText(photo, "one");
    ASSERT_EQ(BackUpOriginal(photo, "Original").kind, BackupOutcome::Kind::Created);
    // There is no SaveOver here, so "two" is neither a remembered save nor equal to the backup
    // "one" and needs a second name.
    PutFileText(photo, "two");
    const BackupOutcome second = BackUpOriginal(photo, "Original");
    // The number goes before the last extension only. The leading dot of ".hidden" starts no
    // extension, which gives ".hidden (2)".
    const std::string expected = std::string(name) == "two.dots.jpg" ? "two.dots (2).jpg" : std::string(name) + " (2)";
    EXPECT_EQ(second.path, folder.File("Original/" + expected));
  }
  // A link at "p (2).jpg" is not free, and not a backup either.
  const std::string photo = folder.File("p.jpg");
  PutFileText(photo, "one");
  ASSERT_EQ(BackUpOriginal(photo, "Original").kind, BackupOutcome::Kind::Created);
  // The link's target does not exist, so a check that follows links would wrongly find the name
  // free.
  fs::create_symlink("nowhere", folder.File("Original/p (2).jpg"));
  PutFileText(photo, "two");
  EXPECT_EQ(BackUpOriginal(photo, "Original").path, folder.File("Original/p (3).jpg"));
}

TEST(Backups, AFailedBackupSaysWhy) {
  CTempFolder folder;
  const std::string photo = folder.File("p.jpg");
  PutFileText(photo, std::string(10000, 'x'));
  FileFaultPlan full;
  // The photograph has 10000 bytes, so the copy breaks off partway.
  full.diskFullAfterBytes = 4096;
  {
    CFileFaultScope faults(full);
    const BackupOutcome outcome = BackUpOriginal(photo, "Original");
    EXPECT_EQ(outcome.kind, BackupOutcome::Kind::Failed);
    EXPECT_EQ(outcome.cause, "No space left on device");
  }
  // A partial copy left here could later pass for the backup of the original.
  EXPECT_FALSE(fs::exists(folder.File("Original/p.jpg")));
  PutFileText(folder.File("Elsewhere"), "a file where the folder should be");
  const BackupOutcome outcome = BackUpOriginal(photo, "Elsewhere");
  EXPECT_EQ(outcome.kind, BackupOutcome::Kind::Failed);
  EXPECT_EQ(outcome.cause, "Not a directory");
}

}  // namespace
