// Commands as the user reaches them: keys, toolbar, method box, status
// and progress, and work under way.
#include "shell/tests/shell_test_support.h"

namespace {

// The typed letters go to the line edit inside the box, and the chosen method's name must be back
// as soon as the last key is in. The list must not grow either.
TEST_F(ShellTest, MethodBoxUndoesTypedText) {
  CMainFrame* frame = Start();
  QComboBox* box = frame->MethodBox();
  EXPECT_EQ(box->currentText(), QString::fromUtf8("メディアンフィルタ"));
  QTest::keyClicks(box->lineEdit(), "abc");
  EXPECT_EQ(box->currentText(), QString::fromUtf8("メディアンフィルタ"));
  EXPECT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), QString::fromUtf8("ピクセル置換"));
  EXPECT_EQ(box->itemText(2), QString::fromUtf8("ダークフレーム減算"));
}

TEST_F(ShellTest, ProgressAndStatus) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame->Progress(), nullptr);
  EXPECT_EQ(frame->Progress()->width(), 215);
  frame->SetProgress(55);
  EXPECT_EQ(frame->Progress()->value(), 55);
  // 55 is shown as it is, but 104 lies past the full mark and must come back as 0, not be held at
  // 100.
  frame->SetProgress(104);  // the last row of a 100-row picture
  EXPECT_EQ(frame->Progress()->value(), 0);
  frame->SetStatusText("メディアンフィルタを実行しています");
  // The pane is looked up by its object name. If that name changes, findChild returns null and
  // this line crashes instead of failing cleanly.
  EXPECT_EQ(frame->findChild<QLabel*>("pane111")->text(), QString::fromUtf8("メディアンフィルタを実行しています"));
}

TEST_F(ShellTest, HelpThatCannotBeOpenedSaysSo) {
  CMainFrame* frame = Start();
  // This opener stands in for the desktop, so no browser starts; its false is what must lead to
  // the single message below.
  frame->SetUrlOpener([](const QUrl&) { return false; });
  Trigger(frame, ID_HELP_INDEX);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], QString::fromUtf8("オープンできません"));
}

TEST_F(ShellTest, AcceleratorsReachTheirCommands) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  // Qt matches shortcuts only for the active window, and the activation needs a turn of the event
  // loop to take effect, hence the short wait.
  frame->activateWindow();
  QTest::qWait(10);
  QWidget* target = frame->ViewWidget();
  QTest::keyClick(target, Qt::Key_Colon);
  EXPECT_FALSE(frame->View()->FitWindow());
  // From here on each expectation is the opposite of the state before it, so a key that does
  // nothing fails the test.
  QTest::keyClick(target, Qt::Key_Slash);
  EXPECT_TRUE(frame->View()->FitWindow());
  QTest::keyClick(target, Qt::Key_Asterisk, Qt::KeypadModifier);
  EXPECT_FALSE(frame->View()->FitWindow());
  QTest::keyClick(target, Qt::Key_Slash, Qt::KeypadModifier);
  EXPECT_TRUE(frame->View()->FitWindow());
  // The keypad's "*" as X11 delivers it: a key press that no shortcut took.
  QKeyEvent keypadStar(QEvent::KeyPress, Qt::Key_Asterisk, Qt::KeypadModifier, "*");
  // sendEvent hands the press straight to the widget, past the shortcut matching that
  // QTest::keyClick goes through first. The widget's own key handling has to do the work here.
  QApplication::sendEvent(target, &keypadStar);
  EXPECT_FALSE(frame->View()->FitWindow());

  Trigger(frame, ID_RUN);
  QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(g_bModified);
  // The first undo cleared the modified flag, so a second run is needed before Alt+Backspace has
  // anything to take back.
  Trigger(frame, ID_RUN);
  QTest::keyClick(target, Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_FALSE(g_bModified);
}

// The desktop's keys beside the program's own: F5 reloads, Ctrl+Shift+S
// saves under a new name, Ctrl+Q quits through the save question.
TEST_F(ShellTest, DesktopKeysReachTheirCommands) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  frame->activateWindow();
  QTest::qWait(10);
  QWidget* target = frame->ViewWidget();
  // F5 over unsaved work asks first; キャンセル keeps the work.
  Trigger(frame, ID_RUN);
  int asked = 0;
  // The handler reads this variable by reference at each call, so the reply can change between
  // keys without setting the handler again.
  YesNoCancel answer = YesNoCancel::Cancel;
  frame->SetYesNoCancelHandler([&](const QString&) {
    ++asked;
    return answer;
  });
  QTest::keyClick(target, Qt::Key_F5);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(g_bModified);
  // With No the reload goes ahead: the run is given up and the picture read again counts as
  // unmodified.
  answer = YesNoCancel::No;
  QTest::keyClick(target, Qt::Key_F5);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(g_bModified);

  Trigger(frame, ID_RUN);
  answer = YesNoCancel::Cancel;
  QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(asked, 3);
  EXPECT_TRUE(frame->isVisible());

  QString dialogTitle;
  // The save dialog runs its own event loop inside keyClick, so whatever closes it must be
  // scheduled before the key is sent; otherwise keyClick would not return.
  QTimer::singleShot(50, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialogTitle = dialog->windowTitle();
      dialog->close();
    }
  });
  QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(dialogTitle, QString::fromUtf8("ファイルの保存"));
}

TEST_F(ShellTest, ToolbarButtonsWithoutHandlerAreDisabled) {
  CMainFrame* frame = Start();
  const QList<QAction*> unused = frame->Actions(ID_TOOLBAR_UNUSED);
  // The four share one command number. The count is asserted first because the next line indexes
  // the list.
  ASSERT_EQ(unused.size(), 4);
  EXPECT_EQ(unused[0]->text(), QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ"));
  for (QAction* a : unused) EXPECT_FALSE(a->isEnabled());
  EXPECT_FALSE(frame->Actions(ID_TOOLBAR_UNUSED2).value(0)->isEnabled());
  for (UINT id : {ID_EDIT_COPY, ID_EDIT_CUT, ID_EDIT_PASTE}) EXPECT_FALSE(Enabled(frame, id)) << id;
  // Guards against a frame that simply disables everything: with no photo open, this command must
  // still be available.
  EXPECT_TRUE(Enabled(frame, ID_SETUP));
}

TEST_F(ShellTest, WorkUnderWayRefusesWhatWouldReplaceThePicture) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  const std::string second = folder.File("second.jpg");
  fs::copy_file(std::string(LUMISAN_FIXTURES_DIR) + "/canon-s40.jpg", second);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(second))});

  // A question during an open lets events through: a drop arriving then
  // must wait, not start a second open into the same picture.
  frame->View()->GetSettings().m_nMethod = kMethodDarkFrame;
  // The photo's own model is E4600, so this mismatch makes the reload ask the question during
  // which the handler drops the second file.
  frame->View()->GetSettings().m_csDarkFrameModel = "OTHER";
  frame->SetMessageHandler([&](bool question, const QString& text) {
    messages << text;
    if (question) {
      frame->ViewWidget()->DropFiles(&mime);
      EXPECT_FALSE(frame->Actions(ID_RUN).value(0)->isEnabled());
      EXPECT_FALSE(frame->MethodBox()->isEnabled());
    }
    return true;
  });
  Trigger(frame, ID_RELOAD);
  EXPECT_EQ(g_csFilePath.str(), photo);
  // The second photo is 480 pixels wide, so a width of 400 shows that the drop did not replace the
  // picture.
  EXPECT_EQ(g_pImage->GetWidth(), 400);
  EXPECT_TRUE(frame->MethodBox()->isEnabled());

  // The busy flag of the view refuses commands the same way.
  frame->View()->SetBusy(true);
  // The command is called directly, since a disabled QAction would not fire at all; the command
  // path itself has to refuse.
  frame->RunCommand(ID_RUN);
  EXPECT_FALSE(g_bModified);
  frame->View()->SetBusy(false);
  // The dark frame method and its foreign model are still set from above. The median filter needs
  // neither, so this last run depends on the busy flag alone.
  frame->View()->GetSettings().m_nMethod = kMethodMedian;
  frame->RunCommand(ID_RUN);
  EXPECT_TRUE(g_bModified);
}

TEST_F(ShellTest, WorkThatThrowsLeavesTheFrameReady) {
  CMainFrame* frame = Start({QString::fromStdString(photo)});
  // RunWork must let the exception through and still end the working state on the way out, or
  // later commands would stay refused.
  EXPECT_THROW(frame->RunWork([] { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_FALSE(frame->IsWorking());
  EXPECT_TRUE(Enabled(frame, ID_RUN));
  // Accepting new work shows more than a cleared flag: the true result means the frame really
  // takes a second job.
  EXPECT_TRUE(frame->RunWork([] {}));
}

}  // namespace
