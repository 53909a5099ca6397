// Opening, saving, dropping, the recent list and quitting: what happens to
// the photo and its file.
#include "shell/tests/shell_test_support.h"

namespace {

TEST_F(ShellTest, AfterDoubleDashEveryWordIsAFile) {
  // A photograph whose name starts with a dash, given after "--".
  const std::string dashed = folder.File("-dashed.jpg");
  fs::copy_file(photo, dashed);
  CMainFrame* frame = Start({"--", QString::fromStdString(dashed)});
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + dashed));
  EXPECT_TRUE(messages.isEmpty()) << messages.join("\n").toStdString();
}

TEST_F(ShellTest, OpenRunUndoAndSaveWithBackup) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + photo));
  ASSERT_EQ(g_pImage->GetWidth(), 400);
  const std::string original = ReadBytes(photo);
  const CDib32 before = *g_pImage;

  ASSERT_TRUE(Enabled(frame, ID_RUN));
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  Trigger(frame, ID_RUN);  // median filter
  EXPECT_TRUE(g_bModified);
  EXPECT_FALSE(Enabled(frame, ID_RUN));
  EXPECT_TRUE(Enabled(frame, ID_EDIT_UNDO));
  EXPECT_TRUE(frame->StatusText().isEmpty());

  // The toolbar's "戻す" is the menu's undo: one action, labelled for each.
  QList<QAction*> undo = frame->Actions(ID_EDIT_UNDO);
  ASSERT_EQ(undo.size(), 1);
  EXPECT_EQ(undo[0]->text(), QString::fromUtf8("元に戻す(&U)"));
  EXPECT_EQ(undo[0]->iconText(), QString::fromUtf8("戻す"));
  QToolButton* button = nullptr;
  for (QToolButton* b : frame->findChild<QToolBar*>("toolbar128")->findChildren<QToolButton*>())
    if (b->defaultAction() == undo[0]) button = b;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QString::fromUtf8("戻す"));
  button->click();
  EXPECT_FALSE(g_bModified);
  EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + before.PixelCount(), g_pImage->Bits()));

  // Picking a method in the box after a run enables "実行" again.
  Trigger(frame, ID_RUN);
  EXPECT_FALSE(Enabled(frame, ID_RUN));
  QComboBox* box = frame->MethodBox();
  const int median = box->findText(QString::fromUtf8("メディアンフィルタ"));
  box->setCurrentIndex(median);
  emit box->activated(median);
  EXPECT_TRUE(Enabled(frame, ID_RUN));

  Trigger(frame, ID_FILE_SAVE);
  EXPECT_EQ(ReadBytes(folder.File("Original/photo.jpg")), original);
  const std::string saved = ReadBytes(photo);
  EXPECT_EQ(saved.substr(0, 4), "\xFF\xD8\xFF\xE1");
  EXPECT_FALSE(Enabled(frame, ID_FILE_SAVE));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
  EXPECT_EQ(frame->StatusText(), QString::fromUtf8("品質 85 で保存しました"));
}

TEST_F(ShellTest, TheRepairInPlaceSettingSavesInThePhotographsOwnCoding) {
  {
    QSettings settings("Orvanta", "Lumisan");
    settings.setValue("Save/m_bLosslessSave", 1);
  }
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  Trigger(frame, ID_RUN);  // the median filter changes every block
  Trigger(frame, ID_FILE_SAVE);
  EXPECT_EQ(frame->StatusText(), QString::fromUtf8("元の量子化テーブルで再符号化して保存しました"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(ShellTest, CommandLineNamesAreMadeFull) {
  const QString before = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(folder.Path()));
  CMainFrame* frame = Start({"photo.jpg"});
  QDir::setCurrent(before);
  EXPECT_EQ(g_csFilePath.str(), photo);
  EXPECT_EQ(frame->windowTitle(), QString::fromStdString("Lumisan - " + photo));
}

TEST_F(ShellTest, DroppedFilesOpenAndJoinTheRecentList) {
  CMainFrame* frame = Start();
  const std::string second = folder.File("second.jpg");
  fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/canon-s40.jpg", second);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(photo)),
                QUrl::fromLocalFile(QString::fromStdString(second))});
  EXPECT_TRUE(frame->ViewWidget()->DropFiles(&mime));
  EXPECT_EQ(g_csFilePath.str(), second);
  EXPECT_EQ(g_pImage->GetWidth(), 480);
  QSettings settings("Orvanta", "Lumisan");
  EXPECT_EQ(settings.value("Recent File List/File1").toString().toStdString(), second);
  EXPECT_EQ(settings.value("Recent File List/File2").toString().toStdString(), photo);
}

TEST_F(ShellTest, RecentEntriesOpenAndVanishWhenTheFileIsGone) {
  const std::string gone = folder.File("gone.jpg");
  fs::copy_file(photo, gone);
  CMainFrame* frame = Start({QString::fromStdString(gone)});
  ASSERT_TRUE(frame->OpenDocumentFile(QString::fromStdString(photo)));
  QCoreApplication::processEvents();
  QList<QAction*> entries = frame->RecentMenu()->actions();
  ASSERT_EQ(entries.size(), 2);
  EXPECT_TRUE(entries[1]->text().endsWith("gone.jpg"));
  fs::remove(gone);
  entries[1]->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].endsWith(QString::fromUtf8("を開けませんでした。\n")));
  EXPECT_EQ(g_csFilePath.str(), photo);
  ASSERT_EQ(frame->RecentMenu()->actions().size(), 1);
  frame->RecentMenu()->actions()[0]->trigger();  // the file on screen: nothing happens
  EXPECT_EQ(messages.size(), 1);
}

// Qt's own texts follow the Japanese interface: the questions' buttons and
// the file dialogs are not left in English.
// アプリケーションの終了 and closing the window ask the question opening asks,
// with キャンセル that keeps everything; a saved picture asks nothing. The
// title shows unsaved work with "*" after the name.
TEST_F(ShellTest, QuittingWithUnsavedWorkAsksFirst) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  const QString title = QString::fromStdString("Lumisan - " + photo);
  const std::string original = ReadBytes(photo);
  QStringList asked;
  frame->SetYesNoCancelHandler([&](const QString& text) {
    asked << text;
    return YesNoCancel::Cancel;
  });
  Trigger(frame, ID_RUN);
  EXPECT_EQ(frame->windowTitle(), title + "*");
  Trigger(frame, ID_EDIT_UNDO);
  EXPECT_EQ(frame->windowTitle(), title);
  Trigger(frame, ID_RUN);
  EXPECT_EQ(frame->windowTitle(), title + "*");

  Trigger(frame, ID_APP_EXIT);
  EXPECT_TRUE(frame->isVisible());
  frame->close();
  EXPECT_TRUE(frame->isVisible());
  const QString question = QString::fromStdString(photo) + QString::fromUtf8("\nは変更されています。\n保存しますか？\n\n");
  EXPECT_EQ(asked, QStringList({question, question}));
  EXPECT_TRUE(g_bModified);
  EXPECT_EQ(ReadBytes(photo), original);

  Trigger(frame, ID_FILE_SAVE);
  EXPECT_EQ(frame->windowTitle(), title);
  Trigger(frame, ID_APP_EXIT);
  EXPECT_FALSE(frame->isVisible());
  EXPECT_EQ(asked.size(), 2);
}

// A termination signal quits at once although work is unsaved: nobody may
// be there to answer. The settings are still written.
TEST_F(ShellTest, ATerminationSignalQuitsWithoutAsking) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  int asked = 0;
  frame->SetYesNoCancelHandler([&](const QString&) {
    ++asked;
    return YesNoCancel::Cancel;
  });
  Trigger(frame, ID_ACTUAL_SIZE);
  Trigger(frame, ID_RUN);
  QuitOnTerminationSignals();
  QTimer::singleShot(0, [] { ::raise(SIGTERM); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  EXPECT_EQ(QApplication::exec(), 0);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) std::signal(signal, SIG_DFL);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(QSettings("Orvanta", "Lumisan").value("Settings/m_bFitWindow").toInt(), 0);
}

TEST_F(ShellTest, QuestionsAnswerInJapanese) {
  Start();
  QMessageBox box(QMessageBox::Question, "Lumisan", "?", QMessageBox::Yes | QMessageBox::No);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8("はい(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8("いいえ(&N)"));
  QMessageBox three(QMessageBox::Question, "Lumisan", "?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(three.button(QMessageBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
  // The menus name the keys as Qt's texts do, but for a misspelt one.
  EXPECT_EQ(QKeySequence(Qt::Key_Backspace).toString(QKeySequence::NativeText), "Backspace");
  EXPECT_EQ(QKeySequence(Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText), "Shift+N");
}

// The program itself, ended by a termination signal as at logout or
// shutdown: the settings are written back as on closing the window.
TEST(ProgramProcess, ATerminationSignalStillWritesTheSettings) {
  CTempFolder home;
  const std::string photo = home.File("photo.jpg");
  fs::copy_file(LUMISAN_SAMPLE, photo);
  const std::string conf = home.File("Orvanta/Lumisan.conf");
  // Prepared before fork: the child only calls exec.
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "LUMISAN_HOME=" + home.Path(),
                               "XDG_CONFIG_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path()};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execle(LUMISAN_PROGRAM, "lumisan", photo.c_str(), static_cast<char*>(nullptr), envp.data());
    ::_exit(127);
  }
  // Opening the photo adds it to the recent files; the file shows up once
  // the event loop runs.
  for (int i = 0; i < 200 && ReadBytes(conf).find("File1=") == std::string::npos; ++i) QTest::qWait(50);
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string written = ReadBytes(conf);
  EXPECT_NE(written.find("m_nMethod=3"), std::string::npos) << written;
  EXPECT_NE(written.find("Window%20size%20cx="), std::string::npos) << written;
}

}  // namespace
