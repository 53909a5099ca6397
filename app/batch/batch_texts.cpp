/*
 * Holds the command line's own messages as a table with one row per BatchText and one column per
 * language, and turns a row into printable text. Say indexes the table by the enum value, picks
 * the column from g_language, escapes the arguments and lets FillMarkers put them into the
 * pattern. The indexing works only while rows and enum share one order, which a static_assert
 * enforces at compile time. LanguageOfLocale only reads the environment and returns a choice; a
 * caller has to hand that to SetBatchLanguage before the first Say, or the output stays English.
 */
#include "batch/batch_texts.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One message in both languages. Both pointers must be filled, because Say builds a string_view
// straight from the chosen one; the compile-time check looks at id alone and would not notice a
// missing translation.
struct TextRow {
  BatchText id;
  const char* english;
  const char* japanese;
};

// A marker number must mean the same argument in both columns, though its place may differ. With
// the arguments 7, 1, 2 and 10, the English Summary reads "Processed 7, skipped 1, failed 2 of 10
// files.", while the Japanese one starts with {4}, the 10. Neighbouring string literals join into
// one, so the comma between the English and the Japanese text is what separates the columns.
constexpr TextRow kTexts[] = {
    {BatchText::ProgramUsageHead,
     "Usage: lumisan [FILE]...\n"
     "       lumisan --batch [OPTION]... FILE|DIR...\n"
     "\n"
     "Removes sensor noise from camera JPEG photographs. Without options it opens\n"
     "its window, showing the first FILE given; several are browsed among.\n"
     "\n",
     "使い方: lumisan [FILE]...\n"
     "        lumisan --batch [OPTION]... FILE|DIR...\n"
     "\n"
     "デジタルカメラの JPEG 写真からセンサーのノイズを取り除きます。オプションなし\n"
     "で起動するとウィンドウを開き、FILE を指定すると最初のファイルを表示します。\n"
     "複数のファイルはその中で切り替えて表示できます。\n"
     "\n"},
    {BatchText::ProgramUsageTail,
     "\n"
     "The window also takes the toolkit's own options (-style, -platform, ...).\n",
     "\n"
     "ウィンドウはツールキットのオプション（-style、-platform など）も受け付けます。\n"},
    {BatchText::ProgramShortUsage,
     "Usage: lumisan [FILE]... | lumisan --batch [OPTION]... FILE|DIR...\n"
     "Try 'lumisan --help' for more information.",
     "使い方: lumisan [FILE]... | lumisan --batch [OPTION]... FILE|DIR...\n"
     "詳しくは 'lumisan --help' を実行してください。"},
    {BatchText::BatchUsageHead,
     "Usage: lumisan --batch [OPTION]... FILE|DIR...\n"
     "       lumisan --batch --register-defects DARKNOISE.jpg\n"
     "               [--model NAME] [--level N]\n"
     "       lumisan --batch --find-defects [--min-photos N] [--merge|--replace]\n"
     "               PHOTO|DIR...\n"
     "\n"
     "Removes sensor noise from JPEG photographs and 24-bit bitmaps without opening\n"
     "the window. A DIR stands for the .jpg, .jpeg, .jpe, .jfif, .jif and .bmp files\n"
     "directly in it. Each result keeps the input's file name and type; a JPEG keeps\n"
     "its EXIF block, with the date and time set to the moment of saving.\n"
     "\n"
     "Options:\n",
     "使い方: lumisan --batch [OPTION]... FILE|DIR...\n"
     "        lumisan --batch --register-defects DARKNOISE.jpg\n"
     "                [--model NAME] [--level N]\n"
     "        lumisan --batch --find-defects [--min-photos N] [--merge|--replace]\n"
     "                PHOTO|DIR...\n"
     "\n"
     "ウィンドウを開かずに、JPEG 写真と 24 ビットのビットマップからセンサーの\n"
     "ノイズを取り除きます。DIR は、そのフォルダーの中にある .jpg、.jpeg、.jpe、\n"
     ".jfif、.jif、.bmp のファイルを表します。結果は入力と同じファイル名と形式で\n"
     "保存します。JPEG は EXIF ブロックを保ち、その日時を保存した時刻にします。\n"
     "\n"
     "オプション:\n"},
    {BatchText::BatchUsageTail,
     "\n"
     "Settings are read from $XDG_CONFIG_HOME/Orvanta/Lumisan.conf\n"
     "(~/.config/Orvanta/Lumisan.conf when XDG_CONFIG_HOME is not set); defect maps\n"
     "are kept in $XDG_DATA_HOME/Lumisan (~/.local/share/Lumisan when XDG_DATA_HOME\n"
     "is not set), or in $LUMISAN_HOME when that is set.\n"
     "\n"
     "Exit status: 0 when every file was processed (or the maps were registered),\n"
     "1 when a file was skipped or failed or the defect maps stayed in use for longer\n"
     "than --wait, 2 for a wrong command line or setting.\n",
     "\n"
     "設定は $XDG_CONFIG_HOME/Orvanta/Lumisan.conf（XDG_CONFIG_HOME がなければ\n"
     "~/.config/Orvanta/Lumisan.conf）から読みます。欠落画素は\n"
     "$XDG_DATA_HOME/Lumisan（XDG_DATA_HOME がなければ ~/.local/share/Lumisan）、\n"
     "LUMISAN_HOME があればそのフォルダーに登録します。\n"
     "\n"
     "終了ステータス: すべてのファイルを処理した（または登録した）とき 0、\n"
     "スキップまたは失敗したファイルがあるときと、欠落画素ファイルが --wait より\n"
     "長く使われていたとき 1、コマンドラインや設定が正しくないとき 2。\n"},
    {BatchText::TryHelp, "Try 'lumisan --batch --help' for more information.",
     "詳しくは 'lumisan --batch --help' を実行してください。"},

    {BatchText::TakesNoValue, "{1} takes no value", "{1} には値を指定できません"},
    {BatchText::NeedsValue, "{1} needs a value", "{1} には値が必要です"},
    {BatchText::NeedsFolder, "{1} needs a folder", "{1} にはフォルダーが必要です"},
    {BatchText::NotAWholeNumber, "{1} must be a whole number from {2} to {3}, not '{4}'",
     "{1} には {2} から {3} までの整数を指定してください（'{4}' は使えません）"},
    {BatchText::UnknownMethod, "unknown method '{1}' (use replace, dark or median)",
     "方式 '{1}' はありません（replace、dark、median のいずれかを指定してください）"},
    {BatchText::UnknownOption, "unknown option '{1}'", "オプション '{1}' はありません"},
    {BatchText::BatchComesFirst, "--batch must be the first argument", "--batch は最初の引数に指定してください"},
    {BatchText::RegistrationTakesNoInputs, "--register-defects takes no FILE or DIR to process",
     "--register-defects には処理する FILE や DIR を指定できません"},
    {BatchText::RegistrationTakesOnly, "--register-defects takes only {1}",
     "--register-defects と一緒に指定できるのは {1} だけです"},
    {BatchText::OnlyWithRegistration, "{1} is only used with --register-defects",
     "{1} は --register-defects と一緒にだけ指定できます"},
    {BatchText::NoInputs, "no FILE or DIR given", "FILE または DIR が指定されていません"},
    {BatchText::OutputAndInPlace, "-o and --in-place exclude each other", "-o と --in-place は同時に指定できません"},
    {BatchText::NoOutput, "give an output folder with -o DIR, or --in-place",
     "出力フォルダーを -o DIR で指定するか、--in-place を指定してください"},

    {BatchText::SettingsUnreadable, "the settings cannot be read, defaults are used ({1})",
     "設定を読み込めないため、既定値を使います（{1}）"},
    {BatchText::NoPictures, "no JPEG or bitmap files found", "JPEG またはビットマップのファイルが見つかりません"},
    {BatchText::DarkFrameMissing, "the dark frame {1} does not exist", "ダークフレーム {1} がありません"},
    {BatchText::DarkFrameNotRegular, "the dark frame {1} is not a regular file",
     "ダークフレーム {1} は通常のファイルではありません"},
    {BatchText::DarkFrameUnreadable, "the dark frame {1} cannot be read as a JPEG file",
     "ダークフレーム {1} を JPEG ファイルとして読み込めません"},
    {BatchText::NoModelSelected, "no registered model is selected: give --model NAME{1}",
     "登録機種が選択されていません: --model NAME で指定してください{1}"},
    {BatchText::NoSuchMap, "no defect map is registered as '{1}'{2}", "'{1}' という登録機種はありません{2}"},
    {BatchText::NoneRegisteredHint, " (none is registered yet: use --register-defects)",
     "（まだ何も登録されていません: --register-defects で登録してください）"},
    {BatchText::RegisteredHint, " (registered:{1})", "（登録済み:{1}）"},
    {BatchText::NoDarkFrame, "no dark frame is registered: give --dark FILE",
     "ダークフレームが登録されていません: --dark FILE で指定してください"},
    {BatchText::DarkFrameWithoutModel,
     "the dark frame {1} names no camera model in its EXIF block, which dark-frame subtraction needs: give a "
     "dark frame taken with the camera",
     "ダークフレーム {1} の EXIF ブロックにカメラの機種名がありません。ダークフレーム減算には機種名が必要です: "
     "カメラで撮影したダークフレームを指定してください"},
    {BatchText::RegisteredDarkFrameMissing, "the registered dark frame {1} does not exist: give --dark FILE",
     "登録されているダークフレーム {1} がありません: --dark FILE で指定してください"},
    {BatchText::RegisteredDarkFrameNotRegular,
     "the registered dark frame {1} is not a regular file: give --dark FILE",
     "登録されているダークフレーム {1} は通常のファイルではありません: --dark FILE で指定してください"},
    {BatchText::UnknownSelectedMethod, "the selected method {1} is unknown: give --method",
     "選択されている方式 {1} はありません: --method で指定してください"},
    {BatchText::CannotMakeOutputFolder, "cannot make the output folder {1}{2}", "出力フォルダー {1} を作れません{2}"},
    {BatchText::ResultIsAnInput,
     "{1} is one of the inputs; the results would replace the originals (use --in-place for that, or another "
     "-o folder)",
     "{1} は入力のひとつです。結果が元の画像を置き換えてしまいます（置き換えるなら --in-place を、そうでなければ"
     "別の -o フォルダーを指定してください）"},

    {BatchText::NoSuchFile, "no such file or folder", "ファイルもフォルダーもありません"},
    {BatchText::NotARegularFile, "not a regular file", "通常のファイルではありません"},
    {BatchText::FolderUnreadable, "the folder cannot be read: {1}", "フォルダーを読めません: {1}"},
    {BatchText::ResultTaken, "its result {1} is already the result of {2}", "結果の {1} は既に {2} の結果です"},
    {BatchText::CouldNotOpen, "it could not be opened", "開けませんでした"},
    {BatchText::NotAPicture, "it cannot be read as a picture", "画像として読み込めません"},
    {BatchText::CutShort, "damaged: its data ends before the picture is complete (--force processes what there is)",
     "壊れています: 画像の途中でデータが終わっています（--force を付けると読み込めた部分を処理します）"},
    {BatchText::CutShortFromHeader, "damaged: its data cannot hold the picture its header claims",
     "壊れています: ヘッダーが示す大きさの画像を収めるだけのデータがありません"},
    {BatchText::MethodDidNotRun, "the method did not run", "処理が実行されませんでした"},
    {BatchText::SaveFailed, "the picture could not be saved", "画像を保存できませんでした"},
    {BatchText::WorkerKilled, "its worker process was stopped by signal {1}",
     "処理していたワーカープロセスがシグナル {1} で止まりました"},
    {BatchText::WorkerExited, "its worker process ended with status {1}",
     "処理していたワーカープロセスが終了ステータス {1} で終わりました"},
    {BatchText::WorkerVanished, "its worker process ended before finishing it",
     "処理していたワーカープロセスが途中で終わりました"},
    {BatchText::NoWorker, "no worker process could be started: {1}", "ワーカープロセスを起動できません: {1}"},
    {BatchText::WorkersLost, "waiting for the worker processes failed: {1}",
     "ワーカープロセスを待てなくなりました: {1}"},
    {BatchText::PhotosPerSecond, "{1} photos/s", "{1} 枚/秒"},
    {BatchText::AnsweredYes, "→ yes (--force)", "→ はい（--force）"},
    {BatchText::AnsweredNo, "→ no (this file is not processed)", "→ いいえ（このファイルは処理しません）"},
    {BatchText::OutcomeProcessed, "processed", "処理しました"},
    {BatchText::OutcomeProcessedHow, "processed: {1}", "処理しました: {1}"},
    {BatchText::OutcomeSkipped, "skipped: {1}", "スキップ: {1}"},
    {BatchText::OutcomeFailed, "failed: {1}", "失敗: {1}"},

    {BatchText::Summary, "Processed {1}, skipped {2}, failed {3} of {4} files.",
     "{4} 個のファイルのうち、処理 {1}、スキップ {2}、失敗 {3}。"},
    {BatchText::SkippedList, "Skipped:", "スキップしたファイル:"},
    {BatchText::FailedList, "Failed:", "失敗したファイル:"},

    {BatchText::DarkNoiseMissing, "the dark-noise file {1} does not exist", "ダークノイズ画像 {1} がありません"},
    {BatchText::DarkNoiseNotRegular, "the dark-noise file {1} is not a regular file",
     "ダークノイズ画像 {1} は通常のファイルではありません"},
    {BatchText::DarkNoiseUnreadable, "{1} cannot be read as a JPEG file", "{1} を JPEG ファイルとして読み込めません"},
    {BatchText::NoModelInExif, "{1} names no camera model in its EXIF block: give --model NAME",
     "{1} の EXIF ブロックにカメラの機種名がありません: --model NAME で指定してください"},
    {BatchText::NotRegistered, "the defect maps of {1} could not be registered{2}",
     "{1} の欠落画素を登録できませんでした{2}"},
    {BatchText::EarlierSetKept,
     "the defect maps of {1} could not all be written, so the earlier set was kept and nothing new is registered{2}",
     "{1} の欠落画素ファイルをすべては書けなかったため、以前に登録されたファイルを元のまま残しました。新しくは登録していません{2}"},
    {BatchText::Registered, "Registered {1} and selected it for pixel replacement.",
     "{1} を登録し、画素置換に選択しました。"},
    {BatchText::RegisteredSettingsNotWritten,
     "the maps are registered, but the settings file {1} could not be written ({2})",
     "欠落画素は登録しましたが、設定ファイル {1} を書き込めませんでした（{2}）"},

    {BatchText::MapsMoved, "Moved {1} defect map files from the program's folder {2} to {3}, where they are kept now.",
     "プログラムのフォルダー {2} にあった欠落画素ファイル {1} 個を、これからの置き場所 {3} に移しました。"},
    {BatchText::MapsLeft,
     "{1} defect map files stayed in {2}: the new folder holds a file of the same name already, or they could not "
     "be moved.",
     "欠落画素ファイル {1} 個は、同じ名前のファイルが既にあるか移せなかったため、{2} に残しました。"},
    {BatchText::MapsWaiting, "waiting for another Lumisan process (pid {1}) that holds the defect maps…",
     "欠落画素ファイルを使っている別の Lumisan プロセス（pid {1}）を待っています…"},
    {BatchText::MapsBusy,
     "another Lumisan process (pid {1}) still holds the defect maps after {2} seconds; nothing was done "
     "(--wait SECONDS waits longer)",
     "別の Lumisan プロセス（pid {1}）が {2} 秒たっても欠落画素ファイルを使っているため、何もしませんでした"
     "（--wait SECONDS で待つ時間を延ばせます）"},
    {BatchText::MapsLockRefused, "cannot lock the defect maps in {1} ({2}); nothing was done",
     "{1} の欠落画素ファイルをロックできないため（{2}）、何もしませんでした"},
    {BatchText::FindDefectsTakesOnly, "--find-defects takes only {1}",
     "--find-defects と一緒に指定できるのは {1} だけです"},
    {BatchText::OnlyWithFindDefects, "{1} is only used with --find-defects",
     "{1} は --find-defects と一緒にだけ指定できます"},
    {BatchText::MergeAndReplace, "--merge and --replace exclude each other",
     "--merge と --replace は同時に指定できません"},
    {BatchText::FindUnreadable, "{1}: skipped: it cannot be read as a JPEG file",
     "{1}: スキップ: JPEG ファイルとして読み込めません"},
    {BatchText::FindNoModel, "{1}: skipped: its EXIF block names no camera model",
     "{1}: スキップ: EXIF ブロックにカメラの機種名がありません"},
    {BatchText::FindTooFew, "{1}: skipped: {2} has {3} photos, {4} needed (--min-photos)",
     "{1}: スキップ: {2} の写真は {3} 枚で、{4} 枚必要です（--min-photos）"},
    {BatchText::FindGivenTwice, "{1}: skipped: given twice", "{1}: スキップ: 2 回指定されています"},
    {BatchText::FindNotDecoded, "{1}: skipped: its picture could not be decoded",
     "{1}: スキップ: 画像を読み込めませんでした"},
    {BatchText::FindNoGroup, "no camera model and size has {1} photos or more", "{1} 枚以上の写真がある機種とサイズがありません"},
    {BatchText::FindGroup, "{1}: {2} photos, {3} hot pixels found ({4} pixels with their spots)",
     "{1}: 写真 {2} 枚から欠落画素 {3} 個（広がりを含めて {4} 画素）を見つけました"},
    {BatchText::FindMapsExist,
     "{1} is registered already: give --merge to add to its maps or --replace to replace them; nothing registered",
     "{1} はすでに登録されています: 加えるなら --merge、置き換えるなら --replace を指定してください。登録していません"},
};

// Walks the table at compile time and compares each row's id with its position. A new text
// therefore needs its enum entry and its row at the same place in both lists.
constexpr bool RowsFollowTheEnum() {
  int index = 0;
  // A row left out in the middle shows up at the next one: with ids 0 and 2, the second row is
  // compared with 1 and fails. A duplicate fails the same way, as its second copy meets the next
  // higher index.
  for (const TextRow& row : kTexts)
    if (static_cast<int>(row.id) != index++) return false;
  // Rows missing at the end pass the loop, since those present are all in place; only the
  // comparison with Count finds them.
  return index == static_cast<int>(BatchText::Count);
}
// Without this, a shifted row would still compile and Say would print the wrong message, or read
// past the table for the last entries.
static_assert(RowsFollowTheEnum(), "kTexts must list every BatchText once, in the enum's order");

// A plain variable without locking, so it has to be set before other threads call Say.
BatchLanguage g_language = BatchLanguage::English;

// Treats a variable set to nothing like an unset one, so LC_ALL="" lets LC_MESSAGES decide. The
// result points into the environment itself and must not be kept across a later change of that
// variable.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Matches a whole language code, not just leading letters: "ja", "ja_JP.UTF-8" and "ja.UTF-8"
// match "ja", but "jam" does not, because an "m" follows the code.
bool StartsWithLanguage(std::string_view locale, std::string_view code) {
  // substr shortens itself when locale is shorter than code, so an empty or one-letter locale
  // simply compares unequal.
  if (locale.substr(0, code.size()) != code) return false;
  // The size comparison must come first: it keeps the index in the later tests inside the text
  // when locale is exactly the code.
  return locale.size() == code.size() || locale[code.size()] == '_' || locale[code.size()] == '.' ||
         locale[code.size()] == '@';
}

// "C.UTF-8" counts as the C locale too, through the "." that may follow the code.
bool IsCLocale(std::string_view locale) { return locale == "POSIX" || StartsWithLanguage(locale, "C"); }

}  // namespace

// Works in two stages: the locale variables give the base language, then LANGUAGE may override it.
// Nothing is stored here, so calling it does not affect Say.
BatchLanguage LanguageOfLocale() {
  const char* locale = NonEmptyEnv("LC_ALL");
  if (!locale) locale = NonEmptyEnv("LC_MESSAGES");
  if (!locale) locale = NonEmptyEnv("LANG");
  // This has to come before LANGUAGE is looked at, so that running with LC_ALL=C gives English
  // even where LANGUAGE names Japanese.
  if (!locale || IsCLocale(locale)) return BatchLanguage::English;
  // LANGUAGE is a colon-separated list in order of preference. With "de:en_US:ja", "de" is passed
  // over as there is no such column, and "en_US" decides for English before "ja" is reached.
  if (const char* languages = NonEmptyEnv("LANGUAGE")) {
    std::string_view list(languages);
    while (!list.empty()) {
      // For the last entry find gives npos, and substr then takes all that is left.
      const std::size_t colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      if (StartsWithLanguage(entry, "ja")) return BatchLanguage::Japanese;
      if (StartsWithLanguage(entry, "en")) return BatchLanguage::English;
      // Emptying the list after the last entry ends the loop. A trailing colon does so as well,
      // since substr at the very end gives an empty view; an empty entry between two colons
      // matches neither language and is passed over.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
  }
  // Reached when LANGUAGE is unset or names neither language; the locale found first then decides.
  return StartsWithLanguage(locale, "ja") ? BatchLanguage::Japanese : BatchLanguage::English;
}

void SetBatchLanguage(BatchLanguage language) { g_language = language; }

BatchLanguage CurrentBatchLanguage() { return g_language; }

namespace {

// The bidirectional control whose UTF-8 form starts at text[i], or 0.
unsigned BidirectionalControlAt(std::string_view text, std::size_t i) {
  // Reads past the end as 0, which none of the byte tests below accept, so a sequence cut off at
  // the end of the text is not taken for a control.
  auto at = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  if (at(0) == 0xD8 && at(1) == 0x9C) return 0x061C;
  // Lets through only the three-byte forms of U+2000 to U+207F, the block that holds all the
  // remaining controls.
  if (at(0) != 0xE2 || at(1) < 0x80 || at(1) > 0x81 || at(2) < 0x80 || at(2) > 0xBF) return 0;
  // Puts the code point together from the low six bits of the second and third bytes. E2 80 AE
  // gives 0x2000 | 0 | 0x2E = 0x202E; E2 81 A6 gives 0x2000 | 0x40 | 0x26 = 0x2066.
  const unsigned code = 0x2000 | (at(1) & 0x3F) << 6 | (at(2) & 0x3F);
  // The block also holds ordinary punctuation, such as the ellipsis U+2026, which must pass
  // unchanged.
  const bool bidi = code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                    (code >= 0x2066 && code <= 0x2069);
  return bidi ? code : 0;
}

}  // namespace

// Goes through the bytes once and copies what is no control, so other UTF-8 sequences pass through
// byte by byte. A backslash is not escaped itself, which is why a text that went through here
// before comes out the same again.
std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char escape[8];
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative without the cast and pass the "<
    // 0x20" test, so Japanese text would come out as escapes.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[++i]));
      out += escape;
    } else if (const unsigned bidi = BidirectionalControlAt(text, i)) {
      std::snprintf(escape, sizeof escape, "\\u%04x", bidi);
      out += escape;
      // Skips the rest of the sequence; the loop's own ++i accounts for the lead byte. U+061C is
      // two bytes long, so one more is skipped, the others are three bytes long.
      i += bidi < 0x800 ? 1 : 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Only the arguments are escaped, not the pattern, whose line breaks in the usage texts must
// survive. A Say result passed as an argument to another Say should therefore hold no line break,
// as it would be printed as "\x0a".
std::string Say(BatchText text, std::initializer_list<std::string_view> args) {
  // There is no range check: text must be a real entry, as Count would index one past the last
  // row.
  const TextRow& row = kTexts[static_cast<int>(text)];
  const std::string_view pattern = g_language == BatchLanguage::Japanese ? row.japanese : row.english;
  std::vector<std::string> escaped;
  escaped.reserve(args.size());
  for (std::string_view arg : args) escaped.push_back(EscapeControls(arg));
  // The views point into the strings of escaped, so they are made once that vector is complete,
  // and it has to stay alive and unchanged until FillMarkers returns.
  const std::vector<std::string_view> views(escaped.begin(), escaped.end());
  return FillMarkers(pattern, views.data(), views.size());
}
