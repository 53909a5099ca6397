// The batch mode's own pieces: the command line, the
// terminal bar, the list of inputs and the type-keeping save.
#include "batch_test_support.h"

#include "batch/batch_inputs.h"
#include "batch/batch_jobs.h"
#include "batch/batch_options.h"
#include "batch/batch_runner.h"
#include "batch/batch_texts.h"
#include "batch/batch_ui.h"
#include "core/testing/env_scope.h"
#include "core/testing/file_faults.h"
#include "core/testing/scripted_user_interface.h"
#include "document/commands.h"
#include "exif/exif_save.h"
#include "image/dib32.h"
#include "image/dib_processor.h"
#include "image/image_format.h"

#include <platform/profile.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

BatchOptionsResult Parse(std::vector<std::string> args) { return ParseBatchOptions(args); }

// The batch's texts in one language for the life of a test.
class CLanguageScope {
 public:
  // The old language is read in the initialiser list, before the body changes it; the other way
  // round the destructor would restore the new one.
  explicit CLanguageScope(BatchLanguage language) : m_old(CurrentBatchLanguage()) { SetBatchLanguage(language); }
  ~CLanguageScope() { SetBatchLanguage(m_old); }
  // Not copyable, since each copy would set the language back again at its own end of life.
  CLanguageScope(const CLanguageScope&) = delete;
  CLanguageScope& operator=(const CLanguageScope&) = delete;

 private:
  BatchLanguage m_old;
};

// The first of LC_ALL, LC_MESSAGES and LANG that is not empty names the locale, and LANGUAGE may
// then override it. With "fr:ja:en" there is no French, so the next entry, Japanese, wins. Under
// "C.UTF-8" or "POSIX" the answer is English, even with LANGUAGE set to "ja". The row "jam_JM"
// shows that the language code must match as a whole and not by its first two letters.
TEST(BatchTexts, TheLocaleChoosesTheLanguageAsGettextWould) {
  constexpr BatchLanguage E = BatchLanguage::English;
  constexpr BatchLanguage J = BatchLanguage::Japanese;
  const struct {
    const char* all;
    const char* messages;
    const char* lang;
    const char* language;
    BatchLanguage expected;
  } rows[] = {
      {nullptr, nullptr, "ja_JP.UTF-8", nullptr, J},
      {nullptr, nullptr, "ja", nullptr, J},
      {nullptr, nullptr, "ja_JP.eucJP@x", nullptr, J},
      {nullptr, nullptr, "jam_JM", nullptr, E},
      {nullptr, nullptr, "en_GB.UTF-8", nullptr, E},
      {nullptr, nullptr, nullptr, nullptr, E},
      {"C.UTF-8", nullptr, "ja_JP.UTF-8", nullptr, E},
      {"", nullptr, "ja_JP.UTF-8", nullptr, J},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", nullptr, J},
      {nullptr, nullptr, "en_US.UTF-8", "fr:ja:en", J},
      {nullptr, nullptr, "ja_JP.UTF-8", "en_US", E},
      {nullptr, nullptr, "POSIX", "ja", E},
  };
  for (const auto& row : rows) {
    // Scopes for the four variables are opened on each row, null values included, and end with the
    // row, so the next one does not inherit them.
    CEnvScope all("LC_ALL", row.all);
    CEnvScope messages("LC_MESSAGES", row.messages);
    CEnvScope lang("LANG", row.lang);
    CEnvScope language("LANGUAGE", row.language);
    EXPECT_EQ(LanguageOfLocale(), row.expected)
        << (row.all ? row.all : "-") << " " << (row.messages ? row.messages : "-") << " "
        << (row.lang ? row.lang : "-") << " " << (row.language ? row.language : "-");
  }
}

// Walks the text ids from 0 up to Count, so a newly added text is checked without touching this
// test. It must differ between the two languages and use the same arguments in both.
TEST(BatchTexts, EveryTextIsTranslatedAndKeepsItsArguments) {
  const std::initializer_list<std::string_view> args = {"<1>", "<2>", "<3>", "<4>", "<5>"};
  for (int id = 0; id < static_cast<int>(BatchText::Count); ++id) {
    std::string said[2];
    std::string carried[2];
    for (const BatchLanguage language : {BatchLanguage::English, BatchLanguage::Japanese}) {
      CLanguageScope scope(language);
      // The enum value is the index into the two arrays, so English and Japanese have to be 0 and
      // 1.
      const int i = static_cast<int>(language);
      said[i] = Say(static_cast<BatchText>(id), args);
      // Arguments are collected in the order of args and not of the sentence, so a translation may
      // move them around: "<2> ... <1>" still gives "<1><2>".
      for (const std::string_view arg : args)
        if (said[i].find(arg) != std::string::npos) carried[i] += arg;
      // A brace left over means a marker that none of the five arguments filled, such as "{6}" or
      // a mistyped one.
      EXPECT_EQ(said[i].find('{'), std::string::npos) << said[i];
    }
    EXPECT_NE(said[0], said[1]) << "text " << id << " is not translated";
    EXPECT_EQ(carried[0], carried[1]) << said[0] << "\n" << said[1];
  }
  // An argument is taken as it stands; a marker without one stays.
  EXPECT_EQ(Say(BatchText::OutcomeFailed, {"{1} x"}), "failed: {1} x");
  EXPECT_EQ(Say(BatchText::NeedsValue), "{1} needs a value");
}

// The first line mixes "--name=value" with "--name value" and puts an option before and after its
// neighbours' values. After "--" the word "-b.jpg" is an input despite its dash. The qualities 20
// and 100 and the level 50 are ends of their ranges, which are included.
TEST(BatchOptions, AcceptedCommandLines) {
  BatchOptionsResult r = Parse({"--method=dark", "-o", "out", "--quality", "20", "--model", "S40-480x360",
                                "--dark", "d.jpg", "--force", "a.jpg", "--", "-b.jpg"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.options.method, kMethodDarkFrame);
  EXPECT_EQ(r.options.outputFolder, "out");
  EXPECT_EQ(r.options.quality, 20);
  EXPECT_EQ(r.options.model, "S40-480x360");
  EXPECT_EQ(r.options.darkFrame, "d.jpg");
  EXPECT_TRUE(r.options.force);
  EXPECT_EQ(r.options.inputs, (std::vector<CString>{"a.jpg", "-b.jpg"}));

  r = Parse({"--in-place", "--quality=100", "--method", "replace", "dir"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.inPlace);
  EXPECT_EQ(r.options.method, kMethodReplace);
  EXPECT_EQ(r.options.quality, 100);

  r = Parse({"--register-defects", "dark.jpg", "--model", "S40", "--level", "50"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(r.options.IsRegistration());
  EXPECT_EQ(r.options.level, 50);

  // Help does not stop the parsing: the unknown word behind it still makes the whole line an
  // error.
  r = Parse({"--help", "--bogus-after-help-is-still-an-error"});
  EXPECT_FALSE(r.ok());
  EXPECT_TRUE(Parse({"-h"}).options.help);
}

// Each row is compared with the full message, so the wording is part of what is tested. The
// numbers 19 and 101 lie just outside the range of 20 to 100. The value "8O" ends in a letter and
// must be refused as a whole instead of being read as 8. "Median" shows that method names are
// matched with their case.
TEST(BatchOptions, RefusedCommandLines) {
  const struct {
    std::vector<std::string> args;
    const char* error;
  } rows[] = {
      {{}, "no FILE or DIR given"},
      {{"a.jpg"}, "give an output folder with -o DIR, or --in-place"},
      {{"-o", "x", "--in-place", "a.jpg"}, "-o and --in-place exclude each other"},
      {{"-o"}, "-o needs a value"},
      {{"-o", "", "a.jpg"}, "-o needs a folder"},
      {{"--quality", "19", "-o", "x", "a"}, "--quality must be a whole number from 20 to 100, not '19'"},
      {{"--quality", "101", "-o", "x", "a"}, "--quality must be a whole number from 20 to 100, not '101'"},
      {{"--quality", "8O", "-o", "x", "a"}, "--quality must be a whole number from 20 to 100, not '8O'"},
      {{"--method", "Median", "-o", "x", "a"}, "unknown method 'Median' (use replace, dark or median)"},
      {{"--force=yes", "-o", "x", "a"}, "--force takes no value"},
      {{"--level", "5", "-o", "x", "a"}, "--level is only used with --register-defects"},
      {{"--register-defects", "d.jpg", "--level", "0"}, "--level must be a whole number from 1 to 50, not '0'"},
      {{"--register-defects", "d.jpg", "a.jpg"}, "--register-defects takes no FILE or DIR to process"},
      {{"--register-defects", "d.jpg", "-o", "x"}, "--register-defects takes only --model, --level, --wait, --per-channel"},
      {{"--register-defects", "d.jpg", "--lossless"}, "--register-defects takes only --model, --level, --wait, --per-channel"},
      {{"--frobnicate", "a"}, "unknown option '--frobnicate'"},
      {{"--jobs=0", "-o", "x", "a"}, "--jobs must be a whole number from 1 to 1024, not '0'"},
      {{"--model", "", "-o", "x", "a"}, "--model needs a value"},
  };
  for (const auto& row : rows) {
    const BatchOptionsResult r = Parse(row.args);
    EXPECT_EQ(r.error, row.error) << ::testing::PrintToString(row.args);
  }
}

// Display columns of UTF-8 text: the three- and four-byte forms (CJK,
// full-width forms) take two.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    // A character is counted at its first byte and its continuation bytes (0x80 to 0xBF) add
    // nothing: "画" is E7 94 BB and gives 2 + 0 + 0. Narrow three-byte characters also count as
    // two, which can only make the limit of eighty stricter.
    columns += byte < 0x80 ? 1 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  }
  return columns;
}

// Ties the option table to both of its users, the help text and the parser, so that a row added to
// the table cannot be missing from either.
TEST(BatchOptions, EveryRowIsParsedAndShownByHelpWithinEightyColumns) {
  for (const BatchLanguage language : {BatchLanguage::English, BatchLanguage::Japanese}) {
    CLanguageScope scope(language);
    for (const std::string& help : {BatchUsage(), ProgramUsage()}) {
      std::size_t start = 0;
      for (std::size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(Columns(help.substr(start, end - start)), 80u) << help.substr(start, end - start);
    }
    for (const CommandLineOption& option : BatchOptionTable()) {
      std::string shown = option.longName;
      // The name and its value are searched for as one string, so the help has to show them with a
      // single space between, as in "--model" and its value name.
      if (option.valueName) shown += std::string(" ") + option.valueName;
      EXPECT_NE(BatchUsage().find(shown), std::string::npos) << shown;
    }
  }
  // Each row reaches the parser under each of its names, with a value when
  // it takes one (the value may be refused, the name never is).
  for (const CommandLineOption& option : BatchOptionTable())
    for (const char* name : {option.shortName, option.longName}) {
      // An option may lack one of its two names; a null there is passed over.
      if (!name) continue;
      std::vector<std::string> args{name};
      if (option.valueName) args.emplace_back("1");
      // The line may well fail for other reasons, such as having no input, so only the "unknown
      // option" message counts against it.
      EXPECT_EQ(Parse(args).error.find("unknown option"), std::string::npos) << name;
    }
}

// Here the window's arguments are sorted before anything is opened. A leading "--batch" hands over
// the rest unexamined, so "--bogus" behind it is not refused at this point. A toolkit option takes
// the next word as its value, which is why "-1234" after "-session" passes; "-style=fusion"
// already carries its value, so the words after it are judged on their own.
TEST(ProgramArguments, OptionsAreAnsweredRefusedOrLeftToTheWindow) {
  using Kind = ProgramRequest::Kind;
  const struct {
    std::vector<std::string> args;
    Kind kind;
    const char* error;
  } rows[] = {
      {{}, Kind::Window, ""},
      {{"photo.jpg"}, Kind::Window, ""},
      {{"--batch", "--bogus"}, Kind::Batch, ""},
      {{"--help"}, Kind::Help, ""},
      {{"-h", "photo.jpg"}, Kind::Help, ""},
      {{"--version"}, Kind::Version, ""},
      {{"--bogus"}, Kind::Refused, "unknown option '--bogus'"},
      {{"photo.jpg", "-x"}, Kind::Refused, "unknown option '-x'"},
      {{"photo.jpg", "--batch"}, Kind::Refused, "--batch must be the first argument"},
      // The toolkit's own, with their values (which may look like options).
      {{"-style", "fusion", "photo.jpg"}, Kind::Window, ""},
      {{"--platform", "offscreen", "photo.jpg"}, Kind::Window, ""},
      {{"-session", "-1234", "photo.jpg"}, Kind::Window, ""},
      {{"-style=fusion", "-reverse", "--bogus"}, Kind::Refused, "unknown option '--bogus'"},
      {{"-stylesheet"}, Kind::Window, ""},
      // After "--" every word is a file; "-" is a file too.
      {{"--", "--bogus"}, Kind::Window, ""},
      {{"-"}, Kind::Window, ""},
  };
  for (const auto& row : rows) {
    const ProgramRequest request = ReadProgramArguments(row.args);
    EXPECT_EQ(request.kind, row.kind) << ::testing::PrintToString(row.args);
    EXPECT_EQ(request.error, row.error) << ::testing::PrintToString(row.args);
  }
}

// Covers the text helpers first and then one file's way through the bar. Carriage returns and
// closing line breaks are dropped from a message. Cutting "画像a" to 3 columns gives "画": the second
// character would need columns 3 and 4, and half a character cannot be shown.
TEST(BatchTerminal, TextsAndBar) {
  EXPECT_EQ(TerminalText("a\r\nb\r\n\r\n"), "a\nb");
  EXPECT_EQ(DisplayColumns("abc"), 3);
  EXPECT_EQ(DisplayColumns("画像a"), 5);
  EXPECT_EQ(FitColumns("画像a", 3), "画");
  EXPECT_EQ(FitColumns("画像a", 5), "画像a");

  std::FILE* sink = std::tmpfile();
  CBatchUserInterface ui(sink, false);
  // The index counts from 0, so 1 of 4 is shown as "2/4". One file is done before it, which fills
  // 24 / 4 = 6 of the bar's cells.
  ui.BeginFile(1, 4, "IMG_0002.JPG");
  // A phase maps its own 0 to 100 onto a part of the file's percentage: 50 within the phase 0 to
  // 40 shows as 20%. The cells stay at 6 meanwhile, since they count finished files.
  ui.SetPhase(0, 40);
  ui.SetProgress(50);
  EXPECT_EQ(ui.BarLine(80), "[######------------------] 2/4 IMG_0002.JPG 20%");
  ui.SetProgress(0);  // a decode ends by reporting 0; the bar does not go back
  EXPECT_EQ(ui.BarLine(80), "[######------------------] 2/4 IMG_0002.JPG 20%");
  ui.SetPhase(60, 100);
  // In the phase 60 to 100 a report of 104 would come to 101.6; the bar stops at 100%.
  ui.SetProgress(104);
  EXPECT_EQ(ui.BarLine(80), "[######------------------] 2/4 IMG_0002.JPG 100%");
  // The bar takes 26 columns, the count 4 and the percentage 5, each with its leading space. At
  // width 42 the name is cut to "IMG_0", and with its space the line is 41 columns long. At width
  // 40 the same sum would leave 3 columns for the name, and it is left out altogether.
  EXPECT_EQ(ui.BarLine(42), "[######------------------] 2/4 IMG_0 100%");
  EXPECT_EQ(ui.BarLine(40), "[######------------------] 2/4 100%") << "no room for the name";
  ui.EndFile("in/IMG_0002.JPG", "processed");
  // Ending the file clears its name and percentage and makes two files done: 12 of 24 cells.
  EXPECT_EQ(ui.BarLine(80), "[############------------] 2/4");
  std::fclose(sink);
}

// The answer to a question is kept by its text until the next BeginFile. Q1 was declined before
// SetAnswer, so it stays declined for a.jpg, while Q2, first asked afterwards, gets the new
// answer. BeginFile for b.jpg forgets both the answers and the declined question, so Q1 is then
// accepted.
TEST(BatchTerminal, QuestionsGetTheChosenAnswerOncePerFile) {
  CLanguageScope japanese(BatchLanguage::Japanese);
  std::FILE* sink = std::tmpfile();
  CBatchUserInterface ui(sink, false);
  ui.BeginFile(0, 1, "a.jpg");
  EXPECT_FALSE(ui.AskYesNo("Q1\r\n"));
  EXPECT_EQ(ui.DeclinedQuestion(), "Q1\r\n");
  ui.SetAnswer(true);
  EXPECT_FALSE(ui.AskYesNo("Q1\r\n")) << "asked again for the same file: the same answer";
  EXPECT_TRUE(ui.AskYesNo("Q2"));
  ui.ShowMessage("N\r\n");
  ui.BeginFile(0, 1, "b.jpg");
  EXPECT_TRUE(ui.AskYesNo("Q1\r\n"));
  EXPECT_TRUE(ui.DeclinedQuestion().IsEmpty());
  ui.EndFile("in/b.jpg", "skipped");
  // Rewinding is also what allows the switch from writing to reading on the same stream, and it
  // writes out what is still buffered.
  std::rewind(sink);
  char buffer[512] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, sink);
  // Q1 was asked twice for a.jpg but is printed once. The answers follow the chosen language,
  // while "skipped" is the caller's own word and is printed as given.
  EXPECT_EQ(std::string(buffer, n),
            "Q1\n→ いいえ（このファイルは処理しません）\nQ2\n→ はい（--force）\nN\nQ1\n→ はい（--force）\n"
            "[1/1] in/b.jpg: skipped\n");
  std::fclose(sink);
}

// Starts from the beginning wherever the stream stood and leaves it at its end.
std::string ReadAllOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Worker processes: outcomes and lines come back in input order whatever
// order the files finish in; a worker that crashes fails its own file only,
// and a worker started in its place does the rest.
TEST(BatchJobs, WorkersReportInInputOrderAndACrashFailsOneFile) {
  std::FILE* sink = std::tmpfile();
  CBatchUserInterface ui(sink, false);
  const std::vector<CString> names = {"in/0.jpg", "in/1.jpg", "in/2.jpg", "in/3.jpg", "in/4.jpg", "in/5.jpg"};
  // Runs inside a worker process, so what it changes in memory stays there. The test sees the
  // returned outcome and the lines passed on from the worker's interface.
  const auto process = [&](int i) -> FileOutcome {
    ui.BeginFile(i, 6, names[i]);
    // Ends the worker itself, without an outcome for this file; the parent has to make one up from
    // how the process died.
    if (i == 2) std::abort();
    // Later files finish first.
    ::usleep(static_cast<useconds_t>((6 - i) * 20000));
    // The message has to travel with its file: the output below expects "N4" after the line of
    // file 4 and before that of file 5, even though the later files sleep for a shorter time.
    if (i == 4) {
      ui.ShowMessage("N" + CString(std::to_string(i)));
      return {FileOutcome::Kind::Skipped, names[i], "declined"};
    }
    return {FileOutcome::Kind::Processed, names[i], {}};
  };
  const std::vector<FileOutcome> outcomes = RunInWorkers(3, 6, names, process, ui);
  ASSERT_EQ(outcomes.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(outcomes[i].path, names[i]);
    const FileOutcome::Kind expected =
        i == 2 ? FileOutcome::Kind::Failed : i == 4 ? FileOutcome::Kind::Skipped : FileOutcome::Kind::Processed;
    EXPECT_EQ(outcomes[i].kind, expected);
  }
  // The exact reason is not fixed here, just that it mentions a signal. The same string is then
  // used to build the expected output.
  EXPECT_NE(outcomes[2].reason.find("signal"), std::string::npos) << outcomes[2].reason;
  EXPECT_EQ(ReadAllOf(sink), "[1/6] in/0.jpg: processed\n[2/6] in/1.jpg: processed\n[3/6] in/2.jpg: failed: " +
                                 outcomes[2].reason + "\n[4/6] in/3.jpg: processed\nN4\n[5/6] in/4.jpg: skipped: "
                                 "declined\n[6/6] in/5.jpg: processed\n");
  std::fclose(sink);
}

// Each worker's file reserves its memory before it is handed out: files
// whose headers claim huge pictures wait for each other instead of taking
// many times the memory at once.
TEST(BatchJobs, FilesInWorkNeverNeedMoreThanTheBudgetTogether) {
  CTempFolder temp;
  const std::vector<CString> names = {"0.jpg", "1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"};
  // Each file notes itself in a folder while it is in work and reports how
  // many files were in work with it.
  const auto process = [&](int i) -> FileOutcome {
    // A marker file does the counting because the workers are separate processes and share no
    // variable. The folder holds nothing else, so its number of entries is the number of files in
    // work.
    const std::string mine = temp.File(std::to_string(i));
    WriteBytes(mine, {});
    ::usleep(150 * 1000);
    const auto together = std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator());
    fs::remove(mine);
    // The count travels home in the reason field, which is otherwise left empty for a processed
    // file in these tests.
    return {FileOutcome::Kind::Processed, names[i], std::to_string(together)};
  };
  // A budget of 12 has room for 6 + 6, so two files may run together; at 11 the second must wait.
  // The file needing 100 fits no budget here and would wait forever if it were not let through
  // once nothing else is in work.
  const struct {
    const char* what;
    std::uint64_t budget;
    std::vector<std::uint64_t> needs;
    long mostTogether;
  } rows[] = {
      {"room for two", 12, {6, 6, 6, 6, 6, 6}, 2},
      {"room for one", 11, {6, 6, 6, 6, 6, 6}, 1},
      {"a file larger than the budget runs alone", 12, {6, 6, 100, 6, 6, 6}, 2},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::FILE* sink = std::tmpfile();
    CBatchUserInterface ui(sink, false);
    MemoryBudget memory;
    memory.bytes = row.budget;
    memory.need = [&](int i) { return row.needs[static_cast<std::size_t>(i)]; };
    const std::vector<FileOutcome> outcomes = RunInWorkers(3, 6, names, process, ui, memory);
    long most = 0;
    for (const FileOutcome& outcome : outcomes) {
      EXPECT_EQ(outcome.kind, FileOutcome::Kind::Processed) << outcome.reason;
      most = std::max(most, std::stol(outcome.reason));
      // Finds the oversized file by its path and requires that it counted nobody but itself.
      if (outcome.path == CString("2.jpg") && row.needs[2] > row.budget) {
        EXPECT_EQ(outcome.reason, "1");
      }
    }
    // An upper bound, not an exact count: on a slow machine fewer files may overlap, and that is
    // no failure.
    EXPECT_LE(most, row.mostTogether);
    std::fclose(sink);
  }
}

TEST(BatchJobs, TheBudgetComesFromTheEnvironmentOrTheMemoryAvailable) {
  CEnvScope set("LUMISAN_BATCH_MEMORY", "3G");
  // The suffix G stands for a factor of 2 to the 30th, so "3G" is 3221225472 bytes.
  EXPECT_EQ(DefaultMemoryBudget(), std::uint64_t{3} << 30);
  // Nested over the scope above. An empty value counts as none, so the budget now comes from the
  // machine; as that differs from one to the next, the test asks just for something above zero and
  // below the largest number.
  CEnvScope unset("LUMISAN_BATCH_MEMORY", "");
  EXPECT_GT(DefaultMemoryBudget(), std::uint64_t{0});
  EXPECT_LT(DefaultMemoryBudget(), UINT64_MAX);
  // A header is enough: a small file claiming a large picture needs the
  // large picture's memory.
  CTempFolder temp;
  const Bytes camera = ReadBytes(FixturePath("canon-s40.jpg"));
  WriteBytes(temp.File("p.jpg"), camera);
  // For this 480x360 picture the sum is 480 * 360 * 10 = 1728000 bytes, plus twice the size of the
  // file.
  EXPECT_EQ(MemoryNeedOf(CString(temp.File("p.jpg"))), 480u * 360u * 10u + 2 * camera.size());
}

// With workers there is no single current file, so BeginFile is not called here: BeginRun gives
// the total and each EndFile adds one. The rate stands where a file's name and percentage would
// be.
TEST(BatchJobs, TheBarCountsFilesDoneAndShowsTheRate) {
  std::FILE* sink = std::tmpfile();
  CBatchUserInterface ui(sink, true);
  ui.BeginRun(4);
  EXPECT_EQ(ui.BarLine(80), "[------------------------] 0/4");
  ui.SetRate(2.5);
  ui.EndFile("in/a.jpg", "processed");
  EXPECT_EQ(ui.BarLine(80), "[######------------------] 1/4 2.5 photos/s");
  std::fclose(sink);
}

// The folder gives its pictures by their extension, whatever its case. The hidden file, the PNG,
// the text file and the folder named like a picture are passed over, and link.bmp adds nothing to
// d.bmp, which it leads to. Names given directly are treated differently: notes.txt is kept,
// gone.jpg is kept with its problem, and b.JPG, already found in the folder, is not repeated.
TEST(BatchInputs, FoldersGiveTheirPicturesSortedAndEachFileOnce) {
  CTempFolder temp;
  for (const char* name : {"b.JPG", "a.jpeg", "c.Jpe", "d.bmp", ".hidden.jpg", "notes.txt", "e.png"})
    WriteBytes(temp.File(name), {1});
  fs::create_directory(temp.File("sub.jpg"));
  fs::create_symlink(temp.File("d.bmp"), temp.File("link.bmp"));
  const std::vector<BatchInput> inputs =
      CollectInputs({CString(temp.Path()), CString(temp.File("b.JPG")), CString(temp.File("gone.jpg")),
                     CString(temp.File("notes.txt"))});
  std::vector<std::string> seen;
  for (const BatchInput& input : inputs)
    seen.push_back(fs::path(input.path.str()).filename().string() + (input.problem.empty() ? "" : ": " + input.problem));
  EXPECT_EQ(seen, (std::vector<std::string>{"a.jpeg", "b.JPG", "c.Jpe", "d.bmp", "gone.jpg: no such file or folder",
                                            "notes.txt"}));
}

// A result is written in one piece under its input's own name, so its type
// is the input's by the one naming rule: no folder beside it, no second
// write. A file replaced keeps its permission bits; a name that is a link
// is written through to the link's target.
TEST(BatchSave, AResultIsWrittenOnceUnderItsOwnName) {
  CTempFolder temp;
  CDib32 picture;
  picture.Resize(16, 8);
  // Gives each pixel its own colour and leaves the top byte zero: the last one, 127, becomes
  // 0x7FFF7D.
  for (int i = 0; i < 16 * 8; ++i) picture.Bits()[i] = static_cast<std::uint32_t>(i * 0x010203);
  auto save = [&](const std::string& destination) {
    const SaveReport report = SavePhoto(PhotoSource{}, picture, CString(destination), {.quality = 90});
    EXPECT_TRUE(report.Saved()) << destination << ": " << report.failure;
    return report;
  };
  for (const char* name : {"out.jpeg", "out.JPE", "out.JPG", "out.bmp", "out.tmp"}) {
    save(temp.File(name));
    const Bytes written = ReadBytes(temp.File(name));
    ASSERT_GE(written.size(), 2u);
    // A JPEG file starts with the bytes FF D8. The test holds in both directions: out.bmp and
    // out.tmp must not start that way.
    EXPECT_EQ(written[0] == 0xFF && written[1] == 0xD8, IsJpegName(name)) << name;
  }
  ::chmod(temp.File("out.jpeg").c_str(), 0640);
  save(temp.File("out.jpeg"));
  // These three flags are the 0640 set above. The comparison is exact, so a file created anew with
  // default permissions would not do.
  EXPECT_EQ(fs::status(temp.File("out.jpeg")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_directory(temp.File("real"));
  for (const char* name : {"linked.jpeg", "linked.jpg"}) {
    SCOPED_TRACE(name);
    const std::string target = temp.File(std::string("real/") + name);
    // The temporary stream closes at the end of this statement, so "old" is in the file before the
    // save. It is there to be replaced, which shows that the write reached the target.
    std::ofstream(target) << "old";
    fs::create_symlink(target, temp.File(name));
    save(temp.File(name));
    EXPECT_TRUE(fs::is_symlink(temp.File(name)));
    const Bytes bytes = ReadBytes(target);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8);
  }
  // No temporary file may stay behind, in the subfolder either. Searching backwards from position
  // 0 finds the prefix only at the start of a name.
  for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
    EXPECT_NE(entry.path().filename().string().rfind(".lumisan", 0), 0u) << entry.path();
}

}  // namespace

namespace {

// Registers one dark frame twice, the second time with a failing rename. The second run has to
// report the failure and leave the three maps byte for byte as the first run wrote them.
TEST(BatchRegistration, AReRegistrationThatPutsTheEarlierSetBackIsAFailure) {
  // Putting the earlier maps back refreshed their times, and the batch took
  // that for a complete new set: "Registered", exit 0.
  CTempFolder folder;
  const std::string home = folder.File("home");
  fs::create_directory(home);
  // Home, runtime and temporary folders all point into the test's own folder, so the user's real
  // maps are neither read nor replaced.
  CEnvScope homeScope("LUMISAN_HOME", home);
  CEnvScope runtimeScope("XDG_RUNTIME_DIR", folder.Path());
  CEnvScope tmpScope("TMPDIR", folder.Path());
  CDib32 dark;
  ASSERT_TRUE(dark.Resize(480, 360));
  // Two bright pixels on an otherwise dark picture are the defects to be registered.
  dark.SetPixel(10, 10, 0x00FFFFFF);
  dark.SetPixel(200, 300, 0x00FFFFFF);
  const std::string darkNoise = folder.File("darknoise.jpg");
  // The properties of the fixture go into the saved dark frame. The maps expected below carry its
  // model and size in their names, S40-480x360.
  ASSERT_TRUE(SavePhoto(ReadPhotoSource(FixturePath("canon-s40.jpg").c_str()), dark, CString(darkNoise), {.quality = 95})
                  .Saved());

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  CBatchUserInterface ui(out, false);
  CUserInterfaceScope installed(&ui);
  // Shared by both runners, so the second run starts from whatever the first one left in it.
  CMemoryProfile profile;
  BatchOptions options;
  options.registerDefects = darkNoise;
  {
    CBatchRunner runner(ui, profile);
    ASSERT_EQ(runner.Register(options), "");
  }
  const std::vector<std::string> maps = {home + "/S40-480x360.ccd", home + "/S40-480x360.Rccd",
                                         home + "/S40-480x360.Lccd"};
  std::vector<Bytes> earlier;
  for (const std::string& map : maps) earlier.push_back(ReadBytes(map));

  FileFaultPlan plan;
  // By failing at the third file, after the first two have gone through, the plan makes sure that
  // there is something to put back.
  plan.failRename = true;
  plan.onlyWriter = 3;  // the landscape map, the right rotation, then its map
  {
    // Lives for this block alone: the maps are read back after it, with ordinary file access
    // again.
    CFileFaultScope faults(plan);
    CBatchRunner runner(ui, profile);
    const std::string failure = runner.Register(options);
    EXPECT_NE(failure.find("could not all be written, so the earlier set was kept"), std::string::npos) << failure;
  }
  for (std::size_t i = 0; i < maps.size(); ++i) EXPECT_EQ(ReadBytes(maps[i]), earlier[i]) << maps[i];
  std::fclose(out);
}

}  // namespace

namespace {

// Another program renames a different photograph over an input while the
// batch works on it: the result would be the old pixels under the new
// file's name (and, in place, the new file lost), so that file fails with
// a line that says why, and nothing is written.
TEST(BatchSave, AnInputReplacedWhileItIsProcessedFailsThatFile) {
  CTempFolder folder;
  CEnvScope homeScope("LUMISAN_HOME", folder.Path());
  CEnvScope runtimeScope("XDG_RUNTIME_DIR", folder.Path());
  CEnvScope tmpScope("TMPDIR", folder.Path());
  for (bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "in place" : "to a folder");
    const std::string input = folder.File("photo.jpg"), other = folder.File("other.jpg");
    // Both files are copied afresh for each mode, because the first pass renames other.jpg away
    // and leaves the other photograph under the input's name.
    fs::copy_file(FixturePath("canon-s40.jpg"), input, fs::copy_options::overwrite_existing);
    fs::copy_file(FixturePath("nikon-e4600.jpg"), other, fs::copy_options::overwrite_existing);
    // Renamed over the input at the decoder's first progress report, once
    // its bytes have been read.
    struct CSwappingUi : CBatchUserInterface {
      using CBatchUserInterface::CBatchUserInterface;
      void SetProgress(int percent) override {
        // Reports of 0 are ignored, as they may come before any reading. The name is cleared once
        // the rename has worked, so the swap happens once; after a failed rename the next report
        // tries again.
        if (percent > 0 && !swapped.empty() && std::rename(swapped.c_str(), target.c_str()) == 0) swapped.clear();
        CBatchUserInterface::SetProgress(percent);
      }
      std::string swapped, target;
    };
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    CSwappingUi ui(out, false);
    ui.swapped = other;
    ui.target = input;
    CUserInterfaceScope installed(&ui);
    CMemoryProfile profile;
    BatchOptions options;
    options.method = kMethodMedian;
    options.inPlace = inPlace;
    // The output folder is set just for the mode that uses it, since the command line treats the
    // two as exclusive too.
    if (!inPlace) options.outputFolder = folder.File("out").c_str();
    CBatchRunner runner(ui, profile);
    ASSERT_EQ(runner.Configure(options), "");
    std::string fatal;
    const std::vector<FileOutcome> outcomes = runner.Run(CollectInputs({CString(input)}), &fatal);
    // Losing one input is a matter for that file's outcome and must not count as an error that
    // ends the whole run.
    ASSERT_EQ(fatal, "");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].kind, FileOutcome::Kind::Failed);
    EXPECT_EQ(outcomes[0].reason, UserTextIn(UserText::SourceChanged, CurrentBatchLanguage()));
    // Without this the test could pass for the wrong reason: a name still present means that the
    // swap never took place.
    EXPECT_TRUE(ui.swapped.empty()) << "the file was swapped";
    // The three checks cover the places a result could have touched: the input itself, the backup
    // folder of the in-place mode and the output folder.
    EXPECT_EQ(ReadBytes(input), ReadBytes(FixturePath("nikon-e4600.jpg"))) << "the new file is left as it is";
    EXPECT_FALSE(fs::exists(folder.File("Original/photo.jpg"))) << "a backup of a file that was not written over";
    EXPECT_FALSE(fs::exists(folder.File("out/photo.jpg")));
    std::fclose(out);
  }
}

}  // namespace
