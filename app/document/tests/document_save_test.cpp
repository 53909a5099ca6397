// Saving through the document and the view: backups, the save question, and what the save writes.
#include "document_test_support.h"

namespace {

TEST_F(DocumentTest, OpenRunUndoAndSaveWithBackup) {
  Create();
  const CString path = Photo();
  const std::string original = ReadBytes(path.str());
  ASSERT_TRUE(doc->OnOpenDocument(path));
  EXPECT_EQ(g_pImage->GetWidth(), 400);
  EXPECT_EQ(g_pImage->GetHeight(), 300);
  EXPECT_EQ(g_csTitle, "Lumisan - " + path);
  EXPECT_TRUE(Enabled(ID_RUN));
  EXPECT_FALSE(Enabled(ID_FILE_SAVE));
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  const CDib32 before = *g_pImage;

  Command(ID_RUN);  // median filter, the default method
  EXPECT_TRUE(g_bModified);
  EXPECT_TRUE(g_bProcessed);
  EXPECT_EQ(ui.Texts(CScriptedUserInterface::Kind::Status),
            (std::vector<std::string>{"メディアンフィルタを実行しています", ""}));
  EXPECT_FALSE(Enabled(ID_RUN));
  EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
  EXPECT_TRUE(Enabled(ID_FILE_SAVE));
  EXPECT_FALSE(view->IsBusy());

  Command(ID_EDIT_UNDO);
  ASSERT_EQ(g_pImage->PixelCount(), before.PixelCount());
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), g_pImage->Bits()));
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  EXPECT_TRUE(Enabled(ID_FILE_SAVE));
  EXPECT_TRUE(Enabled(ID_RUN));

  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  const std::string backup = folder.File("Original/nikon-e4600.jpg");
  EXPECT_EQ(ReadBytes(backup), original);
  const std::string saved = ReadBytes(path.str());
  ASSERT_GT(saved.size(), 4u);
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_NE(saved, original);
  EXPECT_FALSE(g_bProcessed);
  EXPECT_TRUE(g_bModified);  // saving leaves it, so "実行" waits for undo or an open
  EXPECT_FALSE(Enabled(ID_RUN));

  // A second save keeps the first backup: the original, not the first save.
  Command(ID_EDIT_UNDO);
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadBytes(backup), original);
  EXPECT_TRUE(ui.Questions().empty());
}

TEST_F(DocumentTest, SaveQuestionNamesThePictureOnScreen) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  const CString b = Photo("canon-s40.jpg", "b.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(a));
  Command(ID_RUN);

  // No: the new file opens without saving.
  ui.Answer(false);
  ASSERT_TRUE(doc->OnOpenDocument(b));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0], (a + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str());
  EXPECT_TRUE(host.saveDialogs.empty());
  EXPECT_EQ(view->LastLoadedPath(), b);
  EXPECT_EQ(g_pImage->GetWidth(), 480);
  EXPECT_FALSE(g_bModified);

  // Yes: the save dialog proposes the file on screen; saving takes its EXIF.
  Command(ID_RUN);
  ui.Answer(true);
  const CString copy(folder.File("b-copy.jpg"));
  host.saveAnswers.push_back(copy);
  ASSERT_TRUE(doc->OnOpenDocument(a));
  ASSERT_EQ(host.saveDialogs.size(), 1u);
  EXPECT_EQ(host.saveDialogs[0].first, CString(folder.Path()));
  EXPECT_EQ(host.saveDialogs[0].second, "b.jpg");
  CExifInfo exif;
  exif.ReadExif(copy);
  EXPECT_EQ(exif.m_csModel, "S40");
  EXPECT_EQ(g_csFilePath, a);
  EXPECT_EQ(view->LastLoadedPath(), a);
  // The backup of the save-as went beside the file on screen.
  EXPECT_TRUE(fs::exists(folder.File("Original/b.jpg")));
}

TEST_F(DocumentTest, SaveAsCancelledStillBacksUp) {
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  host.saveAnswers.push_back(std::nullopt);
  Command(ID_FILE_SAVE_AS);
  EXPECT_TRUE(fs::exists(folder.File("Original/nikon-e4600.jpg")));
  EXPECT_TRUE(host.savedTo.empty());
  EXPECT_TRUE(g_bProcessed);
}

TEST_F(DocumentTest, OverwriteWithoutPossibleBackupAsksFirst) {
  Create();
  const CString path = Photo();
  const std::string original = ReadBytes(path.str());
  // A plain file where the backup folder should go: no backup can be made.
  std::ofstream(folder.File("Original")) << "in the way";
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  ui.Answer(false);
  Command(ID_FILE_SAVE);
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            (path + "\r\nのバックアップを作成できませんでした（Not a directory）。\r\n\r\n"
                    "バックアップなしで上書き保存しますか？\r\n")
                .str());
  EXPECT_EQ(ReadBytes(path.str()), original);
  EXPECT_TRUE(g_bProcessed);
  ui.Answer(true);
  Command(ID_FILE_SAVE);
  EXPECT_NE(ReadBytes(path.str()), original);
}

TEST_F(DocumentTest, WhatIsNotABackupOfItsOwnIsAFailedBackup) {
  const struct {
    const char* name;
    const char* folderSetting;
    std::function<void(const std::string& folder)> prepare;
  } rows[] = {
      {"empty folder name", "", nullptr},
      {"dot", ".", nullptr},
      {"dot slash", "./", nullptr},
      {"folder linked to the photograph's own", "Link",
       [](const std::string& f) { fs::create_directory_symlink(".", f + "/Link"); }},
      {"dangling link at the backup path", "Original",
       [](const std::string& f) {
         fs::create_directory(f + "/Original");
         fs::create_symlink("nowhere.jpg", f + "/Original/a.jpg");
       }},
      {"link to another file", "Original",
       [](const std::string& f) {
         std::ofstream(f + "/other.jpg") << "other";
         fs::create_directory(f + "/Original");
         fs::create_symlink("../other.jpg", f + "/Original/a.jpg");
       }},
      {"folder at the backup path", "Original",
       [](const std::string& f) { fs::create_directories(f + "/Original/a.jpg"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    CTempFolder photos;
    const std::string path = photos.File("a.jpg");
    fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/nikon-e4600.jpg", path);
    const std::string original = ReadBytes(path);
    if (row.prepare) row.prepare(photos.Path());
    Create();
    const std::size_t asked = ui.Questions().size();
    view->GetSettings().m_csBackupFolder = row.folderSetting;
    ASSERT_TRUE(doc->OnOpenDocument(CString(path)));
    Command(ID_RUN);
    ui.Answer(false);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ui.Questions().size(), asked + 1);
    if (ui.Questions().size() > asked) {
      // Each says its cause between the brackets.
      const std::string question = ui.Questions().back();
      EXPECT_EQ(question.rfind(path + "\r\nのバックアップを作成できませんでした（", 0), 0u) << question;
      EXPECT_TRUE(question.ends_with("）。\r\n\r\nバックアップなしで上書き保存しますか？\r\n")) << question;
    }
    EXPECT_TRUE(ReadBytes(path) == original) << "the original was replaced";
    EXPECT_FALSE(fs::exists(photos.File("nowhere.jpg")));
    EXPECT_FALSE(fs::exists(photos.File("Original/nowhere.jpg")));
  }
}

TEST_F(DocumentTest, ABackupKeepsTheOriginalsModeAndTimes) {
  Create();
  const CString path = Photo();
  ASSERT_EQ(::chmod(path, 0600), 0);
  const struct timespec times[2] = {{1000000000, 250}, {1100000000, 500}};  // accessed, modified
  // (opening reads the file, which moves its access time)
  ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  struct stat backup {};
  ASSERT_EQ(::lstat(folder.File("Original/nikon-e4600.jpg").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_mode & 07777, 0600u);
  EXPECT_EQ(backup.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(backup.st_mtim.tv_nsec, times[1].tv_nsec);
}

TEST_F(DocumentTest, OverwritingALinkedPhotographWritesThroughTheLink) {
  Create();
  fs::create_directory(folder.File("card"));
  const CString real = Photo("nikon-e4600.jpg", "card/real.jpg");
  const std::string original = ReadBytes(real.str());
  ASSERT_EQ(::chmod(real, 0640), 0);
  const std::string link = folder.File("a.jpg");
  fs::create_symlink("card/real.jpg", link);
  ASSERT_TRUE(doc->OnOpenDocument(CString(link)));
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  EXPECT_TRUE(ui.Questions().empty());
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "card/real.jpg");
  const std::string saved = ReadBytes(real.str());
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_FALSE(saved == original);
  struct stat info {};
  ASSERT_EQ(::stat(real, &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // The backup is a copy of the photograph, under the name that was opened.
  EXPECT_TRUE(ReadBytes(folder.File("Original/a.jpg")) == original);
  EXPECT_FALSE(fs::is_symlink(folder.File("Original/a.jpg")));
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".lumisan-", 0), 0u) << entry.path();
}

TEST_F(DocumentTest, ASaveRemovesWhatAKilledSaveLeftInTheBackupFolder) {
  Create();
  const CString path = Photo();
  fs::create_directory(folder.File("Original"));
  std::ofstream(folder.File("Original/nikon-e4600.jpg")) << "the first backup";
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string left = folder.File("Original/" + TemporaryNamePrefix(ended) + "00112233445566ff.tmp");
  std::ofstream(left) << "half a backup";
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(ReadBytes(folder.File("Original/nikon-e4600.jpg")), "the first backup");
}

// Closing asks the question opening asks, with キャンセル beside Yes and No.
// The program stays open unless the work was saved or the user let it go.
TEST_F(DocumentTest, ClosingWithUnsavedWorkAsksFirst) {
  Create();
  const CString photo = Photo();
  const std::string original = ReadBytes(photo.str());
  const CString copy = folder.File("copy.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(photo));
  EXPECT_TRUE(view->QueryClose());  // nothing processed: nothing asked
  EXPECT_TRUE(ui.Questions().empty());

  struct Case {
    YesNoCancel answer;
    bool saveConfirmed;
    bool closes;
  };
  const Case cases[] = {
      {YesNoCancel::Cancel, false, false},
      {YesNoCancel::No, false, true},
      {YesNoCancel::Yes, false, false},  // the save dialog was cancelled
      {YesNoCancel::Yes, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer) * 10 + c.saveConfirmed);
    ui.events.clear();
    host.savedTo.clear();
    Command(ID_RUN);
    ASSERT_TRUE(view->HasUnsavedChanges());
    ui.Answer(c.answer);
    if (c.answer == YesNoCancel::Yes)
      host.saveAnswers.push_back(c.saveConfirmed ? std::optional<CString>(copy) : std::nullopt);
    EXPECT_EQ(view->QueryClose(), c.closes);
    EXPECT_EQ(ui.Questions(),
              std::vector<std::string>{(photo + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str()});
    EXPECT_EQ(host.savedTo.size(), c.saveConfirmed ? 1u : 0u);
    EXPECT_EQ(view->HasUnsavedChanges(), !c.saveConfirmed);
    EXPECT_EQ(ReadBytes(photo.str()), original);
    Command(ID_EDIT_UNDO);
    EXPECT_FALSE(view->HasUnsavedChanges());
  }
}

// Every way of putting another picture in the photo's place asks about
// unsaved work as quitting does, and keeps the processed photo on キャンセル,
// on a cancelled save dialog and on a failed save.
TEST_F(DocumentTest, UnsavedWorkIsKeptUnlessTheUserLetsItGo) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  const CString b = Photo("canon-s40.jpg", "b.jpg");
  const CString copy(folder.File("copy.jpg"));
  enum class Action { Open, Drop, Reload };
  enum class Answer { Cancel, YesDialogCancelled, YesSaveFails, No, YesSaved };
  const std::function<void()> actions[] = {
      [&] { doc->OnOpenDocument(b); },
      [&] { view->OnDropFiles({b}); },
      [&] { Command(ID_RELOAD); },
  };
  for (int action = 0; action < 3; ++action) {
    for (Answer answer : {Answer::Cancel, Answer::YesDialogCancelled, Answer::YesSaveFails, Answer::No,
                          Answer::YesSaved}) {
      SCOPED_TRACE(action * 10 + static_cast<int>(answer));
      view->SetLosslessSave(false);
      ASSERT_TRUE(doc->OnOpenDocument(a));
      Command(ID_RUN);
      const CDib32 processed = *g_pImage;
      ui.events.clear();
      ui.Answer(answer == Answer::Cancel ? YesNoCancel::Cancel
                : answer == Answer::No   ? YesNoCancel::No
                                         : YesNoCancel::Yes);
      if (answer != Answer::Cancel && answer != Answer::No)
        host.saveAnswers.push_back(answer == Answer::YesDialogCancelled ? std::nullopt
                                                                        : std::optional<CString>(copy));
      FileFaultPlan plan;
      plan.failOpen = true;
      std::optional<CFileFaultScope> faults;
      if (answer == Answer::YesSaveFails) faults.emplace(plan);
      actions[action]();
      faults.reset();
      EXPECT_EQ(ui.Questions(),
                std::vector<std::string>{(a + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str()});
      const bool kept = answer == Answer::Cancel || answer == Answer::YesDialogCancelled ||
                        answer == Answer::YesSaveFails;
      const bool sameFile = static_cast<Action>(action) == Action::Reload;
      EXPECT_EQ(view->LastLoadedPath(), kept || sameFile ? a : b);
      EXPECT_EQ(g_csFilePath, view->LastLoadedPath());
      EXPECT_EQ(g_bModified, kept);
      if (kept) {
        ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
        EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
        EXPECT_TRUE(Enabled(ID_FILE_SAVE));
      }
      Command(ID_EDIT_UNDO);
    }
  }
  // A photo saved since its processing asks nothing.
  ASSERT_TRUE(doc->OnOpenDocument(a));
  Command(ID_RUN);
  host.saveAnswers.push_back(copy);
  Command(ID_FILE_SAVE_AS);
  ui.events.clear();
  Command(ID_RELOAD);
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_FALSE(g_bModified);
}

}  // namespace

namespace {

// A map of hot pixels for the E4600 fixture (400 x 300), selected for pixel
// replacement, with the repair-in-place setting as given.
void RegisterE4600Map(CMemoryProfile& profile, bool repairInPlace) {
  DefectMap map;
  map.width = 400;
  map.height = 300;
  // Spread over the picture, so that some fall on edges and change their
  // blocks' coefficients.
  for (unsigned i = 0; i < 300; ++i) {
    map.positions.push_back((1 + i * 37 % 398) | ((2 + i * 53 % 297) << 16));
    map.values.push_back(0xFFFFFF);
  }
  map.modelSize = "E4600-400x300";
  map.level = 40;
  map.count = static_cast<int>(map.positions.size());
  ASSERT_TRUE(SaveDefectMap(map, "E4600-400x300", kLandscape));
  profile.WriteProfileString("CCD", "m_csCCDModelSize", "E4600-400x300");
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  profile.WriteProfileInt("Save", "m_bLosslessSave", repairInPlace ? 1 : 0);
}

// The program's own save over the photograph makes the written file the
// photograph's source: after undo and another run the next save still
// finds the file it read, and stays in block mode.
TEST_F(DocumentTest, TheSavedFileIsTheSourceOfTheNextSave) {
  RegisterE4600Map(profile, true);
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    if (save > 0) Command(ID_EDIT_UNDO);
    Command(ID_RUN);
    ASSERT_TRUE(g_bProcessed);
    Command(ID_FILE_SAVE);
    ASSERT_EQ(host.reports.size(), std::size_t(save + 1));
    const SaveReport& report = host.reports.back();
    ASSERT_TRUE(report.Saved()) << report.failure;
    EXPECT_EQ(report.mode, SaveReport::Mode::RepairedBlocks) << DescribeSave(report).str();
    EXPECT_GT(report.blocksReencoded, 0);
    EXPECT_EQ(report.bytesWritten, ReadBytes(path.str()).size());
    EXPECT_EQ(view->Source().bytes.size(), report.bytesWritten);
    EXPECT_TRUE(view->Source().StillOnDisk());
  }
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_TRUE(ui.Messages().empty());
}

// Turning the repair mode on after a run keeps the processed photo (nothing
// is read again, nothing asked): the save finds the picture as decoded in
// the photo's source.
TEST_F(DocumentTest, TheRepairModeTurnedOnAfterARunKeepsThePhotoAndSavesInBlocks) {
  RegisterE4600Map(profile, false);
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  Command(ID_RUN);
  const CDib32 processed = *g_pImage;
  host.editSettings = [](GeneralSettings* v) { return v->losslessSave = true; };
  Command(ID_SETUP);
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_TRUE(g_bModified);
  ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
  EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
  Command(ID_FILE_SAVE);
  ASSERT_EQ(host.reports.size(), 1u);
  EXPECT_EQ(host.reports[0].mode, SaveReport::Mode::RepairedBlocks) << DescribeSave(host.reports[0]).str();
}

// A file named as a JPEG is saved as a JPEG with its EXIF block, whatever
// JPEG name it has (a bitmap over photo.jpeg is no success).
TEST_F(DocumentTest, EveryJpegNameIsSavedAsAJpeg) {
  Create();
  for (const char* name : {"photo.jpeg", "photo.JPEG", "photo.jpe", "photo.JFIF"}) {
    SCOPED_TRACE(name);
    const CString path = Photo("nikon-e4600.jpg", name);
    ASSERT_TRUE(doc->OnOpenDocument(path));
    Command(ID_RUN);
    Command(ID_FILE_SAVE);
    const std::string saved = ReadBytes(path.str());
    ASSERT_GT(saved.size(), 4u);
    EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
    auto exif = std::make_unique<CExifInfo>();
    ASSERT_TRUE(exif->ReadExif(path));
    EXPECT_EQ(exif->m_csModel, "E4600");
    EXPECT_FALSE(g_bProcessed);
  }
  EXPECT_TRUE(ui.Messages().empty());
}

// Another program renames a different photograph over the open one between
// open and save: the window says so and asks; No writes nothing and keeps
// the work unsaved, Yes saves the photograph as opened, with its own block.
TEST_F(DocumentTest, APhotographReplacedOnDiskIsSavedOnlyWhenTheUserSaysSo) {
  profile.WriteProfileInt("Backup", "m_bBackupOverWrite", 0);
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  const CString other = Photo("canon-s40.jpg", "other.jpg");
  ASSERT_EQ(std::rename(other, path), 0);
  const std::string replaced = ReadBytes(path.str());

  ui.Answer(false);
  Command(ID_FILE_SAVE);
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0], (path + UserTextIn(UserText::SourceChangedQuestion, UserLanguage::Japanese)).str());
  EXPECT_EQ(ReadBytes(path.str()), replaced);
  EXPECT_TRUE(g_bProcessed);
  EXPECT_TRUE(view->HasUnsavedChanges());
  EXPECT_TRUE(ui.Messages().empty());

  ui.Answer(true);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ui.Questions().size(), 2u);
  EXPECT_FALSE(g_bProcessed);
  auto exif = std::make_unique<CExifInfo>();
  ASSERT_TRUE(exif->ReadExif(path));
  EXPECT_EQ(exif->m_csModel, "E4600") << "the opened photograph's block, not the new file's";
  EXPECT_EQ(g_pImage->GetWidth(), 400);
  // The saved file is the source now: a further save asks nothing.
  Command(ID_EDIT_UNDO);
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ui.Questions().size(), 2u);
  EXPECT_FALSE(g_bProcessed);
}

// The backup copies the file on disk, so it waits for the answer: a No
// leaves no backup of the new file, which was never written over; a Yes
// backs up the file the save then replaces.
TEST_F(DocumentTest, APhotographReplacedOnDiskIsBackedUpOnlyOnceTheUserSaysSave) {
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  const CString other = Photo("canon-s40.jpg", "other.jpg");
  ASSERT_EQ(std::rename(other, path), 0);
  const std::string replaced = ReadBytes(path.str());
  const std::filesystem::path photo(path.str());
  const std::string backup = (photo.parent_path() / "Original" / photo.filename()).string();

  ui.Answer(false);
  Command(ID_FILE_SAVE);
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(backup)) << "a backup of a file that was not written over";
  EXPECT_EQ(ReadBytes(path.str()), replaced);

  ui.Answer(true);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ui.Questions().size(), 2u);
  EXPECT_FALSE(g_bProcessed);
  ASSERT_TRUE(std::filesystem::exists(backup));
  EXPECT_EQ(ReadBytes(backup), replaced) << "the backup is of the file the save replaced";
}

}  // namespace
