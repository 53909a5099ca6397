// The user interface of the batch mode: the core's questions and notices
// are printed with the texts the window would show, every question gets the
// one answer the command line chose (No, that is skip the file, unless
// --force), and progress is a bar on the terminal that shows the files done
// and the current file's percentage. When the output is not a terminal there
// is no bar, only the lines.
#pragma once

#include "core/user_interface.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class CBatchUserInterface : public CUserInterface {
 public:
  // out is not owned. terminal: out is a terminal, so the bar is drawn.
  CBatchUserInterface(std::FILE* out, bool terminal);

  // The answer every later question gets.
  void SetAnswer(bool yes) { m_answer = yes; }

  // A run over several workers begins: the bar shows total files, none done.
  void BeginRun(int total);
  // A new file (index counts from 0): the records below start empty and the
  // bar shows the file at 0 %.
  void BeginFile(int index, int total, const CString& name);
  // The share of the file's bar, in percent, that the work reporting
  // progress from now on fills (decoding, the method, saving).
  void SetPhase(int firstPercent, int lastPercent);
  // The file is done: the bar counts it. Without a terminal the progress is
  // one line per file instead: "[k/n] path: result".
  void EndFile(const CString& path, const std::string& result);
  // Removes the bar from the terminal (before the summary).
  void ClearBar();

  // In a worker process: nothing reaches the terminal; every text that
  // would have been printed is kept, for the process that owns the
  // terminal to print. TakeCapturedLines hands them over and forgets them.
  void CaptureOutput() { m_capturing = true; }
  std::vector<std::string> TakeCapturedLines();
  // The texts a worker captured for one file, printed here above the bar.
  void PrintCaptured(const std::vector<std::string>& lines);
  // Photos per second shown in the bar of a run over several workers; a
  // negative rate shows none (the run of one job shows the current file).
  void SetRate(double photosPerSecond) { m_rate = photosPerSecond; }

  // The first question of the current file that was answered No, and every
  // notice shown for it, in order.
  const CString& DeclinedQuestion() const { return m_declined; }
  const std::vector<CString>& Notices() const { return m_notices; }
  std::size_t QuestionCount() const { return m_questions.size(); }
  // A notice of the current file that the batch has dealt with no longer
  // counts as a failure.
  void ForgetNotice(const CString& text);

  bool AskYesNo(const CString& text) override;
  void ShowMessage(const CString& text) override;
  void BeginWaitCursor() override {}
  void EndWaitCursor() override {}
  void ProcessPendingEvents() override {}
  void SetProgress(int percent) override;
  void SetStatusText(const CString&) override {}
  void RequestRepaint() override {}

  // The bar line for a width in columns (exposed for the tests).
  std::string BarLine(int columns) const;

 private:
  void PrintText(const std::string& text);
  void DrawBar();
  int Columns() const;

  std::FILE* m_out;
  bool m_terminal;
  bool m_answer = false;
  bool m_barShown = false;
  int m_filesDone = 0;  // before the current file
  bool m_inFile = false;
  int m_total = 0;
  CString m_fileName;
  int m_phaseFirst = 0;
  int m_phaseLast = 100;
  int m_percent = 0;  // of the current file; never goes back within a file
  double m_rate = -1;
  bool m_capturing = false;
  std::vector<std::string> m_captured;
  CString m_declined;
  std::vector<CString> m_notices;
  // The window asks again when a method runs on a file it just opened; the
  // same question for the same file is printed and answered once.
  std::map<std::string, bool> m_questions;
};

// Texts of the core keep the window's "\r\n" breaks; the terminal gets "\n",
// without trailing breaks.
std::string TerminalText(const CString& text);
// Columns a UTF-8 text takes on a terminal (East Asian wide characters take
// two), and its longest start that fits in columns.
int DisplayColumns(const std::string& text);
std::string FitColumns(const std::string& text, int columns);
