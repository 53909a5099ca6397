/*
 * Prints questions, notices and result lines, and keeps a one-line progress bar below them. Text
 * goes through PrintText, which wipes the bar first and leaves redrawing it to the caller; in
 * capture mode it stores the text instead, for PrintCaptured in the process that owns the
 * terminal. BeginRun or BeginFile must come first, since no bar is drawn while the total is 0;
 * BeginFile also clears the questions and notices of the file before.
 */
#include "batch/batch_ui.h"

#include "batch/batch_texts.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kDefaultColumns = 80;
constexpr int kBarCells = 24;

// The length of the UTF-8 sequence that starts with lead, and its code point.
std::size_t DecodeUtf8(const std::string& text, std::size_t i, char32_t* code) {
  const auto lead = static_cast<unsigned char>(text[i]);
  const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 1;
  // A stray continuation byte, or a sequence cut off by the end of the text, counts as one byte,
  // so the callers' loops move on and nothing is read past the end.
  if (i + length > text.size() || length == 1) {
    *code = lead;
    return 1;
  }
  // The shift leaves the payload bits of the lead byte, 0x0F for a length of 3. E3 81 82 gives 3,
  // then 0xC1, then 0x3042, which IsWide counts as two columns.
  char32_t value = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  *code = value;
  return length;
}

// Wide in the ranges terminals draw two cells wide: Hangul Jamo, CJK,
// Hiragana to Yi, Hangul syllables, compatibility ideographs, full-width
// forms.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::string TerminalText(const CString& text) {
  std::string in = text.str();
  while (!in.empty() && (in.back() == '\n' || in.back() == '\r')) in.pop_back();
  // "\r\n" is the core's line break; anything else that is a control
  // character came from a file name or an EXIF text.
  std::string out;
  for (std::size_t start = 0;;) {
    const std::size_t end = in.find("\r\n", start);
    // Each piece is escaped on its own, so the real breaks stay breaks while a lone line feed
    // inside a piece is written out.
    out += EscapeControls(std::string_view(in).substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    out += '\n';
    start = end + 2;
  }
  return out;
}

int DisplayColumns(const std::string& text) {
  int columns = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    i += DecodeUtf8(text, i, &code);
    columns += IsWide(code) ? 2 : 1;
  }
  return columns;
}

std::string FitColumns(const std::string& text, int columns) {
  int used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t code = 0;
    const std::size_t length = DecodeUtf8(text, i, &code);
    const int width = IsWide(code) ? 2 : 1;
    // A wide character is kept whole or left out: two of them in 3 columns give only the first. A
    // negative width gives an empty text.
    if (used + width > columns) break;
    used += width;
    i += length;
  }
  return text.substr(0, i);
}

CBatchUserInterface::CBatchUserInterface(std::FILE* out, bool terminal) : m_out(out), m_terminal(terminal) {}

void CBatchUserInterface::BeginFile(int index, int total, const CString& name) {
  m_filesDone = index;
  m_inFile = true;
  m_total = total;
  m_fileName = name;
  m_phaseFirst = 0;
  m_phaseLast = 100;
  // Set directly, because SetProgress refuses to go back from the value of the last file.
  m_percent = 0;
  m_declined.Empty();
  m_notices.clear();
  m_questions.clear();
  DrawBar();
}

void CBatchUserInterface::BeginRun(int total) {
  m_filesDone = 0;
  m_inFile = false;
  m_total = total;
  DrawBar();
}

void CBatchUserInterface::SetPhase(int firstPercent, int lastPercent) {
  m_phaseFirst = firstPercent;
  m_phaseLast = lastPercent;
  SetProgress(0);
}

void CBatchUserInterface::EndFile(const CString& path, const std::string& result) {
  m_filesDone = std::min(m_filesDone + 1, m_total);
  m_inFile = false;
  if (m_terminal) {
    DrawBar();
    return;
  }
  std::string line(1, '[');
  line += std::to_string(m_filesDone);
  line += '/';
  line += std::to_string(m_total);
  line += "] ";
  line += EscapeControls(path.str());
  line += ": ";
  line += result;
  PrintText(line);
}

void CBatchUserInterface::ClearBar() {
  // Only DrawBar sets m_barShown, so output that is not a terminal never receives the escape
  // sequence.
  if (!m_barShown) return;
  std::fputs("\r\x1b[K", m_out);
  std::fflush(m_out);
  m_barShown = false;
}

void CBatchUserInterface::PrintText(const std::string& text) {
  if (m_capturing) {
    m_captured.push_back(text);
    return;
  }
  ClearBar();
  std::fputs(text.c_str(), m_out);
  std::fputc('\n', m_out);
  std::fflush(m_out);
}

std::vector<std::string> CBatchUserInterface::TakeCapturedLines() { return std::exchange(m_captured, {}); }

void CBatchUserInterface::PrintCaptured(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) PrintText(line);
  if (!lines.empty()) DrawBar();
}

bool CBatchUserInterface::AskYesNo(const CString& text) {
  // A repeated question gets its recorded answer, even if SetAnswer was called since; BeginFile
  // empties the record.
  if (const auto asked = m_questions.find(text.str()); asked != m_questions.end()) return asked->second;
  m_questions.emplace(text.str(), m_answer);
  if (!m_answer && m_declined.IsEmpty()) m_declined = text;
  PrintText(TerminalText(text) + "\n" + Say(m_answer ? BatchText::AnsweredYes : BatchText::AnsweredNo));
  DrawBar();
  return m_answer;
}

void CBatchUserInterface::ShowMessage(const CString& text) {
  m_notices.push_back(text);
  PrintText(TerminalText(text));
  DrawBar();
}

void CBatchUserInterface::ForgetNotice(const CString& text) {
  m_notices.erase(std::remove(m_notices.begin(), m_notices.end(), text), m_notices.end());
}

void CBatchUserInterface::SetProgress(int percent) {
  // The core's loops report up to 104 for the last row, and 0 once a decode
  // is over; the file's share only grows.
  const int clamped = std::clamp(percent, 0, 100);
  // In a phase from 20 to 90, a report of 50 gives 20 + 70 * 50 / 100 = 55.
  const int overall = m_phaseFirst + (m_phaseLast - m_phaseFirst) * clamped / 100;
  if (overall <= m_percent) return;
  m_percent = overall;
  DrawBar();
}

std::string CBatchUserInterface::BarLine(int columns) const {
  // Counts finished files only: 3 of 10 fill 24 * 3 / 10 = 7 cells, though the number behind them
  // already says 4 while the fourth file runs.
  const int filled = m_total > 0 ? kBarCells * m_filesDone / m_total : 0;
  std::string bar(1, '[');
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarCells - filled), '-');
  bar += "] ";
  bar += std::to_string(m_inFile ? m_filesDone + 1 : m_filesDone);
  bar += '/';
  bar += std::to_string(m_total);
  if (!m_inFile && m_rate >= 0) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.1f", m_rate);
    bar += ' ';
    bar += Say(BatchText::PhotosPerSecond, {rate});
  }
  // One column stays free so that the line does not wrap; the carriage return in DrawBar only goes
  // back to the start of the current row.
  if (!m_inFile) return FitColumns(bar, columns - 1);
  std::string percent(1, ' ');
  percent += std::to_string(m_percent);
  percent += '%';
  // The name gets what is left after the count, the percentage, the free column and its own
  // leading space. At 80 columns, a bar ending in "1/10" takes 31 and " 5%" takes 3, so 44 remain.
  const int room = columns - 1 - DisplayColumns(bar) - DisplayColumns(percent) - 1;
  if (room > 3) {
    bar += ' ';
    bar += FitColumns(EscapeControls(m_fileName.str()), room);
  }
  bar += percent;
  return FitColumns(bar, columns - 1);
}

int CBatchUserInterface::Columns() const {
  winsize size{};
  if (::ioctl(::fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return kDefaultColumns;
}

void CBatchUserInterface::DrawBar() {
  if (m_capturing || !m_terminal || m_total == 0) return;
  std::fputc('\r', m_out);
  std::fputs(BarLine(Columns()).c_str(), m_out);
  // Erases what a longer line drawn before has left behind.
  std::fputs("\x1b[K", m_out);
  std::fflush(m_out);
  m_barShown = true;
}
