// The one way the core reaches the user. The Qt shell implements it with
// message boxes, the progress indicator and the status bar; tests implement it
// with scripted answers and record what was asked. Texts are UTF-8 and keep
// their "\r\n" breaks; an implementation that shows them may turn those into
// line breaks. Questions and notices carry the application name as caption.
#pragma once

#include <platform/cstring.h>

enum class YesNoCancel { Yes, No, Cancel };

class CUserInterface {
 public:
  virtual ~CUserInterface() = default;

  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const CString& text) = 0;
  // A Yes/No question with a third answer, キャンセル, that gives up what
  // was about to happen. Where no one can cancel, it is the Yes/No question.
  virtual YesNoCancel AskYesNoCancel(const CString& text) {
    return AskYesNo(text) ? YesNoCancel::Yes : YesNoCancel::No;
  }
  // An OK-only notice.
  virtual void ShowMessage(const CString& text) = 0;

  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // Lets pending window events through during a long loop.
  virtual void ProcessPendingEvents() = 0;
  // The main frame's progress indicator, an integer percentage.
  virtual void SetProgress(int percent) = 0;
  // The main frame's status text; empty clears it.
  virtual void SetStatusText(const CString& text) = 0;
  virtual void RequestRepaint() = 0;
};

// A user interface that shows nothing and answers every question with Yes;
// it is in force until the program installs its own.
class CSilentUserInterface : public CUserInterface {
 public:
  bool AskYesNo(const CString&) override { return true; }
  void ShowMessage(const CString&) override {}
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ProcessPendingEvents() override {}
  void SetProgress(int) override {}
  void SetStatusText(const CString&) override {}
  void RequestRepaint() override {}
};

// The process-wide user interface (one user-interface thread). Installing
// nullptr restores the silent one. The caller keeps ownership.
CUserInterface& UserInterface();
void SetUserInterface(CUserInterface* ui);

// Installs a user interface for the lifetime of a scope (a batch run, a
// test) and puts back the one that was in force before, however it ends.
class CUserInterfaceScope {
 public:
  explicit CUserInterfaceScope(CUserInterface* ui) : m_previous(&UserInterface()) { SetUserInterface(ui); }
  ~CUserInterfaceScope() { SetUserInterface(m_previous); }
  CUserInterfaceScope(const CUserInterfaceScope&) = delete;
  CUserInterfaceScope& operator=(const CUserInterfaceScope&) = delete;

 private:
  CUserInterface* m_previous;
};
