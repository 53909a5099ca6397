// The document and view controller driven as the shell drives it, with a
// scripted window (CScriptedHost) and the scripted user interface.
#include "core/app_state.h"
#include "core/file_io.h"
#include "core/settings.h"
#include "core/testing/env_scope.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "core/testing/temp_folder.h"
#include "defects/defect_map.h"
#include "document/commands.h"
#include "document/registration_logic.h"
#include "document/lumisan_doc.h"
#include "document/lumisan_view.h"
#include "exif/exif_reader.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/jpeg_file.h"

#include <platform/dc.h>
#include <platform/profile.h>
#include <platform/surface.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the file's raw bytes. The stream's state isn't checked, so a file that can't be opened
// reads as an empty string, the same as an empty file. Tests comparing contents therefore need
// expected bytes that aren't empty.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stands in for the window: each override either hands back a scripted value or records what the
// view asked of it. A dialog with no script set behaves as cancelled, so a test that forgets to
// script one sees the cancel path and not a hang.
class CScriptedHost : public CViewHost {
 public:
  CSize GetClientSize() const override { return client; }
  void SetScrollSizes(CSize t) override { total = t; }
  CPoint GetScrollPosition() const override { return scroll; }
  void ScrollToOrigin() override { scroll = CPoint(0, 0); }
  void ScrollTo(CPoint position) override { scroll = position; }
  void SelectMethodName(const CString& name) override { methodBox = name; }
  void RefreshTitle() override { ++titleRefreshes; }
  void AddToRecentFiles(const CString& path) override { recent.push_back(path); }
  // The proposal is recorded before the answer is looked at, so cancelled dialogs show up in
  // saveDialogs too. An empty queue and a nullopt entry both mean cancel and leave *chosen
  // untouched; the nullopt is popped so that the next dialog gets the next answer.
  bool AskSaveFileName(const CString& folder, const CString& name, CString* chosen) override {
    saveDialogs.push_back({folder, name});
    if (saveAnswers.empty() || !saveAnswers.front()) {
      if (!saveAnswers.empty()) saveAnswers.pop_front();
      return false;
    }
    *chosen = *saveAnswers.front();
    saveAnswers.pop_front();
    return true;
  }
  // The script works directly on the values the view passes in, so it can both check what the page
  // would show and change it. Its return value is the page's OK (true) or cancel (false).
  bool EditGeneralSettings(GeneralSettings* values) override {
    if (!editSettings) return false;
    return editSettings(values);
  }
  // The offered list is kept even when the choice is cancelled, so a test can check the offer on
  // its own.
  bool ChooseRegisteredModel(const std::vector<CString>& models, CString* name) override {
    offeredModels = models;
    if (!chooseModel) return false;
    *name = *chooseModel;
    return true;
  }
  bool ChooseDarkFrame(DarkFrameChoice* choice) override {
    if (!darkFrame) return false;
    *choice = *darkFrame;
    return true;
  }
  void ShowRegistrationDialog() override { ++registrationShown; }
  // Calls back into the view, so host.view must be set before a save can run. The destination is
  // recorded before the save is tried: savedTo counts attempts, and reports holds how each one
  // ended. Only a Failed outcome brings up the message.
  void SaveWithExif(const CString& destination) override {
    savedTo.push_back(destination);
    // As the window presents it.
    reports.push_back(view->SaveAsking(destination));
    if (reports.back().outcome == SaveReport::Outcome::Failed) UserInterface().ShowMessage("Write Error");
  }

  // Not owned. Create() points it at the view it has just built, and must do so again whenever the
  // view is replaced.
  CLumisanView* view = nullptr;
  CSize client{800, 600};
  CPoint scroll{0, 0};
  CSize total{0, 0};
  CString methodBox;
  int titleRefreshes = 0;
  std::vector<CString> recent;
  // Taken from the front, one entry per dialog. An entry that no dialog used stays queued and
  // would answer a later one.
  std::deque<std::optional<CString>> saveAnswers;  // nullopt: the dialog is cancelled
  std::vector<std::pair<CString, CString>> saveDialogs;
  std::function<bool(GeneralSettings*)> editSettings;
  std::vector<CString> offeredModels;
  std::optional<CString> chooseModel;
  std::optional<DarkFrameChoice> darkFrame;
  int registrationShown = 0;
  std::vector<CString> savedTo;
  std::vector<SaveReport> reports;
};

// A view and document over a memory profile, in a fresh folder that also
// serves as the program's folder.
class DocumentTest : public ::testing::Test {
 protected:
  // The file path and the scale are globals that outlive a test, so they are put back here;
  // otherwise the path or scale left by one test would be the starting state of the next in the
  // same process.
  void SetUp() override {
    ::setenv("LUMISAN_HOME", folder.Path().c_str(), 1);
    g_csFilePath.Empty();
    g_dScale = 1.0;
  }
  void TearDown() override { ::unsetenv("LUMISAN_HOME"); }

  // Kept apart from SetUp so that a test can first store profile values for the view to read at
  // creation. The host gets its view pointer before OnCreate, because the view calls the host from
  // then on. A second call replaces both objects and leaves the profile, the host's records and
  // the scripted answers as they were.
  void Create() {
    host.view = &view.emplace(&host, &profile);
    doc.emplace(&*view);
    view->OnCreate();
    view->OnInitialUpdate();
  }

  // A copy of a fixture photograph in the test folder.
  CString Photo(const std::string& fixture = "nikon-e4600.jpg", const std::string& name = "") {
    // An empty name keeps the fixture's own. Copying over an existing file lets a test ask for the
    // same photograph twice, which also restores its original bytes. A name with a subfolder needs
    // that folder to exist already.
    const std::string target = folder.File(name.empty() ? fixture : name);
    fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/" + fixture, target,
                  fs::copy_options::overwrite_existing);
    return CString(target);
  }

  // Asks the view first and the document only when the view doesn't handle the command, the same
  // order Command() uses. Asking the two in another order could report the state of a handler that
  // wouldn't run.
  bool Enabled(UINT id) const {
    CommandState s = view->QueryCommand(id);
    if (!s.handled) s = doc->QueryCommand(id);
    return s.enabled;
  }
  bool Checked(UINT id) const { return view->QueryCommand(id).checked; }
  // Dispatches without looking at the enabled state, so a command runs here even where the menu
  // would grey it out. Tests that care about availability check Enabled() separately.
  void Command(UINT id) {
    if (!view->OnCommand(id)) doc->OnCommand(id);
  }

  // Declared first because the environment scopes below call folder.Path() in their initialisers,
  // and members are initialised in declaration order. Destruction runs the other way, so the
  // folder outlasts everything that points into it.
  CTempFolder folder;
  // Saving keeps a copy of the EXIF block in the private temporary folder:
  // keep it inside the test's folder.
  CEnvScope runtimeDir{"XDG_RUNTIME_DIR", folder.Path()};
  CEnvScope tmpDir{"TMPDIR", folder.Path()};
  CScriptedUserInterface ui;
  CUserInterfaceScope scope{&ui};
  CMemoryProfile profile;
  CScriptedHost host;
  // The view holds pointers to the host and the profile, and the document one to the view. With
  // this declaration order the document is destroyed first, then the view, then what the view
  // points at.
  std::optional<CLumisanView> view;
  std::optional<CLumisanDoc> doc;
};

// Follows the two flags through one working session. Running a method sets both g_bModified and
// g_bProcessed; saving clears only g_bProcessed. Run therefore stays disabled after a save until
// an undo, while Save is disabled again until something has been processed.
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
  // A full copy of the pixels, taken before the filter changes the picture in place, so that undo
  // can be checked pixel by pixel.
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
  // The size check has to stop the test on failure: std::equal walks as many pixels as the saved
  // copy has and would read past the end of a smaller picture.
  ASSERT_EQ(g_pImage->PixelCount(), before.PixelCount());
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), g_pImage->Bits()));
  EXPECT_FALSE(Enabled(ID_EDIT_UNDO));
  // Undo doesn't bring back the state after opening entirely: the pixels are the original ones,
  // yet Save remains available.
  EXPECT_TRUE(Enabled(ID_FILE_SAVE));
  EXPECT_TRUE(Enabled(ID_RUN));

  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  const std::string backup = folder.File("Original/nikon-e4600.jpg");
  EXPECT_EQ(ReadBytes(backup), original);
  const std::string saved = ReadBytes(path.str());
  ASSERT_GT(saved.size(), 4u);
  // FF D8 starts a JPEG and FF E1 is the APP1 segment that carries EXIF, so the saved file must
  // have its EXIF block directly after the start marker.
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_NE(saved, original);
  EXPECT_FALSE(g_bProcessed);
  EXPECT_TRUE(g_bModified);  // saving leaves it, so "実行" waits for undo or an open
  EXPECT_FALSE(Enabled(ID_RUN));

  // A second save keeps the first backup: the original, not the first save.
  Command(ID_EDIT_UNDO);
  // The undo before this line is what makes another run possible; without it g_bModified would
  // still keep Run disabled. By now the photograph on disk is the first save, so a backup made
  // afresh would no longer equal the original.
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  EXPECT_EQ(ReadBytes(backup), original);
  EXPECT_TRUE(ui.Questions().empty());
}

// The question and the save dialog must speak of the picture being left, not of the one being
// opened. The two cameras make a mix-up visible, since each photograph has its own width and EXIF
// model.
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
  // Answers are queued before the open because the question and the dialog both come up inside
  // OnOpenDocument, which returns only when they have been answered.
  host.saveAnswers.push_back(copy);
  ASSERT_TRUE(doc->OnOpenDocument(a));
  ASSERT_EQ(host.saveDialogs.size(), 1u);
  EXPECT_EQ(host.saveDialogs[0].first, CString(folder.Path()));
  EXPECT_EQ(host.saveDialogs[0].second, "b.jpg");
  CExifInfo exif;
  exif.ReadExif(copy);
  // S40 is the model in b.jpg, the picture being saved. Reading the EXIF from the incoming a.jpg
  // would give E4600 here.
  EXPECT_EQ(exif.m_csModel, "S40");
  EXPECT_EQ(g_csFilePath, a);
  EXPECT_EQ(view->LastLoadedPath(), a);
  // The backup of the save-as went beside the file on screen.
  EXPECT_TRUE(fs::exists(folder.File("Original/b.jpg")));
}

// Opening the path that is already open counts as success but neither asks nor reads, so processed
// work survives it. Reload is the command that does read the file again, and so it has to ask
// first.
TEST_F(DocumentTest, OpeningTheSameFileDoesNothingButReloadDoes) {
  Create();
  const CString path = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  ASSERT_TRUE(doc->OnOpenDocument(path));
  EXPECT_TRUE(g_bModified);  // same path: nothing happened
  EXPECT_TRUE(ui.Questions().empty());
  ASSERT_TRUE(Enabled(ID_RELOAD));
  ui.Answer(YesNoCancel::No);
  Command(ID_RELOAD);
  EXPECT_EQ(ui.Questions().size(), 1u);
  EXPECT_FALSE(g_bModified);
  EXPECT_FALSE(g_bProcessed);
}

// A drop opens the files one after another: each ends up in the recent list in drop order, and the
// last one stays on screen. The width of 180 belongs to that last photograph.
TEST_F(DocumentTest, DroppedFilesOpenInTurn) {
  Create();
  const std::vector<CString> files = {Photo("canon-s40.jpg"), Photo("nikon-d100.jpg"),
                                      Photo("iphone-4s.jpg")};
  view->OnDropFiles(files);
  EXPECT_EQ(host.recent, files);
  EXPECT_EQ(g_csFilePath, files.back());
  EXPECT_EQ(g_pImage->GetWidth(), 180);
}

// Covers two kinds of failure that report differently. A file that can't be opened makes
// OnOpenDocument return false; one that opens but can't be decoded returns true after a notice. In
// both cases path, title, pixels and flags must stay those of the good picture, or a later save
// would go to the wrong file.
TEST_F(DocumentTest, FailedOpensLeaveThePictureOnScreen) {
  Create();
  const CString good = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(good));

  // A file that cannot be opened: the framework's notice, nothing changes.
  const CString missing(folder.File("missing.jpg"));
  EXPECT_FALSE(doc->OnOpenDocument(missing));
  EXPECT_EQ(ui.Messages().back(), (missing + "\r\nを開けませんでした。\r\n").str());
  EXPECT_EQ(g_csFilePath, good);
  EXPECT_EQ(g_pImage->GetWidth(), 400);

  // Files the codec refuses: said so, and the processed picture stays the
  // open file's, so a save still goes to it and never over the refused file.
  Command(ID_RUN);
  const CDib32 processed = *g_pImage;
  const struct {
    const char* name;
    std::string content;
  } refused[] = {
      {"picture.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\0')},
      {"broken.jpg", "not a jpeg"},
      {"empty.bmp", ""},
  };
  for (const auto& file : refused) {
    SCOPED_TRACE(file.name);
    const std::string path = folder.File(file.name);
    std::ofstream(path, std::ios::binary) << file.content;
    // Answering No lets the open go ahead but doesn't discard the work when the new file is then
    // refused. The picture is still modified afterwards, which is why the drop further down brings
    // up the question again and needs its own answer.
    ui.Answer(false);  // the save question before the open
    ASSERT_TRUE(doc->OnOpenDocument(CString(path)));
    EXPECT_EQ(ui.Messages().back(), path + "\r\nを読み込めませんでした。\r\n");
    EXPECT_EQ(g_csFilePath, good);
    EXPECT_EQ(view->LastLoadedPath(), good);
    EXPECT_EQ(g_csTitle, "Lumisan - " + good);
    EXPECT_TRUE(g_bModified);
    EXPECT_TRUE(g_bProcessed);
    // The flags alone wouldn't show a picture that was cleared or half overwritten by the failed
    // decode, so the pixels are compared with the processed copy as well.
    ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
    EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
    EXPECT_EQ(ReadBytes(path), file.content);
    // Dropped, it is refused the same way and stays out of the recent list.
    ui.Answer(false);
    view->OnDropFiles({CString(path)});
    EXPECT_EQ(g_csFilePath, good);
    EXPECT_TRUE(g_bModified);
    EXPECT_TRUE(host.recent.empty());
  }
  ASSERT_TRUE(Enabled(ID_FILE_SAVE));
  // After three refused files, each tried twice, Save still goes to the good photograph.
  Command(ID_FILE_SAVE);
  EXPECT_EQ(host.savedTo, std::vector<CString>{good});
}

TEST_F(DocumentTest, APhotographCutShortOpensWithOneNoticeThatSaysSo) {
  Create();
  const CString whole = Photo("canon-s40.jpg");
  const std::string bytes = ReadBytes(whole.str());
  const std::string cut = folder.File("cut.jpg");
  // Keeps the first half of the bytes: the header with the picture's size is intact and the image
  // data ends early. The decoder can then still report the full width of 480.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);

  ASSERT_TRUE(doc->OnOpenDocument(whole));
  EXPECT_TRUE(ui.Messages().empty());
  ASSERT_TRUE(doc->OnOpenDocument(CString(cut)));
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{CutShortNotice(CString(cut)).str()});
  // rfind with position 0 can match only at the very start, so this is a prefix test. It checks
  // the wording itself, because the line above compares the notice with the output of the function
  // that is meant to produce it.
  EXPECT_EQ(ui.Messages().front().rfind(cut + "\r\nは途中で切れています。", 0), 0u);
  // What could be read is on screen, as the open file.
  EXPECT_EQ(g_csFilePath, CString(cut));
  EXPECT_EQ(g_pImage->GetWidth(), 480);
}

TEST_F(DocumentTest, PixelReplacementWithoutRegisteredModelRefusesToOpen) {
  // Written before Create(), since the view reads its method from the profile when it is created.
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  Create();
  const CString first = Photo("canon-s40.jpg");
  const CString second = Photo();
  // Checks off so that only the missing model stops the open.
  view->GetSettings().m_bCCD_ModelCheck = false;
  view->GetSettings().m_bCCD_SizeCheck = false;
  // The return value is true although nothing was opened: the refusal has already been told to the
  // user. The empty paths are what shows that no file became the open one.
  EXPECT_TRUE(doc->OnOpenDocument(first));
  EXPECT_EQ(ui.Messages().back(),
            "機種が登録されていません。\r\n「ダークノイズ画像の登録」でダークノイズ画像を登録してください。\r\n");
  EXPECT_TRUE(g_csFilePath.IsEmpty());
  EXPECT_TRUE(view->LastLoadedPath().IsEmpty());
  (void)second;
}

// The dark frame differs from the photograph in both camera and size, yet one question is
// expected: the camera is checked first, and No ends the open before the size is looked at.
TEST_F(DocumentTest, DeclinedCameraCheckKeepsThePictureOnScreen) {
  Create();
  const CString first = Photo("canon-s40.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(first));
  // A dark frame registered for another camera and size.
  DarkFrameChoice dark{CString(folder.File("dark.jpg")), "OTHER CAMERA", 640, 480};
  host.darkFrame = dark;
  // Registering a dark frame also switches the view to dark frame subtraction, which is what
  // brings the camera and size checks into the next open.
  Command(ID_REGISTER_DARK_FRAME);
  EXPECT_EQ(view->Method(), kMethodDarkFrame);
  EXPECT_EQ(host.methodBox, "ダークフレーム減算");
  ui.Answer(false);
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            "OTHER CAMERAで撮影した画像ではないようです。\r\n正しい機種を選択してください。\r\n\r\n続けますか？\r\n");
  EXPECT_EQ(g_csFilePath, first);
  EXPECT_EQ(g_pImage->GetWidth(), 480);
}

TEST_F(DocumentTest, DeclinedSizeCheckKeepsThePictureOnScreen) {
  Create();
  const CString first = Photo("canon-s40.jpg");
  ASSERT_TRUE(doc->OnOpenDocument(first));
  host.darkFrame = DarkFrameChoice{CString(folder.File("dark.jpg")), "E4600", 2272, 1704};
  Command(ID_REGISTER_DARK_FRAME);
  // With the camera check off, the size alone can raise the question: 2272 by 1704 registered
  // against a photograph of 400 by 300.
  view->GetSettings().m_bCCD_ModelCheck = false;
  ui.Answer(false);
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            "2272 1704の画像サイズで撮影した画像ではないようです。\r\n「機種の選択」で正しい画像サイズを選択してください。\r\n\r\n続けますか？\r\n");
  EXPECT_EQ(g_csFilePath, first);

  // Yes goes on and opens the file.
  ui.Answer(true);
  // The photograph is copied and opened again under the same path. That isn't taken for the file
  // already open, because the declined attempt left the first photograph's path in place.
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  EXPECT_EQ(g_pImage->GetWidth(), 400);
}

// The backup is made before the dialog appears, so cancelling leaves a backup behind but saves
// nothing. g_bProcessed stays set, which keeps the work available for another save.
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
  // No must stop the overwrite and keep g_bProcessed set, so that the same command can be given
  // again and answered with Yes below.
  ui.Answer(false);
  Command(ID_FILE_SAVE);
  ASSERT_EQ(ui.Questions().size(), 1u);
  EXPECT_EQ(ui.Questions()[0],
            (path + "\r\nのバックアップを作成できませんでした。\r\n\r\nバックアップなしで上書き保存しますか？\r\n").str());
  EXPECT_EQ(ReadBytes(path.str()), original);
  EXPECT_TRUE(g_bProcessed);
  ui.Answer(true);
  Command(ID_FILE_SAVE);
  EXPECT_NE(ReadBytes(path.str()), original);
}

// Each row sets up a backup path where a file may seem to exist, or could be written, without
// being a separate copy of the photograph. With the folder ".", for example, the backup path of
// a.jpg is a.jpg itself. All of them must lead to the question about saving without a backup, and
// No must leave the photograph untouched.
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
         // An existence test that follows links calls this path free, and writing to it would
         // create nowhere.jpg at the link's target. The checks at the end of the loop look for
         // that file.
         fs::create_symlink("nowhere.jpg", f + "/Original/a.jpg");
       }},
      {"link to another file", "Original",
       [](const std::string& f) {
         std::ofstream(f + "/other.jpg") << "other";
         fs::create_directory(f + "/Original");
         // Here the path does exist, but what it leads to holds other content, so it can't count
         // as an earlier backup of the photograph.
         fs::create_symlink("../other.jpg", f + "/Original/a.jpg");
       }},
      {"folder at the backup path", "Original",
       [](const std::string& f) { fs::create_directories(f + "/Original/a.jpg"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, because the links and directories made by one row would get in
    // the way of the next. The fixture's own folder still serves as the program's folder.
    CTempFolder photos;
    const std::string path = photos.File("a.jpg");
    fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/nikon-e4600.jpg", path);
    const std::string original = ReadBytes(path);
    if (row.prepare) row.prepare(photos.Path());
    Create();
    // The scripted interface lives through all rows, so its questions add up. The count is taken
    // before the open, which means a question raised by the open itself would also fail the row.
    const std::size_t asked = ui.Questions().size();
    view->GetSettings().m_csBackupFolder = row.folderSetting;
    ASSERT_TRUE(doc->OnOpenDocument(CString(path)));
    Command(ID_RUN);
    ui.Answer(false);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(ui.Questions().size(), asked + 1);
    // The count check above doesn't stop the test, so this guard keeps back() from reading an
    // empty list or an earlier row's question.
    if (ui.Questions().size() > asked) {
      EXPECT_EQ(ui.Questions().back(),
                path + "\r\nのバックアップを作成できませんでした。\r\n\r\nバックアップなしで上書き保存しますか？\r\n");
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
  // Two different values in the far past, with nanosecond parts, so that neither the current time
  // nor a swap of the two could pass. Comparing tv_nsec also catches a copy that keeps whole
  // seconds only.
  const struct timespec times[2] = {{1000000000, 250}, {1100000000, 500}};  // accessed, modified
  // (opening reads the file, which moves its access time)
  ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
  ASSERT_TRUE(doc->OnOpenDocument(path));
  Command(ID_RUN);
  Command(ID_FILE_SAVE);
  struct stat backup {};
  // lstat describes the backup entry itself; stat would follow a link and report the photograph's
  // own mode and times instead.
  ASSERT_EQ(::lstat(folder.File("Original/nikon-e4600.jpg").c_str(), &backup), 0);
  // The mask drops the file type bits and keeps the permission bits together with set-user-ID,
  // set-group-ID and sticky.
  EXPECT_EQ(backup.st_mode & 07777, 0600u);
  EXPECT_EQ(backup.st_mtim.tv_sec, times[1].tv_sec);
  EXPECT_EQ(backup.st_mtim.tv_nsec, times[1].tv_nsec);
}

// Saving by replacing the name would turn the link into a plain file and leave the real photograph
// unchanged. The link must survive with its relative target, and the real file must get the new
// bytes while keeping its mode of 0640.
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
  // Looks through the whole tree, since a temporary file could be left beside the link, beside the
  // real photograph or in the backup folder.
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".lumisan-", 0), 0u) << entry.path();
}

TEST_F(DocumentTest, ASaveRemovesWhatAKilledSaveLeftInTheBackupFolder) {
  Create();
  const CString path = Photo();
  fs::create_directory(folder.File("Original"));
  // With a backup already there the save has none to make, so this also shows that the clearing up
  // doesn't depend on writing one, and that it spares the existing backup.
  std::ofstream(folder.File("Original/nikon-e4600.jpg")) << "the first backup";
  // Gets the id of a process that has surely ended: the child leaves at once and waitpid reaps it.
  // The prefix built from that id then names a temporary file whose owner is gone. _exit keeps the
  // child from running the test program's exit handlers.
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

TEST_F(DocumentTest, CommandRules) {
  Create();
  // No file: only what needs no picture.
  EXPECT_FALSE(Enabled(ID_RUN));
  EXPECT_FALSE(Enabled(ID_RELOAD));
  EXPECT_TRUE(Enabled(ID_SETUP));
  EXPECT_TRUE(Enabled(ID_REGISTER_DEFECTS));
  EXPECT_TRUE(Enabled(ID_REGISTER_DARK_FRAME));
  // The view leaves this command unhandled, so it isn't merely disabled there; Enabled() would go
  // on to ask the document.
  EXPECT_FALSE(view->QueryCommand(ID_EDIT_COPY).handled);

  // Marks and model selection belong to pixel replacement.
  EXPECT_TRUE(Checked(ID_METHOD_MEDIAN));
  EXPECT_FALSE(Enabled(ID_MARK_LIGHT_PIXEL));
  EXPECT_FALSE(Enabled(ID_SELECT_MODEL));
  Command(ID_METHOD_REPLACE);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_TRUE(Checked(ID_METHOD_REPLACE));
  EXPECT_FALSE(Checked(ID_METHOD_MEDIAN));
  EXPECT_TRUE(Enabled(ID_MARK_LIGHT_PIXEL));
  EXPECT_TRUE(Enabled(ID_SELECT_MODEL));
  Command(ID_METHOD_MEDIAN);

  // Fit and actual size check each other out.
  EXPECT_TRUE(Checked(ID_FIT_WINDOW));
  EXPECT_FALSE(Checked(ID_ACTUAL_SIZE));
  // Any scale other than 1 will do here; it gives the command something to change, so the exact
  // 1.0 below comes from the command.
  g_dScale = 0.3;
  Command(ID_ACTUAL_SIZE);
  EXPECT_EQ(g_dScale, 1.0);
  EXPECT_FALSE(Checked(ID_FIT_WINDOW));
  EXPECT_TRUE(Checked(ID_ACTUAL_SIZE));

  // After a method, picking one in the method box enables "実行" again and
  // hides the marks; the next open clears that.
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  Command(ID_RUN);
  EXPECT_FALSE(Enabled(ID_RUN));
  view->SetMarks(true);
  view->OnMethodBoxSelection("メディアンフィルタ");
  EXPECT_TRUE(Enabled(ID_RUN));
  EXPECT_FALSE(view->MarksOn());
  EXPECT_TRUE(view->RunEnableOverride());
  Command(ID_RUN);  // a second method on the processed picture
  // Answers the question that the reload raises about the processed picture. The reload then
  // clears the override that the method box had set.
  ui.Answer(false);
  Command(ID_RELOAD);
  EXPECT_FALSE(view->RunEnableOverride());

  // Picking a method with nothing processed changes only the method.
  view->OnMethodBoxSelection("ダークフレーム減算");
  EXPECT_EQ(view->Method(), kMethodDarkFrame);
  EXPECT_FALSE(view->RunEnableOverride());
}

// The scale is the smaller of the two ratios of client to picture size, capped at 1. For 400 by
// 300 in 100 by 60 that is min(0.25, 0.2) = 0.2. An empty picture or client area gives 1, which
// avoids a division by zero and a scale of zero.
TEST_F(DocumentTest, FitScale) {
  Create();
  struct Case {
    int width, height, clientWidth, clientHeight;
    double scale;
  } cases[] = {
      {400, 300, 100, 60, 0.2},  // the smaller of 0.25 and 0.2
      {30, 20, 100, 60, 1.0},    // never enlarged
      {400, 300, 800, 200, 200.0 / 300},
      {0, 0, 100, 60, 1.0},      // empty picture
      {400, 300, 0, 0, 1.0},     // no client area yet
  };
  for (const Case& c : cases) {
    g_pImage->Resize(c.width, c.height);
    host.client = CSize(c.clientWidth, c.clientHeight);
    EXPECT_DOUBLE_EQ(view->FitScale(), c.scale) << c.width << "x" << c.height << " in "
                                                << c.clientWidth << "x" << c.clientHeight;
  }
  // The scroll extent follows the scale, truncated.
  g_pImage->Resize(400, 300);
  host.client = CSize(100, 60);
  Command(ID_FIT_WINDOW);
  EXPECT_EQ(g_dScale, 0.2);
  // 400 times 0.2 is 80 and 300 times 0.2 is 60, the same size that fills the client area's
  // height.
  EXPECT_EQ(host.total.cx, 80);
  EXPECT_EQ(host.total.cy, 60);
}

TEST_F(DocumentTest, MarksFollowScaleAndScroll) {
  Create();
  g_pImage->Resize(2000, 1500);  // larger than the client area at this scale, so it scrolls
  // A position packs the column into the low 16 bits and the row into the high 16, here column
  // 400, row 300.
  view->Map().positions = {400u | (300u << 16)};
  g_dScale = 0.5;
  host.scroll = CPoint(100, 50);
  const std::vector<CRect> boxes = view->MarkBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The centre is the position times the scale minus the scroll: 400 * 0.5 - 100 = 100 and 300 *
  // 0.5 - 50 = 100. The box reaches 5 pixels to each side, whatever the scale makes of the
  // picture.
  EXPECT_EQ(boxes[0], CRect(95, 95, 105, 105));
}

TEST_F(DocumentTest, PaintDrawsThePictureAndRedCircles) {
  Create();
  host.client = CSize(40, 40);  // filled by the picture: drawn at the window's corner
  g_pImage->Resize(40, 40);
  // The three channels differ, so red and blue being swapped on the way to the surface would show.
  for (size_t i = 0; i < g_pImage->PixelCount(); ++i) g_pImage->Bits()[i] = 0x203040;
  view->Map().positions = {20u | (20u << 16)};
  view->SetMarks(true);
  // Larger than the client area, so that drawing beyond the picture can be seen at (50, 50).
  CPixelSurface surface(60, 60, 0);
  CDC dc(&surface);
  view->Paint(&dc);
  EXPECT_EQ(surface.Pixel(5, 5), 0x203040u);
  EXPECT_EQ(surface.Pixel(50, 50), 0u);  // outside the picture
  EXPECT_EQ(surface.Pixel(20, 20), 0x203040u);  // inside the circle
  int red = 0;
  // The circle around (20, 20) lies in the box from 15 to 25; the scan adds a pixel on each side.
  // Asking for more than 20 red pixels, not an exact number, leaves room for how the outline is
  // rasterised.
  for (int y = 14; y <= 26; ++y)
    for (int x = 14; x <= 26; ++x) red += surface.Pixel(x, y) == 0xFF0000u;
  EXPECT_GT(red, 20);
  view->SetMarks(false);
  CPixelSurface plain(60, 60, 0);
  CDC plainDc(&plain);
  view->Paint(&plainDc);
  // (15, 20) is on the left edge of the circle, so with marks off it must show the picture's
  // colour.
  EXPECT_EQ(plain.Pixel(15, 20), 0x203040u);
}

TEST_F(DocumentTest, SettingsReadAtCreateAndWrittenBackInTableOrder) {
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  profile.WriteProfileInt("CCD", "m_nCCDLimit", 25);
  Create();
  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(view->Level(), 25);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_EQ(g_csTitle, "Lumisan - ");

  view->SetLevel(33);
  // Remembers how long the log already is, so that only the writes made by OnDestroy are compared.
  // Their order must follow the settings table entry for entry, with nothing skipped or written
  // twice.
  const size_t before = profile.WriteLog().size();
  view->OnDestroy();
  std::vector<CString> written(profile.WriteLog().begin() + static_cast<long>(before),
                               profile.WriteLog().end());
  std::vector<CString> table;
  for (const SettingEntry& e : SettingsTable()) table.push_back(CString(e.section) + "/" + e.key);
  EXPECT_EQ(written, table);
  EXPECT_EQ(profile.GetProfileInt("CCD", "m_nCCDLimit", 0), 33);
}

// The stored map carries level 44 and the profile 12. Loading the map must not win: the level the
// user last set stays, while the positions come from the map.
TEST_F(DocumentTest, NextStartLoadsTheSelectedMapAndKeepsTheStoredLevel) {
  DefectMap map;
  map.width = 400;
  map.height = 300;
  map.positions = {1u | (2u << 16), 3u | (4u << 16)};
  map.values = {0xFFFFFF, 0xFFFFFF};
  map.modelSize = "E4600-400x300";
  map.level = 44;
  map.count = 2;
  ASSERT_TRUE(SaveDefectMap(map, "E4600-400x300", kLandscape));
  profile.WriteProfileString("CCD", "m_csCCDModelSize", "E4600-400x300");
  profile.WriteProfileInt("CCD", "m_nCCDLimit", 12);
  profile.WriteProfileInt("Settings", "m_nMethod", kMethodReplace);
  Create();
  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(view->Map().positions, map.positions);
  EXPECT_EQ(view->Level(), 12);  // the setting, read after the map
}

// The settings are taken back; the photo is read again only where the
// save in its own coding needs it (that choice turned on), and then after
// the save question.
TEST_F(DocumentTest, SettingsPageKeepsTheProcessedPhoto) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  Command(ID_RUN);
  // The script first checks the values the page is offered, then changes them and accepts. The
  // photo staying modified with no question asked shows that it wasn't read again.
  host.editSettings = [](GeneralSettings* v) {
    EXPECT_EQ(v->jpegQuality, 85);
    EXPECT_EQ(v->backupFolder, "Original");
    v->jpegQuality = 90;
    v->portraitRight = false;
    return true;
  };
  Command(ID_SETUP);
  EXPECT_EQ(view->GetSettings().m_nJpegQuality, 90);
  EXPECT_FALSE(view->GetSettings().m_bPortraitRight);
  EXPECT_TRUE(g_bModified);
  EXPECT_TRUE(ui.Questions().empty());

  // Cancel changes nothing.
  host.editSettings = [](GeneralSettings* v) {
    // Changes the offered values and then cancels. The quality must stay at 90, so the view may
    // take the values over only after the page has been accepted.
    v->jpegQuality = 20;
    return false;
  };
  Command(ID_SETUP);
  EXPECT_EQ(view->GetSettings().m_nJpegQuality, 90);
  EXPECT_TRUE(g_bModified);
}

// Every way of putting another picture in the photo's place asks about
// unsaved work as quitting does, and keeps the processed photo on キャンセル,
// on a cancelled save dialog and on a failed save.
TEST_F(DocumentTest, UnsavedWorkIsKeptUnlessTheUserLetsItGo) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  const CString b = Photo("canon-s40.jpg", "b.jpg");
  const CString copy(folder.File("copy.jpg"));
  // The enumerators follow the order of the actions array, because the loop's index is cast to
  // this type further down. A new action has to be added at the same place in both, and the loop's
  // bound raised.
  enum class Action { Open, Drop, Reload, LosslessSetting };
  enum class Answer { Cancel, YesDialogCancelled, YesSaveFails, No, YesSaved };
  const std::function<void()> actions[] = {
      [&] { doc->OnOpenDocument(b); },
      [&] { view->OnDropFiles({b}); },
      [&] { Command(ID_RELOAD); },
      [&] {
        // The assignment yields true, so this one expression turns the setting on and accepts the
        // page.
        host.editSettings = [](GeneralSettings* v) { return v->losslessSave = true; };
        Command(ID_SETUP);
      },
  };
  for (int action = 0; action < 4; ++action) {
    for (Answer answer : {Answer::Cancel, Answer::YesDialogCancelled, Answer::YesSaveFails, Answer::No,
                          Answer::YesSaved}) {
      // The tens give the action and the units the answer: 32 is the lossless setting with a
      // failed save.
      SCOPED_TRACE(action * 10 + static_cast<int>(answer));
      // Turned off at the start of each round so that the last action really switches it on; if it
      // were already on, that action would have no reason to read the photo again.
      view->SetLosslessSave(false);
      // Must not ask anything, which the undo at the end of the round ensures. When a.jpg is still
      // open this does nothing, and the undone picture is ready to be processed again.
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
      // The faults are in force only while the action runs. They are lifted before the checks so
      // that nothing after the action fails because of them.
      if (answer == Answer::YesSaveFails) faults.emplace(plan);
      actions[action]();
      faults.reset();
      EXPECT_EQ(ui.Questions(),
                std::vector<std::string>{(a + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str()});
      const bool kept = answer == Answer::Cancel || answer == Answer::YesDialogCancelled ||
                        answer == Answer::YesSaveFails;
      const bool sameFile = static_cast<Action>(action) == Action::Reload ||
                            static_cast<Action>(action) == Action::LosslessSetting;
      // Only opening or dropping b.jpg changes the path, and only when the user let the work go.
      // Reload and the lossless setting read a.jpg again, so there the path is the same either way
      // and g_bModified tells the outcomes apart.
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
  // g_bModified stays set after a save, so a question based on that flag alone would wrongly
  // appear at the reload below.
  Command(ID_RUN);
  host.saveAnswers.push_back(copy);
  Command(ID_FILE_SAVE_AS);
  ui.events.clear();
  Command(ID_RELOAD);
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_FALSE(g_bModified);
}

TEST_F(DocumentTest, ModelSelectionLoadsTheChosenMap) {
  Create();
  DefectMap map;
  map.width = 400;
  map.height = 300;
  // One defect at column 5, row 7, in a map whose size matches the photograph opened later, so
  // neither the camera nor the size check has anything to ask.
  map.positions = {5u | (7u << 16)};
  map.values = {0xFFFFFF};
  map.modelSize = "E4600-400x300";
  map.level = 12;
  map.count = 1;
  ASSERT_TRUE(SaveDefectMap(map, "E4600-400x300", kLandscape));
  Command(ID_METHOD_REPLACE);
  host.chooseModel = CString("E4600-400x300");
  Command(ID_SELECT_MODEL);
  EXPECT_EQ(host.offeredModels, std::vector<CString>{"E4600-400x300"});
  EXPECT_EQ(view->RegisteredName(), "E4600-400x300");
  EXPECT_EQ(view->Map().positions, map.positions);

  // The replacement now runs on a matching photograph without questions.
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  EXPECT_TRUE(ui.Questions().empty());
  Command(ID_RUN);
  EXPECT_TRUE(g_bModified);
  // Looks at the marked pixel after the replacement: the pixel at row 300 - 7 = 293 must have the
  // colour of its neighbour at row 294.
  EXPECT_EQ(g_pImage->GetPixel(5, 300 - 7), g_pImage->GetPixel(5, 300 - 7 + 1));
}

// ---------------------------------------------------------------------------
// Dialog logic

TEST_F(DocumentTest, RegistrationSliderLevels) {
  Create();
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  EXPECT_EQ(dialog.Level(), 10);
  dialog.SliderMoved(30);  // dragging: the view follows, the dialog's level stays
  EXPECT_EQ(dialog.ShownLevel(), 30);
  EXPECT_EQ(view->Level(), 30);
  EXPECT_EQ(dialog.Level(), 10);
  dialog.SliderReleased(0, false);  // the left end is level 1
  EXPECT_EQ(dialog.Level(), 1);
  EXPECT_EQ(view->Level(), 1);
  dialog.SliderReleased(50, false);
  EXPECT_EQ(dialog.Level(), 50);
}

// A preview puts the dark-noise picture into the view while g_csFilePath still names the
// photograph. Save and Save As have to be disabled for that time, or the preview would be written
// over the photograph. Cancel ends the preview and brings the photograph back.
TEST_F(DocumentTest, RegistrationPreviewAndCancelRestoreTheFile) {
  Create();
  const CString photo = Photo();
  ASSERT_TRUE(doc->OnOpenDocument(photo));
  Command(ID_RUN);
  ASSERT_TRUE(Enabled(ID_FILE_SAVE));
  Command(ID_REGISTER_DEFECTS);
  EXPECT_EQ(host.registrationShown, 1);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  const CString dark = Photo("canon-s40.jpg", "dark.jpg");
  dialog.PathChanged(dark);
  EXPECT_EQ(dialog.Info().maker, "Canon");
  EXPECT_EQ(dialog.Info().width, 480);
  EXPECT_EQ(g_pImage->GetWidth(), 480);  // the preview shows the dark-noise picture
  // A daylight photograph is far over the defect limit: detection ran on it.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].rfind("欠落画素が30000を超えました。", 0), 0u);
  EXPECT_FALSE(view->IsBusy());
  EXPECT_FALSE(dialog.IsBusy());
  EXPECT_EQ(g_csFilePath, photo);
  // The preview must never be saved over the photograph.
  EXPECT_FALSE(Enabled(ID_FILE_SAVE));
  EXPECT_FALSE(Enabled(ID_FILE_SAVE_AS));

  dialog.Cancel();
  EXPECT_EQ(g_pImage->GetWidth(), 400);  // the open file is back
  EXPECT_TRUE(dialog.Path().IsEmpty());
}

// While the preview is on screen the processed photograph is held aside, and a save must take that
// picture. The width of 400, the model E4600 and the unchanged dark-noise file together rule out
// that the preview's pixels, EXIF or path were used.
TEST_F(DocumentTest, SaveQuestionDuringAPreviewSavesTheProcessedPhotograph) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  const CString dark = Photo("canon-s40.jpg", "dark.jpg");
  const CString b = Photo("nikon-d100.jpg", "b.jpg");
  const std::string darkBytes = ReadBytes(dark.str());
  ASSERT_TRUE(doc->OnOpenDocument(a));
  Command(ID_RUN);
  Command(ID_REGISTER_DEFECTS);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(dark);
  ASSERT_EQ(g_pImage->GetWidth(), 480);  // the preview is on screen

  // Opening another file asks about a.jpg, and Yes saves a.jpg's picture.
  ui.Answer(true);
  host.saveAnswers.push_back(a);
  ASSERT_TRUE(doc->OnOpenDocument(b));
  ASSERT_FALSE(ui.Questions().empty());
  EXPECT_EQ(ui.Questions()[0], (a + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str());
  ASSERT_EQ(host.saveDialogs.size(), 1u);
  EXPECT_EQ(host.saveDialogs[0].second, "a.jpg");
  EXPECT_EQ(host.savedTo, std::vector<CString>{a});
  EXPECT_EQ(ReadBytes(dark.str()), darkBytes);
  int width = 0;
  int height = 0;
  ASSERT_TRUE(JpegFile::GetDimensions(a, width, height));
  EXPECT_EQ(width, 400);
  CExifInfo exif;
  exif.ReadExif(a);
  EXPECT_EQ(exif.m_csModel, "E4600");
  EXPECT_EQ(view->LastLoadedPath(), b);
}

// The end of a preview (cancel, or the registration itself) brings the
// processed photo back as it was, undo included, instead of its file.
TEST_F(DocumentTest, TheProcessedPhotoComesBackAfterARegistrationPreview) {
  Create();
  const CString a = Photo("nikon-e4600.jpg", "a.jpg");
  // A black dark-noise picture with one white block: few enough defects to register.
  std::vector<std::uint8_t> rgb(64 * 48 * 3, 0);
  // Three bytes per pixel, so row y starts its white run at byte (y * 64 + 8) * 3, which is 1560
  // for row 8. Eight rows of eight pixels make 64 white pixels, far below the limit of 30000.
  for (int y = 8; y < 16; ++y) std::fill_n(&rgb[(y * 64 + 8) * 3], 8 * 3, 255);
  const CString dark(folder.File("dark.jpg"));
  ASSERT_TRUE(JpegFile::WriteRgb(dark, rgb.data(), 64, 48, true, 100));
  for (bool registers : {false, true}) {
    SCOPED_TRACE(registers);
    ASSERT_TRUE(doc->OnOpenDocument(a));
    const CDib32 original = *g_pImage;
    Command(ID_RUN);
    const CDib32 processed = *g_pImage;
    Command(ID_REGISTER_DEFECTS);
    CRegistrationDialogLogic dialog(&*view);
    dialog.Initialise();
    dialog.PathChanged(dark);
    ASSERT_EQ(g_pImage->GetWidth(), 64);
    // Both ways of ending the preview go through the same checks. Undo is tried after each, since
    // getting the processed pixels back without the undo copy would still lose the original.
    if (registers)
      dialog.Accept(dark, "DARK", "64", "48");
    else
      dialog.Cancel();
    EXPECT_EQ(view->LastLoadedPath(), a);
    EXPECT_TRUE(g_bModified);
    ASSERT_EQ(g_pImage->PixelCount(), processed.PixelCount());
    EXPECT_TRUE(std::equal(processed.Bits(), processed.Bits() + processed.PixelCount(), g_pImage->Bits()));
    EXPECT_TRUE(Enabled(ID_FILE_SAVE));
    Command(ID_EDIT_UNDO);
    ASSERT_EQ(g_pImage->PixelCount(), original.PixelCount());
    EXPECT_TRUE(std::equal(original.Bits(), original.Bits() + original.PixelCount(), g_pImage->Bits()));
    ui.Answer(YesNoCancel::No);
    view->SelectMethod(kMethodMedian);
  }
}

// The processing here happens to the preview, not to the photograph, so opening the next file must
// not offer to save it.
TEST_F(DocumentTest, APreviewOfAnUnprocessedPhotographAsksNothing) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo("nikon-e4600.jpg", "a.jpg")));
  Command(ID_REGISTER_DEFECTS);
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(Photo("canon-s40.jpg", "dark.jpg"));
  // Processing the preview itself makes nothing worth saving.
  Command(ID_RUN);
  ASSERT_TRUE(doc->OnOpenDocument(Photo("nikon-d100.jpg", "b.jpg")));
  EXPECT_TRUE(ui.Questions().empty());
  EXPECT_TRUE(host.saveDialogs.empty());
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
    // Each round starts from an unprocessed picture, thanks to the undo at the end of the one
    // before.
    Command(ID_RUN);
    ASSERT_TRUE(view->HasUnsavedChanges());
    ui.Answer(c.answer);
    if (c.answer == YesNoCancel::Yes)
      host.saveAnswers.push_back(c.saveConfirmed ? std::optional<CString>(copy) : std::nullopt);
    EXPECT_EQ(view->QueryClose(), c.closes);
    EXPECT_EQ(ui.Questions(),
              std::vector<std::string>{(photo + "\r\nは変更されています。\r\n保存しますか？\r\n\r\n").str()});
    EXPECT_EQ(host.savedTo.size(), c.saveConfirmed ? 1u : 0u);
    // QueryClose only reports whether the program may close. After No it returns true, yet the
    // changes still count as unsaved; only a confirmed save clears them.
    EXPECT_EQ(view->HasUnsavedChanges(), !c.saveConfirmed);
    EXPECT_EQ(ReadBytes(photo.str()), original);
    Command(ID_EDIT_UNDO);
    EXPECT_FALSE(view->HasUnsavedChanges());
  }
}

TEST_F(DocumentTest, RegistrationPathBeingTypedDetectsNothing) {
  Create();
  ASSERT_TRUE(doc->OnOpenDocument(Photo()));
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  // Each keystroke is a path change; none of these names a readable file,
  // so the daylight photograph on screen must not be taken for dark noise.
  for (const char* typed : {"/", "/tm", "/tmp/dark.jp"}) {
    dialog.PathChanged(typed);
    EXPECT_TRUE(ui.Messages().empty()) << typed;
    EXPECT_EQ(g_pImage->GetWidth(), 400) << typed;
  }
  EXPECT_FALSE(view->IsBusy());
}

TEST_F(DocumentTest, RegistrationOverTheLimitMovesTheSlider) {
  Create();
  // A white picture: every pixel is above any level.
  const std::string white = folder.File("white.bmp");
  CDib32 picture;
  picture.Resize(200, 200);
  // 200 by 200 makes 40000 white pixels, which is over the limit of 30000 at every level.
  for (size_t i = 0; i < picture.PixelCount(); ++i) picture.Bits()[i] = 0xFFFFFF;
  ASSERT_TRUE(view->Processor().Save(picture, white.c_str(), 85));
  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  // Puts the picture on screen without going through PathChanged, so the first detection is the
  // one started by the slider below.
  view->LoadIntoCurrentPicture(CString(white));
  // The return value tells that the level didn't pass and the slider was moved, here from 20 to
  // 40. One notice is expected for it.
  EXPECT_TRUE(dialog.SliderReleased(20, true));
  EXPECT_EQ(dialog.SliderPosition(), 40);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

TEST_F(DocumentTest, RegistrationOkWritesTheMapsAndSelectsPixelReplacement) {
  Create();
  // A dark-noise photograph: black with three hot pixels, carrying the EXIF
  // block of a real camera file.
  const CString camera = Photo("nikon-e4600.jpg", "camera.jpg");
  // Set while the dark-noise picture is written and emptied again afterwards, so that the dialog
  // starts with no file open.
  g_csFilePath = camera;
  CDib32 dark;
  dark.Resize(400, 300);
  for (auto [c, r] : {std::pair{20, 30}, {200, 100}, {390, 290}}) dark.SetPixel(c, r, 0xFFFFFF);
  const CString darkPath(folder.File("dark.jpg"));
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(camera), dark, darkPath, {.quality = 95}).Saved());
  g_csFilePath.Empty();

  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  dialog.PathChanged(darkPath);
  EXPECT_EQ(dialog.Info().model, "E4600");
  EXPECT_TRUE(view->MarksOn());
  const size_t previewDefects = view->Map().positions.size();
  // At least three and not exactly three: JPEG compression spreads a single white pixel into its
  // neighbours, and some of those can also be above the level. The count found here is compared
  // with the registered map later.
  EXPECT_GE(previewDefects, 3u);
  // The registered name is built from these arguments as model, hyphen, width, x, height:
  // E4600-400x300. The same name is used for the three map files.
  dialog.Accept(darkPath, dialog.Info().model, "400", "300");

  EXPECT_EQ(view->Method(), kMethodReplace);
  EXPECT_EQ(host.methodBox, "ピクセル置換");
  EXPECT_EQ(view->RegisteredName(), "E4600-400x300");
  for (const char* suffix : {".ccd", ".Rccd", ".Lccd"})
    EXPECT_TRUE(fs::exists(folder.File(std::string("E4600-400x300") + suffix))) << suffix;
  EXPECT_FALSE(fs::exists(folder.File("E4600-400x300R.jpg")));
  EXPECT_EQ(ui.Messages().back().rfind("E4600-400x300\r\nの欠落画素を登録しました。", 0), 0u);
  EXPECT_EQ(view->Map().positions.size(), previewDefects);
  EXPECT_FALSE(view->IsBusy());
}

// The count the dialog shows while the slider moves is the count that OK
// then writes, and the level it marks as failing is the one that fails.
TEST_F(DocumentTest, TheLiveDefectCountIsWhatRegistrationWrites) {
  Create();
  const CString camera = Photo("nikon-e4600.jpg", "camera.jpg");
  g_csFilePath = camera;
  // Faint noise over the whole picture and a sprinkling of hot pixels: low
  // levels find far more than the limit, high ones only the hot pixels.
  CDib32 dark;
  dark.Resize(400, 300);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 400; ++c) {
      // About one pixel in 97 is hot, some 1240 of 120000; the others get a faint value from 0 to
      // 12. Column 5, row 3 gives 488, which leaves 3 when divided by 97, so it isn't hot and
      // takes (5 ^ 3) % 13 = 6.
      const unsigned v = (c * 37 + r * 101) % 97 == 0 ? 230 : static_cast<unsigned>((c ^ r) % 13);
      // Multiplying by 0x010101 repeats the value in all three channels, which gives a neutral
      // grey.
      dark.SetPixel(c, r, v * 0x010101u);
    }
  const CString darkPath(folder.File("dark.jpg"));
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(camera), dark, darkPath, {.quality = 95}).Saved());
  g_csFilePath.Empty();

  CRegistrationDialogLogic dialog(&*view);
  dialog.Initialise();
  // -1 stands for no count as long as no dark-noise picture has been given; a count of 0 would say
  // that one was examined.
  EXPECT_EQ(dialog.LiveDefectCount(), -1);
  dialog.PathChanged(darkPath);
  ASSERT_TRUE(dialog.Histogram().has_value());
  const int lowest = dialog.LowestPassingLevel();
  // More than 1, so that the level below it, tried at the end, is still a valid one. The upper
  // bound of 50 is the highest level this test sets.
  ASSERT_GT(lowest, 1);
  ASSERT_LE(lowest, 50);
  // Reads the registered map back from disk on each call, so the comparison is with what was
  // stored and not with what the view holds in memory.
  const auto written = [&] {
    DefectMap map;
    LoadDefectMap(map, "E4600-400x300", kLandscape);
    return static_cast<std::int64_t>(map.positions.size());
  };
  for (int level : {50, 20, lowest}) {
    dialog.SliderMoved(level);
    const std::int64_t shown = dialog.LiveDefectCount();
    EXPECT_EQ(dialog.LiveDefectText(), CString::Formatted("このレベルの欠落画素: %lld 個", static_cast<long long>(shown)));
    // The release has to come before Accept, because a move alone leaves the dialog's level as it
    // was. False means the level passed and the slider stayed put.
    EXPECT_FALSE(dialog.SliderReleased(level, false));
    dialog.Accept(darkPath, dialog.Info().model, "400", "300");
    EXPECT_EQ(written(), shown) << level;
    EXPECT_EQ(view->Map().count, shown) << level;
  }
  // One level lower the dialog says it fails, and OK writes nothing.
  const std::int64_t before = written();
  dialog.SliderMoved(lowest - 1);
  EXPECT_GT(dialog.LiveDefectCount(), 30000);
  EXPECT_NE(dialog.LiveDefectText().str().find("30000を超えるため登録できません"), std::string::npos);
  // Makes the failing level the one that Accept uses. The notices are counted after this line, so
  // the single new one can only come from Accept.
  dialog.SliderReleased(lowest - 1, false);
  const size_t notices = ui.Messages().size();
  dialog.Accept(darkPath, dialog.Info().model, "400", "300");
  ASSERT_EQ(ui.Messages().size(), notices + 1);
  EXPECT_EQ(ui.Messages().back().rfind("欠落画素が30000を超えました。", 0), 0u);
  // A refused registration must leave the map of the last passing level on disk as it was.
  EXPECT_EQ(written(), before);

  dialog.Cancel();
  EXPECT_FALSE(dialog.Histogram().has_value());
}

}  // namespace
