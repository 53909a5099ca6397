// Every save path of the program against the failures a real disk produces,
// injected into one writer at a time: each file the program touches must end
// up either as it was or as a fault-free run leaves it, a run that stops
// short must tell the user exactly once and (where the files form one set)
// leave every file that was there before as it was, and no temporary or
// half-written file may stay behind.
#include "robustness_support.h"

#include "core/backups.h"

#include "core/file_io.h"
#include "core/testing/file_faults.h"
#include "document/commands.h"
#include "image/dib32.h"
#include "image/dib_processor.h"

#include <functional>
#include <set>

namespace robustness {
namespace {

// The copy of the block in the private temporary folder is rewritten by
// every save and may be skipped when it cannot be written; it is no file of
// the user's.
const char kApp1Copy[] = "runtime/lumisan/_cpexif.tmp";

Snapshot UserFiles(const CProgramFixture& f) {
  Snapshot snapshot = TakeSnapshot(f.Root());
  snapshot.erase(kApp1Copy);
  // The backups' record is best effort, told to nobody: without it the
  // next save only backs the photograph up once more.
  std::erase_if(snapshot, [](const auto& file) { return file.first.ends_with(std::string("/") + kBackupRecordName); });
  return snapshot;
}

// Whether a file after a faulty run matches the fault-free run. Saved
// photographs carry the second of saving, so two good saves may differ
// there; their size does not.
bool SameAsReference(const std::string& after, const std::string& reference) {
  if (after == reference) return true;
  const bool bothJpeg = after.rfind("\xFF\xD8", 0) == 0 && reference.rfind("\xFF\xD8", 0) == 0;
  return bothJpeg && after.size() == reference.size();
}

struct Fault {
  const char* name;
  FileFaultPlan plan;
};

std::vector<Fault> Faults() {
  std::vector<Fault> faults(5);
  faults[0].name = "the file cannot be created";
  faults[0].plan.failOpen = true;
  faults[1].name = "the disk is full";
  faults[1].plan.diskFullAfterBytes = 0;
  faults[2].name = "the disk fills after 4 kB";
  faults[2].plan.diskFullAfterBytes = 4096;
  faults[3].name = "flushing fails";
  faults[3].plan.failSync = true;
  faults[4].name = "the rename fails";
  faults[4].plan.failRename = true;
  return faults;
}

// A dark-noise photograph: black with a few bright dots.
CString DarkNoisePhoto(const CProgramFixture& f, const std::string& name, int dots) {
  CDib32 picture;
  picture.Resize(64, 48);
  for (int i = 0; i < dots; ++i) picture.SetPixel(5 + 9 * i, 7 + 5 * i, 0xFFFFFF);
  const std::string path = f.File(name);
  fs::create_directories(fs::path(path).parent_path());
  CDibProcessor processor;
  EXPECT_TRUE(processor.Save(picture, path.c_str(), 95));
  return CString(path);
}

void OpenAndProcess(CProgramFixture& f, const CString& photo) {
  f.Create();
  ASSERT_TRUE(f.doc->OnOpenDocument(photo));
  f.Command(ID_RUN);  // the median filter, the default method
  ASSERT_TRUE(g_bProcessed);
}

struct Operation {
  const char* name;
  std::function<void(CProgramFixture&)> prepare;
  std::function<void(CProgramFixture&)> run;
  // Its files form one set (a photograph and its backup, the three maps of
  // a camera): a run that stops short changes none that were there. Save As
  // goes on without a backup it could not make, so it is not one.
  bool oneSet = true;
};

std::vector<Operation> Operations() {
  return {
      {"save over the original",
       [](CProgramFixture& f) { OpenAndProcess(f, f.Photo("photos/photo.jpg")); },
       [](CProgramFixture& f) { f.Command(ID_FILE_SAVE); }},
      {"save as a new photograph",
       [](CProgramFixture& f) {
         OpenAndProcess(f, f.Photo("photos/photo.jpg"));
         f.host.saveAs = CString(f.File("photos/copy.jpg"));
       },
       [](CProgramFixture& f) { f.Command(ID_FILE_SAVE_AS); },
       false},
      {"save as over another photograph",
       [](CProgramFixture& f) {
         f.Photo("photos/other.jpg", "canon-s40.jpg");
         OpenAndProcess(f, f.Photo("photos/photo.jpg"));
         f.host.saveAs = CString(f.File("photos/other.jpg"));
       },
       [](CProgramFixture& f) { f.Command(ID_FILE_SAVE_AS); },
       false},
      {"save as a bitmap",
       [](CProgramFixture& f) {
         OpenAndProcess(f, f.Photo("photos/photo.jpg"));
         f.host.saveAs = CString(f.File("photos/copy.bmp"));
       },
       [](CProgramFixture& f) { f.Command(ID_FILE_SAVE_AS); },
       false},
      {"register a camera",
       [](CProgramFixture& f) {
         DarkNoisePhoto(f, "dark/dark.jpg", 3);
         f.Create();
       },
       [](CProgramFixture& f) {
         f.view->RegisterDefectMapFromDialog(CString(f.File("dark/dark.jpg")), "Cam", 64, 48, 50);
       }},
      {"register a camera again",
       [](CProgramFixture& f) {
         f.Create();
         f.view->RegisterDefectMapFromDialog(DarkNoisePhoto(f, "dark/first.jpg", 2), "Cam", 64, 48, 50);
         DarkNoisePhoto(f, "dark/dark.jpg", 5);
         f.ui.events.clear();
       },
       [](CProgramFixture& f) {
         f.view->RegisterDefectMapFromDialog(CString(f.File("dark/dark.jpg")), "Cam", 64, 48, 50);
       }},
  };
}

int UserMessages(const CScriptedUserInterface& ui) {
  return static_cast<int>(ui.Messages().size() + ui.Questions().size());
}

TEST(FailingWrites, EveryFileEndsAsItWasOrAsAGoodRunLeavesIt) {
  for (const Operation& operation : Operations()) {
    SCOPED_TRACE(operation.name);
    Snapshot reference;
    int writers = 0;
    {
      CProgramFixture f;
      operation.prepare(f);
      const Snapshot before = UserFiles(f);
      FileFaultPlan counting;
      {
        CFileFaultScope scope(counting);
        operation.run(f);
      }
      writers = counting.writersOpened;
      reference = UserFiles(f);
      ASSERT_FALSE(Differences(before, reference).empty()) << "the fault-free run changed nothing";
    }
    ASSERT_GT(writers, 0);

    for (const Fault& fault : Faults()) {
      for (int writer = 1; writer <= writers; ++writer) {
        SCOPED_TRACE(std::string(fault.name) + " in writer " + std::to_string(writer));
        CProgramFixture f;
        operation.prepare(f);
        f.ui.defaultAnswer = false;  // no save without the backup
        const Snapshot before = UserFiles(f);
        f.ui.events.clear();
        FileFaultPlan plan = fault.plan;
        plan.onlyWriter = writer;
        {
          CFileFaultScope scope(plan);
          operation.run(f);
        }
        const Snapshot after = UserFiles(f);

        const Snapshot& fine = reference;
        std::set<std::string> names;
        for (const Snapshot* s : {&before, &after, &fine})
          for (const auto& [name, bytes] : *s) names.insert(name);
        bool complete = true;
        for (const std::string& name : names) {
          const auto now = after.find(name), was = before.find(name), good = fine.find(name);
          const bool asBefore = now == after.end() ? was == before.end() : was != before.end() && was->second == now->second;
          const bool asReference = now == after.end() ? good == fine.end()
                                                      : good != fine.end() && SameAsReference(now->second, good->second);
          EXPECT_TRUE(asBefore || asReference) << name << " is neither as it was nor as a good run leaves it";
          complete = complete && asReference;
        }
        if (!complete) {
          EXPECT_EQ(UserMessages(f.ui), 1) << "a failure must be told once";
          if (!operation.oneSet) continue;
          for (const auto& [name, bytes] : before) {
            const auto now = after.find(name);
            EXPECT_TRUE(now != after.end() && now->second == bytes) << name << " changed by an incomplete run";
          }
        }
      }
    }
  }
}

TEST(FailingWrites, ASaveFailureAfterTheBackupKeepsTheBackupAndTheOriginal) {
  CProgramFixture f;
  const CString photo = f.Photo("photos/photo.jpg");
  const std::string original = ReadBytes(photo.str());
  OpenAndProcess(f, photo);
  f.ui.events.clear();
  FileFaultPlan plan;
  plan.onlyWriter = 2;  // the backup is the first writer, the encoder the second
  plan.diskFullAfterBytes = 1000;
  {
    CFileFaultScope scope(plan);
    f.Command(ID_FILE_SAVE);
  }
  EXPECT_EQ(ReadBytes(photo.str()), original);
  EXPECT_EQ(ReadBytes(f.File("photos/Original/photo.jpg")), original);
  EXPECT_EQ(f.ui.Messages(), std::vector<std::string>{"Write Error"});
  EXPECT_TRUE(g_bProcessed) << "the picture can still be saved";
}

TEST(FailingWrites, SavingIntoAVanishedFolderCreatesNothing) {
  CProgramFixture f;
  OpenAndProcess(f, f.Photo("photos/photo.jpg"));
  f.host.saveAs = CString(f.File("gone/copy.jpg"));
  f.view->GetSettings().m_bBackupSaveAs = false;
  f.ui.events.clear();
  const Snapshot before = UserFiles(f);
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(Differences(before, UserFiles(f)), std::vector<std::string>{});
  EXPECT_EQ(f.ui.Messages(), std::vector<std::string>{"Write Error"});
}

TEST(FailingWrites, AFileNameOfFullLengthCanBeSaved) {
  // The longest name the file system takes: the writer's temporary beside
  // it must not need a longer one.
  CProgramFixture f;
  OpenAndProcess(f, f.Photo("photos/photo.jpg"));
  const std::string name = std::string(251, 'n') + ".jpg";
  f.host.saveAs = CString(f.File("photos/" + name));
  f.Command(ID_FILE_SAVE_AS);
  EXPECT_TRUE(f.ui.Messages().empty());
  EXPECT_EQ(ReadBytes(f.File("photos/" + name)).substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_FALSE(g_bProcessed);
}

}  // namespace
}  // namespace robustness
