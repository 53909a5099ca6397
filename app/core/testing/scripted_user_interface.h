// A user interface for tests: answers questions from a script and records
// everything the core asked of it, in order.
#pragma once

#include "core/user_interface.h"

#include <deque>
#include <string>
#include <vector>

class CScriptedUserInterface : public CUserInterface {
 public:
  enum class Kind { Question, Message, WaitCursorOn, WaitCursorOff, Events, Progress, Status, Repaint };
  struct Event {
    Kind kind;
    std::string text;  // question, message or status text
    int value = 0;     // progress percentage
  };

  // Answers for the next questions, oldest first; an unscripted question is
  // answered with defaultAnswer.
  void Answer(bool yes) { m_answers.push_back(yes); }
  // Answers for the next three-way questions; unscripted ones take the
  // Yes/No script.
  void Answer(YesNoCancel answer) { m_threeWayAnswers.push_back(answer); }
  bool defaultAnswer = true;

  bool AskYesNo(const CString& text) override {
    Record(Kind::Question, text.str());
    if (m_answers.empty()) return defaultAnswer;
    bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
  }
  YesNoCancel AskYesNoCancel(const CString& text) override {
    if (m_threeWayAnswers.empty()) return CUserInterface::AskYesNoCancel(text);
    Record(Kind::Question, text.str());
    const YesNoCancel answer = m_threeWayAnswers.front();
    m_threeWayAnswers.pop_front();
    return answer;
  }
  void ShowMessage(const CString& text) override { Record(Kind::Message, text.str()); }
  void BeginWaitCursor() override { Record(Kind::WaitCursorOn); }
  void EndWaitCursor() override { Record(Kind::WaitCursorOff); }
  void ProcessPendingEvents() override { ++pendingEventCalls; }
  void SetProgress(int percent) override { progress.push_back(percent); }
  void SetStatusText(const CString& text) override { Record(Kind::Status, text.str()); }
  void RequestRepaint() override { Record(Kind::Repaint); }

  std::vector<std::string> Texts(Kind kind) const {
    std::vector<std::string> out;
    for (const Event& e : events)
      if (e.kind == kind) out.push_back(e.text);
    return out;
  }
  std::vector<std::string> Questions() const { return Texts(Kind::Question); }
  std::vector<std::string> Messages() const { return Texts(Kind::Message); }

  std::vector<Event> events;  // everything but progress and pending events
  std::vector<int> progress;
  int pendingEventCalls = 0;

 private:
  void Record(Kind kind, std::string text = {}) { events.push_back({kind, std::move(text)}); }
  std::deque<bool> m_answers;
  std::deque<YesNoCancel> m_threeWayAnswers;
};
