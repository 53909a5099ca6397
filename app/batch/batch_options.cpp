/*
 * Turns command-line words into BatchOptions or a refusal, and writes the help texts. The table
 * kBatchOptions drives the batch side: a row holds an option's names, the function that stores its
 * value, the runs that accept it and its help in two languages, and the parser, the combination
 * check and the usage text all read the same rows. ParseBatchOptions stores options as they come
 * and checks how they combine at the end, so their order is free. ReadProgramArguments comes
 * before that and decides between window, batch, help, version and refusal.
 */
#include "batch/batch_options.h"

#include "batch/batch_texts.h"
#include "document/commands.h"

#include <charconv>

namespace {

// Far beyond any machine; a typo like --jobs 1000000 is refused.
constexpr int kMaxJobs = 1024;
// A day: long enough for any registration, small enough for milliseconds in an int.
constexpr int kMaxWaitSeconds = 24 * 60 * 60;

struct MethodWord {
  const char* word;
  int method;
};
// The words are compared exactly, so "Dark" is not taken for "dark".
constexpr MethodWord kMethodWords[] = {
    {"replace", kMethodReplace},
    {"dark", kMethodDarkFrame},
    {"median", kMethodMedian},
};

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, and the
// check of ptr refuses what is left over. With the range 20 to 100, "85" gives 85, while "",
// "85x", "+85" and "101" give nothing; a number too large for an int comes back as an error in ec.
std::optional<int> ParseInt(const std::string& text, int min, int max) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < min || value > max) return std::nullopt;
  return value;
}

// How a row stores its value.

template <bool BatchOptions::*field>
std::string Flag(BatchOptions& o, std::string_view, const std::string&) {
  // The field is a template argument, so each flag has a function of its own with the common
  // signature. OptionsOfRun relies on this when it recognises --help by its function.
  o.*field = true;
  return {};
}

// The limits are template arguments too, which lets the refusal name the very range that was
// checked.
template <std::optional<int> BatchOptions::*field, int min, int max>
std::string Number(BatchOptions& o, std::string_view name, const std::string& value) {
  o.*field = ParseInt(value, min, max);
  if (o.*field) return {};
  return Say(BatchText::NotAWholeNumber, {name, std::to_string(min), std::to_string(max), value});
}

// An empty value is refused because an empty string in these fields means that the option was not
// given.
template <CString BatchOptions::*field>
std::string Text(BatchOptions& o, std::string_view name, const std::string& value) {
  if (value.empty()) return Say(BatchText::NeedsValue, {name});
  o.*field = value;
  return {};
}

// Differs from Text just in its refusal, which asks for a folder.
std::string Folder(BatchOptions& o, std::string_view name, const std::string& value) {
  if (value.empty()) return Say(BatchText::NeedsFolder, {name});
  o.outputFolder = value;
  return {};
}

std::string Method(BatchOptions& o, std::string_view, const std::string& value) {
  for (const MethodWord& m : kMethodWords)
    if (value == m.word) o.method = m.method;
  return o.method ? std::string() : Say(BatchText::UnknownMethod, {value});
}

// The value name does more than decorate the help: the parser takes a value exactly when it is
// set, so a Flag row must leave it null or it would swallow the next word. The run field is a set
// of bits, as in --model, which two kinds of run accept. Line breaks in the texts are printed as
// they stand, so a long text has to be broken by hand.
constexpr CommandLineOption kBatchOptions[] = {
    {nullptr, "--method", "METHOD", &Method, kRepairRun,
     "replace (pixel replacement), dark (dark-frame subtraction)\n"
     "or median (3x3 median filter); default: the method\n"
     "selected in the program",
     "replace（画素置換）、dark（ダークフレーム減算）、\n"
     "median（3×3 メディアンフィルタ）のいずれか。\n"
     "既定はプログラムで選択されている方式"},
    {"-o", "--output", "DIR", &Folder, kRepairRun,
     "write the results into DIR (made when missing); it must\n"
     "not be where an input lies",
     "結果を DIR に書き込みます（なければ作成します）。\n"
     "入力のあるフォルダーは指定できません"},
    {nullptr, "--in-place", nullptr, &Flag<&BatchOptions::inPlace>, kRepairRun,
     "replace the inputs; each original is first copied into the\n"
     "backup folder beside it (\"Original\" unless set otherwise),\n"
     "and a backup that is already there is kept",
     "入力を置き換えます。元の画像はまず隣のバックアップ\n"
     "フォルダー（設定を変えていなければ「Original」）に\n"
     "コピーし、既にあるバックアップはそのまま残します"},
    {nullptr, "--quality", "N", &Number<&BatchOptions::quality, 20, 100>, kRepairRun,
     "JPEG quality from 20 to 100; default: the program's setting",
     "JPEG の品質（20～100）。既定はプログラムの設定"},
    {nullptr, "--lossless", nullptr, &Flag<&BatchOptions::lossless>, kRepairRun,
     "repair each JPEG in its own coding: only the 8x8 blocks\n"
     "holding a changed pixel are re-encoded (the whole picture\n"
     "with the original's tables for the median filter); files\n"
     "that cannot be are saved at the quality, and say why",
     "JPEG を元の符号化のまま修復します。変わった画素を含む\n"
     "8x8 ブロックだけを再符号化します（メディアンフィルタでは\n"
     "元のテーブルで全体を再符号化）。できないファイルは品質の\n"
     "設定で保存し、その理由を表示します"},
    {nullptr, "--interpolate", nullptr, &Flag<&BatchOptions::interpolate>, kRepairRun,
     "replace and dark: grow each defect to its spot and fill the\n"
     "spot from the pixels around it, along the direction of least\n"
     "change; the dark frame then only locates the defects. Every\n"
     "other pixel stays as it is",
     "replace と dark で、欠落画素をそのにじみまで広げ、周りの\n"
     "画素から変化の最も少ない方向に補間して埋めます。ダーク\n"
     "フレームは欠落画素の位置を知るためだけに使います。ほかの\n"
     "画素は変えません"},
    {nullptr, "--model", "NAME", &Text<&BatchOptions::model>, kRepairRun | kRegistrationRun,
     "the registered model to repair with, as the program lists\n"
     "it (MODEL-WIDTHxHEIGHT); default: the program's selection.\n"
     "With --register-defects: the camera model name (default:\n"
     "the model in the dark-noise file's EXIF block)",
     "補正に使う登録機種。プログラムの一覧のとおり\n"
     "MODEL-WIDTHxHEIGHT の形で指定します。既定はプログラム\n"
     "で選択されている機種。--register-defects と一緒なら\n"
     "カメラの機種名（既定はダークノイズ画像の EXIF の機種）"},
    {nullptr, "--dark", "FILE", &Text<&BatchOptions::darkFrame>, kRepairRun,
     "the dark frame to subtract (selects dark-frame subtraction\n"
     "unless --method says otherwise); default: the registered one",
     "減算するダークフレーム（--method で別の方式を指定しな\n"
     "ければ、ダークフレーム減算を選びます）。既定は登録済み\n"
     "のもの"},
    {nullptr, "--force", nullptr, &Flag<&BatchOptions::force>, kRepairRun,
     "also process files that fail the camera model or image\n"
     "size check (they are skipped otherwise), and photographs\n"
     "whose data ends early (they fail as damaged otherwise)",
     "機種や画像サイズの確認に合わないファイルも処理します\n"
     "（指定しなければスキップします）。データが途中で切れて\n"
     "いる画像も処理します（指定しなければ失敗にします）"},
    {"-j", "--jobs", "N", &Number<&BatchOptions::jobs, 1, kMaxJobs>, kRepairRun,
     "process N files at a time, each in a worker process of its\n"
     "own; default: the number of processors this process may\n"
     "use. The results are the same whatever N is",
     "N 個のファイルを同時に、それぞれ別のワーカープロセスで\n"
     "処理します。既定はこのプロセスが使えるプロセッサーの数。\n"
     "N がいくつでも結果は同じです"},
    {nullptr, "--threads", "N", &Number<&BatchOptions::threads, 1, kMaxJobs>, kRepairRun,
     "threads that work on one photograph; default: the\n"
     "processors left to each job (at least 1)",
     "1 枚の写真を処理するスレッドの数。既定は各ジョブに\n"
     "残るプロセッサーの数（1 以上）"},
    {nullptr, "--register-defects", "DARKNOISE.jpg", &Text<&BatchOptions::registerDefects>, kRegistrationRun,
     "register the defect maps of a camera from a dark-noise\n"
     "exposure and select them for pixel replacement",
     "ダークノイズ画像からカメラの欠落画素を登録し、画素置換\n"
     "に選択します"},
    {nullptr, "--level", "N", &Number<&BatchOptions::level, 1, 50>, kRegistrationRun,
     "detection level from 1 (most sensitive) to 50; default:\n"
     "the program's setting",
     "検出レベル 1（高感度）～50（低感度）。既定はプログラム\n"
     "の設定"},
    {nullptr, "--find-defects", nullptr, &Flag<&BatchOptions::findDefects>, kFindRun,
     "find the hot pixels of each camera from its ordinary photos\n"
     "(the FILE|DIR operands): the photos are grouped by camera\n"
     "model and size, and each group of --min-photos or more\n"
     "registers the defect maps of that model and size",
     "普通の写真（FILE|DIR）からカメラの欠落画素を見つけます。\n"
     "写真を機種と画像サイズでまとめ、--min-photos 枚以上の\n"
     "組ごとに、その機種とサイズの欠落画素を登録します"},
    {nullptr, "--min-photos", "N", &Number<&BatchOptions::minPhotos, 1, 65535>, kFindRun,
     "photos a group needs at least; default: 5 (fewer photos\n"
     "take stars and lights for hot pixels)",
     "1 組に必要な写真の枚数。既定は 5（少ないと星や明かりを\n"
     "欠落画素と見誤ります）"},
    {nullptr, "--merge", nullptr, &Flag<&BatchOptions::merge>, kFindRun,
     "add the defects found to the maps registered for that model\n"
     "and size, keeping the registered ones",
     "見つけた欠落画素を、その機種とサイズの登録済みの欠落画素\n"
     "に加えます（登録済みのものは残します）"},
    {nullptr, "--replace", nullptr, &Flag<&BatchOptions::replace>, kFindRun,
     "replace the maps registered for that model and size (a\n"
     "group whose model and size is registered is skipped without\n"
     "--merge or --replace)",
     "その機種とサイズの登録済みの欠落画素を置き換えます\n"
     "（登録済みの組は --merge も --replace もなければ\n"
     "スキップします）"},
    {nullptr, "--wait", "SECONDS", &Number<&BatchOptions::waitSeconds, 0, kMaxWaitSeconds>, kEveryRun,
     "how long to wait for another Lumisan process that holds\n"
     "the defect maps (a registration, or a repair while this\n"
     "run registers) before giving up with status 1; default:\n"
     "60, 0: not at all",
     "欠落画素ファイルを使っている別の Lumisan プロセス（登録、\n"
     "またはこの実行が登録するときの補正）を待つ秒数。過ぎると\n"
     "終了ステータス 1 で終わります。既定は 60、0 は待ちません"},
    {nullptr, "--per-channel", nullptr, &Flag<&BatchOptions::perChannel>, kRegistrationRun,
     "compare each colour channel with the level, not only the\n"
     "luminance, so that blue and red hot pixels are found too",
     "輝度だけでなく各色チャンネルをレベルと比べます。青や赤の\n"
     "輝点も検出されます"},
    {"-h", "--help", nullptr, &Flag<&BatchOptions::help>, kEveryRun,
     "show this help and exit",
     "この説明を表示して終了します"},
};

// These rows serve the help alone. Their store function is null, so they must not be given to
// ParseBatchOptions, which calls it unchecked; ReadProgramArguments compares the words itself, and
// a new row needs its own test there.
constexpr CommandLineOption kProgramOptions[] = {
    {nullptr, "--batch", nullptr, nullptr, kEveryRun,
     "process photographs from the command line, without a window\n"
     "('lumisan --batch --help' lists its options)",
     "ウィンドウを開かずに、コマンドラインで写真を処理します\n"
     "（オプションの一覧は 'lumisan --batch --help'）"},
    {"-h", "--help", nullptr, nullptr, kEveryRun,
     "show this help and exit",
     "この説明を表示して終了します"},
    {nullptr, "--version", nullptr, nullptr, kEveryRun,
     "show the version and exit",
     "バージョンを表示して終了します"},
};

// Names match as a whole, so "--qual" does not find --quality. The test of shortName comes first
// because a null pointer cannot be compared with a string_view.
const CommandLineOption* FindOption(std::span<const CommandLineOption> table, std::string_view word) {
  for (const CommandLineOption& option : table)
    if (word == option.longName || (option.shortName && word == option.shortName)) return &option;
  return nullptr;
}

// The options a run may take beside the one that makes it, for the
// refusal: "--model, --level".
std::string OptionsOfRun(unsigned run, const CommandLineOption* except) {
  std::string list;
  for (const CommandLineOption& option : kBatchOptions) {
    // The option that makes the run is left out by its address in the table. A find run thus gets
    // a list that starts "--min-photos, --merge, --replace".
    if (&option == except || !(option.runs & run) || option.store == &Flag<&BatchOptions::help>) continue;
    if (!list.empty()) list += ", ";
    list += option.longName;
  }
  return list;
}

// Returns the first conflict found, or an empty string. A request for help wins over any conflict,
// so --help works beside options that would be refused together.
std::string CheckCombination(const BatchOptions& o, const std::vector<const CommandLineOption*>& given) {
  if (o.help) return {};
  // A registration is tested first: with both --register-defects and --find-defects given, the run
  // counts as a registration, and the loop then refuses --find-defects because its row lacks that
  // bit.
  const unsigned run = o.IsRegistration() ? kRegistrationRun : o.findDefects ? kFindRun : kRepairRun;
  for (const CommandLineOption* option : given) {
    if (option->runs & run) continue;
    // In a repair the message names the option that is missing: --merge asks for --find-defects,
    // --level for --register-defects.
    if (run == kRepairRun)
      return Say(option->runs & kFindRun ? BatchText::OnlyWithFindDefects : BatchText::OnlyWithRegistration,
                 {option->longName});
    if (run == kFindRun) {
      // Looked up once, at the first refusal; the table lives as long as the program, so the
      // pointer stays good.
      static const CommandLineOption* const kFind = FindOption(kBatchOptions, "--find-defects");
      return Say(BatchText::FindDefectsTakesOnly, {OptionsOfRun(kFindRun, kFind)});
    }
    static const CommandLineOption* const kRegistration = FindOption(kBatchOptions, "--register-defects");
    return Say(BatchText::RegistrationTakesOnly, {OptionsOfRun(kRegistrationRun, kRegistration)});
  }
  // The dark-noise file is the option's own value, so any operand is one too many.
  if (o.IsRegistration()) return o.inputs.empty() ? std::string() : Say(BatchText::RegistrationTakesNoInputs);
  if (o.inputs.empty()) return Say(BatchText::NoInputs);
  // A search writes maps and no pictures, so it returns before the output rules below, which would
  // demand --output or --in-place.
  if (o.findDefects) return o.merge && o.replace ? Say(BatchText::MergeAndReplace) : std::string();
  // A repair needs exactly one destination: this line refuses both, the next refuses neither.
  if (o.inPlace && !o.outputFolder.IsEmpty()) return Say(BatchText::OutputAndInPlace);
  if (!o.inPlace && o.outputFolder.IsEmpty()) return Say(BatchText::NoOutput);
  return {};
}

// "  -o, --output DIR  text", the text at column `column`, its further lines
// under it; a name too long for the column puts its text on the next line.
std::string FormatOptions(std::span<const CommandLineOption> table, std::size_t column) {
  // At least two blanks separate a name from its text. At column 20, "  -o, --output DIR" has 18
  // characters and just fits, while "      --method METHOD" has 21 and sends its text to the next
  // line. The six blanks before a name without a short form match the width of "  -o, ", so the
  // long names line up.
  std::string out;
  for (const CommandLineOption& option : table) {
    std::string names = option.shortName ? std::string("  ") + option.shortName + ", " : std::string("      ");
    names += option.longName;
    if (option.valueName) names += std::string(" ") + option.valueName;
    out += names;
    // Appended piece by piece: "\n" + std::string(...) draws a false
    // -Wrestrict from GCC 12 at -O3.
    if (names.size() + 2 > column) out.append(1, '\n').append(column, ' ');
    else out.append(column - names.size(), ' ');
    // Both languages sit in the table, so the choice is made here and not by Say; the language has
    // to be set before the help is built.
    const std::string_view text = CurrentBatchLanguage() == BatchLanguage::Japanese ? option.japanese : option.english;
    for (const char c : text) {
      out += c;
      if (c == '\n') out += std::string(column, ' ');
    }
    out += '\n';
  }
  return out;
}

// The toolkit's own options, which it takes out of the arguments itself;
// those with a value take the next word or "=value".
struct ToolkitOption {
  const char* name;  // without the dash
  bool takesValue;
};
// A toolkit option that is not listed here is refused as unknown before the window starts. A wrong
// takesValue would let a value be judged as an option, or let a real option slip by as a value.
constexpr ToolkitOption kToolkitOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true},    {"geometry", true},   {"style", true},       {"stylesheet", true},
    {"qmljsdebugger", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false},
    {"dograb", false},    {"sync", false},
};

// The toolkit option a word names ("-style", "--style", "-style=fusion").
const ToolkitOption* FindToolkitOption(std::string_view word, bool* inlineValue) {
  // The word must start with a dash, which the caller has checked; one or two dashes are dropped,
  // so both spellings reach the same entry.
  word.remove_prefix(word.rfind("--", 0) == 0 ? 2 : 1);
  const std::size_t eq = word.find('=');
  *inlineValue = eq != std::string_view::npos;
  // Without "=", eq is npos and substr keeps the whole word.
  word = word.substr(0, eq);
  for (const ToolkitOption& option : kToolkitOptions)
    if (word == option.name) return &option;
  return nullptr;
}

}  // namespace

std::span<const CommandLineOption> BatchOptionTable() { return kBatchOptions; }
std::span<const CommandLineOption> ProgramOptionTable() { return kProgramOptions; }

// Stops at the first error. The options stored up to then remain in the result, so look at ok()
// before using them.
BatchOptionsResult ParseBatchOptions(const std::vector<std::string>& args) {
  BatchOptionsResult result;
  BatchOptions& o = result.options;
  std::vector<const CommandLineOption*> given;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    // An empty word and a lone "-" count as operands, as does everything after "--", which is how
    // a file whose name starts with a dash can be given.
    if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
      o.inputs.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Being optional, it tells "--output=", a value that is empty and refused, from "--output",
    // which takes the next word.
    std::optional<std::string> value;
    // Only long names are split, at the first "=": "--model=A=B" gives the value "A=B", whereas
    // "-j=4" is looked up whole and refused as unknown.
    if (const auto eq = word.find('='); word.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = word.substr(eq + 1);
      word.resize(eq);
    }
    const CommandLineOption* option = FindOption(kBatchOptions, word);
    if (!option) {
      result.error = Say(BatchText::UnknownOption, {word});
      return result;
    }
    if (!option->valueName && value) {
      result.error = Say(BatchText::TakesNoValue, {word});
      return result;
    }
    if (option->valueName && !value) {
      if (i + 1 == args.size()) {
        result.error = Say(BatchText::NeedsValue, {word});
        return result;
      }
      // The next word is taken whatever it looks like, and stepping i keeps it from being read
      // again as an option or operand.
      value = args[++i];
    }
    // The function returns its refusal as text, and an empty text means the value was stored.
    result.error = option->store(o, word, value.value_or(std::string()));
    if (!result.ok()) return result;
    given.push_back(option);
  }
  result.error = CheckCombination(o, given);
  return result;
}

// Expects the arguments without the program's name. The first word that settles the matter
// decides, so "--version --help" shows the version; if none does, the window starts.
ProgramRequest ReadProgramArguments(const std::vector<std::string>& args) {
  using Kind = ProgramRequest::Kind;
  if (!args.empty() && args[0] == "--batch") return {Kind::Batch, {}};
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") break;
    // Plain words and a lone "-" are no options and do not keep the window from starting.
    if (word.size() < 2 || word[0] != '-') continue;
    if (word == "--help" || word == "-h") return {Kind::Help, {}};
    if (word == "--version") return {Kind::Version, {}};
    bool inlineValue = false;
    if (const ToolkitOption* toolkit = FindToolkitOption(word, &inlineValue)) {
      // Skips the value as well, so that in "-qwindowtitle --version" the second word is a title
      // and not a request. With "-style=fusion" there is nothing to skip, and at the last word the
      // step merely ends the loop.
      if (toolkit->takesValue && !inlineValue) ++i;
      continue;
    }
    // Reached when --batch is not the first word, which gets a clearer refusal than an unknown
    // option.
    if (word == "--batch") return {Kind::Refused, Say(BatchText::BatchComesFirst)};
    return {Kind::Refused, Say(BatchText::UnknownOption, {word})};
  }
  return {Kind::Window, {}};
}

std::string BatchUsage() {
  return Say(BatchText::BatchUsageHead) + FormatOptions(kBatchOptions, 20) + Say(BatchText::BatchUsageTail);
}

std::string ProgramUsage() {
  // Column 17 is the narrowest that keeps --version beside its text: 6 blanks, 9 characters and
  // the 2 blanks between.
  return Say(BatchText::ProgramUsageHead) + FormatOptions(kProgramOptions, 17) + Say(BatchText::ProgramUsageTail);
}
